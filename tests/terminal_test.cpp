// The program on a terminal: prompts show before any input, Ctrl-C typed at
// the terminal ends it with status 255, and a terminal that goes away ends
// it without touching the data file.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

// Reads from the terminal until `tail` has been seen or 10 s have passed.
bool ReadUntil(int master, const std::string& tail, std::string& seen) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (seen.find(tail) != std::string::npos) return true;
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof(buffer));
      if (n <= 0) return false;
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  return seen.find(tail) != std::string::npos;
}

// Starts the program in dir on a new terminal whose master end is *master.
// A normal cooked terminal, but with output passed on untranslated, so that
// what the test reads is exactly what the program wrote.
pid_t StartOnTerminal(const TempDir& dir, bool ignore_hangup, int* master) {
  termios settings;
  int probe_master = -1;
  int probe_slave = -1;
  if (openpty(&probe_master, &probe_slave, nullptr, nullptr, nullptr) != 0) {
    return -1;
  }
  int got = tcgetattr(probe_slave, &settings);
  close(probe_master);
  close(probe_slave);
  if (got != 0) return -1;
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  pid_t pid = forkpty(master, nullptr, &settings, nullptr);
  if (pid == 0) {
    if (ignore_hangup) signal(SIGHUP, SIG_IGN);  // as under nohup
    if (chdir(dir.path().c_str()) != 0) _exit(122);
    execl(QUILLON_BINARY, QUILLON_BINARY, "aliases.dat", nullptr);
    _exit(123);
  }
  return pid;
}

// Waits up to 10 s for pid to end; returns its wait status, or -1.
int WaitWithTimeout(pid_t pid) {
  for (int waited = 0; waited < 10000; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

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

}  // namespace
