// Power cuts, simulated. The fault build of each program records every call
// of a real change that alters a file or a folder, with its bytes
// (QUILLON_FAULT_TRACE). The test replays the trace on a model of a disk
// (support/power_cut.h) that writes back as ext4 may. After each call, it
// builds the disk states a power cut there can leave (all of them when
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
#include "support/power_cut.h"
#include "support/test_support.h"

namespace {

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
