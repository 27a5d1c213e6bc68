// The tests' system log is none: before any test runs, the test process
// enters a mount namespace of its own in which /dev/log is /dev/null, so
// that neither it nor any program a test starts writes a change a test
// makes into the machine's audit trail (a system log that is not there is
// one the programs pass over, as they do on a machine without one). The
// audit tests bind a socket of their own at /dev/log in a namespace of
// theirs (system_log.h), to read what the programs write.
//
// As root the mount namespace is enough. A plain user first enters a user
// namespace that maps the user and its group to themselves, so that the
// tests still run as that user; files of other users then show as the
// overflow user, which no test of a plain user's asks about. Where
// neither can be made, the tests run as they are, and say so once.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/system_log.h"

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// Enters the namespace; false, with why, when it cannot be made.
bool MakeSystemLogPrivate(std::string* why) {
  if (access("/dev/log", F_OK) != 0) return true;  // there is none
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      *why = std::string("no user namespace: ") + strerror(errno);
      return false;
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " +
                                                 std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " +
                                                 std::to_string(gid) + " 1")) {
      *why = std::string("cannot map the user: ") + strerror(errno);
      return false;
    }
  } else if (unshare(CLONE_NEWNS) != 0) {
    *why = std::string("no mount namespace: ") + strerror(errno);
    return false;
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("/dev/null", "/dev/log", nullptr, MS_BIND, nullptr) != 0) {
    *why = std::string("cannot cover /dev/log: ") + strerror(errno);
    return false;
  }
  return true;
}

// Made as the test program starts, while it has one thread, as a user
// namespace asks.
const std::string Why = [] {
  std::string why;
  if (MakeSystemLogPrivate(&why)) return std::string();
  fprintf(stderr,
          "tests: the system log stays the machine's (%s): the changes the "
          "tests make are written to it\n",
          why.c_str());
  return why;
}();

}  // namespace

const std::string& WhyTheMachinesLogIsReached() { return Why; }
