// Running another program in the foreground and waiting for it: the
// operator's text editor. It shares the terminal and the process group, so
// that Ctrl-Z stops both and Ctrl-C reaches the editor, which decides what
// a break means to it; while it runs, this program notes a hangup or a
// request to end instead of dying of it, so that it can still say where
// the operator's text was left.
#ifndef QUILLON_SYSTEM_CHILD_PROCESS_H_
#define QUILLON_SYSTEM_CHILD_PROCESS_H_

// How a program run by RunProgram ended.
struct ProgramEnd {
  int StartError = 0;   // errno when it could not be started at all
  bool Exited = false;  // it ended by itself, with ExitStatus
  int ExitStatus = 0;
  int Signal = 0;  // the signal that ended it, when not Exited
  int HangUp = 0;  // SIGHUP or SIGTERM that came meanwhile, or 0
};

// Runs the program argv[0] (looked for in PATH when it holds no slash) with
// the arguments argv, ended by nullptr, and waits for it to end.
ProgramEnd RunProgram(const char* const* argv);

// The value of the environment variable name, or nullptr.
const char* EnvironmentValue(const char* name);

// Whether a program named name (no slash) is a file that may be run in one
// of the folders of PATH.
bool ProgramInPath(const char* name);

// Whether standard input and standard error are both terminals: an
// operator is there to be asked.
bool OperatorAtTerminal();

#endif  // QUILLON_SYSTEM_CHILD_PROCESS_H_
