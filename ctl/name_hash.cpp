// The hash of a long name, and the table of places.
#include "ctl/name_hash.h"

#include <cstring>

namespace name_hash_internal {

// Reads the name sixteen bytes at a time, its length byte first, as the
// short names are read.
uint64_t HashLongName(const ShortString& name, bool* lower) {
  const unsigned char* bytes = &name.Length;
  const size_t length = 1 + static_cast<size_t>(name.Length);
  uint64_t hash = Seed[0];
  uint64_t letters = 0;
  for (size_t at = 0; at < length; at += 16) {
    uint64_t first, second;
    memcpy(&first, bytes + at, sizeof(first));
    memcpy(&second, bytes + at + 8, sizeof(second));
    const size_t left = length - at;
    if (left < 16) {
      first &= Masks.First[left - 1];
      second &= Masks.Second[left - 1];
    }
    letters |= Letters(at == 0 ? first & ~0xFFull : first) | Letters(second);
    hash = Fold(first ^ hash, second ^ Seed[1]);
  }
  if (lower != nullptr) *lower = letters != 0;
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
