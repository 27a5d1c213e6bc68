// The program on a pseudo-terminal, for the tests that need a terminal.
#include "support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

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
pid_t StartOnTerminal(const TempDir& dir, bool ignore_hangup, int* master,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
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
    for (const std::string& entry : environment) {
      const size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(),
             1);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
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
