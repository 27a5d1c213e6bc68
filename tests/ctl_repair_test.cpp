// quillonctl check and repair end to end: what check finds in a file the
// editor would not leave, and what repair mends, with its backup whole or
// not there, on a full disk too, in a dry run, and after a killed removal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

// A record that mixes two neighbours: the first bytes of next, the rest of
// before, as a kill inside a write of the moves leaves it.
std::string Mix(const std::string& before, const std::string& next,
                size_t split) {
  return next.substr(0, split) + before.substr(split);
}

std::string Rec(const std::string& real, const std::string& alias, int sec = 0,
                char exp = 'N') {
  return Bytes(MakeRecord(real, alias, sec, exp));
}

TEST(CtlCheckTest, FindsWhatTheEditorWouldNotLeave) {
  const std::string ann = Rec("ANN", "A1");
  const std::string bob = Rec("BOB", "B1");
  const std::string cy = Rec("CY", "C1");
  const struct {
    const char* title;
    std::string file;
    std::string out;
  } cases[] = {
      {"as the editor leaves it", NumberedFile(5), ""},
      {"empty", "", ""},
      {"a copy of its neighbour", ann + bob + bob + cy,
       "record 2: name \"BOB\" is carried by records 2 (real name), 3 (real "
       "name)\n"
       "record 2: name \"B1\" is carried by records 2 (alias), 3 (alias)\n"
       "record 3: a copy of record 2, left by an interrupted removal\n"},
      // Its first 100 bytes, the real name, are the next record's.
      {"a mix of its neighbours", ann + bob + Mix(bob, cy, 100) + cy,
       "record 2: name \"B1\" is carried by records 2 (alias), 3 (alias)\n"
       "record 3: name \"CY\" is carried by records 3 (real name), 4 (real "
       "name)\n"
       "record 3: mixes records 2 and 4, left by an interrupted removal\n"},
      {"stray bytes", NumberedFile(2) + "xyz",
       "after record 2: 3 bytes that are no whole record\n"},
      // Their empty names, carried by both, are no findings of their own.
      {"zeros at the end, as a cut-short append leaves them",
       ann + bob + std::string(2 * RecordSize, '\0'),
       "record 3: all zeros, left by a cut-short append\n"
       "record 4: all zeros, left by a cut-short append\n"},
      {"written by other means",
       Rec("lower", "OK") + Rec(std::string(30, 'X'), "TRAIL  ") +
           Rec("", "DUP") + Rec("DUP", "Z\x01\""),
       "record 1: real name \"lower\" has lower-case letters\n"
       "record 2: real name \"" +
           std::string(30, 'X') +
           "\" is longer than 25 characters (30)\n"
           "record 2: alias \"TRAIL  \" ends in a blank\n"
           "record 3: name \"DUP\" is carried by records 3 (alias), 4 (real "
           "name)\n"},
      // An empty name, a blank at the end of a name the cut left at 25
      // characters, and a record whose names are one: all the editor's.
      {"what the editor writes",
       Rec("", "E1") + Rec("", "E2") + Rec(std::string(24, 'X') + " ", "C") +
           Rec("SAME", "SAME") + Rec("TAB\tESC\x1B", "T"),
       ""},
      {"what the editor cannot take from a line",
       Rec("CR\rHERE", "A") + Rec("B", "LF\nHERE") + Rec("Z\x1A", "C"),
       "record 1: real name \"CR\\x0DHERE\" holds a CR, an LF or a Ctrl-Z, "
       "which the editor cannot take from a line\n"
       "record 2: alias \"LF\\x0AHERE\" holds a CR, an LF or a Ctrl-Z, which "
       "the editor cannot take from a line\n"
       "record 3: real name \"Z\\x1A\" holds a CR, an LF or a Ctrl-Z, which "
       "the editor cannot take from a line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), c.file);
    CtlRun run = Ctl(dir, {"check", "aliases.dat"});
    EXPECT_EQ(run.status, c.out.empty() ? 0 : 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == c.file);
  }
}

TEST(CtlCheckTest, MoreRecordsThanTheEditorHolds) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(MaxRecordCount + 2));
  CtlRun run = Ctl(dir, {"check", "aliases.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "record 32768: more than 32767 records (32769)\n");
}

// In a full file the names are seen in many blocks: a name carried twice
// is found however far apart its records are, and a name carried thrice
// is one line.
TEST(CtlCheckTest, FindsNamesCarriedTwiceFarApartInAFullFile) {
  std::string file = NumberedFile(MaxRecordCount);
  auto put = [&file](int number, const std::string& record) {
    file.replace(static_cast<size_t>(number - 1) * RecordSize, RecordSize,
                 record);
  };
  put(30000, Rec("ALIAS2", "X30000"));
  put(700, Rec("USER700", "USER1"));
  put(32767, Rec("Y32767", "USER1"));
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), file);
  CtlRun run = Ctl(dir, {"check", "aliases.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "record 1: name \"USER1\" is carried by records 1 (real name), "
            "700 (alias), 32767 (alias)\n"
            "record 2: name \"ALIAS2\" is carried by records 2 (alias), 30000 "
            "(real name)\n");
}

TEST(CtlRepairTest, MendsOnlyWhatAnInterruptedChangeLeaves) {
  const std::string ann = Rec("ANN", "A1");
  const std::string bob = Rec("BOB", "B1");
  // A split at 258 gives the mix the alias "C1", neither neighbour's.
  const std::string cy = Rec("CY", "C2");
  const struct {
    const char* title;
    std::string file;
    std::string said;  // with "{}" for "removed"/"would remove" and "cut"
    std::string after;
    int status;
  } cases[] = {
      {"a copy", ann + bob + bob + cy,
       "{remove} record 3: a copy of record 2, left by an interrupted "
       "removal\n",
       ann + bob + cy, 0},
      {"a mix, and stray bytes it takes with it",
       ann + bob + Mix(bob, cy, 258) + cy + "xy",
       "{remove} record 3: mixes records 2 and 4, left by an interrupted "
       "removal\n",
       ann + bob + cy, 0},
      {"stray bytes", ann + bob + "xyz",
       "{cut} after record 2: 3 bytes that are no whole record\n", ann + bob,
       0},
      {"a record of zeros at the end, and zeros after it",
       ann + bob + std::string(RecordSize + 3, '\0'),
       "{remove} record 3: all zeros, left by a cut-short append\n", ann + bob,
       0},
      {"nothing to mend, one thing to leave", Rec("ann", "A1") + bob,
       "not changed: record 1: real name \"ann\" has lower-case letters\n",
       Rec("ann", "A1") + bob, 1},
      {"nothing at all", ann + bob, "", ann + bob, 0},
  };
  for (const auto& c : cases) {
    for (bool dry : {true, false}) {
      SCOPED_TRACE(std::string(c.title) + (dry ? ", dry run" : ""));
      TempDir dir;
      const std::string path = dir.File("aliases.dat");
      WriteWholeFile(path, c.file);
      std::vector<std::string> args = {"repair", "aliases.dat"};
      if (dry) args.push_back("--dry-run");
      if (!dry) args.insert(args.end(), {"--backup", ".bak"});
      CtlRun run = Ctl(dir, args);
      std::string said = c.said;
      for (const auto& word :
           {std::make_pair("{remove}", dry ? "would remove" : "removed"),
            std::make_pair("{cut}", dry ? "would cut" : "cut")}) {
        size_t at = said.find(word.first);
        if (at != std::string::npos)
          said.replace(at, strlen(word.first), word.second);
      }
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.out, said);
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(ReadWholeFile(path) == (dry ? c.file : c.after));
      const bool mended = c.after != c.file;
      EXPECT_EQ(FileExists(path + ".bak"), !dry && mended);
      if (!dry && mended) EXPECT_TRUE(ReadWholeFile(path + ".bak") == c.file);
    }
  }
}

// The backup is made whole beside its place, with the file's permissions,
// and put there only then: one that fails leaves an old backup as it was,
// and the message names the backup.
TEST(CtlRepairTest, ABackupIsWholeOrNotThere) {
  const std::string six = NumberedFile(600);
  const std::string copied = six.substr(0, 514) + six;
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  WriteWholeFile(path, copied);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  WriteWholeFile(path + ".bak", "old backup");
  RunOptions small;
  small.file_size_limit = 64 * 1024;
  const CtlRun failed =
      Ctl(dir, {"repair", "aliases.dat", "--backup", ".bak"}, "", small);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "quillonctl: aliases.dat.bak: File too large\n");
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "old backup");
  EXPECT_FALSE(FileExists(path + ".bak.part"));
  EXPECT_TRUE(ReadWholeFile(path) == copied);

  const CtlRun done = Ctl(dir, {"repair", "aliases.dat", "--backup", ".bak"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(ReadWholeFile(path + ".bak") == copied);
  EXPECT_TRUE(ReadWholeFile(path) == six);
  struct stat info;
  ASSERT_EQ(stat((path + ".bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// A small file system, mounted for the test where the user may.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
    mkdir(folder.c_str(), 0700);
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(folder_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST(CtlRepairTest, ABackupOnAFullDiskNamesTheBackupAndKeepsTheOldOne) {
  TempDir dir;
  SmallDisk disk(dir.File("small"), "256k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string six = NumberedFile(300);
  const std::string copied = six.substr(0, 514) + six;
  const std::string path = dir.File("small/aliases.dat");
  WriteWholeFile(path, copied);
  WriteWholeFile(path + ".bak", "old backup");
  const CtlRun run =
      Ctl(dir, {"repair", "small/aliases.dat", "--backup", ".bak"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err,
            "quillonctl: small/aliases.dat.bak: No space left on device\n");
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "old backup");
  EXPECT_FALSE(FileExists(path + ".bak.part"));
  EXPECT_TRUE(ReadWholeFile(path) == copied);
}

// A full file with a removal's copy in it holds one record too many; the
// dry run plans what the repair does, with the same status.
TEST(CtlRepairTest, ADryRunPlansWhatTheRepairDoes) {
  const std::string whole = NumberedFile(MaxRecordCount);
  const size_t at = 99 * RecordSize;
  const std::string copied =
      whole.substr(0, at + RecordSize) + whole.substr(at);
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  WriteWholeFile(path, copied);
  const std::string said =
      "record 101: a copy of record 100, left by an interrupted removal\n";
  const CtlRun dry = Ctl(dir, {"repair", "aliases.dat", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "would remove " + said);
  const CtlRun real = Ctl(dir, {"repair", "aliases.dat"});
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.out, "removed " + said);
  EXPECT_TRUE(ReadWholeFile(path) == whole);
}

TEST(CtlRepairTest, AKilledRemovalIsRolledBackByTheNextOpen) {
  // The editor is killed while it removes record 1 of a full file, until
  // kills land in the middle of the change; the next open, a check's, puts
  // the file back as it was, and finds nothing to mend.
  const std::string whole = NumberedFile(MaxRecordCount);
  const std::string removed = whole.substr(514);
  std::mt19937 random(2026);
  int stopped = 0;
  for (int trial = 0; trial < 60 && stopped < 3; ++trial) {
    TempDir dir;
    const std::string path = dir.File("aliases.dat");
    WriteWholeFile(path, whole);
    {
      Session session(dir.path(), {"aliases.dat"});
      session.Send("2\r\nuser1\r\n");
      ASSERT_TRUE(session.WaitForTail("Delete this Record? (Y/N): "));
      session.Send("y\r\n");
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, 100000)(random)));
      session.Signal(SIGKILL);
      session.Finish();
    }
    // A kill before the journal was made or after it went leaves the file
    // before or after; any other leaves the journal: whole, and the file
    // goes back, or made void by the commit, and the removal stands.
    const std::string left = ReadWholeFile(path);
    const bool journal = FileExists(path + "-journal");
    if (!journal && (left == whole || left == removed)) continue;
    ++stopped;
    EXPECT_TRUE(journal);
    const bool voided =
        ReadWholeFile(path + "-journal").compare(0, 8, std::string(8, '\0')) ==
        0;
    const CtlRun check = Ctl(dir, {"check", "aliases.dat"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(ReadWholeFile(path) == (voided ? removed : whole));
    EXPECT_FALSE(FileExists(path + "-journal"));
  }
  EXPECT_GT(stopped, 0) << "no kill landed in the middle of the change";
}

}  // namespace
