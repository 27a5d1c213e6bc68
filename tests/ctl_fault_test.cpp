// quillonctl's changes with each of their file calls failing, through its
// fault build: every call of every kind, at each position it takes, fails
// once with an I/O error, a full disk, a refusal or an interruption (which
// is made again). Whatever fails, the file ends, once next opened, as
// before the change or as after it, and the status says which: 0 only when
// the change is in the file, and a failure otherwise, said on standard
// error.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct CtlChange {
  const char* title;
  std::string before;
  std::vector<std::string> args;
  std::string input;
};

std::vector<CtlChange> CtlChanges() {
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= 10; ++i) {
    rows += "New" + std::to_string(i) + ",new" + std::to_string(i) + "\n";
  }
  const std::string six = NumberedFile(600);
  // All 600 users, the Sec of 2, 3 and 300 changed, and two new ones.
  const std::string users = NumberedUsers(
      1, 600, [](int i) { return i == 2 || i == 3 || i == 300 ? 5 : 0; }, 2);
  return {
      {"add", NumberedFile(3), {"add", "aliases.dat", "new", "new"}, ""},
      {"delete", six, {"delete", "aliases.dat", "user1"}, ""},
      {"update",
       NumberedFile(3),
       {"update", "aliases.dat", "user2", "--alias", "second"},
       ""},
      {"import", NumberedFile(3), {"import", "aliases.dat", "-"}, rows},
      // Record 2 stands twice, as an interrupted removal leaves it.
      {"repair",
       six.substr(0, 2 * 514) + six.substr(514),
       {"repair", "aliases.dat"},
       ""},
      {"apply", six, {"apply", "aliases.dat", "-"}, users},
  };
}

CtlRun RunFaulty(const TempDir& dir, const CtlChange& c,
                 const std::string& plan, const std::string& log = "") {
  WriteWholeFile(dir.File("aliases.dat"), c.before);
  std::remove(dir.File("aliases.dat-journal").c_str());
  RunOptions options;
  options.binary = FaultyCtlBinary;
  if (!plan.empty()) options.environment.push_back("QUILLON_FAULT=" + plan);
  if (!log.empty()) options.environment.push_back("QUILLON_FAULT_LOG=" + log);
  return Ctl(dir, c.args, c.input, options);
}

// How many calls of each kind the change makes when nothing fails.
std::map<std::string, int> CountCalls(const TempDir& dir, const CtlChange& c) {
  const std::string log = dir.File("calls.log");
  std::remove(log.c_str());
  RunFaulty(dir, c, "", log);
  std::map<std::string, int> counts;
  const std::string lines = ReadWholeFile(log);
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    ++counts[line.substr(0, line.find(' '))];
    at = end + 1;
  }
  return counts;
}

TEST(CtlFaultTest, TheStatusSaysWhatTheFileHoldsWhateverCallFails) {
  TempDir dir;
  for (const CtlChange& c : CtlChanges()) {
    SCOPED_TRACE(c.title);
    const CtlRun clean = RunFaulty(dir, c, "");
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string after = ReadWholeFile(dir.File("aliases.dat"));
    ASSERT_NE(after, c.before);
    int runs = 0;
    int done = 0;
    for (const auto& kind : CountCalls(dir, c)) {
      for (int position = 1; position <= kind.second; ++position) {
        for (const char* error : {"EIO", "ENOSPC", "EACCES", "EINTR"}) {
          const std::string plan =
              kind.first + ":" + std::to_string(position) + ":" + error;
          SCOPED_TRACE(plan);
          const CtlRun run = RunFaulty(dir, c, plan);
          ++runs;
          // The next open rolls back whatever a journal says.
          Ctl(dir, {"export", "aliases.dat"});
          const std::string now = ReadWholeFile(dir.File("aliases.dat"));
          EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
          if (run.status == 0) {
            ++done;
            EXPECT_TRUE(now == after) << run.err;
          } else {
            EXPECT_TRUE(now == c.before) << run.err;
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err.compare(0, 12, "quillonctl: "), 0) << run.err;
          }
        }
      }
    }
    std::printf("%s: %d faulty runs, %d of them done\n", c.title, runs, done);
  }
}

// A close that fails after the change was synced leaves the change done:
// status 0, with a warning, so that a script does not make it again.
TEST(CtlFaultTest, AFailedCloseAfterTheChangeIsAWarning) {
  TempDir dir;
  for (const CtlChange& c : CtlChanges()) {
    SCOPED_TRACE(c.title);
    const int closes = CountCalls(dir, c)["close"];
    RunFaulty(dir, c, "");
    const std::string after = ReadWholeFile(dir.File("aliases.dat"));
    int warned = 0;
    for (int position = 1; position <= closes; ++position) {
      const CtlRun run =
          RunFaulty(dir, c, "close:" + std::to_string(position) + ":EIO");
      if (run.err.find("the change is made, but closing the file failed: "
                       "Input/output error") == std::string::npos) {
        continue;
      }
      ++warned;
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == after);
    }
    EXPECT_GT(warned, 0) << "no close after the change";
  }
}

}  // namespace
