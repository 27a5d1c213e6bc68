// Every file call the editor makes in Add, Edit, Delete and the listing,
// made to fail through the fault build: at each position the call takes in
// the dialogue, with each error. Interrupted calls and short transfers must
// change nothing at all; any other failure must end the program with its
// run-time error report, after nothing but what the dialogue had written
// so far, and leave the file whole: as before the change, or as after it
// once it was synced.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dialogue/error_places.h"
#include "support/test_support.h"
#include "support/transcript.h"

namespace {

const char* const Kinds[] = {"open",   "status", "read", "write",
                             "length", "cut",    "sync", "close",
                             "lock",   "remove", "mode"};

// One dialogue on one file, and how to tell from its output that its change
// was reported done.
struct Scenario {
  const char* title;
  std::string before;
  std::string input;
  std::string done_marker;  // written only once the change is complete
  uint32_t close_place;     // the close after the change's sync, or 0
};

std::vector<Scenario> Scenarios() {
  return {
      {"add", NumberedFile(3), "1\r\nnew\r\nnew\r\nn\r\nq\r\n",
       "Writing User #4...\r\n\r\nAdd more", PlaceAppendClose},
      {"edit", NumberedFile(3), "3\r\nuser2\r\ny\r\nnew\r\n\r\ny\r\nn\r\nq\r\n",
       "Saving Changes...\r\n\r\nEdit more", PlaceSaveClose},
      // 1,200 records move in three blocks; the tail goes with the cut.
      {"delete", NumberedFile(1200) + "tail", "2\r\nuser2\r\ny\r\nn\r\nq\r\n",
       "Record DELETED.", PlaceRemoveClose},
      {"listing", NumberedFile(30), "4\r\ny\r\n\r\n\r\nq\r\n", "", 0},
  };
}

RunResult RunFaulty(const std::string& dir, const Scenario& s,
                    const std::string& plan, const std::string& log = "") {
  WriteWholeFile(dir + "/aliases.dat", s.before);
  RunOptions options;
  options.binary = FaultyBinary;
  if (!plan.empty()) options.environment.push_back("QUILLON_FAULT=" + plan);
  if (!log.empty()) options.environment.push_back("QUILLON_FAULT_LOG=" + log);
  return RunQuillon(dir, {"aliases.dat"}, s.input, options);
}

// The calls of each kind the dialogue makes when nothing fails, in order:
// for each, whether it was a read that met the end of the file.
std::map<std::string, std::vector<bool>> LogCalls(const std::string& dir,
                                                  const Scenario& s) {
  const std::string log = dir + "/calls.log";
  std::remove(log.c_str());
  RunFaulty(dir, s, "", log);
  std::map<std::string, std::vector<bool>> calls;
  const std::string lines = ReadWholeFile(log);
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    const size_t blank = line.find(' ');
    calls[line.substr(0, blank)].push_back(blank != std::string::npos);
    at = end + 1;
  }
  return calls;
}

// Splits "...Runtime error NNN at PPPP:QQQQ.\r\n" into what came before the
// report, the error number and the place; false when there is no report.
bool SplitReport(const std::string& output, std::string* before, int* number,
                 unsigned* place) {
  const std::string word = "Runtime error ";
  size_t at = output.rfind(word);
  if (at == std::string::npos) return false;
  *before = output.substr(0, at);
  unsigned high = 0;
  unsigned low = 0;
  if (std::sscanf(output.c_str() + at, "Runtime error %3d at %4X:%4X.", number,
                  &high, &low) != 3) {
    return false;
  }
  *place = high << 16 | low;
  return output.compare(at + 31, std::string::npos, "\r\n") == 0;
}

struct Mode {
  const char* name;
  int report;  // the run-time error number, or 0 when nothing may show
  bool transfers_only;
};

const Mode Modes[] = {
    {"EIO", 162, false}, {"ENOSPC", 101, false},      {"EINTR", 0, false},
    {"short", 0, true},  {"short+ENOSPC", 101, true}, {"short+EIO", 162, true},
};

TEST(FaultTest, EveryCallFailingAtEveryPosition) {
  TempDir dir;
  int runs = 0;
  for (const Scenario& s : Scenarios()) {
    const RunResult clean = RunFaulty(dir.path(), s, "");
    ASSERT_EQ(clean.exit_status, 0) << s.title;
    const std::string after = ReadWholeFile(dir.File("aliases.dat"));
    if (!s.done_marker.empty()) {
      ASSERT_NE(clean.output.find(s.done_marker), std::string::npos);
      ASSERT_NE(after, s.before);
    }
    const std::map<std::string, std::vector<bool>> calls =
        LogCalls(dir.path(), s);
    std::printf("%s, calls of each kind:", s.title);
    for (const auto& entry : calls) {
      std::printf(" %s %zu", entry.first.c_str(), entry.second.size());
    }
    std::printf("\n");
    for (const char* kind : Kinds) {
      const auto found = calls.find(kind);
      const int count =
          found == calls.end() ? 0 : static_cast<int>(found->second.size());
      const bool transfers =
          std::string(kind) == "read" || std::string(kind) == "write";
      for (int position = 1; position <= count; ++position) {
        for (const Mode& mode : Modes) {
          if (mode.transfers_only && !transfers) continue;
          const std::string plan = std::string(kind) + ":" +
                                   std::to_string(position) + ":" + mode.name;
          SCOPED_TRACE(std::string(s.title) + " " + plan);
          ++runs;
          const RunResult run = RunFaulty(dir.path(), s, plan);
          const std::string file = ReadWholeFile(dir.File("aliases.dat"));
          // A read at the end of the file transfers nothing to shorten.
          const bool nothing_to_shorten =
              mode.transfers_only && found->second[position - 1];
          if (mode.report == 0 || nothing_to_shorten) {
            EXPECT_EQ(run.exit_status, 0);
            EXPECT_EQ(run.output, clean.output);
            EXPECT_TRUE(file == after);
            continue;
          }
          std::string shown;
          int number = 0;
          unsigned place = 0;
          // A failure at the open of the data file, or at the look at its
          // path, is a failed open: the "Can't access" stop, or a search
          // that finds nothing and says nothing.
          const bool at_open =
              std::string(kind) == "open" || std::string(kind) == "status";
          const std::string stop = "ERROR:  Can't access aliases.dat!\r\n";
          if (at_open && run.output.size() >= stop.size() &&
              run.output.compare(run.output.size() - stop.size(), stop.size(),
                                 stop) == 0) {
            EXPECT_EQ(run.exit_status, 0);
            const std::string before_stop =
                run.output.substr(0, run.output.size() - stop.size());
            EXPECT_EQ(clean.output.compare(0, before_stop.size(), before_stop),
                      0);
            const bool done =
                !s.done_marker.empty() &&
                before_stop.find(s.done_marker) != std::string::npos;
            EXPECT_TRUE(file == (done ? after : s.before));
            continue;
          }
          const bool reported =
              SplitReport(run.output, &shown, &number, &place);
          const bool diverged =
              reported && clean.output.compare(0, shown.size(), shown) != 0;
          if (at_open && (!reported || diverged)) {
            // The dialogue went on as after a search that found nothing, and
            // whatever it met later (a partial record at the end, say) is its
            // own.
            if (!reported) EXPECT_EQ(run.exit_status, 0);
            const bool done =
                !s.done_marker.empty() &&
                run.output.find(s.done_marker) != std::string::npos;
            EXPECT_TRUE(done ? file == after
                             : (file == s.before || file == after));
            continue;
          }
          // The close of a journal already removed, or of one only looked
          // at, and the removal of one already made void, have nothing left
          // to lose: they may fail unseen.
          if ((std::string(kind) == "close" || std::string(kind) == "remove") &&
              !SplitReport(run.output, &shown, &number, &place)) {
            EXPECT_EQ(run.output, clean.output);
            EXPECT_TRUE(file == after);
            continue;
          }
          ASSERT_TRUE(SplitReport(run.output, &shown, &number, &place))
              << run.output.substr(
                     run.output.size() > 200 ? run.output.size() - 200 : 0);
          EXPECT_EQ(number, mode.report);
          EXPECT_EQ(run.exit_status, mode.report);
          // Nothing but what the dialogue had written before the failure.
          EXPECT_EQ(clean.output.compare(0, shown.size(), shown), 0);
          const bool reported_done =
              !s.done_marker.empty() &&
              shown.find(s.done_marker) != std::string::npos;
          if (reported_done) {
            EXPECT_TRUE(file == after) << "a change reported done is lost";
          } else if (place == s.close_place) {
            // The close after the sync: the change is on the disk already.
            EXPECT_TRUE(file == s.before || file == after);
          } else {
            EXPECT_TRUE(file == s.before) << "the file changed";
          }
        }
      }
    }
  }
  std::printf("%d faulty runs\n", runs);
}

// A device failure at the first open of the data file, or at the look at
// its path before it, is a failed open: the "Can't access" stop.
TEST(FaultTest, ADeviceFailureAtTheOpenIsAFailedOpen) {
  TempDir dir;
  const Scenario s = {"count", NumberedFile(3), "q\r\n", "", 0};
  for (const char* plan :
       {"open:1:EIO", "open:1:ENOSPC", "status:1:EIO", "status:1:ENOSPC"}) {
    SCOPED_TRACE(plan);
    const RunResult run = RunFaulty(dir.path(), s, plan);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(
        run.output,
        Banner() + Lines({"", "", "", "ERROR:  Can't access aliases.dat!"}));
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == s.before);
  }
}

TEST(FaultTest, EveryCallInterruptedOnceChangesNothing) {
  std::string plan;
  for (const char* kind : Kinds) {
    plan += (plan.empty() ? "" : ",") + std::string(kind) + ":*:EINTR";
  }
  TempDir dir;
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.title);
    const RunResult clean = RunFaulty(dir.path(), s, "");
    const std::string after = ReadWholeFile(dir.File("aliases.dat"));
    const RunResult run = RunFaulty(dir.path(), s, plan);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, clean.output);
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == after);
  }
}

TEST(FaultTest, ChangeThatCannotBePutBackIsRolledBackByTheNextOpen) {
  // From the failing call on, every read or write fails, so the failed
  // change cannot put the file back itself: its journal stays, and the
  // next open of the file rolls it back.
  TempDir dir;
  int runs = 0;
  for (const Scenario& s : Scenarios()) {
    if (s.done_marker.empty()) continue;
    const std::map<std::string, std::vector<bool>> calls =
        LogCalls(dir.path(), s);
    for (const char* kind : {"read", "write"}) {
      const int count = static_cast<int>(calls.at(kind).size());
      for (int position = 1; position <= count; ++position) {
        const std::string plan =
            std::string(kind) + ":" + std::to_string(position) + "+:EIO";
        SCOPED_TRACE(std::string(s.title) + " " + plan);
        const RunResult run = RunFaulty(dir.path(), s, plan);
        std::string shown;
        int number = 0;
        unsigned place = 0;
        if (!SplitReport(run.output, &shown, &number, &place)) continue;
        ++runs;
        EXPECT_EQ(run.exit_status, 162);
        const bool done = shown.find(s.done_marker) != std::string::npos;
        const std::string after =
            done ? ReadWholeFile(dir.File("aliases.dat")) : s.before;
        RunQuillon(dir.path(), {"aliases.dat"}, "q\r\n");
        EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == after);
        EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
      }
    }
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
