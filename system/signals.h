// Signals: Ctrl-C ends the editor at once with status 255, except while a
// change to the data file is under way; then it and every other signal that
// can be held wait until the change is complete and the file closed, so
// that no signal ever leaves a change half done or stops it with its lock
// held.
#ifndef QUILLON_SYSTEM_SIGNALS_H_
#define QUILLON_SYSTEM_SIGNALS_H_

#include <signal.h>

// Status of the program ended by Ctrl-C.
constexpr int BreakStatus = 255;

// Sets up Ctrl-C, and ignores SIGPIPE and SIGXFSZ so that a closed output
// and a file size limit surface as failed calls, reported as errors.
void InstallSignalHandlers();

// Ignores SIGXFSZ, as a tool that writes the data file must: a file size
// limit then fails the write, which is reported, instead of ending it.
void IgnoreFileSizeSignal();

// Every signal that can be held, held from Hold to Release, or to the end
// of the object's life.
class SignalHold {
 public:
  SignalHold() = default;
  ~SignalHold() { Release(); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

  void Hold();
  // Lets held signals take effect now, and later ones at once.
  void Release();

 private:
  bool held_ = false;
  sigset_t before_ = {};  // the mask in force before Hold
};

#endif  // QUILLON_SYSTEM_SIGNALS_H_
