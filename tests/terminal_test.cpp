// The program on a terminal: prompts show before any input, Ctrl-C typed at
// the terminal ends it with status 255, and a terminal that goes away ends
// it without touching the data file.
#include "support/terminal.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"
#include "system/standard_streams.h"

namespace {

TEST(Terminal, PromptVisibleBeforeInputAndCtrlCEnds) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(4));
  int master = -1;
  pid_t pid = StartOnTerminal(dir, false, &master);
  ASSERT_GE(pid, 0);
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, " Your Choice: ", seen)) << seen;
  EXPECT_EQ(seen, Start(4));
  // An answer typed at the terminal ends with the terminal's line end.
  ASSERT_EQ(write(master, "4\r", 2), 2);
  EXPECT_TRUE(ReadUntil(master, "View all Records? (Y/N): ", seen)) << seen;
  ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  close(master);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), NumberedFile(4));
}

// A name's control characters would move the cursor or clear the screen:
// on a terminal both programs show them in caret form; to a pipe the
// bytes stay as they are.
TEST(Terminal, ControlCharactersOfANameShowInCaretForm) {
  TempDir dir;
  const std::string file =
      Bytes(MakeRecord("ROOT\x1B[2J", "HIDE\x7F")) + NumberedFile(1);
  WriteWholeFile(dir.File("aliases.dat"), file);
  const std::string shown = RecordLine(1, "ROOT^[[2J", "HIDE^?");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{QUILLON_BINARY, "aliases.dat"},
        std::vector<std::string>{CtlBinary, "export", "aliases.dat"}}) {
    SCOPED_TRACE(args.size());
    int master = -1;
    const pid_t pid = StartOnTerminal(dir, false, &master, args);
    ASSERT_GE(pid, 0);
    std::string seen;
    const bool editor = args.size() == 2;
    if (editor) {
      ASSERT_TRUE(ReadUntil(master, " Your Choice: ", seen)) << seen;
      ASSERT_EQ(write(master, "4\ry\r", 4), 4);
    }
    const std::string line = editor ? shown : shown.substr(0, shown.size() - 2);
    EXPECT_TRUE(ReadUntil(master, line, seen)) << seen;
    EXPECT_EQ(seen.find("\x1B[2J"), std::string::npos);
    close(master);
    WaitWithTimeout(pid);
  }
  // To a pipe, byte for byte.
  const CtlRun piped = Ctl(dir, {"export", "aliases.dat"});
  EXPECT_NE(piped.out.find("ROOT\x1B[2J"), std::string::npos);
  const RunResult listed =
      RunQuillon(dir.path(), {"aliases.dat"}, "4\r\ny\r\n\r\nq\r\n");
  EXPECT_NE(listed.output.find(RecordLine(1, "ROOT\x1B[2J", "HIDE\x7F")),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), file);
}

TEST(Terminal, HangUpEndsTheProgramAndLeavesTheFile) {
  // The terminal closed while the program waits at a confirmation: by
  // default the hang-up signal ends it; where the signal is ignored, the
  // failed read is a run-time error. It never hangs or spins.
  for (bool ignore_hangup : {false, true}) {
    SCOPED_TRACE(ignore_hangup ? "hang-up ignored" : "hang-up default");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), NumberedFile(4));
    int master = -1;
    pid_t pid = StartOnTerminal(dir, ignore_hangup, &master);
    ASSERT_GE(pid, 0);
    std::string seen;
    ASSERT_TRUE(ReadUntil(master, " Your Choice: ", seen)) << seen;
    ASSERT_EQ(write(master, "2\ruser2\r", 8), 8);
    ASSERT_TRUE(ReadUntil(master, "Delete this Record? (Y/N): ", seen)) << seen;
    close(master);
    int status = WaitWithTimeout(pid);
    ASSERT_NE(status, -1) << "still running";
    if (ignore_hangup) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 162);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), NumberedFile(4));
  }
}

// A read of a terminal that hung up is EIO whether it began before the
// kernel finished the hang-up (EIO) or after it (an end of input, from a
// terminal that no longer has a state): never a plain end of input, after
// which a program would go on as if the operator had typed Ctrl-D.
TEST(Terminal, AReadAfterAHangUpFailsAsTheHangUp) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGHUP, SIG_IGN);
    dup2(slave, 0);
    close(master);
    usleep(300 * 1000);  // the hang-up is done by now
    char byte = 0;
    size_t got = 0;
    _exit(ReadStandardInput(&byte, 1, &got) == EIO ? 0 : 1);
  }
  close(slave);
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
