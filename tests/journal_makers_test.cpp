// Journals at the place that other local users made: one no change could
// have written is never rolled back, one of pieces puts each piece back,
// anyone who may write the file rolls back another's change, a maker
// outside the file's group makes a journal only it can read, and a journal
// of another file waits for the operator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "datafile/journal_format.h"
#include "support/other_users.h"
#include "support/planted_journals.h"
#include "support/test_support.h"

namespace {

const AliasRecord Evil = EvilRecord();

// A whole journal whose counts no change could have written is never
// rolled back, even when asked; it can only be discarded.
TEST(JournalPlaceTest, AJournalNoChangeCouldHaveWrittenIsNeverRolledBack) {
  const int64_t length = SharedFileRecords * RecordSize;
  const std::string evil = Bytes(Evil);
  const struct {
    const char* what;
    std::function<std::string(uint64_t inode)> journal;
  } cases[] = {
      {"a file grown past the most records a file holds",
       [&](uint64_t inode) {
         return MakeJournal(inode, length,
                            (int64_t{MaxRecordCount} + 1) * RecordSize, 0,
                            evil);
       }},
      {"pieces out of order",
       [&](uint64_t inode) {
         return MakePiecesJournal(inode, length, length,
                                  {{5 * RecordSize, evil}, {0, evil}});
       }},
      {"a piece past the old end",
       [&](uint64_t inode) {
         return MakePiecesJournal(inode, length, length + RecordSize,
                                  {{0, evil}, {length, evil}});
       }},
      {"a shortened file whose cut bytes are not saved",
       [&](uint64_t inode) {
         return MakePiecesJournal(inode, length, length - RecordSize,
                                  {{0, evil}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.File("aliases.dat");
    const std::string original = NumberedFile(SharedFileRecords);
    WriteWholeFile(data, original);
    WriteWholeFile(data + "-journal", c.journal(InodeOf(data)));
    const CtlRun asked =
        Ctl(dir, {"repair", "aliases.dat", "--roll-back-journal"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_NE(asked.err.find("aliases.dat-journal: a journal of another file"),
              std::string::npos)
        << asked.err;
    EXPECT_NE(asked.err.find("; left alone"), std::string::npos) << asked.err;
    EXPECT_TRUE(ReadWholeFile(data) == original);
    EXPECT_TRUE(FileExists(data + "-journal"));
    const CtlRun discarded =
        Ctl(dir, {"repair", "aliases.dat", "--discard-journal"});
    EXPECT_EQ(discarded.status, 0) << discarded.err;
    EXPECT_TRUE(ReadWholeFile(data) == original);
    EXPECT_FALSE(FileExists(data + "-journal"));
  }
}

// A whole journal of pieces that fits the file is rolled back by the next
// open: each piece to its place, the length as it was.
TEST(JournalPlaceTest, AJournalOfPiecesPutsEachPieceBack) {
  TempDir dir;
  const std::string data = dir.File("aliases.dat");
  const std::string original = NumberedFile(SharedFileRecords);
  // Records 1, 2 and 10 overwritten and one appended, mid-change.
  std::string changed = original + Bytes(Evil);
  for (const int64_t at : {int64_t{0}, int64_t{1}, int64_t{9}}) {
    changed.replace(static_cast<size_t>(at * RecordSize), RecordSize,
                    Bytes(Evil));
  }
  WriteWholeFile(data, changed);
  WriteWholeFile(
      data + "-journal",
      MakePiecesJournal(
          InodeOf(data), SharedFileRecords * RecordSize,
          (SharedFileRecords + 1) * RecordSize,
          {{0, original.substr(0, 2 * RecordSize)},
           {9 * RecordSize, original.substr(9 * RecordSize, RecordSize)}}));
  const CtlRun exported = Ctl(dir, {"export", "aliases.dat"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(ReadWholeFile(data) == original);
  EXPECT_FALSE(FileExists(data + "-journal"));
}

// Stops quillonctl of user at its first cut (a removal's moves done, its
// cut not) and kills it, leaving the change half done with its journal.
TEST(JournalPlaceTest, AnyoneWhoMayWriteTheFileRollsBackAnothersChange) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  TempDir dir;
  SharedFolders folders(dir);
  const std::string whole = NumberedFile(SharedFileRecords);
  const std::string& data_name = SharedDataName;
  const std::string data = PlaceSharedFile(dir, whole, Alice, Team, 0664);
  const std::string journal = data + "-journal";
  KillMidRemoval(world, Alice, dir, data_name, "user1");
  ASSERT_NE(ReadWholeFile(data), whole);
  struct stat made;
  ASSERT_EQ(stat(journal.c_str(), &made), 0);
  // Made by alice, with the file's group and mode.
  EXPECT_EQ(made.st_uid, Alice.uid);
  EXPECT_EQ(made.st_gid, Team);
  EXPECT_EQ(made.st_mode & 07777, 0664U);

  // mallory may read the file, not write it: refused, nothing touched.
  const std::string half = ReadWholeFile(data);
  const CtlRun refused =
      world.As(Mallory, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "quillonctl: " + data_name +
                             ": an interrupted change must be rolled back by "
                             "a user who may write the file\n");
  EXPECT_TRUE(ReadWholeFile(data) == half);

  // bob rolls it back; the sticky folder keeps alice's journal, made void.
  const CtlRun rolled = world.As(Bob, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(rolled.status, 0) << rolled.err;
  EXPECT_EQ(rolled.err, "");
  EXPECT_EQ(rolled.out, ExportAsRoot(world, whole));
  EXPECT_TRUE(ReadWholeFile(data) == whole);
  EXPECT_EQ(ReadWholeFile(journal).substr(0, 8), std::string(8, '\0'));
  // bob's next reading passes over what it cannot remove, once.
  const CtlRun again = world.As(Bob, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, rolled.out);
  // It stands in the way of bob's next change, which says so...
  const CtlRun added =
      world.As(Bob, dir, "quillonctl", {"add", data_name, "New", "new"});
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.err, "quillonctl: " + data_name +
                           ": not protected against a power cut: an "
                           "unfinished journal that this user may not remove "
                           "stands where its journal goes\n");
  // ...until alice, whose it is, opens the file.
  const CtlRun cleared =
      world.As(Alice, dir, "quillonctl", {"check", data_name});
  EXPECT_EQ(cleared.status, 0) << cleared.out << cleared.err;
  EXPECT_FALSE(FileExists(journal));
}

TEST(JournalPlaceTest, AMakerOutsideTheFilesGroupMakesAJournalOnlyItCanRead) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  TempDir dir;
  SharedFolders folders(dir);
  const std::string whole = NumberedFile(SharedFileRecords);
  const std::string& data_name = SharedDataName;
  const std::string data = PlaceSharedFile(dir, whole, Alice, Team, 0666);
  KillMidRemoval(world, Mallory, dir, data_name, "user1");
  struct stat made;
  ASSERT_EQ(stat((data + "-journal").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, Mallory.uid);
  EXPECT_EQ(made.st_gid, Mallory.gid);
  EXPECT_EQ(made.st_mode & 07777, 0600U);
  // alice may write the file but cannot read mallory's journal.
  const CtlRun refused =
      world.As(Alice, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "quillonctl: " + data_name +
                             ": an interrupted change may stand in a journal "
                             "this user may not read: its owner or root must "
                             "roll it back\n");
  const CtlRun rolled =
      world.As(Root, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(rolled.status, 0) << rolled.err;
  EXPECT_TRUE(ReadWholeFile(data) == whole);
}

// A removal of record 1 of dir/aliases.dat killed half way, as root.
std::string HalfRemoved(const World& world, const TempDir& dir,
                        const std::string& whole) {
  WriteWholeFile(dir.File("aliases.dat"), whole);
  KillMidRemoval(world, Root, dir, "aliases.dat", "user1");
  return ReadWholeFile(dir.File("aliases.dat"));
}

TEST(JournalPlaceTest, AJournalOfAnotherFileWaitsForTheOperator) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  const std::string whole = NumberedFile(SharedFileRecords);
  const std::string unfit =
      "a journal of another file, or of this one in another state (a copy of "
      "its folder, a backup restored over it)";
  const std::string hint =
      ": quillonctl repair --roll-back-journal puts it back into the file, "
      "--discard-journal removes it";

  {
    SCOPED_TRACE("a copy of the folder taken mid-change");
    TempDir dir;
    const std::string half = HalfRemoved(world, dir, whole);
    ASSERT_NE(half, whole);
    TempDir copy;
    ASSERT_EQ(system(("cp -a " + dir.path() + "/. " + copy.path()).c_str()), 0);
    const CtlRun check =
        world.As(Root, copy, "quillonctl", {"check", "aliases.dat"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.find("aliases.dat-journal: " + unfit + "; left alone" +
                             hint + "\n"),
              0U)
        << check.out;
    EXPECT_TRUE(ReadWholeFile(copy.File("aliases.dat")) == half);
    EXPECT_TRUE(FileExists(copy.File("aliases.dat-journal")));
    const CtlRun repair =
        world.As(Root, copy, "quillonctl",
                 {"repair", "aliases.dat", "--roll-back-journal"});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_EQ(repair.err, "quillonctl: aliases.dat-journal: " + unfit +
                              "; rolled back into the file, as asked\n");
    EXPECT_TRUE(ReadWholeFile(copy.File("aliases.dat")) == whole);
    EXPECT_FALSE(FileExists(copy.File("aliases.dat-journal")));
    // The original rolls back by itself.
    const CtlRun original =
        world.As(Root, dir, "quillonctl", {"check", "aliases.dat"});
    EXPECT_EQ(original.status, 0) << original.out;
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == whole);
  }
  {
    SCOPED_TRACE("a backup restored over the file");
    TempDir dir;
    HalfRemoved(world, dir, whole);
    const std::string backup = NumberedFile(40);
    const std::string inode_before =
        std::to_string(InodeOf(dir.File("aliases.dat")));
    WriteWholeFile(dir.File("backup.dat"), backup);
    ASSERT_EQ(
        system(("cp " + dir.File("backup.dat") + " " + dir.File("aliases.dat"))
                   .c_str()),
        0);
    ASSERT_EQ(std::to_string(InodeOf(dir.File("aliases.dat"))), inode_before);
    const CtlRun read =
        world.As(Root, dir, "quillonctl", {"export", "aliases.dat"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "quillonctl: aliases.dat-journal: " + unfit +
                            "; left alone" + hint + "\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == backup);
    const CtlRun discard =
        world.As(Root, dir, "quillonctl",
                 {"repair", "aliases.dat", "--discard-journal"});
    EXPECT_EQ(discard.status, 0) << discard.out << discard.err;
    EXPECT_EQ(discard.err, "quillonctl: aliases.dat-journal: " + unfit +
                               "; removed, as asked\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == backup);
    EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
  }
  {
    SCOPED_TRACE("the file made again");
    TempDir dir;
    HalfRemoved(world, dir, whole);
    ASSERT_EQ(unlink(dir.File("aliases.dat").c_str()), 0);
    const std::string anew = NumberedFile(5);
    WriteWholeFile(dir.File("aliases.dat"), anew);
    const CtlRun read =
        world.As(Root, dir, "quillonctl", {"export", "aliases.dat"});
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == anew);
    EXPECT_TRUE(FileExists(dir.File("aliases.dat-journal")));
  }
  {
    SCOPED_TRACE("a symbolic link to the file");
    TempDir dir;
    HalfRemoved(world, dir, whole);
    ASSERT_EQ(symlink("aliases.dat", dir.File("link.dat").c_str()), 0);
    const CtlRun read =
        world.As(Root, dir, "quillonctl", {"export", "link.dat"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, ExportAsRoot(world, whole));
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == whole);
    EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
  }
}

}  // namespace
