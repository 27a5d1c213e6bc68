// Names by hash: the hash of a stored name, and a table of the places where
// names were seen, as the check and the import use them to find a name
// carried twice in one reading of the file.
//
// The table is made to stay in the processor's caches while the file goes
// by: a slot is four bytes, the place in its low bits and as many bits of
// the hash as are left over in the rest, and the table is filled to two
// thirds. For a full file of 32,767 records that is 384 KiB.
#ifndef QUILLON_CTL_NAME_HASH_H_
#define QUILLON_CTL_NAME_HASH_H_

#include <cstdint>
#include <cstring>
#include <vector>

#include "datafile/short_string.h"

// The hash of a name's length and characters; sets *lower, if given, when
// a character is a letter a to z.
inline uint64_t HashName(const ShortString& name, bool* lower = nullptr);

namespace name_hash_internal {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Seed[2] = {0x9E3779B97F4A7C15ull, 0xC4CEB9FE1A85EC53ull};

// The compilers this builds with all have a 128-bit integer.
__extension__ typedef unsigned __int128 Wide;

// The two halves of the 128-bit product, folded: one multiplication mixes
// every bit of both words into every bit of the result.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Marks the bytes of a word that are a letter a to z (0x61 to 0x7A): with
// its high bit clear, such a byte reaches 0x80 when 0x1F is added, but not
// when 0x05 is.
inline uint64_t Letters(uint64_t word) {
  const uint64_t low = word & (0x7F * Ones);
  return (low + 0x1F * Ones) & ~(low + 0x05 * Ones) & ~word & (0x80 * Ones);
}

// The bytes of the first 16 of a name that belong to it, by its length:
// the length byte and that many characters.
struct WordMasks {
  uint64_t First[16];
  uint64_t Second[16];
  constexpr WordMasks() : First(), Second() {
    for (int length = 0; length < 16; ++length) {
      const int bytes = length + 1;
      First[length] = bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
      Second[length] = bytes <= 8 ? 0 : ~0ull >> (8 * (16 - bytes));
    }
  }
};
constexpr WordMasks Masks;

// The hash of a name of 15 characters or more.
uint64_t HashLongName(const ShortString& name, bool* lower);

}  // namespace name_hash_internal

// Most names fit in the first 16 bytes, length byte included, and take one
// multiplication; a name is 256 bytes whatever its length, so the words
// read lie inside it, and the bytes past the length are masked off.
inline uint64_t HashName(const ShortString& name, bool* lower) {
  using namespace name_hash_internal;
  if (name.Length >= 15) return HashLongName(name, lower);
  uint64_t first, second;
  memcpy(&first, &name.Length, sizeof(first));
  memcpy(&second, &name.Length + 8, sizeof(second));
  first &= Masks.First[name.Length];
  second &= Masks.Second[name.Length];
  // The length byte is no letter.
  if (lower != nullptr)
    *lower = (Letters(first & ~0xFFull) | Letters(second)) != 0;
  return Fold(first ^ Seed[0], second ^ Seed[1]);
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

  // Asks the processor to fetch the slot hash starts at, some time before
  // it is looked at.
  void Prefetch(uint64_t hash) const {
    __builtin_prefetch(&slots_[Start(hash)], 1);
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

#endif  // QUILLON_CTL_NAME_HASH_H_
