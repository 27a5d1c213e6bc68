// The file calls of the fault build: each call goes to the system, unless
// the fault plan in QUILLON_FAULT says it fails. Tests run the fault build
// of the editor with a plan and check what the failure did.
//
// A plan is a comma-separated list of faults, each KIND:WHEN:WHAT:
//   KIND  open, status, read, write, length, cut, sync, close, lock, remove,
//         mode, rename, link or attribute
//   WHEN  N, the N-th call of that kind (from 1); N+, that call and every
//         later one; * every call
//   WHAT  EIO, ENOSPC, EACCES or EINTR, the call fails with that error;
//         short, the
//         call transfers half of what it was asked; short+EIO or
//         short+ENOSPC, it does so and the next call of that kind (the
//         retry) fails with the error; stop, the process stops itself with
//         SIGSTOP before the call and makes it once continued
// With WHEN *, an EINTR fault interrupts each call once: the retry goes
// through. A failed close still closes the descriptor, as on Linux.
//
// QUILLON_FAULT_TRACE names a file to which every call that changes a file
// or a folder and succeeds is appended, with its bytes, for the crash-state
// test (tests/crash_test.cpp) to replay; see Trace below for its form.
//
// QUILLON_FAULT_LOG names a file to which the name of the kind of every
// call is appended, one a line, so that a test can count the positions a
// dialogue's calls take; a read that met the end of the file is logged as
// "read end", since it transferred nothing that a fault could shorten.
#include <errno.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/file_calls.h"

namespace {

constexpr int KindCount = 14;
const char* const KindNames[KindCount] = {
    "open",  "status", "read",   "write", "length", "cut",  "sync",
    "close", "lock",   "remove", "mode",  "rename", "link", "attribute"};

struct Fault {
  long first;       // the call number it hits
  int kind;         // the kind of call it hits
  int error;        // the error it fails with, or 0
  int retry_error;  // after halving: the error of the next call
  bool onward;      // it hits every call from first on
  bool every;       // it hits every call
  bool halve;       // the call transfers half
  bool stop;        // SIGSTOP before the call
};

constexpr int MaxFaults = 16;
Fault faults[MaxFaults];
int fault_count = 0;
bool plan_read = false;

long calls[KindCount];
int trace_fd = -1;
bool interrupted_last[KindCount];
int retry_errors[KindCount];
int log_fd = -1;

int ErrorNamed(const char* name) {
  if (strcmp(name, "EIO") == 0) return EIO;
  if (strcmp(name, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(name, "EINTR") == 0) return EINTR;
  if (strcmp(name, "EACCES") == 0) return EACCES;
  return -1;
}

// Parses one KIND:WHEN:WHAT; a plan it cannot read ends the process, since
// a test that meant to inject a fault must not pass without one.
void AddFault(char* text) {
  char* rest = nullptr;
  char* kind = strtok_r(text, ":", &rest);
  char* when = strtok_r(nullptr, ":", &rest);
  char* what = strtok_r(nullptr, ":", &rest);
  Fault fault = {};
  fault.kind = -1;
  for (int k = 0; kind != nullptr && k < KindCount; ++k) {
    if (strcmp(kind, KindNames[k]) == 0) fault.kind = k;
  }
  if (fault.kind < 0 || when == nullptr || what == nullptr ||
      fault_count == MaxFaults) {
    _exit(125);
  }
  if (strcmp(when, "*") == 0) {
    fault.every = true;
  } else {
    char* end = nullptr;
    fault.first = strtol(when, &end, 10);
    fault.onward = *end == '+';
  }
  if (strcmp(what, "stop") == 0) {
    fault.stop = true;
  } else if (strncmp(what, "short", 5) == 0) {
    fault.halve = true;
    if (what[5] == '+') fault.retry_error = ErrorNamed(what + 6);
    if (fault.retry_error < 0) _exit(125);
  } else {
    fault.error = ErrorNamed(what);
    if (fault.error < 0) _exit(125);
  }
  faults[fault_count++] = fault;
}

void ReadPlan() {
  plan_read = true;
  const char* log = getenv("QUILLON_FAULT_LOG");
  if (log != nullptr) {
    log_fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
  const char* trace = getenv("QUILLON_FAULT_TRACE");
  if (trace != nullptr) {
    trace_fd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
  const char* plan = getenv("QUILLON_FAULT");
  if (plan == nullptr) return;
  static char copy[512];
  strncpy(copy, plan, sizeof(copy) - 1);
  char* rest = copy;
  while (rest != nullptr && *rest != '\0') {
    char* comma = strchr(rest, ',');
    if (comma != nullptr) *comma = '\0';
    AddFault(rest);
    rest = comma != nullptr ? comma + 1 : nullptr;
  }
}

// Counts a call of kind and decides its fate: returns the error it fails
// with, or 0 to make it, then with *halve telling whether to halve it.
int Decide(FileCallKind kind, bool* halve) {
  if (!plan_read) ReadPlan();
  *halve = false;
  long number = ++calls[kind];
  if (retry_errors[kind] != 0) {
    int error = retry_errors[kind];
    retry_errors[kind] = 0;
    return error;
  }
  for (int i = 0; i < fault_count; ++i) {
    const Fault& fault = faults[i];
    if (fault.kind != kind) continue;
    if (fault.every) {
      interrupted_last[kind] = !interrupted_last[kind];
      if (interrupted_last[kind]) return fault.error;
      continue;
    }
    if (number != fault.first && !(fault.onward && number > fault.first)) {
      continue;
    }
    if (fault.stop) {
      raise(SIGSTOP);
    } else if (fault.halve) {
      *halve = true;
      retry_errors[kind] = fault.retry_error;
    } else {
      return fault.error;
    }
  }
  return 0;
}

// Appends the kind of a call made to the log, with a note.
void Log(FileCallKind kind, const char* note) {
  if (log_fd < 0) return;
  const char* name = KindNames[kind];
  if (write(log_fd, name, strlen(name)) < 0 ||
      write(log_fd, note, strlen(note)) < 0 || write(log_fd, "\n", 1) < 0) {
    _exit(126);
  }
}

// Appends one call to the trace: its tag (O open, W write, T cut, S sync
// of a file, D sync of a folder, U unlink, C close, L link of a file made
// without a name), the descriptor, two
// numbers (the open's flags; the offset of a write, or the length of a
// cut) and the bytes (the path of an open, an unlink or a link, or those
// written).
void Trace(char tag, int fd, int64_t a, const void* bytes, size_t count) {
  if (trace_fd < 0) return;
  char head[1 + 4 + 8 + 8];
  const int32_t descriptor = fd;
  const int64_t length = static_cast<int64_t>(count);
  head[0] = tag;
  memcpy(head + 1, &descriptor, 4);
  memcpy(head + 5, &a, 8);
  memcpy(head + 13, &length, 8);
  if (write(trace_fd, head, sizeof(head)) !=
          static_cast<ssize_t>(sizeof(head)) ||
      (count > 0 &&
       write(trace_fd, bytes, count) != static_cast<ssize_t>(count))) {
    _exit(126);
  }
}

// Fails the call: -1 with errno, as the system does.
int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

int CallOpenFile(const char* path, int flags, mode_t mode) {
  bool halve = false;
  int error = Decide(CallOpen, &halve);
  Log(CallOpen, "");
  if (error != 0) return Fail(error);
  const int fd = open(path, flags, mode);
  if (fd >= 0) Trace('O', fd, flags, path, strlen(path));
  return fd;
}

int CallStatPath(const char* path, struct stat* info) {
  bool halve = false;
  int error = Decide(CallStatus, &halve);
  Log(CallStatus, "");
  return error != 0 ? Fail(error) : stat(path, info);
}

int CallStatLink(const char* path, struct stat* info) {
  bool halve = false;
  int error = Decide(CallStatus, &halve);
  Log(CallStatus, "");
  return error != 0 ? Fail(error) : lstat(path, info);
}

int CallStatOpen(int fd, struct stat* info) {
  bool halve = false;
  int error = Decide(CallStatus, &halve);
  Log(CallStatus, "");
  return error != 0 ? Fail(error) : fstat(fd, info);
}

ssize_t CallReadAt(int fd, void* bytes, size_t count, off_t offset) {
  bool halve = false;
  int error = Decide(CallRead, &halve);
  if (error != 0) {
    Log(CallRead, "");
    return Fail(error);
  }
  if (halve && count > 1) count /= 2;
  ssize_t got = pread(fd, bytes, count, offset);
  Log(CallRead, got == 0 ? " end" : "");
  // At the end of the file there is nothing to shorten, and no retry.
  if (got == 0) retry_errors[CallRead] = 0;
  return got;
}

ssize_t CallWriteAt(int fd, const void* bytes, size_t count, off_t offset) {
  bool halve = false;
  int error = Decide(CallWrite, &halve);
  Log(CallWrite, "");
  if (error != 0) return Fail(error);
  if (halve && count > 1) count /= 2;
  const ssize_t written = pwrite(fd, bytes, count, offset);
  if (written > 0) {
    Trace('W', fd, offset, bytes, static_cast<size_t>(written));
  }
  return written;
}

int CallLengthOf(int fd, struct stat* info) {
  bool halve = false;
  int error = Decide(CallLength, &halve);
  Log(CallLength, "");
  return error != 0 ? Fail(error) : fstat(fd, info);
}

int CallCutAt(int fd, off_t length) {
  bool halve = false;
  int error = Decide(CallCut, &halve);
  Log(CallCut, "");
  if (error != 0) return Fail(error);
  const int cut = ftruncate(fd, length);
  if (cut == 0) Trace('T', fd, length, nullptr, 0);
  return cut;
}

int CallSyncData(int fd) {
  bool halve = false;
  int error = Decide(CallSync, &halve);
  Log(CallSync, "");
  if (error != 0) return Fail(error);
  const int synced = fdatasync(fd);
  if (synced == 0) Trace('S', fd, 0, nullptr, 0);
  return synced;
}

int CallSyncFolder(int fd) {
  bool halve = false;
  int error = Decide(CallSync, &halve);
  Log(CallSync, "");
  if (error != 0) return Fail(error);
  const int synced = fsync(fd);
  if (synced == 0) Trace('D', fd, 0, nullptr, 0);
  return synced;
}

int CallCloseFile(int fd) {
  bool halve = false;
  int error = Decide(CallClose, &halve);
  Log(CallClose, "");
  int closed = close(fd);
  Trace('C', fd, 0, nullptr, 0);
  return error != 0 ? Fail(error) : closed;
}

int CallLockFile(int fd, int command, struct flock* lock) {
  bool halve = false;
  int error = Decide(CallLock, &halve);
  Log(CallLock, "");
  return error != 0 ? Fail(error) : fcntl(fd, command, lock);
}

int CallRemoveFile(const char* path) {
  bool halve = false;
  int error = Decide(CallRemove, &halve);
  Log(CallRemove, "");
  if (error != 0) return Fail(error);
  const int removed = unlink(path);
  if (removed == 0) Trace('U', -1, 0, path, strlen(path));
  return removed;
}

int CallModeFile(int fd, mode_t mode) {
  bool halve = false;
  int error = Decide(CallMode, &halve);
  Log(CallMode, "");
  return error != 0 ? Fail(error) : fchmod(fd, mode);
}

int CallOwnFile(int fd, uid_t owner, gid_t group) {
  bool halve = false;
  int error = Decide(CallMode, &halve);
  Log(CallMode, "");
  return error != 0 ? Fail(error) : fchown(fd, owner, group);
}

int CallRenameFile(const char* from, const char* to) {
  bool halve = false;
  int error = Decide(CallRename, &halve);
  Log(CallRename, "");
  return error != 0 ? Fail(error) : rename(from, to);
}

int CallLinkFile(int fd, const char* path) {
  bool halve = false;
  int error = Decide(CallLink, &halve);
  Log(CallLink, "");
  if (error != 0) return Fail(error);
  char name[32];
  snprintf(name, sizeof(name), "/proc/self/fd/%d", fd);
  const int linked = linkat(AT_FDCWD, name, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  if (linked == 0) Trace('L', fd, 0, path, strlen(path));
  return linked;
}

ssize_t CallGetAttribute(int fd, const char* name, void* value, size_t size) {
  bool halve = false;
  int error = Decide(CallAttribute, &halve);
  Log(CallAttribute, "");
  return error != 0 ? Fail(error) : fgetxattr(fd, name, value, size);
}

int CallRemoveAttribute(int fd, const char* name) {
  bool halve = false;
  int error = Decide(CallAttribute, &halve);
  Log(CallAttribute, "");
  return error != 0 ? Fail(error) : fremovexattr(fd, name);
}
