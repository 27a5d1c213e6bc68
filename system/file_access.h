// Who may write a file, decided as the kernel decides it: by the file's
// mode, and by its access ACL where it has one (named users and groups,
// limited by the mask), read through the open descriptor. The answer is
// for a user who is not the process (the owner of a file found beside the
// data file), so groups come from the account database (accounts.h).
#ifndef QUILLON_SYSTEM_FILE_ACCESS_H_
#define QUILLON_SYSTEM_FILE_ACCESS_H_

// Sets *may to whether user may write the open file as its access rules
// stand (root aside, whom they do not bind). 0, or the errno of a call
// that failed.
int UserMayWrite(int fd, unsigned user, bool* may);

// Sets *others to whether the open file's ACL has entries (named users
// other than owner, named groups) that let anyone write it.
int OthersMayWrite(int fd, unsigned owner, bool* others);

// Removes the access ACL a new file took over from its folder's default
// one, so that it gives no one more than its mode does.
int DropInheritedAccess(int fd);

#endif  // QUILLON_SYSTEM_FILE_ACCESS_H_
