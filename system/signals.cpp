// Signal dispositions and the holding of signals around file changes.
#include "system/signals.h"

#include <signal.h>
#include <unistd.h>

namespace {

// The signal mask in force before HoldSignals, restored by ReleaseSignals;
// program-wide because the two calls bracket one change of the data file.
sigset_t mask_before_hold;

// Ends the process as Ctrl-C should: no message, nothing flushed.
void OnBreak(int) { _exit(BreakStatus); }

void FillHeldSet(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGHUP);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // SIGTERM and SIGHUP keep the disposition they came with (nohup's, say).
  sigset_t break_only;
  sigemptyset(&break_only);
  sigaddset(&break_only, SIGINT);
  sigprocmask(SIG_UNBLOCK, &break_only, nullptr);
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void HoldSignals() {
  sigset_t held;
  FillHeldSet(&held);
  sigprocmask(SIG_BLOCK, &held, &mask_before_hold);
}

void ReleaseSignals() { sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr); }
