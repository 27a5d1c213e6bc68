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

const AliasRecord Evil = EvilRecord();

// A journal that fits the file and puts EVIL in record 1 when rolled back.
void PlantEvil(const std::string& path, const std::string& data,
               const User& maker) {
  const int64_t length = SharedFileRecords * RecordSize;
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
                                        SharedFileRecords * RecordSize, 0,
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

TEST(JournalPlaceTest, WhatIsNotPlainlyOursIsLeftAloneByReadingsAndChanges) {
  const std::string why = World::Unusable();
  if (!why.empty()) GTEST_SKIP() << why;
  World world;
  const std::string original = NumberedFile(SharedFileRecords);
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
      SharedFolders folders(dir);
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
        EXPECT_EQ(run.out, ExportAsRoot(world, base));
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
  WriteWholeFile(data, NumberedFile(SharedFileRecords));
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
  SharedFolders folders(dir);
  const std::string original = NumberedFile(SharedFileRecords);
  const std::string evil = WithRecordOne(original, Evil);
  const std::string& data_name = SharedDataName;
  const std::string data = PlaceSharedFile(dir, original, Alice, Team, 0660);
  // root's, in a sticky folder, and not writable: alice can neither remove
  // nor empty it once she has rolled it back.
  PlantEvil(data + "-journal", data, Root);
  const CtlRun read = world.As(Alice, dir, "quillonctl", {"export", data_name});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(read.out, ExportAsRoot(world, evil));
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

}  // namespace
