// Refusals: one of many rows names the first of them and counts the rest,
// so that a source that clashes with a whole file does not flood the
// terminal (--all-errors names each); and every change meets a file that
// needs a repair the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// A source of count users whose alias is empty: every row is bad.
std::string BadRows(int count) {
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= count; ++i) rows += "user" + std::to_string(i) + ",\n";
  return rows;
}

// What is said of rows first to last of such a source.
std::string RowLines(int first, int last) {
  std::string lines;
  for (int i = first; i <= last; ++i) {
    lines +=
        "quillonctl: users.csv:" + std::to_string(i + 1) + ": alias: empty\n";
  }
  return lines;
}

TEST(CtlRefusalTest, ARefusalNamesTheFirstRowsAndCountsTheRest) {
  const struct {
    const char* what;
    int rows;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"an import of 20 bad rows: each named",
       20,
       {"import", "aliases.dat", "users.csv"},
       RowLines(1, 20) +
           "quillonctl: users.csv: 20 bad rows; nothing imported\n"},
      {"an import of 25: the first 20, and a count",
       25,
       {"import", "aliases.dat", "users.csv"},
       RowLines(1, 20) +
           "quillonctl: users.csv: 5 more bad rows not listed (--all-errors "
           "lists each)\nquillonctl: users.csv: 25 bad rows; nothing "
           "imported\n"},
      {"an import of 21 with --all-errors: each named",
       21,
       {"import", "aliases.dat", "users.csv", "--all-errors"},
       RowLines(1, 21) +
           "quillonctl: users.csv: 21 bad rows; nothing imported\n"},
      {"an apply of 21: the first 20, and a count",
       21,
       {"apply", "aliases.dat", "users.csv"},
       RowLines(1, 20) +
           "quillonctl: users.csv: 1 more bad row not listed (--all-errors "
           "lists each)\nquillonctl: users.csv: 21 bad rows; nothing "
           "applied\n"},
      {"an apply of 21 with --all-errors",
       21,
       {"apply", "aliases.dat", "users.csv", "--all-errors"},
       RowLines(1, 21) +
           "quillonctl: users.csv: 21 bad rows; nothing applied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), NumberedFile(3));
    WriteWholeFile(dir.File("users.csv"), BadRows(c.rows));
    const CtlRun run = Ctl(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == NumberedFile(3));
  }
}

// The names a full file's users clash with are counted the same way.
TEST(CtlRefusalTest, AnImportIntoAFileThatHoldsItsUsersSaysTwentyLines) {
  TempDir dir;
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= 1000; ++i) {
    rows += "user" + std::to_string(i) + ",alias" + std::to_string(i) + "\n";
  }
  WriteWholeFile(dir.File("users.csv"), rows);
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(1000));
  const CtlRun run = Ctl(dir, {"import", "aliases.dat", "users.csv"});
  EXPECT_EQ(run.status, 1);
  std::string err;
  for (int i = 1; i <= 20; ++i) {
    err += "quillonctl: users.csv:" + std::to_string(i + 1) +
           ": real_name: already carried by record " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(run.err, err +
                         "quillonctl: users.csv: 980 more bad rows not "
                         "listed (--all-errors lists each)\n"
                         "quillonctl: users.csv: 1000 bad rows; nothing "
                         "imported\n");
}

// Every change, and the dry runs that say what one would do, refuse a file
// that needs a repair (bytes after its last whole record, a record an
// interrupted removal left) in the same words, leaving it as it is.
TEST(CtlRefusalTest, EveryChangeRefusesAFileThatNeedsARepair) {
  std::vector<AliasRecord> twice = {MakeRecord("USER1", "ALIAS1"),
                                    MakeRecord("USER2", "ALIAS2")};
  twice.push_back(twice.back());
  // A slot whose first bytes are its next neighbour's and the rest its
  // previous neighbour's, as a removal stopped inside a page leaves it.
  const std::string three = NumberedFile(3);
  const std::string mixed =
      three.substr(0, 2 * 514) + three.substr(2 * 514, 100) +
      three.substr(514 + 100, 414) + three.substr(2 * 514);
  const std::string zeros = NumberedFile(2) + std::string(2 * 514, '\0');
  const struct {
    const char* what;
    std::string bytes;
    std::string found;
  } files[] = {
      {"bytes after the last record", NumberedFile(2) + "tail",
       "4 bytes after the last whole record"},
      {"a record an interrupted removal left", FileBytes(twice),
       "1 record left by an interrupted change"},
      {"a record that mixes its neighbours", mixed,
       "1 record left by an interrupted change"},
      {"records of zeros a cut-short append left", zeros,
       "2 records left by an interrupted change"},
  };
  const std::vector<std::vector<std::string>> changes = {
      {"add", "aliases.dat", "New", "new"},
      {"ensure", "aliases.dat", "New", "new"},
      {"ensure", "aliases.dat", "New", "new", "--dry-run"},
      {"update", "aliases.dat", "user1", "--sec", "4"},
      {"delete", "aliases.dat", "user1"},
      {"delete", "aliases.dat", "nobody", "--missing-ok"},
      {"import", "aliases.dat", "users.csv"},
      {"apply", "aliases.dat", "users.csv"},
      {"apply", "aliases.dat", "users.csv", "--dry-run"},
      {"edit", "aliases.dat"},
  };
  for (const auto& file : files) {
    for (const auto& args : changes) {
      SCOPED_TRACE(std::string(file.what) + ": " + args[0] + " " + args.back());
      TempDir dir;
      WriteWholeFile(dir.File("aliases.dat"), file.bytes);
      WriteWholeFile(dir.File("users.csv"), "real_name,alias\nNew,new\n");
      RunOptions options;
      options.environment = {"QUILLON_EDITOR=touch " + dir.File("ran")};
      const CtlRun run = Ctl(dir, args, "", options);
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "quillonctl: aliases.dat: needs a repair first (" +
                             file.found +
                             "): quillonctl check lists what, quillonctl "
                             "repair mends it; nothing changed\n");
      EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == file.bytes);
      EXPECT_FALSE(FileExists(dir.File("ran")));
      EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
    }
  }
}

}  // namespace
