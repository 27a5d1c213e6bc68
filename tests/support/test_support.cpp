/*
 * Builds test fixtures and runs code or a program in a forked child, with pipes as its standard
 * streams. StartChild forks and sets up descriptors, limits and user, then calls a body, which for
 * a program run is the closure ExecQuillon makes. Exchange or RunAtOnce moves input and output
 * through poll, and Wait then reaps the child and turns its wait status into a RunResult. Session
 * keeps the same pipes open across calls, so its input and output go in steps until Finish. The
 * file, text and lock helpers at the end stand alone.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dialogue/console.h"

// mkdtemp writes the chosen name over the X's, so it needs the string's own buffer, and it makes
// the folder with mode 0700, which the chmod then widens.
TempDir::TempDir(const std::string& base) {
  std::string pattern = base + "/quillon-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
  chmod(path_.c_str(), 0777);  // so that a child run as nobody can work here
}

// The chmod comes first because rm cannot empty a subfolder that a test has left without write or
// search permission. The quotes keep a path with spaces in one piece.
TempDir::~TempDir() {
  std::string command =
      "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (system(command.c_str()) != 0) {
    // Nothing more can be done about a folder that will not go.
  }
}

// Both names must fit their Chars areas, as no length is checked here. The fill must come before
// the fields, which then overwrite their own bytes: real "USER1" gives Length 5 and five
// characters, and the rest of Chars keeps fill.
AliasRecord MakeRecord(const std::string& real, const std::string& alias,
                       int sec, char exp, char fill) {
  AliasRecord record;
  memset(&record, fill, sizeof(record));
  record.RealName.Length = static_cast<uint8_t>(real.size());
  memcpy(record.RealName.Chars, real.data(), real.size());
  record.Alias.Length = static_cast<uint8_t>(alias.size());
  memcpy(record.Alias.Chars, alias.data(), alias.size());
  record.Sec = static_cast<uint8_t>(sec);
  record.Exp = static_cast<unsigned char>(exp);
  return record;
}

// Copies the struct's memory as it stands, so a change to the layout of AliasRecord changes every
// fixture built from it.
std::string Bytes(const AliasRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

std::string FileBytes(const std::vector<AliasRecord>& records) {
  std::string bytes;
  for (const AliasRecord& record : records) bytes += Bytes(record);
  return bytes;
}

std::string NumberedFile(int count) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * sizeof(AliasRecord));
  for (int i = 1; i <= count; ++i) {
    bytes += Bytes(
        MakeRecord("USER" + std::to_string(i), "ALIAS" + std::to_string(i)));
  }
  return bytes;
}

// With first 2, last 3, a sec that returns i, and added 1, the rows after the header are
// USER2,ALIAS2,2 then USER3,ALIAS3,3 then New1,new1,0. A last below first gives no USER rows.
std::string NumberedUsers(int first, int last,
                          const std::function<int(int)>& sec, int added) {
  std::string rows = "real_name,alias,sec\n";
  for (int i = first; i <= last; ++i) {
    rows += "USER" + std::to_string(i) + ",ALIAS" + std::to_string(i) + "," +
            std::to_string(sec(i)) + "\n";
  }
  for (int k = 1; k <= added; ++k) {
    rows += "New" + std::to_string(k) + ",new" + std::to_string(k) + ",0\n";
  }
  return rows;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, the same as an empty file;
// WaitUntilStopped relies on this when the process is gone.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

const char* const FaultyBinary = QUILLON_FAULTY_BINARY;
const char* const CtlBinary = QUILLONCTL_BINARY;
const char* const FaultyCtlBinary = QUILLONCTL_FAULTY_BINARY;

namespace {

// In a child, the program's binary opened before the child gave up root, or
// -1: a child run as nobody starts the program through it.
int quillon_fd = -1;

// Copies share the same descriptors and nothing closes them on destruction, so one holder must
// pass them to Wait or take them over. A descriptor is set to -1 once closed, which keeps it from
// being closed twice.
struct Child {
  pid_t pid = -1;
  int to_child = -1;    // its standard input, or -1
  int from_child = -1;  // its standard output, or -1
};

// Forks a child whose descriptors 0 and 1 are pipes to the parent (unless
// the options close or redirect them), then runs body in it.
Child StartChild(const std::function<void()>& body, const RunOptions& options) {
  // A program that ends before it reads all its input (at a run-time error,
  // say) must not end the test with SIGPIPE when the rest is sent.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0)
    throw std::runtime_error("pipe");
  Child child;
  child.pid = fork();
  if (child.pid < 0) throw std::runtime_error("fork");
  if (child.pid == 0) {
    dup2(in_pipe[0], 0);
    if (options.stdout_path.empty()) {
      dup2(out_pipe[1], 1);
    } else {
      int fd =
          open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(fd, 1);
      close(fd);
    }
    if (!options.stderr_path.empty()) {
      int fd =
          open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(fd, 2);
      close(fd);
    }
    // The child must drop its copy of the input pipe's write end, or it would never see the end of
    // its own input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    // These come after the redirections, so closing a stream wins over a path given for it.
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    if (options.close_stderr) close(2);
    // An ignored signal stays ignored across exec, so the default is put back for the program to
    // start with.
    signal(SIGPIPE, SIG_DFL);
    // Zero is a real limit here; only a negative value means none. The hard limit is set too, so
    // an unprivileged child cannot raise it again.
    if (options.file_size_limit >= 0) {
      rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                      static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.as_nobody && geteuid() == 0) {
      // Opened while still root: the build folder may lie below one that
      // nobody cannot enter, such as a private temporary folder.
      quillon_fd =
          open(options.binary.empty() ? QUILLON_BINARY : options.binary.c_str(),
               O_RDONLY | O_CLOEXEC);
      // The child is single-threaded, so the plain lookup is safe.
      // cppcheck-suppress getpwnamCalled
      passwd* nobody = getpwnam("nobody");
      // The group must change first: once the user is nobody, the process may no longer change its
      // group.
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0) {
        _exit(120);
      }
    }
    body();
    // Statuses 120 to 123 mark a failed setup: 120 not becoming nobody, 121 a body that returned,
    // 122 a failed chdir, 123 a failed exec. _exit is used so that the child does not run the test
    // process's exit handlers or flush its copied buffers.
    _exit(121);
  }
  // With the parent's copy of the output's write end left open, reading would never reach end of
  // file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  child.to_child = in_pipe[1];
  child.from_child = out_pipe[0];
  // A blocking write of a large input could deadlock: the parent stuck on a full input pipe, the
  // child on a full output pipe that nobody reads.
  fcntl(child.to_child, F_SETFL, O_NONBLOCK);
  // Without this, a program started later would inherit this write end and hold off the end of
  // input for the earlier one.
  fcntl(child.to_child, F_SETFD, FD_CLOEXEC);
  fcntl(child.from_child, F_SETFD, FD_CLOEXEC);
  return child;
}

// Feeds input and collects output until the child closes its output.
void Exchange(Child& child, const std::string& input, bool close_input,
              std::string* output) {
  size_t sent = 0;
  // The loop below closes the input only after a write, which an empty input never gets.
  if (input.empty() && close_input) {
    close(child.to_child);
    child.to_child = -1;
  }
  while (child.from_child >= 0) {
    pollfd fds[2];
    int count = 0;
    fds[count++] = {child.from_child, POLLIN, 0};
    if (child.to_child >= 0 && sent < input.size()) {
      fds[count++] = {child.to_child, POLLOUT, 0};
    }
    // The 30 s bound each silence, not the whole run, since every event starts a new wait.
    if (poll(fds, static_cast<nfds_t>(count), 30000) <= 0) {
      throw std::runtime_error("child did not answer in 30 s");
    }
    // An error or hang-up also leads to the write, whose failure then marks the input as done.
    // EAGAIN only means the pipe is full, so the rest waits for the next round.
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n =
          write(child.to_child, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) sent = input.size();  // it stopped reading
      if (sent == input.size() && close_input) {
        close(child.to_child);
        child.to_child = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      ssize_t n = read(child.from_child, buffer, sizeof(buffer));
      // A hang-up can be reported while data is still in the pipe, so only a read of 0 or a real
      // error ends the output.
      if (n > 0) {
        output->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(child.from_child);
        child.from_child = -1;
      }
    }
  }
}

// The input is closed before the wait, so that a child still reading gets its end of input and can
// finish. Just one of exit_status and signal is set from the wait status.
RunResult Wait(Child& child, std::string output) {
  if (child.to_child >= 0) close(child.to_child);
  if (child.from_child >= 0) close(child.from_child);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  result.output = std::move(output);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// The closure holds its own copies of all it needs, so it does not depend on how long the
// arguments live.
std::function<void()> ExecQuillon(const std::string& dir,
                                  const std::vector<std::string>& args,
                                  const RunOptions& options) {
  const std::string binary =
      options.binary.empty() ? std::string(QUILLON_BINARY) : options.binary;
  const std::vector<std::string> environment = options.environment;
  return [dir, args, binary, environment]() {
    if (chdir(dir.c_str()) != 0) _exit(122);
    for (const std::string& entry : environment) {
      // The split is at the first equals sign, so a value may hold more of them: A=b=c sets A to
      // b=c.
      size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(),
             1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The open descriptor serves even where nobody could not reach the binary by its path.
    if (quillon_fd >= 0) {
      fexecve(quillon_fd, argv.data(), environ);
    } else {
      execv(binary.c_str(), argv.data());
    }
    _exit(123);
  };
}

}  // namespace

RunResult RunInChild(const std::function<void()>& body,
                     const std::string& input) {
  Child child = StartChild(
      [&body]() {
        body();
        // _exit skips the usual flushing, so console output still buffered would be lost without
        // this call.
        FlushConsole();
        _exit(0);
      },
      RunOptions());
  std::string output;
  Exchange(child, input, true, &output);
  return Wait(child, output);
}

RunResult RunQuillon(const std::string& dir,
                     const std::vector<std::string>& args,
                     const std::string& input, const RunOptions& options) {
  Child child = StartChild(ExecQuillon(dir, args, options), options);
  std::string output;
  Exchange(child, input, true, &output);
  return Wait(child, output);
}

// One poll loop serves all the children, so none is held up while another is slow to read or
// write.
std::vector<RunResult> RunAtOnce(const std::string& dir,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::string>& inputs) {
  const size_t count = inputs.size();
  std::vector<Child> children;
  for (size_t i = 0; i < count; ++i) {
    children.push_back(
        StartChild(ExecQuillon(dir, args, RunOptions()), RunOptions()));
  }
  std::vector<std::string> outputs(count);
  std::vector<size_t> sent(count, 0);
  for (;;) {
    std::vector<pollfd> fds;
    // owner and is_input run parallel to fds and say which child and which direction each entry
    // stands for.
    std::vector<size_t> owner;
    std::vector<bool> is_input;
    for (size_t i = 0; i < count; ++i) {
      Child& child = children[i];
      if (child.from_child >= 0) {
        fds.push_back({child.from_child, POLLIN, 0});
        owner.push_back(i);
        is_input.push_back(false);
      }
      // An empty input is polled too: its zero-byte write meets the condition for closing, so that
      // child gets its end of input at once.
      if (child.to_child >= 0) {
        fds.push_back({child.to_child, POLLOUT, 0});
        owner.push_back(i);
        is_input.push_back(true);
      }
    }
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), 60000) <= 0) {
      throw std::runtime_error("children did not answer in 60 s");
    }
    for (size_t f = 0; f < fds.size(); ++f) {
      Child& child = children[owner[f]];
      const size_t i = owner[f];
      if (fds[f].revents == 0) continue;
      if (is_input[f]) {
        ssize_t n = write(child.to_child, inputs[i].data() + sent[i],
                          inputs[i].size() - sent[i]);
        if (n > 0) sent[i] += static_cast<size_t>(n);
        if ((n < 0 && errno != EAGAIN) || sent[i] == inputs[i].size()) {
          close(child.to_child);
          child.to_child = -1;
        }
      } else {
        char buffer[65536];
        ssize_t n = read(child.from_child, buffer, sizeof(buffer));
        if (n > 0) {
          outputs[i].append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close(child.from_child);
          child.from_child = -1;
        }
      }
    }
  }
  std::vector<RunResult> results;
  for (size_t i = 0; i < count; ++i) {
    results.push_back(Wait(children[i], outputs[i]));
  }
  return results;
}

Session::Session(const std::string& dir, const std::vector<std::string>& args,
                 const RunOptions& options) {
  Child child = StartChild(ExecQuillon(dir, args, options), options);
  pid_ = child.pid;
  to_child_ = child.to_child;
  from_child_ = child.from_child;
  // Clears the O_NONBLOCK that StartChild set, so that Send waits for room in the pipe instead of
  // failing on a partial write.
  fcntl(to_child_, F_SETFL, 0);
}

bool WaitUntilStopped(pid_t pid) {
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  for (int tries = 0; tries < 500; ++tries) {
    const std::string stat = ReadWholeFile(stat_path);
    // The process name stands in parentheses and may itself hold one, so the last is taken. The
    // state letter is two places on: in "42 (quillon) T 1" the parenthesis is at 11 and the T at
    // 13.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() &&
        stat[close + 2] == 'T') {
      return true;
    }
    usleep(10000);
  }
  return false;
}

Session::~Session() {
  // After Finish pid_ is -1, which kill would take as every process it may signal, so the check
  // matters. Killing first keeps Finish from waiting on a program that is still running.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Finish();
  }
}

void Session::Send(const std::string& bytes) {
  if (to_child_ < 0) return;
  if (write(to_child_, bytes.data(), bytes.size()) !=
      static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("send failed");
  }
}

// False means either that nothing came in time or that the output has ended; from_child_ is -1
// only in the second case.
bool Session::Pump(int timeout_ms) {
  if (from_child_ < 0) return false;
  pollfd p = {from_child_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  ssize_t n = read(from_child_, buffer, sizeof(buffer));
  if (n <= 0) {
    close(from_child_);
    from_child_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

// The tail must be the very end of the output so far, and if it already is, the call returns
// without reading. Each round counts as 10 ms even when data came sooner, so 10000 allows at most
// 1000 reads.
bool Session::WaitForTail(const std::string& tail, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (output_.size() >= tail.size() &&
        output_.compare(output_.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
    if (!Pump(10) && from_child_ < 0) return false;
  }
  return false;
}

void Session::Signal(int signal) { kill(pid_, signal); }

RunResult Session::Finish() {
  if (to_child_ >= 0) {
    close(to_child_);
    to_child_ = -1;
  }
  // Allows up to 100 reads of at most 300 ms each, about 30 s of silence. A program whose output
  // is still open after that is killed, so that the wait below cannot hang, and the result shows
  // SIGKILL.
  for (int tries = 0; from_child_ >= 0 && tries < 100; ++tries) Pump(300);
  if (from_child_ >= 0) kill(pid_, SIGKILL);
  Child child;
  child.pid = pid_;
  // Marks the process as reaped, so the destructor does not signal or wait for it again.
  pid_ = -1;
  return Wait(child, output_);
}

// A stderr_path set by the caller is replaced: standard error goes to stderr.txt inside dir, where
// a test that lists the folder will find it.
CtlRun Ctl(const TempDir& dir, const std::vector<std::string>& args,
           const std::string& input, RunOptions options) {
  if (options.binary.empty()) options.binary = CtlBinary;
  options.stderr_path = dir.File("stderr.txt");
  RunResult run = RunQuillon(dir.path(), args, input, options);
  return {run.output, ReadWholeFile(options.stderr_path), run.exit_status};
}

// "/a/b" gives "/a" and "/a" gives an empty string; a path with no slash comes back whole.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again: a to aa turns "aba" into "aabaa". from must not be empty, since an empty string is found
// at every position and the loop would not end.
void Replace(std::string& text, const std::string& from,
             const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Empty lines are kept, a final line end adds no extra line, and a CR before the LF stays in the
// line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Only a CR directly before an LF goes; a lone CR stays.
std::string WithLf(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

// A zero start and length cover the file to its end, however it grows. F_SETLK does not wait, so a
// conflicting lock throws. These locks belong to the process: closing any other descriptor of the
// file in the test process, as ReadWholeFile does, drops the lock early.
HeldLock::HeldLock(const std::string& path, short type) {
  fd_ = open(path.c_str(), O_RDWR);
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fd_ < 0 || fcntl(fd_, F_SETLK, &lock) != 0) {
    throw std::runtime_error("cannot lock " + path);
  }
}

// Closing the descriptor gives up the lock. A second call does nothing, so the destructor may
// follow an explicit release.
void HeldLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool SomeoneWaitsFor(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  // The colon and space make the whole number match: inode 42 is sought as ":42 ", which ":142 "
  // does not contain.
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  for (int tries = 0; tries < 500; ++tries) {
    // Opened anew in each round to get a fresh list; "->" marks the entries that are waiting
    // rather than held.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      if (line.find("->") != std::string::npos &&
          line.find(inode) != std::string::npos) {
        return true;
      }
    }
    usleep(10000);
  }
  return false;
}
