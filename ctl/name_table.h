// Names by hash, as the check and the import find a name carried twice in
// one reading of the file: the hash of a stored name (XXH3, of its length
// byte and characters), and a table of the places where names were first
// seen (Abseil's flat table, which allocates nothing a name). A place is a
// number the caller gives, and two names whose hashes meet are told apart by
// the caller, who knows what a place holds.
#ifndef QUILLON_CTL_NAME_TABLE_H_
#define QUILLON_CTL_NAME_TABLE_H_

#include <absl/container/flat_hash_map.h>
// XXH3 from its header alone, inline.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <unordered_map>

#include "datafile/short_string.h"

// Half of XXH3's hash: names that meet in it are told apart all the same,
// and a table of half the size is half the memory to fill.
using NameHash = uint32_t;

inline NameHash HashName(const ShortString& name) {
  return static_cast<NameHash>(
      XXH3_64bits(&name, 1 + static_cast<size_t>(name.Length)));
}

class NamePlaces {
 public:
  explicit NamePlaces(size_t names) { first_.reserve(names); }

  // Returns the first place entered under hash for which same(place) is
  // true, or 0.
  template <typename Same>
  uint32_t Find(NameHash hash, Same same) const {
    const auto first = first_.find(hash);
    if (first == first_.end()) return 0;
    if (same(first->second)) return first->second;
    const auto others = others_.equal_range(hash);
    for (auto other = others.first; other != others.second; ++other) {
      if (same(other->second)) return other->second;
    }
    return 0;
  }

  // Enters place under hash.
  void Enter(NameHash hash, uint32_t place) {
    if (!first_.emplace(hash, place).second) others_.emplace(hash, place);
  }

  // As Find, but enters place under hash when no earlier place is the
  // same, and then returns 0.
  template <typename Same>
  uint32_t FindOrEnter(NameHash hash, uint32_t place, Same same) {
    const auto entered = first_.emplace(hash, place);
    if (entered.second) return 0;
    const uint32_t found = Find(hash, same);
    if (found == 0) others_.emplace(hash, place);
    return found;
  }

 private:
  absl::flat_hash_map<NameHash, uint32_t> first_;
  // Other names of a hash already taken: a table that stays empty but for
  // hashes of different names that meet.
  std::unordered_multimap<NameHash, uint32_t> others_;
};

#endif  // QUILLON_CTL_NAME_TABLE_H_
