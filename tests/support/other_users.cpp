// Other local users for the tests of shared folders.
#include "support/other_users.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

// Lets tests run the programs as several local users and set up files those users share. World
// writes account files that know the users and copies the programs to where all can reach them;
// Command() builds the call that binds those files in a mount namespace and drops to the user, and
// As() runs it. The remaining helpers place files and folders with given owners or use World for
// one step. The ids here must agree with the account lines in World's constructor.
const User Alice = {"alice", 4101, 4101, "4100"};
const User Bob = {"bob", 4102, 4102, "4100"};
// The only one of the four added users outside group 4100, so group rights on shared files do not
// reach this one.
const User Mallory = {"mallory", 4103, 4103, "4103"};
const User Eve = {"eve", 4104, 4104, "4100"};
const User Root = {"root", 0, 0, "0"};

namespace {

// Binds the test's account files over the system's in the namespace, then
// runs the program as the user.
const char BecomeUser[] =
    "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group "
    "|| exit 124; u=$3 g=$4 s=$5; shift 5; "
    "exec setpriv --reuid=\"$u\" --regid=\"$g\" --groups=\"$s\" -- \"$@\"";

}  // namespace

World::World() {
  WriteWholeFile(etc_.File("passwd"), ReadWholeFile("/etc/passwd") +
                                          "alice:x:4101:4101::/:/bin/sh\n"
                                          "bob:x:4102:4102::/:/bin/sh\n"
                                          "mallory:x:4103:4103::/:/bin/sh\n"
                                          "eve:x:4104:4104::/:/bin/sh\n");
  WriteWholeFile(etc_.File("group"), ReadWholeFile("/etc/group") +
                                         "team:x:4100:alice,bob,eve\n"
                                         "alice:x:4101:\nbob:x:4102:\n"
                                         "mallory:x:4103:\neve:x:4104:\n");
  // A build folder may lie where other users cannot reach it.
  for (const char* program : {"quillonctl", "quillon", "quillonctl_faulty"}) {
    // One side is made a std::string because two plain pointers would be compared by address, not
    // by text.
    const std::string source = program == std::string("quillonctl") ? CtlBinary
                               : program == std::string("quillon")
                                   ? QUILLON_BINARY
                                   : FaultyCtlBinary;
    const std::string copy = bin_.File(program);
    WriteWholeFile(copy, ReadWholeFile(source));
    // Writing the bytes anew does not carry over the right to execute.
    chmod(copy.c_str(), 0755);
  }
  // Users must pass through this folder to start the copies. The folder of account files needs no
  // such opening, as root binds them before the user changes.
  chmod(bin_.path().c_str(), 0755);
}

std::string World::Unusable() {
  if (geteuid() != 0) return "needs root to run as other users";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is missing";
  if (system("command -v mount > /dev/null 2>&1") != 0) {
    return "mount is missing";
  }
  if (system("unshare --mount true 2>/dev/null") != 0) {
    return "cannot make a mount namespace (unshare --mount)";
  }
  return "";
}

CtlRun World::As(const User& user, const TempDir& dir, const char* program,
                 const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::string>& environment) const {
  RunOptions options;
  options.binary = "/usr/bin/unshare";
  options.environment = environment;
  // Command() holds only the arguments, starting at --mount, so the binary must be unshare. Each
  // run has its own namespace, and its binds end with it.
  return Ctl(dir, Command(user, program, args), input, options);
}

std::vector<std::string> World::Command(
    const User& user, const char* program,
    const std::vector<std::string>& args) const {
  // After -c and the script, "sh" is $0, the account files are $1 and $2, and uid, gid and groups
  // are $3 to $5. The shift by 5 leaves the program and args as "$@".
  std::vector<std::string> command = {"--mount",
                                      "--",
                                      "/bin/sh",
                                      "-c",
                                      BecomeUser,
                                      "sh",
                                      etc_.File("passwd"),
                                      etc_.File("group"),
                                      std::to_string(user.uid),
                                      std::to_string(user.gid),
                                      user.groups,
                                      bin_.File(program)};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

void Own(const std::string& path, const User& user, unsigned group,
         mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), user.uid, group), 0) << path;
  // chmod() follows a link and would change its target, so a link gets only its owner. This is
  // told from the type bits in mode, which the caller must pass for a link. The mode comes after
  // the owner because a change of owner can clear set-id bits.
  if (!S_ISLNK(mode)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

std::string PlaceSharedFile(const TempDir& dir, const std::string& bytes,
                            const User& user, unsigned group, mode_t mode) {
  std::string path = dir.File(SharedDataName);
  WriteWholeFile(path, bytes);
  Own(path, user, group, mode);
  return path;
}

uint64_t InodeOf(const std::string& path) {
  struct stat info;
  // 0 stands for a file that cannot be looked at, so two missing files compare as equal. A link
  // gives the inode of its target.
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void KillMidRemoval(const World& world, const User& user, const TempDir& dir,
                    const std::string& data_name, const std::string& name) {
  RunOptions options;
  options.binary = "/usr/bin/unshare";
  options.environment = {"QUILLON_FAULT=cut:1:stop"};
  Session session(
      dir.path(),
      world.Command(user, "quillonctl_faulty", {"delete", data_name, name}),
      options);
  // unshare, the shell and setpriv each replace themselves by the next program, so the session's
  // pid is the tool's own.
  ASSERT_TRUE(WaitUntilStopped(session.pid()))
      << "the removal did not stop at its cut";
  // SIGKILL ends a stopped process without letting it run on, so nothing gets tidied up after the
  // cut.
  session.Signal(SIGKILL);
  session.Finish();
}

std::string ExportAsRoot(const World& world, const std::string& bytes) {
  TempDir scratch;
  WriteWholeFile(scratch.File("aliases.dat"), bytes);
  // The data is a copy in a folder of its own, so the export neither meets nor disturbs the files
  // under test.
  return world.As(Root, scratch, "quillonctl", {"export", "aliases.dat"}).out;
}

SharedFolders::SharedFolders(const TempDir& dir)
    : sticky(dir.File("sticky")), group(dir.File("group")) {
  mkdir(sticky.c_str(), 0777);
  // The umask may take bits from mkdir()'s mode, so the mode is set again. The sticky bit lets
  // only an entry's owner, the folder's owner or root remove or rename it.
  chmod(sticky.c_str(), 01777);
  mkdir(group.c_str(), 0770);
  chown(group.c_str(), 0, Team);
  // The set-group-ID bit gives new entries the folder's group instead of their maker's own.
  chmod(group.c_str(), 02770);
}
