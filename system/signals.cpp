// Signal dispositions and the holding of signals around file changes.
#include "system/signals.h"

#include <unistd.h>

namespace {

// Ends the process as Ctrl-C should: no message, nothing flushed.
void OnBreak(int) { _exit(BreakStatus); }

}  // namespace

void InstallSignalHandlers() {
  // A break ignored from the start (a background job of a shell without
  // job control, nohup) stays ignored, as SIGTERM and SIGHUP do.
  struct sigaction inherited = {};
  sigaction(SIGINT, nullptr, &inherited);
  if (inherited.sa_handler != SIG_IGN) {
    struct sigaction action = {};
    action.sa_handler = OnBreak;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // SIGTERM and SIGHUP keep the disposition they came with (nohup's, say).
  sigset_t break_only;
  sigemptyset(&break_only);
  sigaddset(&break_only, SIGINT);
  sigprocmask(SIG_UNBLOCK, &break_only, nullptr);
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void SignalHold::Hold() {
  if (held_) return;
  // Every signal that can be held: any of them may end or stop the program
  // (Ctrl-\, Ctrl-Z, an alarm, a signal of a user's own), and a change cut
  // off in the middle, or stopped with its lock held, is what holding them
  // prevents. SIGKILL and SIGSTOP the system never lets be held.
  sigset_t held;
  sigfillset(&held);
  sigprocmask(SIG_BLOCK, &held, &before_);
  held_ = true;
}

void SignalHold::Release() {
  if (!held_) return;
  held_ = false;
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}
