// Other local users, as real processes of other uids (setpriv), in a mount
// namespace of their own whose account files know them (unshare): alice
// owns the data file, bob shares its group with her, eve is in that group
// too but is given less by ACL entries, mallory shares nothing.
#ifndef QUILLON_TESTS_SUPPORT_OTHER_USERS_H_
#define QUILLON_TESTS_SUPPORT_OTHER_USERS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

struct User {
  const char* name;
  unsigned uid;
  unsigned gid;
  const char* groups;  // the supplementary groups setpriv gives
};

constexpr unsigned Team = 4100;
extern const User Alice;
extern const User Bob;
extern const User Mallory;
extern const User Eve;
extern const User Root;

// The accounts, the programs where every user can run them, and the way to
// run them as a user.
class World {
 public:
  World();

  // Why these tests cannot run here, or empty.
  static std::string Unusable();

  // Runs program (quillonctl, quillon or quillonctl_faulty) in dir as
  // user, with input and the NAME=value entries of environment.
  CtlRun As(const User& user, const TempDir& dir, const char* program,
            const std::vector<std::string>& args, const std::string& input = "",
            const std::vector<std::string>& environment = {}) const;

  // The same, as a session the test can stop and kill.
  std::vector<std::string> Command(const User& user, const char* program,
                                   const std::vector<std::string>& args) const;

 private:
  TempDir etc_;
  TempDir bin_;
};

// Gives path to user and group with mode (a link keeps its own).
void Own(const std::string& path, const User& user, unsigned group,
         mode_t mode);

uint64_t InodeOf(const std::string& path);

// Runs quillonctl_faulty's delete of name as user, stops it at the cut of
// the data file, after its moves, and kills it there.
void KillMidRemoval(const World& world, const User& user, const TempDir& dir,
                    const std::string& data_name, const std::string& name);

// The records of the shared folders' data files.
constexpr int SharedFileRecords = 30;

// The export of a file of bytes, as quillonctl, run as root, writes it.
std::string ExportAsRoot(const World& world, const std::string& bytes);

// The shared folders of dir: one sticky and open to all, one of the team's
// group (setgid).
struct SharedFolders {
  explicit SharedFolders(const TempDir& dir);
  std::string sticky;
  std::string group;
};

// The data file of a test in the sticky folder, as its commands name it.
inline const std::string SharedDataName = "sticky/aliases.dat";

// Writes bytes as that file of dir, given to user and group with mode;
// returns its path.
std::string PlaceSharedFile(const TempDir& dir, const std::string& bytes,
                            const User& user, unsigned group, mode_t mode);

#endif  // QUILLON_TESTS_SUPPORT_OTHER_USERS_H_
