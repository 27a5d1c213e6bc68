// A model of a disk that a power cut stops, for the crash test: the fault
// build's trace of a change (QUILLON_FAULT_TRACE) replayed on files, a
// folder's entries as seen and as synced, and the states a cut after each
// call can leave, as ext4 may write back: what was synced stays; each 4 KiB
// page written since is old or new; one page of the last write may be torn
// at a sector; a file's size is any it had since its last sync; an entry
// stays once its folder was synced.
#ifndef QUILLON_TESTS_SUPPORT_POWER_CUT_H_
#define QUILLON_TESTS_SUPPORT_POWER_CUT_H_

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

constexpr int64_t PageBytes = 4096;
constexpr int64_t SectorBytes = 512;
const char* const DataName = "aliases.dat";
const char* const JournalName = "aliases.dat-journal";

// One call of the trace (faulty_file_calls.cpp says its form).
struct Call {
  char tag;
  int fd;
  int64_t a;
  std::string bytes;
};

inline std::vector<Call> ReadTrace(const std::string& path) {
  const std::string trace = ReadWholeFile(path);
  std::vector<Call> calls;
  for (size_t at = 0; at + 21 <= trace.size();) {
    Call call;
    int32_t fd = 0;
    int64_t count = 0;
    call.tag = trace[at];
    memcpy(&fd, trace.data() + at + 1, 4);
    memcpy(&call.a, trace.data() + at + 5, 8);
    memcpy(&count, trace.data() + at + 13, 8);
    call.fd = fd;
    call.bytes = trace.substr(at + 21, static_cast<size_t>(count));
    at += 21 + static_cast<size_t>(count);
    calls.push_back(call);
  }
  return calls;
}

inline std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file as the model keeps it: the bytes and size synced, the bytes as the
// program sees them, and every size it had and every write made since the
// last sync.
struct Inode {
  std::string durable;
  std::string current;
  std::vector<int64_t> sizes;
  std::vector<std::pair<int64_t, int64_t>> writes;  // from, to

  explicit Inode(const std::string& bytes)
      : durable(bytes),
        current(bytes),
        sizes{static_cast<int64_t>(bytes.size())} {}

  void Resize(int64_t length) {
    current.resize(static_cast<size_t>(length), '\0');
    if (sizes.back() != length) sizes.push_back(length);
  }

  // The pages that differ between what was synced and what was written.
  std::vector<int64_t> DirtyPages() const {
    std::vector<int64_t> pages;
    const size_t end = std::max(durable.size(), current.size());
    std::string old_bytes = durable;
    std::string new_bytes = current;
    old_bytes.resize(end, '\0');
    new_bytes.resize(end, '\0');
    for (size_t from = 0; from < end; from += PageBytes) {
      const size_t count = std::min<size_t>(PageBytes, end - from);
      if (memcmp(old_bytes.data() + from, new_bytes.data() + from, count) !=
          0) {
        pages.push_back(static_cast<int64_t>(from / PageBytes));
      }
    }
    return pages;
  }

  static char ByteOf(const std::string& bytes, int64_t at) {
    return at < static_cast<int64_t>(bytes.size())
               ? bytes[static_cast<size_t>(at)]
               : '\0';
  }
};

// How a power cut left one file.
struct InodeChoice {
  size_t size = 0;           // an index into Inode::sizes
  std::vector<bool> fresh;   // for each dirty page: new, or old
  int64_t torn_page = -1;    // a page of the last write, torn...
  int64_t torn_sectors = 0;  // ...after this many new sectors
};

inline std::string Build(const Inode& inode, const std::vector<int64_t>& dirty,
                         const InodeChoice& choice) {
  std::string bytes = inode.durable;
  const int64_t size = inode.sizes[choice.size];
  // Bytes past the synced size that no page brings are zeros.
  bytes.resize(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < dirty.size(); ++i) {
    const int64_t from = dirty[i] * PageBytes;
    int64_t to = std::min(size, from + PageBytes);
    if (!choice.fresh[i]) continue;
    if (dirty[i] == choice.torn_page) {
      to = std::min(to, from + choice.torn_sectors * SectorBytes);
    }
    for (int64_t at = from; at < to; ++at) {
      bytes[static_cast<size_t>(at)] = Inode::ByteOf(inode.current, at);
    }
  }
  return bytes;
}

// The model of the disk: files, the folder's entries as the program sees
// them and as synced, and the open descriptors.
struct Disk {
  std::vector<Inode> inodes;
  std::map<std::string, size_t> names;
  std::map<std::string, size_t> durable_names;
  std::map<int, long> open;  // descriptor: inode, or -1 for the folder

  void Apply(const Call& call) {
    switch (call.tag) {
      case 'O': {
        // A file made without a name, which a link names later.
        if ((call.a & O_TMPFILE) == O_TMPFILE) {
          inodes.emplace_back("");
          open[call.fd] = static_cast<long>(inodes.size() - 1);
          break;
        }
        if ((call.a & O_DIRECTORY) != 0) {
          open[call.fd] = -1;
          break;
        }
        const std::string name = BaseName(call.bytes);
        if (names.count(name) == 0) {
          inodes.emplace_back("");
          names[name] = inodes.size() - 1;
        }
        open[call.fd] = static_cast<long>(names[name]);
        if ((call.a & O_TRUNC) != 0) inodes[names[name]].Resize(0);
        break;
      }
      case 'W': {
        Inode& inode = At(call.fd);
        const int64_t end = call.a + static_cast<int64_t>(call.bytes.size());
        if (end > static_cast<int64_t>(inode.current.size())) {
          inode.Resize(end);
        }
        inode.current.replace(static_cast<size_t>(call.a), call.bytes.size(),
                              call.bytes);
        inode.writes.emplace_back(call.a, end);
        break;
      }
      case 'T':
        At(call.fd).Resize(call.a);
        break;
      case 'S': {
        Inode& inode = At(call.fd);
        inode.durable = inode.current;
        inode.sizes = {static_cast<int64_t>(inode.current.size())};
        inode.writes.clear();
        break;
      }
      case 'D':
        durable_names = names;
        break;
      case 'U':
        names.erase(BaseName(call.bytes));
        break;
      case 'L':
        names[BaseName(call.bytes)] = static_cast<size_t>(open.at(call.fd));
        break;
      case 'C':
        open.erase(call.fd);
        break;
      default:
        ADD_FAILURE() << "unknown call in the trace: " << call.tag;
    }
  }

  Inode& At(int fd) {
    const auto found = open.find(fd);
    if (found == open.end() || found->second < 0) {
      ADD_FAILURE() << "a call on descriptor " << fd << ", not open";
      static Inode nowhere("");
      return nowhere;
    }
    return inodes[static_cast<size_t>(found->second)];
  }
};

// One state a power cut leaves: each of the two files, or none.
struct DiskState {
  bool has_data = false;
  std::string data;
  bool has_journal = false;
  std::string journal;

  // Tells states apart (the chance that two differ and share it is nil).
  size_t Key() const {
    const std::hash<std::string> hash;
    return hash(data) * 31 + hash(journal) * 7 + (has_data ? 2 : 0) +
           (has_journal ? 1 : 0);
  }
};

// The states a power cut after some call can leave, as choices: for each of
// the two names, the entry synced or the one seen; for each file, a size,
// its pages and a torn sector.
class CutPoint {
 public:
  explicit CutPoint(const Disk& disk) : disk_(disk) {
    for (const char* name : {DataName, JournalName}) {
      const long seen = Find(disk.names, name);
      const long synced = Find(disk.durable_names, name);
      Entry entry{name, synced, seen};
      entries_.push_back(entry);
      for (long inode : {synced, seen}) {
        if (inode >= 0 && dirty_.count(inode) == 0) {
          dirty_[inode] = disk.inodes[static_cast<size_t>(inode)].DirtyPages();
        }
      }
    }
  }

  // How many states the choices make, torn sectors aside; capped.
  uint64_t Combinations() const {
    uint64_t count = 1;
    for (const Entry& entry : entries_) {
      if (entry.synced != entry.seen) count *= 2;
    }
    for (const auto& item : dirty_) {
      const Inode& inode = disk_.inodes[static_cast<size_t>(item.first)];
      count *= inode.sizes.size();
      if (item.second.size() >= 20) return UINT64_MAX;
      count <<= item.second.size();
      if (count > (1U << 20)) return UINT64_MAX;
    }
    return count;
  }

  // Every state, when they are few.
  void EachState(const std::function<void(const DiskState&)>& take) const {
    const uint64_t count = Combinations();
    for (uint64_t number = 0; number < count; ++number) {
      uint64_t rest = number;
      std::vector<bool> seen_entry;
      for (const Entry& entry : entries_) {
        bool seen = false;
        if (entry.synced != entry.seen) {
          seen = rest % 2 == 1;
          rest /= 2;
        }
        seen_entry.push_back(seen);
      }
      std::map<long, InodeChoice> choices;
      for (const auto& item : dirty_) {
        const Inode& inode = disk_.inodes[static_cast<size_t>(item.first)];
        InodeChoice& choice = choices[item.first];
        choice.size = rest % inode.sizes.size();
        rest /= inode.sizes.size();
        for (size_t page = 0; page < item.second.size(); ++page) {
          choice.fresh.push_back(rest % 2 == 1);
          rest /= 2;
        }
      }
      take(Make(seen_entry, choices));
    }
  }

  // The corners: nothing unsynced kept, all of it, the sizes without the
  // pages, the pages without the sizes, each write's pages alone, and
  // the first and the last page of the last write torn at each sector.
  void Corners(const std::function<void(const DiskState&)>& take) const {
    const std::vector<bool> synced(entries_.size(), false);
    const std::vector<bool> seen(entries_.size(), true);
    take(Make(synced, Uniform(false, false)));
    take(Make(seen, Uniform(true, true)));
    take(Make(seen, Uniform(true, false)));
    take(Make(seen, Uniform(false, true)));
    take(Make(synced, Uniform(true, true)));
    for (const auto& item : dirty_) {
      const Inode& inode = disk_.inodes[static_cast<size_t>(item.first)];
      if (inode.writes.empty()) continue;
      const auto& last = inode.writes.back();
      for (const auto& write : inode.writes) {
        std::map<long, InodeChoice> alone = Uniform(true, false);
        InodeChoice& choice = alone[item.first];
        for (size_t page = 0; page < item.second.size(); ++page) {
          const int64_t from = item.second[page] * PageBytes;
          choice.fresh[page] =
              from < write.second && from + PageBytes > write.first;
        }
        take(Make(seen, alone));
      }
      const int64_t ends[] = {last.first / PageBytes,
                              (last.second - 1) / PageBytes};
      for (const int64_t page : ends) {
        for (int64_t sectors = 1; sectors < PageBytes / SectorBytes;
             ++sectors) {
          std::map<long, InodeChoice> torn = Uniform(true, true);
          torn[item.first].torn_page = page;
          torn[item.first].torn_sectors = sectors;
          take(Make(seen, torn));
        }
      }
    }
  }

  // A state drawn at random: each page new with a chance itself drawn, so
  // that states near the corners come up as well as mixed ones.
  DiskState Sample(std::mt19937& random) const {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<bool> seen_entry;
    for (size_t i = 0; i < entries_.size(); ++i) {
      seen_entry.push_back(chance(random) < 0.5);
    }
    std::map<long, InodeChoice> choices;
    for (const auto& item : dirty_) {
      const Inode& inode = disk_.inodes[static_cast<size_t>(item.first)];
      InodeChoice& choice = choices[item.first];
      choice.size = std::uniform_int_distribution<size_t>(
          0, inode.sizes.size() - 1)(random);
      const double fresh = chance(random);
      for (size_t page = 0; page < item.second.size(); ++page) {
        choice.fresh.push_back(chance(random) < fresh);
      }
      if (!inode.writes.empty() && chance(random) < 0.3) {
        const int64_t first = inode.writes.back().first / PageBytes;
        const int64_t last = (inode.writes.back().second - 1) / PageBytes;
        choice.torn_page =
            std::uniform_int_distribution<int64_t>(first, last)(random);
        choice.torn_sectors = std::uniform_int_distribution<int64_t>(
            1, PageBytes / SectorBytes - 1)(random);
      }
    }
    return Make(seen_entry, choices);
  }

 private:
  struct Entry {
    const char* name;
    long synced;  // the inode of the synced entry, or -1 for none
    long seen;
  };

  static long Find(const std::map<std::string, size_t>& names,
                   const char* name) {
    const auto found = names.find(name);
    return found == names.end() ? -1 : static_cast<long>(found->second);
  }

  std::map<long, InodeChoice> Uniform(bool size, bool pages) const {
    std::map<long, InodeChoice> choices;
    for (const auto& item : dirty_) {
      const Inode& inode = disk_.inodes[static_cast<size_t>(item.first)];
      InodeChoice& choice = choices[item.first];
      choice.size = size ? inode.sizes.size() - 1 : 0;
      choice.fresh.assign(item.second.size(), pages);
    }
    return choices;
  }

  DiskState Make(const std::vector<bool>& seen_entry,
                 const std::map<long, InodeChoice>& choices) const {
    DiskState state;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const long inode = seen_entry[i] ? entries_[i].seen : entries_[i].synced;
      if (inode < 0) continue;
      const std::string bytes = Build(disk_.inodes[static_cast<size_t>(inode)],
                                      dirty_.at(inode), choices.at(inode));
      if (i == 0) {
        state.has_data = true;
        state.data = bytes;
      } else {
        state.has_journal = true;
        state.journal = bytes;
      }
    }
    return state;
  }

  const Disk& disk_;
  std::vector<Entry> entries_;
  std::map<long, std::vector<int64_t>> dirty_;
};

#endif  // QUILLON_TESTS_SUPPORT_POWER_CUT_H_
