// quillonctl's single changes end to end: add, delete and update on real
// files, their output, diagnostics and status, and the file after; and an
// import beside copies of the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

// Gives one record as the bytes the file stores, so a whole expected file can be written as
// strings joined together. The names are passed as they should be stored: the add of "new user "
// expects "NEW USER" here.
std::string Rec(const std::string& real, const std::string& alias, int sec = 0,
                char exp = 'N') {
  return Bytes(MakeRecord(real, alias, sec, exp));
}

// The record with its names replaced as a change replaces them: only the
// lengths and the characters, the rest of each area as it was.
std::string Renamed(AliasRecord record, const std::string& real,
                    const std::string& alias) {
  // The length is one byte, so a name passed here may have at most 255 characters; nothing below
  // checks that. The record came by value, so the caller's copy stays as it was.
  record.RealName.Length = static_cast<uint8_t>(real.size());
  // Copies just the new name's characters. "USER2" over "ALIAS2" leaves the old "2" as the sixth
  // byte, past the new length, which a record built fresh from the new names need not have.
  memcpy(record.RealName.Chars, real.data(), real.size());
  record.Alias.Length = static_cast<uint8_t>(alias.size());
  memcpy(record.Alias.Chars, alias.data(), alias.size());
  return Bytes(record);
}

// Status 0 stands for a change made and 1 for one refused; a refused case expects the file back
// byte for byte.
TEST(CtlChangeTest, AddDeleteAndUpdate) {
  // Three records of 514 bytes, USER1/ALIAS1 to USER3/ALIAS3. Record 2 starts at offset 514 and
  // record 3 at 1028, so substr(514) is the file without its first record, and substr(2 * 514) is
  // what follows a changed record 2.
  const std::string three = NumberedFile(3);
  const struct {
    const char* title;
    // The whole command line after the program's name, the command itself and the file included.
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    // The whole file expected afterwards. The update to SECOND can use a fresh record because its
    // six characters cover all of ALIAS2; the swap of names needs Renamed for the byte left over.
    std::string after;
  } cases[] = {
      {"add",
       {"add", "aliases.dat", "new user ", "nu", "--sec", "9", "--exp", "Y"},
       "4\n",
       "",
       0,
       three + Rec("NEW USER", "NU", 9, 'Y')},
      {"add a taken name",
       {"add", "aliases.dat", "x", "user2"},
       WithLf(RecordLine(2, "USER2", "ALIAS2")),
       "quillonctl: aliases.dat: a name is already carried by record 2; not "
       "added\n",
       1,
       three},
      {"add a long name",
       {"add", "aliases.dat", std::string(26, 'l'), "x"},
       "",
       "quillonctl: aliases.dat: real_name: longer than 25 characters; not "
       "added\n",
       1,
       three},
      {"delete",
       {"delete", "aliases.dat", "alias1"},
       WithLf(RecordLine(1, "USER1", "ALIAS1")),
       "",
       0,
       three.substr(514)},
      {"delete nobody",
       {"delete", "aliases.dat", "nobody"},
       "",
       "quillonctl: aliases.dat: no record carries 'nobody'; nothing deleted\n",
       1,
       three},
      {"update",
       {"update", "aliases.dat", "user2", "--alias", "second", "--sec", "5"},
       "before: " + WithLf(RecordLine(2, "USER2", "ALIAS2")) +
           "after:  " + WithLf(RecordLine(2, "USER2", "SECOND", 5)),
       "",
       0,
       NumberedFile(1) + Rec("USER2", "SECOND", 5) + three.substr(2 * 514)},
      {"update keeping its own names",
       {"update", "aliases.dat", "user2", "--real", "alias2", "--alias",
        "user2"},
       "before: " + WithLf(RecordLine(2, "USER2", "ALIAS2")) +
           "after:  " + WithLf(RecordLine(2, "ALIAS2", "USER2")),
       "",
       0,
       NumberedFile(1) +
           Renamed(MakeRecord("USER2", "ALIAS2"), "ALIAS2", "USER2") +
           three.substr(2 * 514)},
      {"update to a taken name",
       {"update", "aliases.dat", "user2", "--real", "alias3"},
       WithLf(RecordLine(3, "USER3", "ALIAS3")),
       "quillonctl: aliases.dat: a new name is already carried by record 3; "
       "not changed\n",
       1,
       three},
      {"update nobody",
       {"update", "aliases.dat", "nobody", "--sec", "1"},
       "",
       "quillonctl: aliases.dat: no record carries 'nobody'; not changed\n",
       1,
       three},
      {"add a name with a line feed",
       {"add", "aliases.dat", "new\nline", "nl"},
       "",
       "quillonctl: aliases.dat: real_name: holds a control character; not "
       "added\n",
       1,
       three},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A directory for each case, so that a change made by one case can't reach the next.
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), three);
    CtlRun run = Ctl(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print the binary records.
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == c.after);
  }
}

// A missing file gives status 3, apart from the 1 that a name not found gives in a file that is
// there.
TEST(CtlChangeTest, DeleteAndUpdateNeverCreateAFile) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"delete", "none.dat", "x"},
        std::vector<std::string>{"update", "none.dat", "x", "--sec", "1"}}) {
    CtlRun run = Ctl(dir, args);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "quillonctl: none.dat: No such file or directory\n");
  }
  // Must come before the add below, which does create the file and answers with the number of its
  // first record.
  EXPECT_FALSE(FileExists(dir.File("none.dat")));
  EXPECT_EQ(Ctl(dir, {"add", "none.dat", "a", "b"}).out, "1\n");
}

TEST(CtlChangeTest, AnImportBesideCopiesOfTheEditor) {
  // One import of 2,000 users, two editors adding 100 each and one
  // deleting 100 of the file's own, at once; afterwards the file holds
  // exactly what they report.
  TempDir dir;
  // The deleter takes every third of these, user3 to user300, so its deletions are spread over the
  // whole length of the file.
  const std::string before = NumberedFile(300);
  WriteWholeFile(dir.File("aliases.dat"), before);
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= 2000; ++i) {
    rows += "imp" + std::to_string(i) + ",impa" + std::to_string(i) + "\n";
  }
  WriteWholeFile(dir.File("rows.csv"), rows);
  RunOptions options;
  options.binary = CtlBinary;
  options.stderr_path = dir.File("stderr.txt");
  // Started before the editors and finished after them, so that the import can overlap their
  // changes.
  Session import(dir.path(), {"import", "aliases.dat", "rows.csv"}, options);
  std::vector<std::string> inputs;
  for (int c = 0; c < 2; ++c) {
    // Option 1 adds: each round sends a real name, an alias and the answer whether to go on. The
    // hundredth answers n, and the q after it ends the editor.
    std::string input = "1\r\n";
    for (int i = 1; i <= 100; ++i) {
      input += "ed" + std::to_string(c) + "n" + std::to_string(i) + "\r\ned" +
               std::to_string(c) + "a" + std::to_string(i) + "\r\n" +
               (i < 100 ? "y\r\n" : "n\r\n");
    }
    inputs.push_back(input + "q\r\n");
  }
  std::string deleting = "2\r\n";
  for (int i = 1; i <= 100; ++i) {
    // Two answers follow each name: the first y confirms the deletion, the second says whether to
    // delete another.
    deleting += "user" + std::to_string(i * 3) + "\r\ny\r\n" +
                (i < 100 ? "y\r\n" : "n\r\n");
  }
  // Pushed last, so the deleter's result is runs[2], which the code below relies on.
  inputs.push_back(deleting + "q\r\n");
  const std::vector<RunResult> runs =
      RunAtOnce(dir.path(), {"aliases.dat"}, inputs);
  const RunResult imported = import.Finish();
  EXPECT_EQ(imported.exit_status, 0);
  EXPECT_EQ(imported.output.substr(0, 19), "added 2000 records,");
  for (const RunResult& run : runs) {
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.find("Runtime error"), std::string::npos);
  }
  // Which of the file's own records were deleted, as the deleter says.
  std::set<int> deleted;
  const std::string prompt = "Enter Name to Delete (either Real or Alias): ";
  size_t at = runs[2].output.find(prompt);
  // Walks the deleter's output from prompt to prompt. The i-th prompt was answered with user i *
  // 3, so "Record DELETED." between the second and third prompts means that USER6 is gone.
  for (int i = 1; i <= 100 && at != std::string::npos; ++i) {
    const size_t next = runs[2].output.find(prompt, at + 1);
    // After the last prompt next is npos; the count is then larger than what is left, and substr
    // stops at the end of the output.
    if (runs[2].output.substr(at, next - at).find("Record DELETED.") !=
        std::string::npos) {
      deleted.insert(i * 3);
    }
    at = next;
  }
  // The file: the records left, each writer's in its own order.
  const std::string after = ReadWholeFile(dir.File("aliases.dat"));
  // Stops the test on a partial record, since the loop below would otherwise read past the end or
  // at wrong offsets.
  ASSERT_EQ(after.size() % 514, 0u);
  std::map<std::string, std::vector<std::string>> by_writer;
  for (size_t off = 0; off < after.size(); off += 514) {
    // A record opens with the length of its real name, then the characters. The cast keeps a
    // length above 127 from turning negative where char is signed.
    const std::string real =
        after.substr(off + 1, static_cast<unsigned char>(after[off]));
    // Sorts by the names' upper-case prefixes: IMP7 goes to "import", ED1N5 to "ED1", USER4 to
    // "file".
    const std::string writer = real.substr(0, 3) == "IMP"  ? "import"
                               : real.substr(0, 2) == "ED" ? real.substr(0, 3)
                                                           : "file";
    by_writer[writer].push_back(real);
  }
  std::vector<std::string> expected_file;
  for (int i = 1; i <= 300; ++i) {
    if (deleted.count(i) == 0)
      expected_file.push_back("USER" + std::to_string(i));
  }
  // Comparing whole lists catches a lost, doubled or reordered record at once. A writer with no
  // records gets an empty list from the map and fails here. How the writers' records interleave is
  // left open.
  EXPECT_EQ(by_writer["file"], expected_file);
  std::vector<std::string> expected_import;
  for (int i = 1; i <= 2000; ++i)
    expected_import.push_back("IMP" + std::to_string(i));
  EXPECT_EQ(by_writer["import"], expected_import);
  for (int c = 0; c < 2; ++c) {
    std::vector<std::string> expected_editor;
    for (int i = 1; i <= 100; ++i) {
      expected_editor.push_back("ED" + std::to_string(c) + "N" +
                                std::to_string(i));
    }
    EXPECT_EQ(by_writer["ED" + std::to_string(c)], expected_editor);
  }
}

}  // namespace
