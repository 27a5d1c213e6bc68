// The data file operations on real temporary files. Each operation runs in a
// child process, since the stops and run-time errors end the process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "shell/main_menu.h"
#include "support/test_support.h"
#include "system/signals.h"

namespace {

// Tests the data file operations by what they print, the exit status and the bytes they leave on
// disk. A test prepares the file in a temporary folder, then Run calls the body in a child process
// with DataFileName aimed at that file. Because the body runs in the child, values it assigns do
// not come back to the test; the Show helpers therefore turn results into text, which the parent
// compares with the expected line. The file itself is read back afterwards with ReadWholeFile, so
// it has to be written before Run and checked after it.
class DataFileTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.File("aliases.dat"); }

  // Runs body in a child with DataFileName set to path, or to `name`.
  RunResult Run(const std::function<void()>& body,
                const std::string& name = "") {
    // An empty name selects the default path, so a test cannot ask for an empty path through this
    // argument.
    std::string file = name.empty() ? path() : name;
    return RunInChild(
        [&]() {
          // The handlers and DataFileName are set inside the child, which leaves the test process
          // with its own signal handling and path from one run to the next.
          InstallSignalHandlers();
          DataFileName = PathName{file.data(), file.size()};
          body();
        },
        "");
  }

  TempDir dir_;
};

// Writes what a search found: the flag, the number and the buffer's names.
void ShowSearch(const std::string& name) {
  // The buffer and the result start with values no test file holds, so the output tells what the
  // search set and what it left alone. A missing file, for instance, shows "missing 0
  // UNTOUCHED/BUFFER": the flag and the number were written, the buffer was not.
  AliasRecord buffer = MakeRecord("UNTOUCHED", "BUFFER");
  SearchResult result = {true, -7};
  ShortString wanted;
  // The name must be at most 255 bytes, the most this one-byte length can state. The characters
  // after the name are left unset, so a search that compared them as well would give chance
  // results.
  wanted.Length = static_cast<uint8_t>(name.size());
  memcpy(wanted.Chars, name.data(), name.size());
  Status outcome = FindRecord(wanted, buffer, result);
  // A file that cannot be opened counts as nothing found and goes on to the output below. Other
  // outcomes go to StopOnFailure, which ends the child when the search ran into a partial record.
  if (outcome.kind != Status::CannotOpen)
    StopOnFailure(FileOperation::Find, outcome);
  WriteText(result.Found ? "found " : "missing ");
  WriteNumber(result.RecordNumber);
  WriteText(" ");
  WriteString(buffer.RealName);
  WriteText("/");
  WriteString(buffer.Alias);
}

// Writes an outcome in a few words: its kind, and for a failure the error
// and the place, so that a test states what an operation reported.
void ShowOutcome(const Status& outcome) {
  // Indexed by outcome.kind, so the words must stand in the order of Status's enumerators; a kind
  // added in the middle needs its word at the same place.
  static const char* const kinds[] = {"done",       "full",    "duplicate",
                                      "changed",    "no open", "partial",
                                      "i/o failure"};
  WriteText(kinds[outcome.kind]);
  if (outcome.kind == Status::CannotOpen || outcome.kind == Status::IoFailed) {
    WriteText(" ");
    WriteText(strerror(outcome.error));
  }
  // The mark follows the outcome's own flag, not its kind: a finished append shows "done (began)",
  // a refused one just "full", and a failed write keeps the mark even though the file was
  // restored.
  if (outcome.began) WriteText(" (began)");
}

// Writes a change's outcome, and for a duplicate the names of the record
// that carries the name.
void ShowChange(const Status& outcome, const AliasRecord& duplicate) {
  ShowOutcome(outcome);
  // The tests declare the duplicate record without a value, so its names may be read only when the
  // outcome says that a carrier was found.
  if (outcome.kind != Status::Duplicate) return;
  WriteText(": ");
  WriteString(duplicate.RealName);
  WriteText(", ");
  WriteString(duplicate.Alias);
}

TEST_F(DataFileTest, CountIgnoresPartialRecords) {
  // One record is 514 bytes, so the count is the size divided by 514, rounded down: 513 bytes give
  // 0, 514 give 1, and 1030 (2 * 514 + 2) give 2.
  const struct {
    size_t bytes;
    std::string count;
  } cases[] = {
      {0, "0"}, {513, "0"}, {514, "1"}, {1030, "2"}, {514 * 300, "300"}};
  for (const auto& c : cases) {
    WriteWholeFile(path(), NumberedFile(300).substr(0, c.bytes));
    RunResult run = Run([]() { CheckDataFile(); });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "Total number of records: " + c.count + "\r\n");
    // Counting leaves the file at its size; a partial record at the end is ignored, not cut off.
    EXPECT_EQ(ReadWholeFile(path()).size(), c.bytes);
  }
}

TEST_F(DataFileTest, CheckCreatesMissingFile) {
  RunResult run = Run([]() { CheckDataFile(); });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, path() +
                            " does not exist.  Creating...\r\n"
                            "Total number of records: 0\r\n");
  // The new file must exist and be empty, which agrees with the count of 0 in the output.
  ASSERT_TRUE(FileExists(path()));
  EXPECT_EQ(ReadWholeFile(path()), "");
}

TEST_F(DataFileTest, CheckStopsOnWhatCannotBeOpened) {
  std::string missing_dir = dir_.File("nowhere/aliases.dat");
  std::string directory = dir_.File("folder");
  std::string fifo = dir_.File("fifo");
  std::string through_file = dir_.File("plain/aliases.dat");
  mkdir(directory.c_str(), 0777);
  // Opening a FIFO for reading normally waits until a writer comes, and here none does, so a check
  // that opened it in the plain way would hang this test.
  mkfifo(fifo.c_str(), 0666);
  WriteWholeFile(dir_.File("plain"), "x");
  for (const std::string& name :
       {missing_dir, directory, fifo, through_file, std::string("/dev/null")}) {
    RunResult run = Run(
        []() {
          // The stop exits with status 0, the same as a normal return, so the status cannot tell
          // them apart. If CheckDataFile came back, "not stopped" would follow the message and
          // spoil the comparison.
          CheckDataFile();
          WriteText("not stopped");
        },
        name);
    EXPECT_EQ(run.exit_status, 0) << name;
    EXPECT_EQ(run.output, "ERROR:  Can't access " + name + "!\r\n") << name;
  }
  // Creating a missing data file does not extend to creating the folder it should stand in.
  EXPECT_FALSE(FileExists(dir_.File("nowhere")));
}

TEST_F(DataFileTest, SearchFindsFirstRecordCarryingName) {
  // Unused bytes differ from the name's ('Z' fill), and take no part.
  WriteWholeFile(path(), FileBytes({
                             MakeRecord("ANNA", "A1", 0, 'N', 'Z'),
                             MakeRecord("BERT", "B1", 0, 'N', 'Z'),
                             MakeRecord("CARL", "SAM", 0, 'N', 'Z'),
                             MakeRecord("DORA", "D1"),
                             MakeRecord("SAM", "S5"),
                             MakeRecord("Mixed", "lower"),
                         }));
  // Records are taken in file order and both names of one are compared before the next is read.
  // After a miss the number is that of the last record read, here 6. "AN" shows that the beginning
  // of a name is no match, and "" that an empty name matches none of these records.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"ANNA", "found 1 ANNA/A1"},
      {"SAM", "found 3 CARL/SAM"},  // alias of 3 before real name of 5
      {"S5", "found 5 SAM/S5"},
      {"Mixed", "found 6 Mixed/lower"},
      {"MIXED", "missing 6 Mixed/lower"},  // case counts; buffer holds the last
      {"AN", "missing 6 Mixed/lower"},
      {"", "missing 6 Mixed/lower"},
  };
  for (const auto& c : cases) {
    RunResult run = Run([&c]() { ShowSearch(c.name); });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.shown) << c.name;
  }
}

TEST_F(DataFileTest, SearchOfEmptyOrUnopenableFileFindsNothing) {
  WriteWholeFile(path(), "");
  // The number becomes 0 in place of -7, since no record was read, and the buffer keeps its
  // starting names. The missing file below gives the same line and must not be created by the
  // search.
  EXPECT_EQ(Run([]() { ShowSearch("ANY"); }).output,
            "missing 0 UNTOUCHED/BUFFER");
  RunResult missing = Run([]() { ShowSearch("ANY"); }, dir_.File("none.dat"));
  EXPECT_EQ(missing.output, "missing 0 UNTOUCHED/BUFFER");
  EXPECT_FALSE(FileExists(dir_.File("none.dat")));
}

TEST_F(DataFileTest, SearchReachingPartialRecordIsRuntimeError) {
  WriteWholeFile(
      path(),
      FileBytes({MakeRecord("ANNA", "A"), MakeRecord("BERT", "B")}) + "xy");
  // BERT stands in record 2, before the two stray bytes, so the search ends without meeting them.
  // NOBODY makes it read on into the tail, and the child then ends with status 100.
  EXPECT_EQ(Run([]() { ShowSearch("BERT"); }).output, "found 2 BERT/B");
  RunResult run = Run([]() { ShowSearch("NOBODY"); });
  EXPECT_EQ(run.exit_status, 100);
  EXPECT_EQ(run.output, "Runtime error 100 at 0003:0002.\r\n");
}

TEST_F(DataFileTest, SearchAcrossBlocksAndPastSixteenBitNumbers) {
  const int count = 32770;
  WriteWholeFile(path(), NumberedFile(count));
  // 32767 is the largest signed 16-bit number; a record number kept in 16 bits would turn 32768
  // into -32768. 32770 is the last record, so it also checks the end of the file.
  for (int n : {1, 512, 513, 32767, 32768, 32770}) {
    std::string name = "ALIAS" + std::to_string(n);
    RunResult run = Run([&name]() { ShowSearch(name); });
    EXPECT_EQ(run.output, "found " + std::to_string(n) + " USER" +
                              std::to_string(n) + "/" + name);
  }
  EXPECT_EQ(Run([]() { ShowSearch("NONE"); }).output,
            "missing 32770 USER32770/ALIAS32770");
}

TEST_F(DataFileTest, AppendWritesAfterLastWholeRecord) {
  // The fill 'q' marks the bytes behind the names, so the comparison fails if the append stores
  // the names but not the rest of the 514 bytes.
  const AliasRecord added = MakeRecord("NEW", "N1", 0, 'N', 'q');
  const struct {
    std::string before;
    std::string output;
    std::string after;
  } cases[] = {
      {"", "done (began) #1", Bytes(added)},
      {NumberedFile(2) + "xy", "done (began) #3",
       NumberedFile(2) + Bytes(added)},
  };
  for (const auto& c : cases) {
    // In the second case the file has 2 * 514 + 2 = 1030 bytes. The new record starts at 1028,
    // over the "xy", and the file ends at 1542 bytes with three whole records.
    WriteWholeFile(path(), c.before);
    RunResult run = Run([&added]() {
      RecordNo number = 0;
      AliasRecord duplicate;
      ShowOutcome(AppendRecord(added, number, duplicate));
      WriteText(" #");
      WriteNumber(number);
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(ReadWholeFile(path()), c.after);
  }
}

TEST_F(DataFileTest, AppendCreatesMissingFile) {
  RunResult run = Run([]() {
    RecordNo number = 0;
    AliasRecord duplicate;
    // Append creates the file when it is missing, whereas save and remove report that they cannot
    // open it.
    ShowOutcome(AppendRecord(MakeRecord("NEW", "N1"), number, duplicate));
  });
  EXPECT_EQ(run.output, "done (began)");
  EXPECT_EQ(ReadWholeFile(path()), Bytes(MakeRecord("NEW", "N1")));
}

TEST_F(DataFileTest, AppendRefusesDuplicatesAndAFullFile) {
  // The names are checked under the lock against every whole record, as
  // real name and as alias; a partial tail is no record.
  const std::string three = NumberedFile(3) + "xy";
  // In the third case USER3 is carried by record 3 and ALIAS1 by record 1. The answer is record 1,
  // so the lowest record number decides, not which of the two new names is looked at first.
  const struct {
    const char* title;
    std::string file;
    AliasRecord record;
    std::string output;
  } cases[] = {
      {"real name taken as alias", three, MakeRecord("ALIAS2", "NEW"),
       "duplicate: USER2, ALIAS2"},
      {"alias taken as real name", three, MakeRecord("NEW", "USER3"),
       "duplicate: USER3, ALIAS3"},
      {"first of two carriers", three, MakeRecord("USER3", "ALIAS1"),
       "duplicate: USER1, ALIAS1"},
      {"full file", NumberedFile(MaxRecordCount), MakeRecord("NEW", "N1"),
       "full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WriteWholeFile(path(), c.file);
    const AliasRecord record = c.record;
    RunResult run = Run([&record]() {
      RecordNo number = 0;
      AliasRecord duplicate;
      // ShowChange takes the record by reference and reads it in its body, after AppendRecord has
      // filled it, so the order in which the two arguments are evaluated does not matter.
      ShowChange(AppendRecord(record, number, duplicate), duplicate);
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_TRUE(ReadWholeFile(path()) == c.file);
  }
}

TEST_F(DataFileTest, AppendThatCannotWriteWholeRecordLeavesNoPart) {
  // A size limit 100 bytes past the end lets the write start but not finish;
  // the bytes after the last whole record come back as they were.
  const std::string before = NumberedFile(3) + "xy";
  WriteWholeFile(path(), before);
  RunResult run = Run([&before]() {
    // The file has 3 * 514 + 2 = 1544 bytes, so the limit is 1644. The record starts at 1542 and
    // would end at 2056, so 102 of its bytes fit. The limit is set in the child and does not bind
    // the test process.
    rlimit limit = {before.size() + 100, before.size() + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordNo number = 0;
    AliasRecord duplicate;
    ShowOutcome(AppendRecord(MakeRecord("NEW", "N1"), number, duplicate));
  });
  // Passing the size limit also raises SIGXFSZ, whose default action ends a process. Status 0
  // shows that the child lived on to put the old bytes back and report EFBIG.
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            std::string("i/o failure ") + strerror(EFBIG) + " (began)");
  EXPECT_TRUE(ReadWholeFile(path()) == before);
}

TEST_F(DataFileTest, SaveOverwritesOneRecordInPlace) {
  WriteWholeFile(path(), NumberedFile(3));
  AliasRecord changed = MakeRecord("CHANGED", "C2", 7, 'Y', 'k');
  RunResult run = Run([&changed]() {
    AliasRecord duplicate;
    ShowOutcome(
        SaveRecordAt(changed, 2, MakeRecord("USER2", "ALIAS2"), duplicate));
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "done (began)");
  std::string expected = NumberedFile(3);
  // Record 2 takes up bytes 514 to 1027, and the bytes on both sides must stay as they were.
  expected.replace(514, 514, Bytes(changed));
  EXPECT_EQ(ReadWholeFile(path()), expected);
}

TEST_F(DataFileTest, SaveRefusesANewNameAnotherRecordCarries) {
  // Only a name the record does not carry yet is looked for, and never in
  // the record itself: its own names may stay or change places.
  WriteWholeFile(path(), NumberedFile(3));
  const AliasRecord shown = MakeRecord("USER2", "ALIAS2");
  // The swapped names pass because record 2 itself carries both, and NEW/NEW passes because a
  // record may use one name twice. The other two each bring in one name of a neighbour and are
  // refused.
  const struct {
    AliasRecord changed;
    std::string output;
  } cases[] = {
      {MakeRecord("ALIAS3", "ALIAS2"), "duplicate: USER3, ALIAS3"},
      {MakeRecord("USER2", "USER1"), "duplicate: USER1, ALIAS1"},
      {MakeRecord("ALIAS2", "USER2"), "done (began)"},
      {MakeRecord("NEW", "NEW"), "done (began)"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(path(), NumberedFile(3));
    const AliasRecord changed = c.changed;
    RunResult run = Run([&changed, &shown]() {
      AliasRecord duplicate;
      ShowChange(SaveRecordAt(changed, 2, shown, duplicate), duplicate);
    });
    EXPECT_EQ(run.output, c.output);
    std::string expected = NumberedFile(3);
    // A refused save must leave the file byte for byte as it was, so the expected contents change
    // just for the cases that are done.
    if (c.output == "done (began)") expected.replace(514, 514, Bytes(changed));
    EXPECT_TRUE(ReadWholeFile(path()) == expected) << c.output;
  }
}

TEST_F(DataFileTest, SaveAndRemoveCannotOpenWhatIsNotThere) {
  std::string gone = dir_.File("gone.dat");
  for (int which = 0; which < 2; ++which) {
    RunResult run = Run(
        [which]() {
          AliasRecord duplicate;
          ShowOutcome(which == 0 ? SaveRecordAt(MakeRecord("A", "B"), 1,
                                                MakeRecord("A", "B"), duplicate)
                                 : RemoveRecordAt(1, MakeRecord("A", "B")));
        },
        gone);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, std::string("no open ") + strerror(ENOENT));
    EXPECT_FALSE(FileExists(gone));
  }
}

TEST_F(DataFileTest, RemoveMovesLaterRecordsDown) {
  // Removing record k of n leaves the others in order; 1,200 records cross
  // the block size, so that moves span several blocks.
  const struct {
    int count;
    int removed;
    std::string tail;
  } cases[] = {
      {5, 2, ""},    {5, 5, ""},      {1, 1, ""},           {5, 1, "xy"},
      {1200, 1, ""}, {1200, 513, ""}, {1200, 1199, "tail"},
  };
  for (const auto& c : cases) {
    const std::string before = NumberedFile(c.count);
    WriteWholeFile(path(), before + c.tail);
    int removed = c.removed;
    RunResult run = Run([removed]() {
      const AliasRecord shown = MakeRecord("USER" + std::to_string(removed),
                                           "ALIAS" + std::to_string(removed));
      ShowOutcome(RemoveRecordAt(removed, shown));
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "done");
    std::string expected = before;
    // Record k starts at (k - 1) * 514, so for record 513 the bytes from 263,168 on are taken out.
    expected.erase(static_cast<size_t>(c.removed - 1) * 514, 514);
    EXPECT_EQ(ReadWholeFile(path()), expected)
        << c.removed << " of " << c.count;
  }
}

TEST_F(DataFileTest, SaveAndRemoveRefuseWhenTheRecordIsNoLongerTheOneShown) {
  // Record 2 as the operator saw it, and ways another program may have
  // changed the file since: any byte of the record, or no whole record left
  // at that number.
  const AliasRecord shown = MakeRecord("USER2", "ALIAS2");
  AliasRecord unused_byte = shown;
  // ALIAS2 fills six characters, so byte 200 lies far behind the name. It shows that the whole
  // record is compared, not just the names and fields an operator sees.
  unused_byte.Alias.Chars[200] = 'q';
  const struct {
    const char* title;
    std::string file;
  } cases[] = {
      {"another record now at 2", Bytes(MakeRecord("USER1", "ALIAS1")) +
                                      Bytes(MakeRecord("USER3", "ALIAS3"))},
      {"a byte no field shows",
       Bytes(MakeRecord("USER1", "ALIAS1")) + Bytes(unused_byte)},
      {"Sec changed", Bytes(MakeRecord("USER1", "ALIAS1")) +
                          Bytes(MakeRecord("USER2", "ALIAS2", 1))},
      {"file shortened to one record", NumberedFile(1)},
      {"file cut inside record 2", NumberedFile(2).substr(0, 514 + 513)},
      {"file emptied", ""},
  };
  for (const auto& c : cases) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(std::string(c.title) + (which == 0 ? ", save" : ", remove"));
      WriteWholeFile(path(), c.file);
      RunResult run = Run([which, &shown]() {
        AliasRecord duplicate;
        // NEW and N occur in none of these files, so a refusal can come only from the comparison
        // with the shown record and not from a duplicate name.
        ShowOutcome(which == 0 ? SaveRecordAt(MakeRecord("NEW", "N"), 2, shown,
                                              duplicate)
                               : RemoveRecordAt(2, shown));
      });
      EXPECT_EQ(run.exit_status, 0);
      // A file cut at 1027 bytes lacks just the last byte of record 2. That too is reported as
      // "changed", not as a partial record or an i/o failure.
      EXPECT_EQ(run.output, "changed");
      EXPECT_TRUE(ReadWholeFile(path()) == c.file);
    }
  }
}

}  // namespace
