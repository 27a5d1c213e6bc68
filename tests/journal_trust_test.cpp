// What the journal trusts is what is true: who may write the data file is
// what its ACL gives, a committed change stays committed wherever its
// journal goes, a journal no change writes is judged without being read,
// the journal goes beside the file that was opened, a file that holds
// neither the saved bytes nor the change's keeps its own, and readings go
// on beside writers killed one after another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "datafile/journal_format.h"
#include "support/other_users.h"
#include "support/planted_journals.h"
#include "support/test_support.h"

namespace {

constexpr int FileRecords = 30;
const AliasRecord Evil = MakeRecord("EVIL", "BACKDOOR", 255);

std::string ExportOf(const std::string& bytes) {
  TempDir scratch;
  WriteWholeFile(scratch.File("aliases.dat"), bytes);
  return Ctl(scratch, {"export", "aliases.dat"}).out;
}

// The words both programs use for a journal that does not fit the file.
std::string UnfitWords(const std::string& journal) {
  return "quillonctl: " + journal +
         ": a journal of another file, or of this one in another state (a "
         "copy of its folder, a backup restored over it); left alone: "
         "quillonctl repair --roll-back-journal puts it back into the file, "
         "--discard-journal removes it\n";
}

// A journal that fits path's file and puts EVIL in record 1.
std::string EvilJournal(const std::string& path) {
  const int64_t length = FileRecords * RecordSize;
  return MakeJournal(InodeOf(path), length, length, 0, Bytes(Evil));
}

void SetAcl(const std::string& entries, const std::string& path) {
  ASSERT_EQ(system(("setfacl -m '" + entries + "' '" + path + "'").c_str()), 0)
      << entries << " on " << path;
}

bool HasAccessAcl(const std::string& path) {
  return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// One way another user's access, as ACL entries give it (by uid: the
// accounts are known only inside the users' namespace), meets a journal.
struct AccessCase {
  const char* what;
  const char* folder_mode;  // "sticky" (1777) or "team" (2770, team's)
  std::function<void(const World&, const TempDir&, const std::string& data)>
      act;
  std::string err;     // what root's export then says, after "quillonctl: "
  bool rolled_back;    // the file is whole again
  bool journal_stays;  // the journal is still there after the export
};

TEST(JournalTrustTest, WhoMayWriteTheFileIsWhatItsAclGives) {
  std::string why = World::Unusable();
  if (why.empty() && system("command -v setfacl >/dev/null") != 0) {
    why = "setfacl is missing (Debian's acl)";
  }
  if (!why.empty()) GTEST_SKIP() << why;
  const AccessCase cases[] = {
      {"eve, in the file's group but given only reading by an entry, plants "
       "a journal that fits",
       "team",
       [](const World&, const TempDir&, const std::string& data) {
         SetAcl("u:4104:r--,u:4102:rw-", data);
         WriteWholeFile(data + "-journal", EvilJournal(data));
         Own(data + "-journal", Eve, Eve.gid, 0644);
       },
       "-journal: a file of a user who may not change the data file (uid "
       "4104); left alone\n",
       false, true},
      {"bob, who may write the file through a named entry alone, is killed "
       "mid-removal",
       "sticky",
       [](const World& world, const TempDir& dir, const std::string& data) {
         Own(data, Alice, Alice.gid, 0644);
         SetAcl("u:4102:rw-", data);
         KillMidRemoval(world, Bob, dir, "sticky/aliases.dat", "user1");
         ASSERT_TRUE(FileExists(data + "-journal"));
       },
       "", true, false},
      {"a folder whose default ACL gives mallory reading and writing, where "
       "alice is killed mid-removal",
       "team",
       [](const World& world, const TempDir& dir, const std::string& data) {
         SetAcl("d:u:4103:rw-", dir.File("team"));
         KillMidRemoval(world, Alice, dir, "team/aliases.dat", "user1");
         const std::string journal = data + "-journal";
         ASSERT_TRUE(FileExists(journal));
         // The journal gives no one more than the file's mode does.
         EXPECT_FALSE(HasAccessAcl(journal));
         struct stat made;
         ASSERT_EQ(stat(journal.c_str(), &made), 0);
         EXPECT_EQ(made.st_mode & 07777, 0640U);
       },
       "", true, false},
      {"bob, who may write the file, plants a journal that an entry lets "
       "mallory write",
       "team",
       [](const World&, const TempDir&, const std::string& data) {
         ASSERT_EQ(chmod(data.c_str(), 0660), 0);
         WriteWholeFile(data + "-journal", EvilJournal(data));
         Own(data + "-journal", Bob, Team, 0640);
         SetAcl("u:4103:rw-", data + "-journal");
       },
       "-journal: a file that ACL entries let others than its owner write; "
       "left alone\n",
       false, true},
  };
  const World world;
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.File(c.folder_mode);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    if (std::string(c.folder_mode) == "sticky") {
      chmod(folder.c_str(), 01777);
    } else {
      chown(folder.c_str(), 0, Team);
      chmod(folder.c_str(), 02770);
    }
    const std::string data_name = std::string(c.folder_mode) + "/aliases.dat";
    const std::string data = dir.File(data_name);
    const std::string whole = NumberedFile(FileRecords);
    WriteWholeFile(data, whole);
    Own(data, Alice, Team, 0640);
    c.act(world, dir, data);
    const std::string journal_before = ReadWholeFile(data + "-journal");
    const std::string file_before = ReadWholeFile(data);
    const auto started = std::chrono::steady_clock::now();
    const CtlRun run = world.As(Root, dir, "quillonctl", {"export", data_name});
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(5));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err.empty() ? "" : "quillonctl: " + data_name + c.err);
    EXPECT_EQ(run.out, ExportOf(c.rolled_back ? whole : file_before));
    EXPECT_TRUE(ReadWholeFile(data) == (c.rolled_back ? whole : file_before));
    EXPECT_EQ(FileExists(data + "-journal"), c.journal_stays);
    if (c.journal_stays) {
      EXPECT_TRUE(ReadWholeFile(data + "-journal") == journal_before);
    }
  }
}

// The kinds of the calls a clean run of args makes, in turn, from the
// fault build's log of them.
std::vector<std::string> CallsOf(const TempDir& dir,
                                 const std::vector<std::string>& args) {
  const std::string log = dir.File("calls.log");
  unlink(log.c_str());
  RunOptions options;
  options.binary = FaultyCtlBinary;
  options.environment = {"QUILLON_FAULT_LOG=" + log};
  Ctl(dir, args, "", options);
  const std::string lines = ReadWholeFile(log);
  unlink(log.c_str());
  std::vector<std::string> calls;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    calls.push_back(lines.substr(at, end - at));
    at = end + 1;
  }
  return calls;
}

// How many of calls are of kind, up to (not counting) the one at end.
int CountOf(const std::vector<std::string>& calls, const std::string& kind,
            size_t end) {
  int count = 0;
  for (size_t i = 0; i < end && i < calls.size(); ++i) {
    if (calls[i] == kind) ++count;
  }
  return count;
}

TEST(JournalTrustTest, ACommittedChangeStaysWhereverItsJournalGoes) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool replaced;  // another file put at the journal's place
  } cases[] = {
      {"an update whose journal is renamed away",
       {"update", "aliases.dat", "user2", "--alias", "second"},
       false},
      {"a removal whose journal is replaced by another file",
       {"delete", "aliases.dat", "user1"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.File("aliases.dat");
    const std::string journal = data + "-journal";
    WriteWholeFile(data, NumberedFile(FileRecords));
    const CtlRun clean = Ctl(dir, c.args);
    ASSERT_EQ(clean.status, 0);
    const std::string after = ReadWholeFile(data);
    WriteWholeFile(data, NumberedFile(FileRecords));
    // The last write of the change is the one that makes its journal void.
    const std::vector<std::string> calls = CallsOf(dir, c.args);
    const int writes = CountOf(calls, "write", calls.size());
    WriteWholeFile(data, NumberedFile(FileRecords));
    RunOptions options;
    options.binary = FaultyCtlBinary;
    options.environment = {"QUILLON_FAULT=write:" + std::to_string(writes) +
                           ":stop"};
    options.stderr_path = dir.File("stderr.txt");
    Session session(dir.path(), c.args, options);
    ASSERT_TRUE(WaitUntilStopped(session.pid()));
    ASSERT_EQ(rename(journal.c_str(), dir.File("moved").c_str()), 0);
    if (c.replaced) WriteWholeFile(journal, "another's");
    session.Signal(SIGCONT);
    const RunResult run = session.Finish();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, clean.out);
    EXPECT_EQ(ReadWholeFile(options.stderr_path),
              "quillonctl: aliases.dat-journal: another file, or none, in the "
              "place of a change's journal, which was moved away and made "
              "void as the change committed; left alone\n");
    EXPECT_TRUE(ReadWholeFile(data) == after);
    if (c.replaced) {
      EXPECT_EQ(ReadWholeFile(journal), "another's");
      unlink(journal.c_str());
    }
    // Put back, it is a journal no more: the next open removes it.
    ASSERT_EQ(rename(dir.File("moved").c_str(), journal.c_str()), 0);
    const CtlRun read = Ctl(dir, {"export", "aliases.dat"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "");
    EXPECT_TRUE(ReadWholeFile(data) == after);
    EXPECT_FALSE(FileExists(journal));
  }
}

// A sparse file of length bytes that begins with head.
void WriteSparse(const std::string& path, const std::string& head,
                 int64_t length) {
  WriteWholeFile(path, head);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
}

TEST(JournalTrustTest, AJournalNoChangeWritesIsJudgedAtOnce) {
  const std::string record(RecordSize, 'x');
  const struct {
    const char* what;
    std::function<void(const std::string& data, const std::string& path)> plant;
  } cases[] = {
      {"one run whose counts say 1 TiB",
       [](const std::string& data, const std::string& path) {
         JournalHeader header = {};
         memcpy(header.Magic, JournalMagic, sizeof(header.Magic));
         header.Inode = InodeOf(data);
         header.Length = int64_t{1} << 40;
         header.GoesTo = header.Length;
         header.Count = header.Length;
         WriteSparse(path, HeaderBytes(header), 64 + header.Count);
       }},
      {"2^31 empty pieces",
       [](const std::string& data, const std::string& path) {
         JournalHeader header = {};
         memcpy(header.Magic, JournalPiecesMagic, sizeof(header.Magic));
         header.Inode = InodeOf(data);
         header.Length = FileRecords * RecordSize;
         header.GoesTo = header.Length;
         header.Count = (int64_t{1} << 31) * JournalPieceBytes;
         WriteSparse(path, HeaderBytes(header), 64 + header.Count);
       }},
      {"a piece that does not begin on a record",
       [&record](const std::string& data, const std::string& path) {
         WriteWholeFile(path, MakePiecesJournal(
                                  InodeOf(data), FileRecords * RecordSize,
                                  FileRecords * RecordSize, {{100, record}}));
       }},
      {"a short piece before another",
       [&record](const std::string& data, const std::string& path) {
         WriteWholeFile(
             path,
             MakePiecesJournal(InodeOf(data), FileRecords * RecordSize,
                               FileRecords * RecordSize,
                               {{0, record.substr(0, 300)}, {1028, record}}));
       }},
      {"one run that ends inside a record before the end",
       [&record](const std::string& data, const std::string& path) {
         WriteWholeFile(
             path,
             MakeJournal(InodeOf(data), FileRecords * RecordSize,
                         FileRecords * RecordSize, 514, record.substr(0, 200)));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.File("aliases.dat");
    const std::string whole = NumberedFile(FileRecords);
    WriteWholeFile(data, whole);
    c.plant(data, data + "-journal");
    RunOptions options;
    options.binary = PEAK_MEMORY_BINARY;
    options.stderr_path = dir.File("stderr.txt");
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = RunQuillon(
        dir.path(), {dir.File("peak.txt"), CtlBinary, "export", "aliases.dat"},
        "", options);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, ExportOf(whole));
    EXPECT_EQ(ReadWholeFile(options.stderr_path),
              UnfitWords("aliases.dat-journal"));
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps memory of its own.
    EXPECT_LT(std::stol(ReadWholeFile(dir.File("peak.txt"))), 16 * 1024);
#endif
    EXPECT_TRUE(ReadWholeFile(data) == whole);
  }
}

TEST(JournalTrustTest, TheJournalGoesBesideTheFileThatWasOpened) {
  TempDir dir;
  const std::string first = NumberedFile(FileRecords);
  const std::string second = NumberedFile(FileRecords + 1);
  const std::vector<std::string> args = {"delete", "aliases.dat", "user1"};
  const auto lay = [&] {
    WriteWholeFile(dir.File("a.dat"), first);
    WriteWholeFile(dir.File("b.dat"), second);
    unlink(dir.File("aliases.dat").c_str());
    ASSERT_EQ(symlink("a.dat", dir.File("aliases.dat").c_str()), 0);
  };
  lay();
  // The status call right after the first open: the look at what it opened.
  const std::vector<std::string> calls = CallsOf(dir, args);
  size_t open = 0;
  while (open < calls.size() && calls[open] != "open") ++open;
  ASSERT_LT(open, calls.size());
  const int status = CountOf(calls, "status", open) + 1;
  lay();
  // Stopped right after the open of a.dat, the link is swapped to b.dat;
  // the removal is then killed before its cut.
  RunOptions options;
  options.binary = FaultyCtlBinary;
  options.environment = {"QUILLON_FAULT=status:" + std::to_string(status) +
                         ":stop,cut:1:stop"};
  Session session(dir.path(), args, options);
  ASSERT_TRUE(WaitUntilStopped(session.pid()));
  unlink(dir.File("aliases.dat").c_str());
  ASSERT_EQ(symlink("b.dat", dir.File("aliases.dat").c_str()), 0);
  session.Signal(SIGCONT);
  ASSERT_TRUE(WaitUntilStopped(session.pid()));
  session.Signal(SIGKILL);
  session.Finish();
  // Whichever file the removal changed, its journal stands beside it.
  const bool changed_a = ReadWholeFile(dir.File("a.dat")) != first;
  const bool changed_b = ReadWholeFile(dir.File("b.dat")) != second;
  EXPECT_NE(changed_a, changed_b);
  EXPECT_EQ(FileExists(dir.File("a.dat-journal")), changed_a);
  EXPECT_EQ(FileExists(dir.File("b.dat-journal")), changed_b);
  for (const char* name : {"a.dat", "b.dat"}) {
    const CtlRun check = Ctl(dir, {"check", name});
    EXPECT_EQ(check.status, 0) << name << ": " << check.out << check.err;
  }
  EXPECT_TRUE(ReadWholeFile(dir.File("a.dat")) == first);
  EXPECT_TRUE(ReadWholeFile(dir.File("b.dat")) == second);
  EXPECT_FALSE(FileExists(dir.File("a.dat-journal")));
  EXPECT_FALSE(FileExists(dir.File("b.dat-journal")));
}

// Runs quillonctl's fault build with args in dir, stops it where plan
// says (KIND:N:stop) and kills it there.
void KillAt(const TempDir& dir, const std::vector<std::string>& args,
            const std::string& plan) {
  RunOptions options;
  options.binary = FaultyCtlBinary;
  options.environment = {"QUILLON_FAULT=" + plan};
  Session session(dir.path(), args, options);
  ASSERT_TRUE(WaitUntilStopped(session.pid())) << plan;
  session.Signal(SIGKILL);
  session.Finish();
}

TEST(JournalTrustTest, ARestoredBackupOfTheSameLengthIsKeptAsItIs) {
  // Yesterday's file: the same first record, every other one changed.
  std::vector<AliasRecord> old_records = {MakeRecord("USER1", "ALIAS1")};
  for (int i = 2; i <= FileRecords; ++i) {
    old_records.push_back(
        MakeRecord("OLD" + std::to_string(i), "YESTERDAY" + std::to_string(i)));
  }
  const std::string backup = FileBytes(old_records);
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* stop;  // where the change is killed
  } cases[] = {
      {"a removal (a journal of one run)",
       {"delete", "aliases.dat", "user1"},
       "cut:1:stop"},
      {"an apply that updates records in place (a journal of pieces)",
       {"apply", "aliases.dat", "users.csv"},
       "sync:3:stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.File("aliases.dat");
    const std::string today = NumberedFile(FileRecords);
    WriteWholeFile(data, today);
    std::string users = "real_name,alias,sec,exp\n";
    for (int i = 1; i <= FileRecords; ++i) {
      users += "User" + std::to_string(i) + ",Alias" + std::to_string(i) + "," +
               (i == 2 || i == 20 ? "5" : "0") + ",N\n";
    }
    WriteWholeFile(dir.File("users.csv"), users);
    KillAt(dir, c.args, c.stop);
    ASSERT_TRUE(FileExists(data + "-journal"));
    ASSERT_TRUE(ReadWholeFile(data) != today);
    // Restored over the file as cp does, into the same inode.
    WriteWholeFile(data, backup);
    const CtlRun read = Ctl(dir, {"export", "aliases.dat"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, ExportOf(backup));
    EXPECT_EQ(read.err, UnfitWords("aliases.dat-journal"));
    EXPECT_TRUE(ReadWholeFile(data) == backup);
    EXPECT_TRUE(FileExists(data + "-journal"));
    // Asked for, the journal still goes back into the file.
    const CtlRun repair =
        Ctl(dir, {"repair", "aliases.dat", "--roll-back-journal"});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_FALSE(FileExists(data + "-journal"));
    EXPECT_NE(ReadWholeFile(data), backup);
  }
}

TEST(JournalTrustTest, ReadingsGoOnBesideWritersKilledOneAfterAnother) {
  TempDir dir;
  constexpr int Records = 4000;
  constexpr int Writers = 16;
  const std::string data = dir.File("aliases.dat");
  WriteWholeFile(data, NumberedFile(Records));
  // The readings: exports one after another until told to stop, each
  // output and status kept.
  const std::string reader = dir.File("reader.sh");
  WriteWholeFile(reader,
                 "i=0; while [ ! -e stop ]; do i=$((i+1)); \"$1\" export "
                 "aliases.dat >out.$i 2>err.$i; echo $? >status.$i; done; "
                 "echo $i >count\n");
  const pid_t readings = fork();
  ASSERT_GE(readings, 0);
  if (readings == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", reader.c_str(), CtlBinary, nullptr);
    _exit(127);
  }
  // Each writer is stopped after its moves, before its cut, and killed
  // there: every one leaves a change half made for the readings.
  for (int writer = 1; writer <= Writers; ++writer) {
    KillAt(dir, {"delete", "aliases.dat", "user" + std::to_string(writer)},
           "cut:1:stop");
  }
  WriteWholeFile(dir.File("stop"), "");
  int status = 0;
  ASSERT_EQ(waitpid(readings, &status, 0), readings);
  const int count = std::stoi(ReadWholeFile(dir.File("count")));
  std::printf("%d readings beside %d writers killed mid-change\n", count,
              Writers);
  EXPECT_GE(count, 1);
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE("reading " + n);
    EXPECT_EQ(ReadWholeFile(dir.File("status." + n)), "0\n");
    EXPECT_EQ(ReadWholeFile(dir.File("err." + n)), "");
    // A consistent file: no record twice, and every user no writer
    // touched there once.
    const std::string out = ReadWholeFile(dir.File("out." + n));
    std::set<std::string> names;
    int lines = 0;
    for (size_t at = 0; at < out.size(); ++lines) {
      const size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      names.insert(line.substr(line.find("R: ")));
      at = end + 1;
    }
    EXPECT_EQ(static_cast<int>(names.size()), lines);
    EXPECT_GE(lines, Records - Writers);
  }
  EXPECT_EQ(Ctl(dir, {"check", "aliases.dat"}).status, 0);
}

}  // namespace
