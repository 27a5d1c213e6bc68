// The journal's place, as other local users share it: whatever stands at
// PATH-journal counts as a journal only when its maker could have made the
// change and it fits the file; everything else is left alone, said on
// standard error, and a change goes ahead without a journal. The users are
// real processes of other uids (setpriv), in a mount namespace of their
// own whose account files know them (unshare): alice owns the data file,
// bob shares its group with her, mallory shares nothing.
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

// What stands in a folder, every entry's kind, owner, mode, size and bytes
// (or a link's target), the data file and the programs' own output aside.
std::map<std::string, std::string> Snapshot(const std::string& folder,
                                            const std::string& data_name) {
  std::map<std::string, std::string> entries;
  std::unique_ptr<FILE, int (*)(FILE*)> list(
      popen(("ls -A " + folder).c_str(), "r"), pclose);
  char name[4096];
  while (list && fgets(name, sizeof(name), list.get()) != nullptr) {
    std::string entry(name);
    entry.pop_back();
    if (entry == data_name || entry == "stderr.txt") continue;
    const std::string path = folder + "/" + entry;
    struct stat info;
    lstat(path.c_str(), &info);
    std::string facts = std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_uid) + " " +
                        std::to_string(info.st_size) + " ";
    if (S_ISREG(info.st_mode)) facts += ReadWholeFile(path);
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(path.c_str(), target, sizeof(target));
      facts.append(target, length > 0 ? static_cast<size_t>(length) : 0);
    }
    entries[entry] = facts;
  }
  return entries;
}

constexpr int FileRecords = 30;

// The export of a file of these records, as quillonctl writes it.
std::string ExportOf(const World& world, const std::string& bytes) {
  TempDir scratch;
  WriteWholeFile(scratch.File("aliases.dat"), bytes);
  return world.As(Root, scratch, "quillonctl", {"export", "aliases.dat"}).out;
}

std::string WithRecordOne(const std::string& bytes, const AliasRecord& one) {
  return Bytes(one) + bytes.substr(sizeof(AliasRecord));
}

// One thing at the journal's place, and what it must lead to.
struct Place {
  const char* what;
  const char* folder;  // "sticky" (1777) or "group" (2770, team's)
  // Puts it at path beside the file at data; victim is a file of alice's
  // it may point at.
  void (*plant)(const std::string& path, const std::string& data,
                const std::string& victim);
  const char* words;  // what the programs say stands there, or "" when it
                      // is a journal rolled back or removed as torn
  mode_t data_mode;   // the data file's, alice:team
  bool applied;       // rolled back: record 1 becomes EVIL
};

const AliasRecord Evil = MakeRecord("EVIL", "BACKDOOR", 255);

// A journal that fits the file and puts EVIL in record 1 when rolled back.
void PlantEvil(const std::string& path, const std::string& data,
               const User& maker) {
  const int64_t length = FileRecords * RecordSize;
  WriteWholeFile(path,
                 MakeJournal(InodeOf(data), length, length, 0, Bytes(Evil)));
  Own(path, maker, maker.gid, 0644);
}

const Place Places[] = {
    {"a valid journal of mallory's", "sticky",
     [](const std::string& path, const std::string& data, const std::string&) {
       PlantEvil(path, data, Mallory);
     },
     "a file of a user who may not change the data file (uid 4103)", 0660,
     false},
    {"a valid journal of bob's, who may not write the file", "group",
     [](const std::string& path, const std::string& data, const std::string&) {
       PlantEvil(path, data, Bob);
     },
     "a file of a user who may not change the data file (uid 4102)", 0640,
     false},
    {"an empty file of mallory's", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       WriteWholeFile(path, "");
       Own(path, Mallory, Mallory.gid, 0644);
     },
     "a file of a user who may not change the data file (uid 4103)", 0660,
     false},
    {"a journal of mallory's claiming 2^40 bytes", "sticky",
     [](const std::string& path, const std::string& data, const std::string&) {
       WriteWholeFile(path, MakeJournal(InodeOf(data), int64_t{1} << 40,
                                        FileRecords * RecordSize, 0,
                                        std::string(RecordSize, 'x')));
       Own(path, Mallory, Mallory.gid, 0644);
     },
     "a file of a user who may not change the data file (uid 4103)", 0660,
     false},
    {"an unreadable file of mallory's", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       WriteWholeFile(path, "secret");
       Own(path, Mallory, Mallory.gid, 0);
     },
     "a file of a user who may not change the data file (uid 4103)", 0660,
     false},
    {"a socket", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address = {};
       address.sun_family = AF_UNIX;
       snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
       ASSERT_EQ(
           bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
       close(fd);
       Own(path, Mallory, Mallory.gid, 0777);
     },
     "a socket", 0660, false},
    {"a folder", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
       Own(path, Mallory, Mallory.gid, 0755);
     },
     "a folder", 0660, false},
    {"a FIFO", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
       Own(path, Mallory, Mallory.gid, 0666);
     },
     "a FIFO", 0660, false},
    {"a symbolic link to a file of alice's", "sticky",
     [](const std::string& path, const std::string&,
        const std::string& victim) {
       ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
       Own(path, Mallory, Mallory.gid, S_IFLNK);
     },
     "a symbolic link", 0660, false},
    {"a hard link to a file of alice's", "sticky",
     [](const std::string& path, const std::string&,
        const std::string& victim) {
       ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
     },
     "a file with other names (hard links)", 0660, false},
    {"a data file of alice's named like a journal", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       WriteWholeFile(path, NumberedFile(3));
       Own(path, Alice, Team, 0660);
     },
     "a file that is no journal", 0660, false},
    {"a valid journal of bob's, who may write the file", "group",
     [](const std::string& path, const std::string& data, const std::string&) {
       PlantEvil(path, data, Bob);
     },
     "", 0660, true},
    {"a valid journal of root's", "group",
     [](const std::string& path, const std::string& data, const std::string&) {
       PlantEvil(path, data, Root);
     },
     "", 0660, true},
    {"an empty file of alice's (a torn journal)", "sticky",
     [](const std::string& path, const std::string&, const std::string&) {
       WriteWholeFile(path, "");
       Own(path, Alice, Team, 0660);
     },
     "", 0660, false},
};

// The folders, with the data file and a file of alice's in each.
struct Folders {
  explicit Folders(const TempDir& dir)
      : sticky(dir.File("sticky")), group(dir.File("group")) {
    mkdir(sticky.c_str(), 0777);
    chmod(sticky.c_str(), 01777);
    mkdir(group.c_str(), 0770);
    chown(group.c_str(), 0, Team);
    chmod(group.c_str(), 02770);
  }
  std::string sticky;
  std::string group;
};

TEST(JournalPlaceTest, WhatIsNotPlainlyOursIsLeftAloneByReadingsAndChanges) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  const std::string original = NumberedFile(FileRecords);
  const std::string evil = WithRecordOne(original, Evil);
  const AliasRecord added = MakeRecord("NEW", "NEW");
  const std::string editor_input = "q\r\n";
  struct Operation {
    const char* name;
    const User* runner;
    const char* program;
    std::vector<std::string> args;
    std::string input;
  };
  const Operation operations[] = {
      {"export as alice", &Alice, "quillonctl", {"export", "DATA"}, ""},
      {"export as root", &Root, "quillonctl", {"export", "DATA"}, ""},
      {"the editor started and quit",
       &Alice,
       "quillon",
       {"DATA"},
       editor_input},
      {"add as alice", &Alice, "quillonctl", {"add", "DATA", "New", "new"}, ""},
      {"add as root", &Root, "quillonctl", {"add", "DATA", "New", "new"}, ""},
      {"delete as alice",
       &Alice,
       "quillonctl",
       {"delete", "DATA", "user2"},
       ""},
  };
  // The editor's screen with nothing at the journal's place.
  std::string editor_screen;
  {
    TempDir clean;
    WriteWholeFile(clean.File("aliases.dat"), original);
    Own(clean.File("aliases.dat"), Alice, Team, 0660);
    editor_screen =
        world.As(Alice, clean, "quillon", {"aliases.dat"}, editor_input).out;
  }
  for (const Place& place : Places) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(place.what) + ", " + operation.name);
      TempDir dir;
      Folders folders(dir);
      const std::string folder = place.folder;
      const std::string data_name = folder + "/aliases.dat";
      const std::string data = dir.File(data_name);
      const std::string journal = data + "-journal";
      const std::string victim = dir.File(folder + "/victim");
      WriteWholeFile(data, original);
      Own(data, Alice, Team, place.data_mode);
      WriteWholeFile(victim, "alice's own\n");
      Own(victim, Alice, Alice.gid, 0600);
      place.plant(journal, data, victim);
      if (HasFatalFailure()) return;
      const auto before = Snapshot(dir.File(folder), "aliases.dat");

      std::vector<std::string> args = operation.args;
      for (std::string& arg : args) {
        if (arg == "DATA") arg = data_name;
      }
      const auto started = std::chrono::steady_clock::now();
      const CtlRun run = world.As(*operation.runner, dir, operation.program,
                                  args, operation.input);
      EXPECT_LT(std::chrono::steady_clock::now() - started,
                std::chrono::seconds(10));

      const bool left = place.words[0] != '\0';
      const std::string prefix = operation.program == std::string("quillon")
                                     ? "quillon: "
                                     : "quillonctl: ";
      const std::string notice = left ? prefix + data_name +
                                            "-journal: " + place.words +
                                            "; left alone\n"
                                      : "";
      const std::string& base = place.applied ? evil : original;
      const std::string name = operation.name;
      const bool change =
          name.rfind("add", 0) == 0 || name.rfind("delete", 0) == 0;
      std::string expected_file = base;
      if (name.rfind("add", 0) == 0) expected_file += Bytes(added);
      if (name.rfind("delete", 0) == 0) {
        expected_file =
            base.substr(0, RecordSize) + base.substr(2 * RecordSize);
      }
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(ReadWholeFile(data) == expected_file);
      std::string expected_err = notice;
      if (left && change) {
        expected_err += prefix + data_name +
                        ": not protected against a power cut: " + place.words +
                        " stands where its journal goes\n";
      }
      EXPECT_EQ(run.err, expected_err);
      if (name.rfind("export", 0) == 0) {
        EXPECT_EQ(run.out, ExportOf(world, base));
      }
      if (operation.program == std::string("quillon")) {
        EXPECT_EQ(run.out, editor_screen);
      }
      // Nothing else on the disk changed: what was left alone is as it was,
      // and a journal rolled back or torn is gone.
      auto expected_entries = before;
      if (!left) expected_entries.erase("aliases.dat-journal");
      EXPECT_EQ(Snapshot(dir.File(folder), "aliases.dat"), expected_entries);
      EXPECT_EQ(ReadWholeFile(victim), "alice's own\n");
    }
  }
}

TEST(JournalPlaceTest,
     CheckReportsWhatStandsThereAndRepairRemovesOnlyAJournal) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  TempDir dir;
  const std::string data = dir.File("aliases.dat");
  WriteWholeFile(data, NumberedFile(FileRecords));
  ASSERT_EQ(symlink("/etc/passwd", (data + "-journal").c_str()), 0);
  const CtlRun check =
      world.As(Root, dir, "quillonctl", {"check", "aliases.dat"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "aliases.dat-journal: a symbolic link; left alone\n");
  EXPECT_EQ(check.err, "");
  // Only a journal is discarded.
  const CtlRun repair = world.As(
      Root, dir, "quillonctl", {"repair", "aliases.dat", "--discard-journal"});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.err,
            "quillonctl: aliases.dat-journal: a symbolic link; left alone\n");
  EXPECT_TRUE(FileExists(data + "-journal"));
}

TEST(JournalPlaceTest,
     AJournalRolledBackThatCannotBeRemovedLetsOnlyReadingsOn) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  TempDir dir;
  Folders folders(dir);
  const std::string data_name = "sticky/aliases.dat";
  const std::string data = dir.File(data_name);
  const std::string original = NumberedFile(FileRecords);
  const std::string evil = WithRecordOne(original, Evil);
  WriteWholeFile(data, original);
  Own(data, Alice, Team, 0660);
  // root's, in a sticky folder, and not writable: alice can neither remove
  // nor empty it once she has rolled it back.
  PlantEvil(data + "-journal", data, Root);
  const CtlRun read = world.As(Alice, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(read.out, ExportOf(world, evil));
  const CtlRun change =
      world.As(Alice, dir, "quillonctl", {"add", data_name, "New", "new"});
  EXPECT_EQ(change.status, 3);
  EXPECT_EQ(change.err, "quillonctl: " + data_name +
                            ": an interrupted change was rolled back, but its "
                            "journal cannot be removed: Operation not "
                            "permitted\n");
  EXPECT_TRUE(ReadWholeFile(data) == evil);
  // root can: the change goes ahead, and the journal is gone.
  const CtlRun cleared =
      world.As(Root, dir, "quillonctl", {"add", data_name, "New", "new"});
  EXPECT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_EQ(cleared.err, "");
  EXPECT_TRUE(ReadWholeFile(data) == evil + Bytes(MakeRecord("NEW", "NEW")));
  EXPECT_FALSE(FileExists(data + "-journal"));
}

// What stands at the journal's place is said once a run, however often the
// program opens the file: the editor for each step of an addition, an
// export for each block it reads.
TEST(JournalPlaceTest, WhatStandsThereIsSaidOnceARun) {
  TempDir dir;
  const std::string data = dir.File("aliases.dat");
  WriteWholeFile(data, NumberedFile(2000));
  ASSERT_EQ(symlink("/etc/passwd", (data + "-journal").c_str()), 0);
  const std::string notice =
      "aliases.dat-journal: a symbolic link; left alone\n";
  RunOptions options;
  options.stderr_path = dir.File("editor.err");
  const RunResult added = RunQuillon(dir.path(), {"aliases.dat"},
                                     "1\r\nnew\r\nnew\r\nn\r\nq\r\n", options);
  EXPECT_EQ(added.exit_status, 0);
  EXPECT_EQ(ReadWholeFile(dir.File("editor.err")),
            "quillon: " + notice +
                "quillon: aliases.dat: not protected against a power cut: a "
                "symbolic link stands where its journal goes\n");
  const CtlRun exported = Ctl(dir, {"export", "aliases.dat"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.err, "quillonctl: " + notice);
}

// A whole journal whose counts no change could have written is never
// rolled back, even when asked; it can only be discarded.
TEST(JournalPlaceTest, AJournalNoChangeCouldHaveWrittenIsNeverRolledBack) {
  const int64_t length = FileRecords * RecordSize;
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
    const std::string original = NumberedFile(FileRecords);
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
  const std::string original = NumberedFile(FileRecords);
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
          InodeOf(data), FileRecords * RecordSize,
          (FileRecords + 1) * RecordSize,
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
  Folders folders(dir);
  const std::string data_name = "sticky/aliases.dat";
  const std::string data = dir.File(data_name);
  const std::string journal = data + "-journal";
  const std::string whole = NumberedFile(FileRecords);
  WriteWholeFile(data, whole);
  Own(data, Alice, Team, 0664);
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
  EXPECT_EQ(rolled.out, ExportOf(world, whole));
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
  Folders folders(dir);
  const std::string data_name = "sticky/aliases.dat";
  const std::string data = dir.File(data_name);
  const std::string whole = NumberedFile(FileRecords);
  WriteWholeFile(data, whole);
  Own(data, Alice, Team, 0666);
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
  const std::string whole = NumberedFile(FileRecords);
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
    EXPECT_EQ(read.out, ExportOf(world, whole));
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == whole);
    EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
  }
}

}  // namespace
