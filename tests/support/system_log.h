// A stand-in for the system log: a datagram socket, reached as /dev/log by
// a program run in a mount namespace of its own, whose /dev is a fresh one
// with the few devices a program needs and, when asked, that socket.
#ifndef QUILLON_TESTS_SUPPORT_SYSTEM_LOG_H_
#define QUILLON_TESTS_SUPPORT_SYSTEM_LOG_H_

#include <string>
#include <vector>

#include "support/test_support.h"

// One message as syslog(3) sent it.
struct LogEntry {
  int facility = -1;  // LOG_AUTHPRIV >> 3 is 10
  int severity = -1;
  std::string identity;  // before "[pid]: "
  std::string text;      // after it
};

class SystemLog {
 public:
  // Binds the socket in dir.
  explicit SystemLog(const TempDir& dir);
  ~SystemLog();
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  const std::string& path() const { return path_; }
  // The messages received since the last call.
  std::vector<LogEntry> Received();

 private:
  std::string path_;
  int fd_ = -1;
};

// Why programs cannot be run with a /dev of their own here, or "".
std::string WhyNoPrivateDev();

// Runs args (a program and its arguments) in dir with input, in a mount
// namespace whose /dev/log is the socket at log_path, or with no /dev/log
// at all when log_path is empty; the NAME=value entries of environment
// are added.
CtlRun RunWithLog(const TempDir& dir, const std::string& log_path,
                  const std::vector<std::string>& args,
                  const std::string& input = "",
                  const std::vector<std::string>& environment = {});

// Why the tests' own namespace, in which /dev/log is /dev/null for the test
// process and every program it starts (private_log.cpp), could not be
// made here, or "" when it was (or there is no system log at all).
const std::string& WhyTheMachinesLogIsReached();

#endif  // QUILLON_TESTS_SUPPORT_SYSTEM_LOG_H_
