// Names by hash, as the check and the import find a name carried twice in
// one reading of the file: the hash of a stored name; a table of the places
// where names were seen (NamePlaces); and the sightings of every name of a
// reading (NameSightings), which leave to the table only the few names that
// may be carried twice.
//
// The table is made to stay in the processor's caches: a slot is four
// bytes, the place in its low bits and as many bits of the hash as are left
// over in the rest, and the table is filled to two thirds. The import puts
// every name in it (384 KiB for a full file); the check, which must go as
// fast as the file can be read, only its suspects.
#ifndef QUILLON_CTL_NAME_HASH_H_
#define QUILLON_CTL_NAME_HASH_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "datafile/short_string.h"

// The hash of a name's length and characters; sets *lower, if given, when
// a character is a letter a to z.
inline uint64_t HashName(const ShortString& name, bool* lower = nullptr);

namespace name_hash_internal {

constexpr uint64_t Seed[2] = {0x9E3779B97F4A7C15ull, 0xC4CEB9FE1A85EC53ull};

// The compilers this builds with all have a 128-bit integer.
__extension__ typedef unsigned __int128 Wide;

// And they all take sixteen bytes as one value whose operations act on each
// byte, on every processor: a vector register where there is one.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// The two halves of the 128-bit product, folded: one multiplication mixes
// every bit of both words into every bit of the result.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Tells whether any of the sixteen bytes is a letter a to z; a byte below
// 'a' wraps round to a large one when 'a' is taken away.
inline bool AnyLetter(Bytes16 bytes) {
  const auto letters = (bytes - 'a') < 26;
#if defined(__SSE2__)
  // One instruction gathers the bytes' top bits.
  __m128i marks;
  memcpy(&marks, &letters, sizeof(marks));
  return _mm_movemask_epi8(marks) != 0;
#else
  uint64_t words[2];
  memcpy(words, &letters, sizeof(words));
  return (words[0] | words[1]) != 0;
#endif
}

// The bytes of the first 16 of a name that belong to it, by its length:
// the length byte and that many characters.
struct ByteMasks {
  uint64_t Kept[16][2];
  constexpr ByteMasks() : Kept() {
    for (int length = 0; length < 16; ++length) {
      const int bytes = length + 1;
      Kept[length][0] = bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
      Kept[length][1] = bytes <= 8 ? 0 : ~0ull >> (8 * (16 - bytes));
    }
  }
};
constexpr ByteMasks Masks;

// The first 16 bytes at bytes, of which the first kept + 1 are kept and the
// rest cleared.
inline Bytes16 KeptBytes(const unsigned char* bytes, size_t kept) {
  Bytes16 read, mask;
  memcpy(&read, bytes, sizeof(read));
  memcpy(&mask, Masks.Kept[kept], sizeof(mask));
  return read & mask;
}

// The hash of sixteen bytes after the hash so far.
inline uint64_t HashBytes(Bytes16 bytes, uint64_t hash) {
  uint64_t words[2];
  memcpy(words, &bytes, sizeof(words));
  return Fold(words[0] ^ hash, words[1] ^ Seed[1]);
}

// The hash of a name of 15 characters or more.
uint64_t HashLongName(const ShortString& name, bool* lower);

}  // namespace name_hash_internal

// Most names fit in the first 16 bytes, length byte included, and take one
// multiplication; a name is 256 bytes whatever its length, so the bytes
// read lie inside it, and those past the length are cleared.
inline uint64_t HashName(const ShortString& name, bool* lower) {
  using namespace name_hash_internal;
  if (name.Length >= 15) return HashLongName(name, lower);
  const Bytes16 bytes = KeptBytes(&name.Length, name.Length);
  // The length byte, below 15 here, is no letter.
  if (lower != nullptr) *lower = AnyLetter(bytes);
  return HashBytes(bytes, Seed[0]);
}

// Places where names were first seen, by the names' hashes, in a table of
// open addressing. A place is a number from 1 to the most given when the
// table is made. Two names whose hashes meet are told apart by the caller,
// who knows what a place holds.
class NamePlaces {
 public:
  NamePlaces(size_t names, uint32_t most_place);

  // Returns the first place entered under hash for which same(place) is
  // true, or 0.
  template <typename Same>
  uint32_t Find(uint64_t hash, Same same) const {
    const uint32_t mark = Mark(hash);
    for (size_t at = Start(hash);; at = Next(at)) {
      const uint32_t slot = slots_[at];
      if (slot == 0) return 0;
      if ((slot & ~place_mask_) == mark && same(slot & place_mask_)) {
        return slot & place_mask_;
      }
    }
  }

  // Enters place under hash.
  void Enter(uint64_t hash, uint32_t place) {
    size_t at = Start(hash);
    while (slots_[at] != 0) at = Next(at);
    slots_[at] = Mark(hash) | place;
  }

  // As Find, but enters place under hash when no earlier place is the
  // same, and then returns 0.
  template <typename Same>
  uint32_t FindOrEnter(uint64_t hash, uint32_t place, Same same) {
    const uint32_t mark = Mark(hash);
    for (size_t at = Start(hash);; at = Next(at)) {
      const uint32_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = mark | place;
        return 0;
      }
      if ((slot & ~place_mask_) == mark && same(slot & place_mask_)) {
        return slot & place_mask_;
      }
    }
  }

 private:
  // The first slot to look in, from the hash's upper half, and the bits of
  // the hash a slot keeps, from its lower half.
  size_t Start(uint64_t hash) const {
    return static_cast<size_t>(((hash >> 32) * size_) >> 32);
  }
  uint32_t Mark(uint64_t hash) const {
    return static_cast<uint32_t>(hash) & ~place_mask_;
  }
  size_t Next(size_t at) const { return at + 1 == size_ ? 0 : at + 1; }

  std::vector<uint32_t> slots_;
  uint64_t size_ = 0;  // slots_.size(), kept at hand for Start
  uint32_t place_mask_ = 0;
};

// The names of one reading, seen once each, for finding those carried twice
// without a table of every name: a name leaves one bit for its hash, in a
// map small enough to stay in the processor's cache, and the low half of
// its hash under its place. A name whose bit was set before is met again,
// or shares the bit by chance; only the places whose halves are those of
// names met again are suspects, to be put in a NamePlaces afterwards.
class NameSightings {
 public:
  // For places 1 to names.
  explicit NameSightings(size_t names);

  // Notes the names of count places from first on, by their hashes; the
  // places are seen in increasing order, each once.
  void Sight(const uint64_t* hashes, size_t count, uint32_t first) {
    uint32_t* const halves = halves_.get() + (first - 1);
    uint64_t* const seen = seen_.data();
    bool met = false;
    for (size_t k = 0; k < count; ++k) {
      const uint64_t hash = hashes[k];
      halves[k] = static_cast<uint32_t>(hash);
      const uint64_t bit = hash >> (64 - SeenBits);
      uint64_t& word = seen[bit >> 6];
      const uint64_t mask = 1ull << (bit & 63);
      if ((word & mask) != 0) {
        const uint32_t half = static_cast<uint32_t>(hash) & (MetSize - 1);
        met_[half >> 6] |= 1ull << (half & 63);
        met = true;
      }
      word |= mask;
    }
    any_met_ = any_met_ || met;
    if (count > 0) last_ = first - 1 + static_cast<uint32_t>(count);
  }

  // Every place seen whose name another place carries, and some more, in
  // increasing order.
  std::vector<uint32_t> Suspects() const;

  // A hash of the name at place, made from the half kept of its hash:
  // names carried twice have the same.
  uint64_t KeptHash(uint32_t place) const {
    return (halves_[place - 1] + 1ull) * 0x9E3779B97F4A7C15ull;
  }

 private:
  // 2^19 bits, 64 KiB: a full file's 65,534 names set one in eight, so
  // that one name in sixteen, on average, meets a bit already set.
  static constexpr unsigned SeenBits = 19;
  // The low halves of the names met again, by their last 17 bits.
  static constexpr uint32_t MetSize = 1u << 17;

  // The low halves by place; only those up to the last place seen are set.
  std::unique_ptr<uint32_t[]> halves_;
  uint32_t last_ = 0;
  std::vector<uint64_t> seen_;
  std::vector<uint64_t> met_;
  bool any_met_ = false;
};

#endif  // QUILLON_CTL_NAME_HASH_H_
