// Power cuts, simulated. The fault build of each program records every call
// of a real change that alters a file or a folder, with its bytes
// (QUILLON_FAULT_TRACE). The test replays the trace on a model of a disk
// that writes back as ext4 may: what was synced stays; each 4 KiB page
// written since the last sync is independently old or new; one page of the
// last write may be torn at a 512-byte sector; the file's size is any it
// had since the last sync, independently of its pages; and a folder entry
// made or removed stays only once the folder was synced. After each call,
// it builds the disk states a power cut there can leave (all of them when
// few, else the corners and a seeded sample), puts each in place of the
// files, lets a reader open the file, which rolls back what its journal
// says, and asserts that the file ends exactly as before the change or
// exactly as after it: after it once the change was committed, which is
// once its journal was made void through its descriptor and synced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "datafile/alias_file.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "support/test_support.h"

namespace {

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

std::vector<Call> ReadTrace(const std::string& path) {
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

std::string BaseName(const std::string& path) {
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

std::string Build(const Inode& inode, const std::vector<int64_t>& dirty,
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

// One change, made by a program through its fault build.
struct Change {
  const char* title;
  bool exists;         // whether the data file is there before
  std::string before;  // its bytes, when it is
  const char* binary;
  std::vector<std::string> args;
  std::string input;
  std::string editor;  // quillonctl edit: the editor script's commands
};

std::string Rows(int first, int count) {
  std::string rows = "real_name,alias\n";
  for (int i = first; i < first + count; ++i) {
    rows += "New" + std::to_string(i) + ",new" + std::to_string(i) + "\n";
  }
  return rows;
}

// The users of a numbered file of count records but the first, with
// user 300's Sec changed, and 100 new ones, as apply's source.
std::string AppliedUsers(int count) {
  return NumberedUsers(
      2, count, [](int i) { return i == 300 ? 5 : 0; }, 100);
}

// The users of a numbered file of count records, with the Sec of users 2,
// 3 and 300 changed, and 100 new ones: an apply that updates records in
// place, two of them side by side, and appends.
std::string UpdatedUsers(int count) {
  return NumberedUsers(
      1, count, [](int i) { return i == 2 || i == 3 || i == 300 ? 5 : 0; },
      100);
}

// A file of count records with records first and second (from 1) stored
// twice each, as interrupted removals leave them.
std::string WithCopies(int count, int first, int second) {
  const std::string whole = NumberedFile(count);
  const size_t a = static_cast<size_t>(first) * 514;
  const size_t b = static_cast<size_t>(second) * 514;
  return whole.substr(0, a) + whole.substr(a - 514, b - a + 514) +
         whole.substr(b - 514);
}

std::vector<Change> Changes() {
  const std::string add = "1\r\nnew\r\nnew\r\nn\r\nq\r\n";
  return {
      {"editor Add, 600 records",
       true,
       NumberedFile(600),
       FaultyBinary,
       {DataName},
       add},
      {"editor Edit of record 300",
       true,
       NumberedFile(600),
       FaultyBinary,
       {DataName},
       "3\r\nuser300\r\ny\r\nnew\r\n\r\ny\r\nn\r\nq\r\n"},
      {"editor Delete of record 1, 600 records",
       true,
       NumberedFile(600),
       FaultyBinary,
       {DataName},
       "2\r\nuser1\r\ny\r\nn\r\nq\r\n"},
      {"editor Delete of record 590, 600 records",
       true,
       NumberedFile(600) + "tail",
       FaultyBinary,
       {DataName},
       "2\r\nuser590\r\ny\r\nn\r\nq\r\n"},
      {"editor creation of a file and its first Add",
       false,
       "",
       FaultyBinary,
       {DataName},
       add},
      {"quillonctl delete of record 1, 600 records",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"delete", DataName, "user1"},
       ""},
      {"quillonctl import of 1,000 rows into 100 records",
       true,
       NumberedFile(100),
       FaultyCtlBinary,
       {"import", DataName, "-"},
       Rows(1, 1000)},
      {"quillonctl import of 1,000 rows into no file",
       false,
       "",
       FaultyCtlBinary,
       {"import", DataName, "-"},
       Rows(1, 1000)},
      {"quillonctl update",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"update", DataName, "user2", "--alias", "second", "--sec", "5"},
       ""},
      {"quillonctl ensure changing record 300's Sec, 600 records",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"ensure", DataName, "user300", "alias300", "--sec", "7"},
       ""},
      {"quillonctl ensure adding a user to 600 records",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"ensure", DataName, "Newcomer", "newc"},
       ""},
      {"quillonctl repair of two records stored twice, 600 records",
       true,
       WithCopies(600, 20, 400),
       FaultyCtlBinary,
       {"repair", DataName},
       ""},
      {"quillonctl edit changing record 300 of 600",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"edit", DataName},
       "",
       "sed -i 's/| USER300 /| CHANGED /' \"$1\""},
      {"quillonctl edit deleting record 1 and changing 300, 600 records",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"edit", DataName},
       "",
       "sed -i '/^ *1 |/d; s/| USER300 /| CHANGED /' \"$1\""},
      {"quillonctl edit adding 100 records to 600",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"edit", DataName},
       "",
       "for i in $(seq 100); do echo \"+ | NEW $i | NEWA $i | 0 | N\"; done "
       ">> \"$1\""},
      {"quillonctl apply pruning record 1, updating 300, adding 100 to 600",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"apply", DataName, "-", "--prune"},
       AppliedUsers(600)},
      {"quillonctl apply updating records 2, 3 and 300, adding 100 to 600",
       true,
       NumberedFile(600),
       FaultyCtlBinary,
       {"apply", DataName, "-"},
       UpdatedUsers(600)},
  };
}

// Puts a state in place of the files in dir, the data file in the inode
// that keep links to, which the journal names; a journal is made anew.
void PutInPlace(const std::string& dir, const DiskState& state) {
  const std::string data = dir + "/" + DataName;
  const std::string journal = dir + "/" + JournalName;
  const std::string keep = dir + "/keep";
  unlink(data.c_str());
  unlink(journal.c_str());
  if (state.has_data) {
    ASSERT_EQ(link(keep.c_str(), data.c_str()), 0);
    WriteWholeFile(keep, state.data);
  }
  if (state.has_journal) WriteWholeFile(journal, state.journal);
}

// What the next open makes of the state in dir: the data file's bytes, or
// "(none)" when there is none.
std::string Recover(const std::string& dir, const DiskState& state) {
  const std::string data = dir + "/" + DataName;
  AliasFile file;
  file.SetPath(data.data(), data.size());
  if (state.has_data) {
    // A reader: it takes the exclusive lock to roll the change back.
    FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
    EXPECT_TRUE(reading.status().ok());
  } else {
    // No data file: the next change creates one, and no journal of the
    // file that was there may touch it.
    FileChange change(file, OpenMode::CreateIfMissing);
    EXPECT_TRUE(change.status().ok());
    EXPECT_TRUE(change.End(change.status()).ok());
    const std::string made = ReadWholeFile(data);
    unlink(data.c_str());
    return made.empty() ? "(none)" : "(made with bytes)";
  }
  return ReadWholeFile(data);
}

struct Tally {
  int states = 0;
  int before = 0;
  int after = 0;
  int wrong = 0;
  int journal_left = 0;
  int undone = 0;  // after a commit, yet not after
};

TEST(CrashTest, EveryChangeEndsBeforeOrAfterInEveryStateAPowerCutLeaves) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.title);
    TempDir dir("/dev/shm");
    const std::string data = dir.File(DataName);
    const std::string trace_path = dir.path() + ".trace";
    if (change.exists) {
      WriteWholeFile(data, change.before);
      ASSERT_EQ(link(data.c_str(), dir.File("keep").c_str()), 0);
    }
    RunOptions options;
    options.binary = change.binary;
    options.environment.push_back("QUILLON_FAULT_TRACE=" + trace_path);
    if (!change.editor.empty()) {
      const std::string script = dir.File("editor.sh");
      WriteWholeFile(script, "#!/bin/sh\n" + change.editor + "\n");
      chmod(script.c_str(), 0755);
      options.environment.push_back("QUILLON_EDITOR=" + script);
      options.environment.push_back("TMPDIR=" + dir.path());
    }
    options.stderr_path = dir.path() + ".stderr";
    unlink(trace_path.c_str());
    const RunResult run =
        RunQuillon(dir.path(), change.args, change.input, options);
    ASSERT_EQ(run.exit_status, 0) << ReadWholeFile(options.stderr_path);
    unlink(options.stderr_path.c_str());
    const std::string after = ReadWholeFile(data);
    const std::string before = change.exists ? change.before : "(none)";
    ASSERT_NE(after, change.before);
    if (!change.exists) {
      ASSERT_EQ(link(data.c_str(), dir.File("keep").c_str()), 0);
    }
    const std::vector<Call> calls = ReadTrace(trace_path);
    unlink(trace_path.c_str());

    // The commit: the journal's magic zeroed through its descriptor, and
    // synced.
    size_t committed = calls.size() + 1;
    std::set<int> journals;  // descriptors that name the journal
    std::set<int> emptied;
    for (size_t i = 0; i < calls.size(); ++i) {
      const Call& call = calls[i];
      const bool named = (call.tag == 'L' || call.tag == 'O') &&
                         BaseName(call.bytes) == JournalName;
      if (named) journals.insert(call.fd);
      if (call.tag == 'C') journals.erase(call.fd);
      if (journals.count(call.fd) == 0) continue;
      if (call.tag == 'W') {
        if (call.a == 0 && call.bytes == std::string(8, '\0')) {
          emptied.insert(call.fd);
        } else {
          emptied.erase(call.fd);
        }
      }
      if (call.tag == 'S' && emptied.count(call.fd) != 0) committed = i + 1;
    }
    ASSERT_LE(committed, calls.size()) << "the change made no journal";

    Disk disk;
    if (change.exists) {
      disk.inodes.emplace_back(change.before);
      disk.names[DataName] = 0;
      disk.durable_names[DataName] = 0;
    }
    std::mt19937 random(18);
    std::set<std::pair<bool, size_t>> tried;
    Tally tally;
    const auto judge = [&](const DiskState& state, size_t point) {
      if (!tried.insert({point >= committed, state.Key()}).second) {
        return;
      }
      ++tally.states;
      PutInPlace(dir.path(), state);
      const std::string left = Recover(dir.path(), state);
      if (FileExists(dir.File(JournalName))) ++tally.journal_left;
      if (left == after) {
        ++tally.after;
      } else if (left == before || (!change.exists && left == "")) {
        ++tally.before;
        if (point >= committed) ++tally.undone;
      } else {
        ++tally.wrong;
        if (point >= committed) ++tally.undone;
      }
    };
    // Cut points 0 (before the first call) to calls.size() (after the last).
    std::vector<Disk> disks;
    disks.reserve(calls.size() + 1);
    disks.push_back(disk);
    for (const Call& call : calls) {
      disks.push_back(disks.back());
      disks.back().Apply(call);
    }
    std::vector<CutPoint> points;
    points.reserve(disks.size());
    for (const Disk& at : disks) points.emplace_back(at);
    std::vector<size_t> sampled;
    for (size_t point = 0; point < disks.size(); ++point) {
      const CutPoint& cut = points[point];
      const auto take = [&](const DiskState& s) { judge(s, point); };
      cut.Corners(take);
      if (cut.Combinations() <= 256) {
        cut.EachState(take);
      } else {
        sampled.push_back(point);
      }
    }
    for (int draw = 0; draw < 100000 && tally.states < 2000 && !sampled.empty();
         ++draw) {
      const size_t point = sampled[std::uniform_int_distribution<size_t>(
          0, sampled.size() - 1)(random)];
      judge(points[point].Sample(random), point);
    }
    std::printf(
        "%s: %zu calls, %d states: %d before, %d after, %d neither; %d with "
        "a journal left, %d undone after the commit\n",
        change.title, calls.size(), tally.states, tally.before, tally.after,
        tally.wrong, tally.journal_left, tally.undone);
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_EQ(tally.journal_left, 0);
    EXPECT_EQ(tally.undone, 0);
    EXPECT_GT(tally.before, 0);
    EXPECT_GT(tally.after, 0);
  }
}

}  // namespace
