// The data file operations on real temporary files. Each operation runs in a
// child process, since the stops and run-time errors end the process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "datafile/alias_record.h"
#include "support/test_support.h"
#include "system/signals.h"

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.File("aliases.dat"); }

  // Runs body in a child with DataFileName set to path, or to `name`.
  RunResult Run(const std::function<void()>& body,
                const std::string& name = "") {
    std::string file = name.empty() ? path() : name;
    return RunInChild(
        [&]() {
          InstallSignalHandlers();
          DataFileName.Length = static_cast<uint8_t>(file.size());
          memcpy(DataFileName.Chars, file.data(), file.size());
          body();
        },
        "");
  }

  TempDir dir_;
};

// Writes what a search found: the flag, the number and the buffer's names.
void ShowSearch(const std::string& name) {
  AliasRecord buffer = MakeRecord("UNTOUCHED", "BUFFER");
  SearchResult result = {true, -7};
  ShortString wanted;
  wanted.Length = static_cast<uint8_t>(name.size());
  memcpy(wanted.Chars, name.data(), name.size());
  FindRecord(wanted, buffer, result);
  WriteText(result.Found ? "found " : "missing ");
  WriteNumber(result.RecordNumber);
  WriteText(" ");
  WriteString(buffer.RealName);
  WriteText("/");
  WriteString(buffer.Alias);
}

TEST_F(DataFileTest, CountIgnoresPartialRecords) {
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
    EXPECT_EQ(ReadWholeFile(path()).size(), c.bytes);
  }
}

TEST_F(DataFileTest, CheckCreatesMissingFile) {
  RunResult run = Run([]() { CheckDataFile(); });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, path() +
                            " does not exist.  Creating...\r\n"
                            "Total number of records: 0\r\n");
  ASSERT_TRUE(FileExists(path()));
  EXPECT_EQ(ReadWholeFile(path()), "");
}

TEST_F(DataFileTest, CheckStopsOnWhatCannotBeOpened) {
  std::string missing_dir = dir_.File("nowhere/aliases.dat");
  std::string directory = dir_.File("folder");
  std::string fifo = dir_.File("fifo");
  std::string through_file = dir_.File("plain/aliases.dat");
  mkdir(directory.c_str(), 0777);
  mkfifo(fifo.c_str(), 0666);
  WriteWholeFile(dir_.File("plain"), "x");
  for (const std::string& name :
       {missing_dir, directory, fifo, through_file, std::string("/dev/null")}) {
    RunResult run = Run(
        []() {
          CheckDataFile();
          WriteText("not stopped");
        },
        name);
    EXPECT_EQ(run.exit_status, 0) << name;
    EXPECT_EQ(run.output, "ERROR:  Can't access " + name + "!\r\n") << name;
  }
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
  EXPECT_EQ(Run([]() { ShowSearch("BERT"); }).output, "found 2 BERT/B");
  RunResult run = Run([]() { ShowSearch("NOBODY"); });
  EXPECT_EQ(run.exit_status, 100);
  EXPECT_EQ(run.output, "Runtime error 100 at 0003:0002.\r\n");
}

TEST_F(DataFileTest, SearchAcrossBlocksAndPastSixteenBitNumbers) {
  const int count = 32770;
  WriteWholeFile(path(), NumberedFile(count));
  for (int n : {1, 128, 129, 32767, 32768, 32770}) {
    std::string name = "ALIAS" + std::to_string(n);
    RunResult run = Run([&name]() { ShowSearch(name); });
    EXPECT_EQ(run.output, "found " + std::to_string(n) + " USER" +
                              std::to_string(n) + "/" + name);
  }
  EXPECT_EQ(Run([]() { ShowSearch("NONE"); }).output,
            "missing 32770 USER32770/ALIAS32770");
}

TEST_F(DataFileTest, AppendWritesAfterLastWholeRecord) {
  const AliasRecord added = MakeRecord("NEW", "N1", 0, 'N', 'q');
  const struct {
    std::string before;
    std::string output;
    std::string after;
  } cases[] = {
      {"", "\r\nWriting User #1...\r\n", Bytes(added)},
      {NumberedFile(2) + "xy", "\r\nWriting User #3...\r\n",
       NumberedFile(2) + Bytes(added)},
  };
  for (const auto& c : cases) {
    WriteWholeFile(path(), c.before);
    RunResult run = Run([&added]() { AppendRecord(added); });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(ReadWholeFile(path()), c.after);
  }
}

TEST_F(DataFileTest, AppendCreatesMissingFile) {
  RunResult run = Run([]() { AppendRecord(MakeRecord("NEW", "N1")); });
  EXPECT_EQ(run.output, "\r\nWriting User #1...\r\n");
  EXPECT_EQ(ReadWholeFile(path()), Bytes(MakeRecord("NEW", "N1")));
}

TEST_F(DataFileTest, AppendRefusedWhenFileIsFull) {
  const std::string full = NumberedFile(32767);
  WriteWholeFile(path(), full);
  RunResult run = Run([]() { AppendRecord(MakeRecord("NEW", "N1")); });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "\r\nFile full.  Record NOT added.\r\n");
  EXPECT_EQ(ReadWholeFile(path()), full);
}

TEST_F(DataFileTest, AppendThatCannotWriteWholeRecordLeavesNoPart) {
  // A size limit 100 bytes past the end lets the write start but not finish.
  const std::string before = NumberedFile(3) + "xy";
  WriteWholeFile(path(), before);
  RunResult run = Run([&before]() {
    rlimit limit = {before.size() + 100, before.size() + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    AppendRecord(MakeRecord("NEW", "N1"));
  });
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.output,
            "\r\nWriting User #4...\r\nRuntime error 101 at 0004:0003.\r\n");
  EXPECT_EQ(ReadWholeFile(path()).size(), before.size());
  EXPECT_EQ(ReadWholeFile(path()).substr(0, 3 * 514),
            before.substr(0, 3 * 514));
}

TEST_F(DataFileTest, SaveOverwritesOneRecordInPlace) {
  WriteWholeFile(path(), NumberedFile(3));
  AliasRecord changed = MakeRecord("CHANGED", "C2", 7, 'Y', 'k');
  RunResult run = Run([&changed]() {
    if (!SaveRecordAt(changed, 2, MakeRecord("USER2", "ALIAS2"))) {
      WriteText("refused");
    }
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "\r\nSaving Changes...\r\n");
  std::string expected = NumberedFile(3);
  expected.replace(514, 514, Bytes(changed));
  EXPECT_EQ(ReadWholeFile(path()), expected);
}

TEST_F(DataFileTest, SaveAndRemoveStopWhenFileCannotBeOpened) {
  std::string gone = dir_.File("gone.dat");
  for (int which = 0; which < 2; ++which) {
    RunResult run = Run(
        [which]() {
          if (which == 0)
            SaveRecordAt(MakeRecord("A", "B"), 1, MakeRecord("A", "B"));
          if (which == 1) RemoveRecordAt(1, MakeRecord("A", "B"));
          WriteText("not stopped");
        },
        gone);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "ERROR:  Can't access " + gone + "!\r\n");
    EXPECT_FALSE(FileExists(gone));
  }
}

TEST_F(DataFileTest, RemoveMovesLaterRecordsDown) {
  // Removing record k of n leaves the others in order; 300 records cross the
  // block size so that moves span several blocks.
  const struct {
    int count;
    int removed;
    std::string tail;
  } cases[] = {
      {5, 2, ""},   {5, 5, ""},     {1, 1, ""},         {5, 1, "xy"},
      {300, 1, ""}, {300, 129, ""}, {300, 299, "tail"},
  };
  for (const auto& c : cases) {
    const std::string before = NumberedFile(c.count);
    WriteWholeFile(path(), before + c.tail);
    int removed = c.removed;
    RunResult run = Run([removed]() {
      const AliasRecord shown = MakeRecord("USER" + std::to_string(removed),
                                           "ALIAS" + std::to_string(removed));
      if (!RemoveRecordAt(removed, shown)) WriteText("refused");
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    std::string expected = before;
    expected.erase(static_cast<size_t>(c.removed - 1) * 514, 514);
    EXPECT_EQ(ReadWholeFile(path()), expected)
        << c.removed << " of " << c.count;
  }
}

}  // namespace

TEST_F(DataFileTest, SaveAndRemoveRefuseWhenTheRecordIsNoLongerTheOneShown) {
  // Record 2 as the operator saw it, and ways another program may have
  // changed the file since: any byte of the record, or no whole record left
  // at that number.
  const AliasRecord shown = MakeRecord("USER2", "ALIAS2");
  AliasRecord unused_byte = shown;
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
        bool done = which == 0 ? SaveRecordAt(MakeRecord("NEW", "N"), 2, shown)
                               : RemoveRecordAt(2, shown);
        if (done) WriteText("done");
      });
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(
          run.output,
          which == 0
              ? "\r\nRecord changed by another program.  Record Unchanged.\r\n"
              : "");
      EXPECT_TRUE(ReadWholeFile(path()) == c.file);
    }
  }
}
