// Two sshd's on loopback addresses for the fleet tests.
#include "support/loopback_hosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Builds a small fleet from files in the object's own folder and tears it down again. Start()
// writes account files, sudo rules, keys and server settings, then has one shell enter a mount
// namespace, bind the account files over the system's and start both servers. Its first failure
// becomes error_, on which started() rests. Inventory() hands the same port and keys to the
// engine, and the destructor ends connections and servers. Addresses and Names() are matched by
// index, so they must stay equally long and in step.
const char* const Addresses[] = {"127.0.0.2", "127.0.0.3"};
// The account lines written in Start() spell this number out as 4200, so both must change
// together.
const unsigned FleetId = 4200;

sockaddr_in Address(const char* address, int port) {
  sockaddr_in where = {};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address, &where.sin_addr);
  return where;
}

// A port that both addresses have free now, or 0.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where = Address(Addresses[0], 0);
  socklen_t size = sizeof where;
  int port = 0;
  // Port 0 makes the kernel choose a free port, and getsockname() tells which one it chose.
  if (bind(probe, reinterpret_cast<sockaddr*>(&where), size) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&where), &size) == 0) {
    port = ntohs(where.sin_port);
  }
  close(probe);
  const int other = socket(AF_INET, SOCK_STREAM, 0);
  where = Address(Addresses[1], port);
  // If the first address was given 40123, say, the same 40123 is tried on the second; when it is
  // taken there, the result is 0 and Start() gives up.
  if (port != 0 &&
      bind(other, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    port = 0;
  }
  close(other);
  return port;
}

bool Answers(const char* address, int port) {
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in where = Address(address, port);
  // An accepted TCP connection is enough; no login or key exchange is tried.
  const bool answered =
      connect(client, reinterpret_cast<const sockaddr*>(&where),
              sizeof where) == 0;
  close(client);
  return answered;
}

// Runs a shell script; its error output, or empty when it ends with 0.
std::string Shell(const TempDir& dir, const std::string& script) {
  // Ctl() serves as the runner here, with the shell in place of the tool. Scripts run in dir,
  // which is why Start() can name key files without a path.
  RunOptions options;
  options.binary = "/bin/sh";
  const CtlRun run = Ctl(dir, {"-c", script}, "", options);
  return run.status == 0 ? "" : "`" + script + "` failed: " + run.err;
}

}  // namespace

const std::vector<std::string>& LoopbackHosts::Names() {
  static const std::vector<std::string> names = {"alpha", "beta"};
  return names;
}

std::string LoopbackHosts::Unusable() {
  if (geteuid() != 0) return "needs root to start sshd and sudo";
  for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen",
                           "/usr/bin/ssh", "/usr/bin/sudo"}) {
    if (access(tool, X_OK) != 0) {
      return std::string(tool) +
             " is missing (Debian: openssh-server, openssh-client, sudo)";
    }
  }
  // Being root is not enough where a container withholds mount rights, so a namespace is really
  // made to find out.
  if (system("unshare --mount true 2>/dev/null") != 0) {
    return "cannot make a mount namespace (unshare --mount)";
  }
  return "";
}

// A failure is kept rather than thrown, so callers must ask started() before using the hosts.
LoopbackHosts::LoopbackHosts() { error_ = Start(); }

std::string LoopbackHosts::Start() {
  // The fleet user must reach its home and the authorized key.
  chmod(dir_.path().c_str(), 0755);
  const std::string home = dir_.File("home");
  mkdir(home.c_str(), 0755);
  mkdir(Home().c_str(), 0700);
  if (chown(home.c_str(), FleetId, FleetId) != 0) return "cannot give home";
  port_ = FreePort();
  if (port_ == 0) return "no port is free on both loopback addresses";
  // The system's accounts are kept and fleet is added, so root and the servers' own account still
  // resolve. The * matches no password, which leaves the key as the way in.
  WriteWholeFile(dir_.File("passwd"), ReadWholeFile("/etc/passwd") +
                                          "fleet:*:4200:4200::" + home +
                                          ":/bin/sh\n");
  WriteWholeFile(dir_.File("group"),
                 ReadWholeFile("/etc/group") + "fleet:x:4200:\n");
  WriteWholeFile(dir_.File("sudoers"),
                 "Defaults env_reset\n"
                 "Defaults secure_path=\"/usr/sbin:/usr/bin:/sbin:/bin\"\n"
                 "root ALL=(ALL:ALL) ALL\n"
                 "fleet ALL=(ALL:ALL) NOPASSWD: ALL\n");
  // sudo refuses a rules file that others can write to.
  chmod(dir_.File("sudoers").c_str(), 0440);
  std::string error = Shell(
      dir_, "ssh-keygen -q -t ed25519 -N '' -f client && mkdir -p /run/sshd");
  std::string known_hosts;
  // Everything is joined by &&, so no server starts unless all three files are bound in place
  // first.
  std::string starts = "mount --bind " + dir_.File("passwd") +
                       " /etc/passwd && mount --bind " + dir_.File("group") +
                       " /etc/group && mount --bind " + dir_.File("sudoers") +
                       " /etc/sudoers";
  for (size_t i = 0; i < Names().size() && error.empty(); ++i) {
    const std::string& name = Names()[i];
    const std::string listen =
        std::string(Addresses[i]) + ":" + std::to_string(port_);
    error = Shell(dir_, "ssh-keygen -q -t ed25519 -N '' -f " + name + ".key");
    // The client's public key file serves directly as the list of authorized keys. StrictModes is
    // off because sshd would otherwise refuse files by their owners and modes.
    WriteWholeFile(dir_.File(name + ".conf"),
                   "ListenAddress " + listen + "\nHostKey " +
                       dir_.File(name + ".key") + "\nPidFile " +
                       dir_.File(name + ".pid") + "\nAuthorizedKeysFile " +
                       dir_.File("client.pub") +
                       "\nStrictModes no\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nUsePAM no\n"
                       "PermitRootLogin no\nAllowUsers fleet\nPrintMotd no\n"
                       "LogLevel ERROR\n");
    // A host on a port other than 22 is looked up as [address]:port. The key file's own line end
    // closes the entry.
    known_hosts += "[" + std::string(Addresses[i]) +
                   "]:" + std::to_string(port_) + " " +
                   ReadWholeFile(dir_.File(name + ".key.pub"));
    starts += " && /usr/sbin/sshd -f " + dir_.File(name + ".conf") + " -E " +
              dir_.File(name + ".log");
  }
  if (!error.empty()) return error;
  WriteWholeFile(dir_.File("known_hosts"), known_hosts);
  // The servers go to the background and keep the namespace alive after this shell ends; the binds
  // vanish with the last of them. The commands stand in single quotes, so no path in them may hold
  // one.
  error = Shell(dir_, "unshare --mount -- sh -c '" + starts + "'");
  if (!error.empty()) return error;
  // A hundred tries 50 ms apart give the servers about five seconds to come up.
  for (int tries = 0; tries < 100; ++tries) {
    if (Answers(Addresses[0], port_) && Answers(Addresses[1], port_)) {
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "sshd does not answer on " + std::to_string(port_);
}

// Connections go first because ControlPersist would keep them open for up to a minute after the
// last use. The sockets are found under Home(), and the closing true hides the failure of a master
// already gone.
LoopbackHosts::~LoopbackHosts() {
  // The engine's master connections, then the servers.
  Shell(dir_,
        "for c in " + Home() +
            "/.ansible/cp/*; do [ -S \"$c\" ] && ssh -o ControlPath=\"$c\" "
            "-O exit fleet 2>/dev/null; done; true");
  for (const std::string& name : Names()) {
    const pid_t pid = atoi(ReadWholeFile(dir_.File(name + ".pid")).c_str());
    // Text without a number gives 0, and kill() with 0 would signal the test's own process group.
    if (pid > 0) kill(pid, SIGTERM);
  }
}

std::string LoopbackHosts::Inventory(const std::string& group) const {
  std::string inventory = "[" + group + "]\n";
  for (size_t i = 0; i < Names().size(); ++i) {
    inventory += Names()[i] + " ansible_host=" + Addresses[i] + "\n";
  }
  // Checking host keys strictly against the file Start() wrote lets the engine connect without a
  // prompt and leaves the user's own known hosts out of it.
  return inventory + "\n[" + group +
         ":vars]\nansible_port=" + std::to_string(port_) +
         "\nansible_user=fleet\nansible_ssh_private_key_file=" +
         dir_.File("client") +
         "\nansible_ssh_common_args='-o UserKnownHostsFile=" +
         dir_.File("known_hosts") +
         " -o StrictHostKeyChecking=yes -o IdentitiesOnly=yes'\n"
         // One connection a host for the whole play; the object ends them.
         "ansible_ssh_args='-o ControlMaster=auto -o ControlPersist=60s'\n"
         "ansible_python_interpreter=/usr/bin/python3\n";
}
