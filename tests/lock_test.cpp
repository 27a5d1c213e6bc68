// The locks and the holding of signals, seen from outside: a lock another
// process holds makes a change wait without touching the file, the signals
// that end the program do so during that wait, and once a change holds its
// lock they wait for it to be complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

TEST(LockTest, ChangeWaitsForAReadLockAndCompletesOnceItGoes) {
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  const std::string before = NumberedFile(3);
  WriteWholeFile(path, before);
  HeldLock lock(path, F_RDLCK);
  Session session(dir.path(), {"aliases.dat"});
  // The searches share the lock; the append waits for it.
  session.Send("1\r\nnew\r\nnew\r\n");
  ASSERT_TRUE(SomeoneWaitsFor(path));
  EXPECT_TRUE(ReadWholeFile(path) == before);
  lock.Release();
  ASSERT_TRUE(session.WaitForTail("Add more Users? (Y/N): "));
  EXPECT_TRUE(ReadWholeFile(path) == before + Bytes(MakeRecord("NEW", "NEW")));
  session.Send("n\r\nq\r\n");
  RunResult run = session.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            Start(3) + Lines({"", "", "", "ADD A RECORD", ""}) +
                "Enter Real name of User: Enter Alias of User    : " +
                Lines({"", "Writing User #4...", ""}) +
                "Add more Users? (Y/N): " + Pass(4));
}

TEST(LockTest, APausedListingKeepsNoOtherCopyWaiting) {
  // One copy waits at the listing's pager; another changes the file
  // meanwhile, and is not kept waiting.
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  WriteWholeFile(path, NumberedFile(30));
  Session listing(dir.path(), {"aliases.dat"});
  listing.Send("4\r\ny\r\n");
  ASSERT_TRUE(listing.WaitForTail("More? (Y/n): "));
  RunResult adding =
      RunQuillon(dir.path(), {"aliases.dat"}, "1\r\nnew\r\nnew\r\nn\r\nq\r\n");
  EXPECT_EQ(adding.exit_status, 0);
  EXPECT_NE(adding.output.find("Writing User #31..."), std::string::npos);
  EXPECT_EQ(ReadWholeFile(path).size(), 31u * 514);
  // The listing goes on, and shows the record added while it waited.
  listing.Send("\r\n");
  ASSERT_TRUE(listing.WaitForTail("End of List.  Hit Return to Continue..."));
  EXPECT_NE(listing.output().find(RecordLine(31, "NEW", "NEW")),
            std::string::npos);
  listing.Send("\r\nq\r\n");
  EXPECT_EQ(listing.Finish().exit_status, 0);
}

TEST(LockTest, SignalsEndTheProgramWhileItWaitsForALock) {
  const struct {
    int signal;
    int exit_status;  // -1: ended by the signal itself
  } cases[] = {{SIGINT, 255}, {SIGTERM, -1}, {SIGHUP, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempDir dir;
    const std::string path = dir.File("aliases.dat");
    const std::string before = NumberedFile(3);
    WriteWholeFile(path, before);
    HeldLock lock(path, F_RDLCK);
    Session session(dir.path(), {"aliases.dat"});
    session.Send("2\r\nuser1\r\ny\r\n");
    ASSERT_TRUE(SomeoneWaitsFor(path));
    session.Signal(c.signal);
    RunResult run = session.Finish();
    EXPECT_EQ(run.exit_status, c.exit_status);
    if (c.exit_status < 0) EXPECT_EQ(run.signal, c.signal);
    EXPECT_TRUE(ReadWholeFile(path) == before);
  }
}

// Record 2 of the numbered file with its real name changed as the editor
// changes it: only the length and the characters of the name.
std::string EditedSecond() {
  AliasRecord record = MakeRecord("USER2", "ALIAS2");
  record.RealName.Length = 3;
  memcpy(record.RealName.Chars, "NEW", 3);
  return NumberedFile(1) + Bytes(record) + NumberedFile(3).substr(2 * 514);
}

TEST(LockTest, SignalsWaitForAChangeThatHoldsItsLock) {
  // The fault build stops itself at the change's first write, with its lock
  // held; the signal sent then, whichever can be held, must wait until the
  // change is complete.
  const struct {
    const char* title;
    std::string input;
    std::string after;
  } changes[] = {
      {"add", "1\r\nnew\r\nnew\r\n",
       NumberedFile(3) + Bytes(MakeRecord("NEW", "NEW"))},
      {"edit", "3\r\nuser2\r\ny\r\nnew\r\n\r\ny\r\n", EditedSecond()},
      {"delete", "2\r\nuser2\r\ny\r\n",
       NumberedFile(1) + NumberedFile(3).substr(2 * 514)},
  };
  for (const auto& change : changes) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
      SCOPED_TRACE(std::string(change.title) + ", " + strsignal(signal));
      TempDir dir;
      const std::string path = dir.File("aliases.dat");
      WriteWholeFile(path, NumberedFile(3));
      RunOptions options;
      options.binary = FaultyBinary;
      options.environment = {"QUILLON_FAULT=write:1:stop"};
      Session session(dir.path(), {"aliases.dat"}, options);
      session.Send(change.input);
      ASSERT_TRUE(WaitUntilStopped(session.pid()));
      session.Signal(signal);
      session.Signal(SIGCONT);
      RunResult run = session.Finish();
      if (signal == SIGINT) {
        EXPECT_EQ(run.exit_status, 255);
      } else {
        EXPECT_EQ(run.signal, signal);
      }
      EXPECT_TRUE(ReadWholeFile(path) == change.after);
    }
  }
}

TEST(LockTest, SignalsAreLetGoAfterEveryChange) {
  // After each kind of change, Ctrl-C at the next question ends the program.
  const struct {
    std::string input;
    std::string question;
  } changes[] = {
      {"1\r\nnew\r\nnew\r\n", "Add more Users? (Y/N): "},
      {"3\r\nuser2\r\ny\r\nnew\r\n\r\ny\r\n", "Edit more Records? (Y/N): "},
      {"2\r\nuser2\r\ny\r\n", "Delete more Records? (Y/N): "},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.question);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), NumberedFile(3));
    Session session(dir.path(), {"aliases.dat"});
    session.Send(change.input);
    ASSERT_TRUE(session.WaitForTail(change.question));
    session.Signal(SIGINT);
    RunResult run = session.Finish();
    EXPECT_EQ(run.exit_status, 255);
  }
}

TEST(CreationTest, AFileAnotherCopyCreatedFirstIsOpenedNotEmptied) {
  // The fault build stops right before the open that creates the missing
  // file; meanwhile another copy creates it and writes two records.
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  RunOptions options;
  options.binary = FaultyBinary;
  options.environment = {"QUILLON_FAULT=open:1:stop"};
  Session session(dir.path(), {"aliases.dat"}, options);
  ASSERT_TRUE(WaitUntilStopped(session.pid()));
  WriteWholeFile(path, NumberedFile(2));
  session.Signal(SIGCONT);
  session.Send("q\r\n");
  RunResult run = session.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, Start(2));
  EXPECT_TRUE(ReadWholeFile(path) == NumberedFile(2));
}

TEST(CreationTest, ALinkToNowhereIsNeverFollowed) {
  TempDir dir;
  ASSERT_EQ(symlink("target.dat", dir.File("aliases.dat").c_str()), 0);
  RunResult run = RunQuillon(dir.path(), {"aliases.dat"}, "q\r\n");
  EXPECT_EQ(run.exit_status, 17);
  const std::string creating = "aliases.dat does not exist.  Creating...";
  EXPECT_EQ(run.output, Banner() + Lines({"", "", "", creating,
                                          "Runtime error 017 at 0002:0001."}));
  EXPECT_FALSE(FileExists(dir.File("target.dat")));
}

}  // namespace
