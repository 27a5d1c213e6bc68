// The program on a terminal: prompts show before any input, and Ctrl-C
// typed at the terminal ends it with status 255.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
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

TEST(Terminal, PromptVisibleBeforeInputAndCtrlCEnds) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(4));
  // A normal cooked terminal, but with output passed on untranslated, so
  // that what the test reads is exactly what the program wrote.
  termios settings;
  int probe_master = -1;
  int probe_slave = -1;
  ASSERT_EQ(openpty(&probe_master, &probe_slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(tcgetattr(probe_slave, &settings), 0);
  close(probe_master);
  close(probe_slave);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &settings, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(122);
    execl(QUILLON_BINARY, QUILLON_BINARY, "aliases.dat", nullptr);
    _exit(123);
  }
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

}  // namespace
