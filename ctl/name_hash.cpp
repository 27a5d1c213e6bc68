// The hash of a long name, the table of places and the sightings of names.
#include "ctl/name_hash.h"

#include <algorithm>
#include <cstring>

#include "system/memory.h"

namespace name_hash_internal {

// Reads the name sixteen bytes at a time, its length byte first, as the
// short names are read.
uint64_t HashLongName(const ShortString& name, bool* lower) {
  const unsigned char* bytes = &name.Length;
  const size_t length = 1 + static_cast<size_t>(name.Length);
  uint64_t hash = Seed[0];
  bool letters = false;
  for (size_t at = 0; at < length; at += 16) {
    const size_t left = length - at;
    Bytes16 chunk = KeptBytes(bytes + at, left < 16 ? left - 1 : 15);
    hash = HashBytes(chunk, hash);
    // The length byte, first of all, may well be a letter's code.
    if (at == 0) chunk[0] = 0;
    letters = letters || AnyLetter(chunk);
  }
  if (lower != nullptr) *lower = letters;
  return hash;
}

}  // namespace name_hash_internal

NamePlaces::NamePlaces(size_t names, uint32_t most_place) {
  // Filled to two thirds at most, a search meets an empty slot within a
  // few slots, mostly in the same cache line.
  slots_.assign(names + names / 2 + 64, 0);
  size_ = slots_.size();
  uint32_t bits = 1;
  while (bits < 32 && (most_place >> bits) != 0) ++bits;
  place_mask_ = bits >= 32 ? ~0u : (1u << bits) - 1;
}

NameSightings::NameSightings(size_t names)
    : halves_(new uint32_t[names]),
      seen_((size_t{1} << SeenBits) / 64),
      met_(MetSize / 64) {
  // Every one of them will be written, front to back.
  PrepareMemory(halves_.get(), names * sizeof(uint32_t));
}

std::vector<uint32_t> NameSightings::Suspects() const {
  std::vector<uint32_t> suspects;
  if (!any_met_) return suspects;
  // Every place is written and only a suspect is kept, a run of places at
  // a time: one suspect in ten or so would make a branch a poor guess.
  constexpr uint32_t Run = 4096;
  size_t kept = 0;
  for (uint32_t start = 0; start < last_; start += Run) {
    const uint32_t end = std::min(last_, start + Run);
    suspects.resize(kept + (end - start));
    uint32_t* out = suspects.data() + kept;
    for (uint32_t at = start; at < end; ++at) {
      const uint32_t half = halves_[at] & (MetSize - 1);
      *out = at + 1;
      out += (met_[half >> 6] >> (half & 63)) & 1;
    }
    kept = static_cast<size_t>(out - suspects.data());
  }
  suspects.resize(kept);
  return suspects;
}
