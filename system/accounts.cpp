// Group membership from the account database, through the reentrant
// lookups into buffers of the program's own (the editor makes no use of
// the heap).
#include "system/accounts.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>

#include <cstring>

namespace {

char user_strings[16384];
char group_strings[65536];

}  // namespace

bool UserInGroup(unsigned user, unsigned group_id) {
  passwd entry = {};
  passwd* found = nullptr;
  int error = 0;
  do {
    error = getpwuid_r(static_cast<uid_t>(user), &entry, user_strings,
                       sizeof(user_strings), &found);
  } while (error == EINTR);
  if (error != 0 || found == nullptr) return false;
  if (entry.pw_gid == static_cast<gid_t>(group_id)) return true;
  struct group g = {};
  struct group* listed = nullptr;
  do {
    error = getgrgid_r(static_cast<gid_t>(group_id), &g, group_strings,
                       sizeof(group_strings), &listed);
  } while (error == EINTR);
  if (error != 0 || listed == nullptr || g.gr_mem == nullptr) return false;
  for (char** member = g.gr_mem; *member != nullptr; ++member) {
    if (strcmp(*member, entry.pw_name) == 0) return true;
  }
  return false;
}
