// Helpers for the tests: temporary folders, data file fixtures, and running
// code or the built program in a child process with given input.
#ifndef QUILLON_TESTS_SUPPORT_TEST_SUPPORT_H_
#define QUILLON_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "datafile/alias_record.h"

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() : TempDir("/tmp") {}
  // A folder under base instead: /dev/shm, say, where a sync costs nothing.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A record with the given names and fields; the unused bytes of the name
// areas are filled with `fill`, to show they take no part anywhere.
AliasRecord MakeRecord(const std::string& real, const std::string& alias,
                       int sec = 0, char exp = 'N', char fill = '\0');

// The 514 bytes of a record.
std::string Bytes(const AliasRecord& record);

// The bytes of a file holding these records, in order.
std::string FileBytes(const std::vector<AliasRecord>& records);

// A file of count records named USER<i> / ALIAS<i>, i from 1.
std::string NumberedFile(int count);

// An apply's CSV source: the users first to last of a numbered file, user
// i with the Sec sec(i) gives, then added new users New<k> / new<k>, k
// from 1, with Sec 0.
std::string NumberedUsers(int first, int last,
                          const std::function<int(int)>& sec, int added);

// The folder of path: all before its last slash.
std::string FolderOf(const std::string& path);

void WriteWholeFile(const std::string& path, const std::string& bytes);
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// How a child process ended and what it wrote to standard output.
struct RunResult {
  std::string output;
  int exit_status = -1;  // when it exited; -1 when killed by a signal
  int signal = 0;        // the signal that killed it, or 0
};

// Settings for a run of the program.
struct RunOptions {
  bool close_stdin = false;   // start with descriptor 0 closed
  bool close_stdout = false;  // start with descriptor 1 closed
  bool close_stderr = false;  // start with descriptor 2 closed
  std::string stdout_path;    // send standard output to this file instead
  std::string stderr_path;    // send standard error to this file
  long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, when not -1
  bool as_nobody = false;     // when run as root, become nobody first
  std::string binary;         // the program to run; the editor when empty
  std::vector<std::string> environment;  // NAME=value entries to add
};

// The fault build of the editor, whose file calls fail as the variable
// QUILLON_FAULT says (tests/fault/faulty_file_calls.cpp).
extern const char* const FaultyBinary;

// The companion tool, quillonctl, and its fault build.
extern const char* const CtlBinary;
extern const char* const FaultyCtlBinary;

// Runs body in a forked child with input on its standard input; the child
// ends with status 0 after body unless body ends it.
RunResult RunInChild(const std::function<void()>& body,
                     const std::string& input);

// Runs the built program in dir with args, feeding it input and then the end
// of input, and waits for it to end.
RunResult RunQuillon(const std::string& dir,
                     const std::vector<std::string>& args,
                     const std::string& input,
                     const RunOptions& options = RunOptions());

// Starts the built program once for each input, all at once, in dir with
// args; feeds each its input and then the end of input, and waits for all
// of them to end. The results are in the order of the inputs.
std::vector<RunResult> RunAtOnce(const std::string& dir,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::string>& inputs);

// A running program that the test talks to step by step.
class Session {
 public:
  Session(const std::string& dir, const std::vector<std::string>& args,
          const RunOptions& options = RunOptions());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends bytes to the program's standard input.
  void Send(const std::string& bytes);
  // Reads output until it ends with `tail` or the program ends; returns
  // whether it does.
  bool WaitForTail(const std::string& tail, int timeout_ms = 10000);
  // Sends a signal to the program.
  void Signal(int signal);
  // Closes the input, reads the rest of the output and waits for the end.
  RunResult Finish();
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  bool Pump(int timeout_ms);
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string output_;
};

// Waits, up to five seconds, until process pid is stopped; false if it
// never is.
bool WaitUntilStopped(pid_t pid);

// How a run of quillonctl ended: its standard output and error, and status.
struct CtlRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs quillonctl (or options.binary) in dir with args, feeding it input.
CtlRun Ctl(const TempDir& dir, const std::vector<std::string>& args,
           const std::string& input = "", RunOptions options = RunOptions());

// The lines of a CR LF transcript with LF line ends.
std::string WithLf(std::string text);

// The lines of text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// Replaces every from in text with to.
void Replace(std::string& text, const std::string& from, const std::string& to);

// Holds a classic fcntl lock on the whole of a file while it lives, as
// another program would.
class HeldLock {
 public:
  HeldLock(const std::string& path, short type);
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release();

 private:
  int fd_ = -1;
};

// Waits, up to 5 s, until some process waits for a lock on the file at
// path, as the kernel's list of locks shows it.
bool SomeoneWaitsFor(const std::string& path);

#endif  // QUILLON_TESTS_SUPPORT_TEST_SUPPORT_H_
