// No user is lost: another program changing the file while the operator is
// asked, the file deleted between passes, and signals or a kill arriving in
// the middle of a removal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

const std::string DeleteThis = "Delete this Record? (Y/N): ";
const std::string SaveThis = "Save New Record? (Y/N): ";

std::string Record(int i) {
  return Bytes(
      MakeRecord("USER" + std::to_string(i), "ALIAS" + std::to_string(i)));
}

std::string Show(const std::string& real, const std::string& alias,
                 const std::string& question) {
  return Lines({"", "", "Realname: " + real + "     Alias: " + alias, ""}) +
         question;
}

// What another program does to the file while the editor waits.
struct ForeignChange {
  const char* title;
  std::string file_after;  // the file as the other program leaves it
};

std::vector<ForeignChange> ChangesToRecordTwo() {
  return {
      {"records 2 and 3 swapped", Record(1) + Record(3) + Record(2)},
      {"record 1 removed", Record(2) + Record(3)},
      {"file shortened to one record", Record(1)},
      {"file cut inside record 2", Record(1) + Record(2).substr(0, 300)},
      {"Sec of record 2 changed",
       Record(1) + Bytes(MakeRecord("USER2", "ALIAS2", 9)) + Record(3)},
  };
}

// Drives the editor on three records with input up to question, lets
// another program leave the file as change says, answers Y and ends the
// session. The editor must end normally and leave the file as that program
// made it.
RunResult AnswerYesAfter(const ForeignChange& change, const std::string& input,
                         const std::string& question) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(3));
  Session session(dir.path(), {"aliases.dat"});
  session.Send(input);
  EXPECT_TRUE(session.WaitForTail(question));
  WriteWholeFile(dir.File("aliases.dat"), change.file_after);
  session.Send("y\r\nn\r\nq\r\n");
  RunResult run = session.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == change.file_after);
  return run;
}

long RecordsIn(const ForeignChange& change) {
  return static_cast<long>(change.file_after.size() / 514);
}

TEST(ChangedUnderFeetTest, DeleteRefusesWhenTheRecordShownIsGone) {
  for (const ForeignChange& change : ChangesToRecordTwo()) {
    SCOPED_TRACE(change.title);
    RunResult run = AnswerYesAfter(change, "2\r\nalias2\r\n", DeleteThis);
    EXPECT_EQ(
        run.output,
        Start(3) + Lines({"", "", "", "DELETE A RECORD"}) +
            "Enter Name to Delete (either Real or Alias): " +
            Show("USER2", "ALIAS2", DeleteThis) +
            Lines({"Record changed by another program.  Record NOT Deleted.",
                   ""}) +
            "Delete more Records? (Y/N): " + Pass(RecordsIn(change)));
  }
}

TEST(ChangedUnderFeetTest, EditRefusesWhenTheRecordShownIsGone) {
  for (const ForeignChange& change : ChangesToRecordTwo()) {
    SCOPED_TRACE(change.title);
    RunResult run =
        AnswerYesAfter(change, "3\r\nuser2\r\ny\r\nnew\r\n\r\n", SaveThis);
    EXPECT_EQ(
        run.output,
        Start(3) + Lines({"", "", "", "EDIT A RECORD"}) +
            "Enter Name to Edit (either Real or Alias): " +
            Show("USER2", "ALIAS2", "Edit this Record? (Y/N): ") + "\r\n" +
            "Enter New Real name of User (RETURN for no change): " +
            "Enter New Alias of User (RETURN for no change)    : " +
            Show("NEW", "ALIAS2", SaveThis) +
            Lines({"", "Record changed by another program.  Record Unchanged.",
                   ""}) +
            "Edit more Records? (Y/N): " + Pass(RecordsIn(change)));
  }
}

TEST(ChangedUnderFeetTest, FileDeletedBetweenPassesIsCreatedAgain) {
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  WriteWholeFile(path, NumberedFile(2));
  Session session(dir.path(), {"aliases.dat"});
  const std::string add_more = "\r\nAdd more Users? (Y/N): ";
  session.Send("1\r\nuser1\r\n");
  ASSERT_TRUE(session.WaitForTail(add_more));
  ASSERT_EQ(unlink(path.c_str()), 0);
  session.Send("y\r\nuser1\r\nu1\r\nn\r\n");
  ASSERT_TRUE(session.WaitForTail(" Your Choice: "));
  ASSERT_EQ(unlink(path.c_str()), 0);
  session.Send("4\r\nn\r\n\r\nn\r\n");
  RunResult run = session.Finish();
  EXPECT_EQ(run.exit_status, 0);
  const std::string real = "Enter Real name of User: ";
  const std::string alias = "Enter Alias of User    : ";
  EXPECT_EQ(
      run.output,
      Start(2) + Lines({"", "", "", "ADD A RECORD", ""}) + real +
          Lines({"Duplicate Entry! : USER1, ALIAS1", "Record NOT added."}) +
          add_more + "\r\n" + real + alias + Lines({"", "Writing User #1..."}) +
          add_more + Pass(1) + Lines({"", "", "", "VIEW RECORD(S)", ""}) +
          "View all Records? (Y/N): " +
          "Enter Name to View (either Real or Alias): " +
          Lines({"Blank Entry.  Aborting.", ""}) +
          "View more Records? (Y/N): " +
          Lines({"", "", "", "aliases.dat does not exist.  Creating...",
                 "Total number of records: 0"}) +
          Menu());
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(FaultTest, FailuresEndWithRuntimeErrorAndLeaveTheFile) {
  const std::string three = NumberedFile(3);
  const std::string partial = NumberedFile(2) + std::string(10, 'p');
  const std::string add = Lines({"", "", "", "ADD A RECORD", ""}) +
                          "Enter Real name of User: Enter Alias of User    : ";
  const struct {
    const char* title;
    std::string file;
    long count;
    std::string input;
    long size_limit;
    std::string output;
    int exit_status;
  } cases[] = {
      {"disk full on the append", three, 3, "1\r\nnew\r\nnew\r\ny\r\n",
       3 * 514 + 100,
       add +
           Lines({"", "Writing User #4...", "Runtime error 101 at 0004:0003."}),
       101},
      {"disk full on the first record", "", 0, "1\r\nnew\r\nnew\r\ny\r\n", 513,
       add +
           Lines({"", "Writing User #1...", "Runtime error 101 at 0004:0003."}),
       101},
      {"a search reaching a partial record", partial, 2, "2\r\nnobody\r\ny\r\n",
       -1,
       Lines({"", "", "", "DELETE A RECORD"}) +
           "Enter Name to Delete (either Real or Alias): " +
           Lines({"Runtime error 100 at 0003:0002."}),
       100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), c.file);
    RunOptions options;
    options.file_size_limit = c.size_limit;
    RunResult run = RunQuillon(dir.path(), {"aliases.dat"}, c.input, options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.output, Start(c.count) + c.output);
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == c.file);
  }
}

// How one signal delivery during a removal ended.
enum class Landing { kBefore, kDuring, kAfter };

// The bytes of a file of count numbered records, built once.
const std::string& BigFile() {
  static const std::string bytes = NumberedFile(MaxRecordCount);
  return bytes;
}

const std::string& BigFileWithoutFirst() {
  static const std::string bytes = BigFile().substr(514);
  return bytes;
}

// Starts the removal of record 1 of the big file and sends signal after a
// random delay of up to max_delay_us; returns how it ended.
struct Trial {
  RunResult run;
  std::string file;
};

Trial SignalDuringRemoval(int signal, int delay_us) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), BigFile());
  Session session(dir.path(), {"aliases.dat"});
  session.Send("2\r\nuser1\r\n");
  if (!session.WaitForTail(DeleteThis)) ADD_FAILURE() << "no confirmation";
  session.Send("y\r\n");
  std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
  session.Signal(signal);
  Trial trial;
  trial.run = session.Finish();
  trial.file = ReadWholeFile(dir.File("aliases.dat"));
  return trial;
}

// Number of deliveries per signal; QUILLON_SIGNAL_TRIALS sets more.
int TrialCount() {
  const char* text = getenv("QUILLON_SIGNAL_TRIALS");
  return text != nullptr ? atoi(text) : 30;
}

// The time the whole removal takes, measured once, so that the random
// delays cover it.
int RemovalMicroseconds() {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), BigFile());
  Session session(dir.path(), {"aliases.dat"});
  session.Send("2\r\nuser1\r\n");
  session.WaitForTail(DeleteThis);
  auto start = std::chrono::steady_clock::now();
  session.Send("y\r\n");
  session.WaitForTail("Delete more Records? (Y/N): ");
  auto took = std::chrono::steady_clock::now() - start;
  session.Finish();
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(took).count());
}

TEST(SignalTest, BreakAndTerminationWaitForTheRemovalToFinish) {
  const int span = RemovalMicroseconds() * 3 / 2 + 100;
  std::mt19937 random(12345);
  for (int signal : {SIGINT, SIGTERM}) {
    int landed[3] = {0, 0, 0};
    for (int i = 0; i < TrialCount(); ++i) {
      Trial trial = SignalDuringRemoval(
          signal, std::uniform_int_distribution<int>(0, span)(random));
      SCOPED_TRACE(strsignal(signal));
      if (signal == SIGINT) {
        EXPECT_EQ(trial.run.exit_status, 255);
      } else {
        EXPECT_EQ(trial.run.signal, SIGTERM);
      }
      const bool whole = trial.file == BigFile();
      const bool removed = trial.file == BigFileWithoutFirst();
      ASSERT_TRUE(whole || removed) << "the file is neither before nor after";
      const bool reported =
          trial.run.output.find("Record DELETED.") != std::string::npos;
      // Held during the change: a removal that has begun always finishes.
      if (whole) {
        EXPECT_FALSE(reported);
        ++landed[static_cast<int>(Landing::kBefore)];
      } else {
        ++landed[static_cast<int>(reported ? Landing::kAfter
                                           : Landing::kDuring)];
      }
    }
    std::printf("%s: %d before the removal, %d during it, %d after it\n",
                strsignal(signal), landed[0], landed[1], landed[2]);
  }
}

// Checks the file left by a kill during the removal of record 1 of n
// numbered records: every record but the first is there whole, in order,
// and at most one slot, where the moves stopped, holds a mix of its old and
// its new record.
::testing::AssertionResult SurvivesKill(const std::string& file) {
  const size_t n = MaxRecordCount;
  if (file == BigFileWithoutFirst()) return ::testing::AssertionSuccess();
  if (file.size() != n * 514) {
    return ::testing::AssertionFailure() << "length " << file.size();
  }
  const std::string& old = BigFile();
  // Slots moved: slot j holds old record j+1.
  size_t k = 0;
  while (k + 1 < n && file.compare(k * 514, 514, old, (k + 1) * 514, 514) == 0)
    ++k;
  // Slot k may be a mix: a moved prefix and an unmoved suffix.
  size_t split = 0;
  while (split < 514 && k + 1 < n &&
         file[k * 514 + split] == old[(k + 1) * 514 + split]) {
    ++split;
  }
  if (file.compare(k * 514 + split, 514 - split, old, k * 514 + split,
                   514 - split) != 0) {
    return ::testing::AssertionFailure() << "slot " << k << " is no mix";
  }
  if (file.compare((k + 1) * 514, std::string::npos, old, (k + 1) * 514,
                   std::string::npos) != 0) {
    return ::testing::AssertionFailure()
           << "records after slot " << k << " changed";
  }
  return ::testing::AssertionSuccess();
}

TEST(SignalTest, KillDuringRemovalLosesNoOtherRecord) {
  const int span = RemovalMicroseconds() * 3 / 2 + 100;
  std::mt19937 random(54321);
  int intact = 0, partly_moved = 0, removed = 0;
  for (int i = 0; i < TrialCount(); ++i) {
    Trial trial = SignalDuringRemoval(
        SIGKILL, std::uniform_int_distribution<int>(0, span)(random));
    EXPECT_EQ(trial.run.signal, SIGKILL);
    EXPECT_TRUE(SurvivesKill(trial.file));
    if (trial.file == BigFile()) {
      ++intact;
    } else if (trial.file == BigFileWithoutFirst()) {
      ++removed;
    } else {
      ++partly_moved;
    }
  }
  std::printf("SIGKILL: %d intact, %d stopped mid-move, %d removed\n", intact,
              partly_moved, removed);
}

TEST(SignalTest, KillCheckerRejectsALostRecord) {
  // The checker itself must see a loss: moves stopped after slot 50, whose
  // record USER52 is missing, with USER53 in its place.
  std::string file = BigFile();
  for (int slot = 0; slot < 50; ++slot)
    file.replace(slot * 514, 514, Record(slot + 2));
  file.replace(50 * 514, 514, Record(53));
  EXPECT_FALSE(SurvivesKill(file));
  std::string mixed = BigFile();
  mixed.replace(10, 5, "XXXXX");
  EXPECT_FALSE(SurvivesKill(mixed));
}

}  // namespace
