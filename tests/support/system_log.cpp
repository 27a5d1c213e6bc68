// The system log's stand-in: the socket, and the namespace made by
// unshare, in which a fresh /dev (a tmpfs) takes the real one's null,
// zero, full, random, urandom, tty, pts and shm by bind mounts, and the
// socket as log.
#include "support/system_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Makes the namespace's /dev from the real one, kept at $1, with the
// socket at $2 as /dev/log when it is not empty; then runs the rest.
const char* const PrivateDev =
    "set -e; old=$1; log=$2; shift 2; mkdir -p \"$old\";"
    " mount --rbind /dev \"$old\"; mount -t tmpfs -o mode=755 tmpfs /dev;"
    " for node in null zero full random urandom tty; do"
    "   touch /dev/$node; mount --bind \"$old/$node\" /dev/$node; done;"
    " mkdir /dev/pts /dev/shm; mount --rbind \"$old/pts\" /dev/pts;"
    " mount --rbind \"$old/shm\" /dev/shm; ln -s pts/ptmx /dev/ptmx; ln -s "
    "/proc/self/fd /dev/fd;"
    " if [ -n \"$log\" ]; then touch /dev/log; mount --bind \"$log\" /dev/log;"
    " fi; exec \"$@\"";

std::vector<std::string> Unshare() {
  std::vector<std::string> words = {"--mount", "--propagation", "private"};
  if (geteuid() != 0) words.insert(words.begin(), "--map-root-user");
  return words;
}

}  // namespace

SystemLog::SystemLog(const TempDir& dir) : path_(dir.File("log")) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (fd_ < 0 || path_.size() >= sizeof(address.sun_path)) {
    throw std::runtime_error("cannot make the log's socket");
  }
  memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
      0) {
    throw std::runtime_error("cannot bind the log's socket");
  }
}

SystemLog::~SystemLog() {
  if (fd_ >= 0) close(fd_);
}

std::vector<LogEntry> SystemLog::Received() {
  std::vector<LogEntry> entries;
  char buffer[65536];
  for (;;) {
    const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    // "<PRI>Mmm dd hh:mm:ss IDENTITY[PID]: TEXT", as syslog(3) sends it.
    const std::string message(buffer, static_cast<size_t>(got));
    LogEntry entry;
    const size_t close = message.find('>');
    const size_t pid = message.find('[');
    const size_t text = message.find("]: ");
    if (message.empty() || message[0] != '<' || close == std::string::npos ||
        pid == std::string::npos || text == std::string::npos) {
      entry.text = message;
      entries.push_back(entry);
      continue;
    }
    const int priority = std::stoi(message.substr(1, close - 1));
    entry.facility = priority >> 3;
    entry.severity = priority & 7;
    // The time stamp is 15 characters and a blank.
    entry.identity = message.substr(close + 17, pid - close - 17);
    entry.text = message.substr(text + 3);
    entries.push_back(entry);
  }
  return entries;
}

std::string WhyNoPrivateDev() {
  if (access("/usr/bin/unshare", X_OK) != 0) return "unshare is missing";
  TempDir dir;
  const CtlRun run = RunWithLog(dir, "", {"/bin/true"});
  if (run.status != 0) {
    return "cannot make a mount namespace with a /dev of its own: " + run.err;
  }
  return "";
}

CtlRun RunWithLog(const TempDir& dir, const std::string& log_path,
                  const std::vector<std::string>& args,
                  const std::string& input,
                  const std::vector<std::string>& environment) {
  std::vector<std::string> words = Unshare();
  words.insert(words.end(), {"--", "/bin/sh", "-c", PrivateDev, "sh",
                             dir.File(".dev"), log_path});
  words.insert(words.end(), args.begin(), args.end());
  RunOptions options;
  options.binary = "/usr/bin/unshare";
  options.environment = environment;
  return Ctl(dir, words, input, options);
}
