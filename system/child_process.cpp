// The editor run with posix_spawnp; this program waits for it with SIGINT
// and SIGQUIT ignored (they are the editor's, as for a shell waiting on a
// command) and SIGHUP and SIGTERM caught and noted. A caught signal is
// reset to its default in the new program by exec itself; an ignored one
// would stay ignored, so the editor is given the defaults explicitly.
#include "system/child_process.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

volatile sig_atomic_t noted_signal = 0;

void NoteSignal(int signal) { noted_signal = signal; }

// The signals whose dispositions change while the editor runs.
constexpr int Ignored[] = {SIGINT, SIGQUIT};
constexpr int Noted[] = {SIGHUP, SIGTERM};

}  // namespace

ProgramEnd RunProgram(const char* const* argv) {
  ProgramEnd end;
  noted_signal = 0;
  struct sigaction before[4];
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction note = {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(Ignored[i], &ignore, &before[i]);
  for (int i = 0; i < 2; ++i) sigaction(Noted[i], &note, &before[2 + i]);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : Ignored) {
    sigaddset(&defaults, signal);
  }
  // Ignored from the start (nohup, a background job), a signal stays
  // ignored for the editor too.
  for (int i = 0; i < 2; ++i) {
    if (before[i].sa_handler == SIG_IGN) sigdelset(&defaults, Ignored[i]);
  }
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  end.StartError = posix_spawnp(&child, argv[0], nullptr, &attributes,
                                const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (end.StartError == 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        end.StartError = errno;
        break;
      }
    }
    if (end.StartError == 0 && WIFEXITED(status)) {
      end.Exited = true;
      end.ExitStatus = WEXITSTATUS(status);
    } else if (end.StartError == 0 && WIFSIGNALED(status)) {
      end.Signal = WTERMSIG(status);
    }
  }
  for (int i = 0; i < 2; ++i) sigaction(Ignored[i], &before[i], nullptr);
  for (int i = 0; i < 2; ++i) sigaction(Noted[i], &before[2 + i], nullptr);
  end.HangUp = noted_signal;
  return end;
}

const char* EnvironmentValue(const char* name) { return getenv(name); }

bool ProgramInPath(const char* name) {
  const char* path = getenv("PATH");
  if (path == nullptr) path = "/usr/local/bin:/usr/bin:/bin";
  std::string folders = path;
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(at, end - at);
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool OperatorAtTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}
