// The hash of a name.
#include "ctl/name_hash.h"

#include <cstring>

// Reads a name eight bytes at a time, its length byte first: a name is 256
// bytes whatever its length, so every word read lies inside it, and the
// bytes past the length are masked off.
uint64_t HashName(const ShortString& name, bool* lower) {
  constexpr uint64_t Ones = 0x0101010101010101ull;
  const unsigned char* bytes = &name.Length;
  const size_t length = 1 + static_cast<size_t>(name.Length);
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  uint64_t letters = 0;
  for (size_t at = 0; at < length; at += 8) {
    uint64_t word;
    memcpy(&word, bytes + at, sizeof(word));
    if (length - at < 8) word &= (1ull << (8 * (length - at))) - 1;
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
    // A byte of 0x61 to 0x7A, a to z, with its high bit clear: it reaches
    // 0x80 when 0x1F is added, but not when 0x05 is.
    const uint64_t text = at == 0 ? word & ~0xFFull : word;  // not the length
    const uint64_t low = text & (0x7F * Ones);
    letters |=
        (low + 0x1F * Ones) & ~(low + 0x05 * Ones) & ~text & (0x80 * Ones);
  }
  if (lower != nullptr) *lower = letters != 0;
  return hash;
}
