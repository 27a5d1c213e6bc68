// Names by hash, as the check and the import find a name carried twice in
// one reading of the file: the hash of a stored name (XXH3, of its length
// byte and characters), and a table of the places where names were first
// seen (Abseil's flat table, which allocates nothing a name). A place is a
// number the caller gives, and two names whose hashes meet are told apart by
// the caller, who knows what a place holds.
#ifndef QUILLON_CTL_TEXT_NAME_TABLE_H_
#define QUILLON_CTL_TEXT_NAME_TABLE_H_

#include <absl/container/flat_hash_map.h>
// XXH3 from its header alone, inline.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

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

// Whether a name is there twice, where hashes[i] is the hash of the name
// at place i + 1 and same(earlier, place) tells whether two places whose
// hashes meet carry the same name: one pass over an open-addressed set of
// the places, in twice as many slots as there are names.
template <typename Same>
bool AnyRepeatedName(const std::vector<NameHash>& hashes, Same same) {
  size_t size = 1;
  while (size < hashes.size() * 2) size *= 2;
  std::vector<uint32_t> places(size, 0);  // 0 for an empty slot
  for (size_t k = 0; k < hashes.size(); ++k) {
    const NameHash hash = hashes[k];
    const auto place = static_cast<uint32_t>(k + 1);
    for (size_t i = hash & (size - 1);; i = (i + 1) & (size - 1)) {
      const uint32_t there = places[i];
      if (there == 0) {
        places[i] = place;
        break;
      }
      if (hashes[there - 1] == hash && same(there, place)) return true;
    }
  }
  return false;
}

// Calls again(first, place) for each place whose name an earlier place,
// first, carries, where hashes[i] is the hash of the name at place i + 1;
// stops when again returns false. same(earlier, place) tells whether two
// places whose hashes meet carry the same name. For one first place the
// later ones come in increasing order.
//
// The names are taken one part of the hashes at a time, a table for each:
// one table of every name of a full file is larger than the processor's
// cache, and asking it cost more than reading the whole file.
template <typename Same, typename Again>
void FindRepeatedNames(const std::vector<NameHash>& hashes, Same same,
                       Again again) {
  constexpr unsigned PartBits = 6;
  constexpr size_t Parts = size_t{1} << PartBits;
  auto part = [](NameHash hash) {
    return static_cast<size_t>(hash >> (32 - PartBits));
  };
  // Where each part begins among the names put in order of part, each
  // part's names keeping their order of place.
  std::vector<size_t> starts(Parts + 1, 0);
  for (const NameHash hash : hashes) ++starts[part(hash) + 1];
  for (size_t p = 0; p < Parts; ++p) starts[p + 1] += starts[p];
  struct Named {
    NameHash Hash;
    uint32_t Place;
  };
  std::vector<Named> named(hashes.size());
  std::vector<size_t> next(starts.begin(), starts.end() - 1);
  for (size_t i = 0; i < hashes.size(); ++i) {
    named[next[part(hashes[i])]++] = {hashes[i], static_cast<uint32_t>(i + 1)};
  }
  for (size_t p = 0; p < Parts; ++p) {
    NamePlaces table(starts[p + 1] - starts[p]);
    for (size_t k = starts[p]; k < starts[p + 1]; ++k) {
      const uint32_t place = named[k].Place;
      const uint32_t first = table.FindOrEnter(
          named[k].Hash, place,
          [&](uint32_t earlier) { return same(earlier, place); });
      if (first != 0 && !again(first, place)) return;
    }
  }
}

#endif  // QUILLON_CTL_TEXT_NAME_TABLE_H_
