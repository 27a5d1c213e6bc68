// Names by hash: the hash of a stored name, and a table of the places where
// names were seen, as the check and the import use them to find a name
// carried twice in one reading of the file.
#ifndef QUILLON_CTL_NAME_HASH_H_
#define QUILLON_CTL_NAME_HASH_H_

#include <cstdint>
#include <vector>

#include "datafile/short_string.h"

// The hash of a name's length and characters; sets *lower, if given, when
// a character is a letter a to z.
uint64_t HashName(const ShortString& name, bool* lower = nullptr);

// Places where names were first seen, by the names' hashes, in a table of
// open addressing. A place is any number but 0. Two names of one hash are
// told apart by the caller, who knows what a place holds.
class NamePlaces {
 public:
  explicit NamePlaces(size_t names) {
    size_t size = 1024;
    while (size < names * 2) size *= 2;
    slots_.assign(size, Slot{0, 0});
    mask_ = size - 1;
  }

  // Returns the first place entered under hash for which same(place) is
  // true, or 0.
  template <typename Same>
  int64_t Find(uint64_t hash, Same same) const {
    for (size_t at = Start(hash);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.Place == 0) return 0;
      if (slot.Hash == hash && same(slot.Place)) return slot.Place;
    }
  }

  // Enters place under hash.
  void Enter(uint64_t hash, int64_t place) {
    size_t at = Start(hash);
    while (slots_[at].Place != 0) at = (at + 1) & mask_;
    slots_[at] = Slot{hash, place};
  }

 private:
  // The first slot to look in: the hash's bits mixed once more, so that
  // names alike in their last bytes spread over the whole table.
  size_t Start(uint64_t hash) const {
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return static_cast<size_t>(hash) & mask_;
  }

  struct Slot {
    uint64_t Hash;
    int64_t Place;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

#endif  // QUILLON_CTL_NAME_HASH_H_
