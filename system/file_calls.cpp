// The file calls as the system makes them.
#include "system/file_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

// Hands each call straight to the system, so interrupted and short calls come back as they are,
// for the loops of the callers to repeat or continue. Only the naming of an unnamed file chooses
// between two calls.
int CallOpenFile(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}

int CallStatPath(const char* path, struct stat* info) {
  return stat(path, info);
}

int CallStatLink(const char* path, struct stat* info) {
  return lstat(path, info);
}

int CallStatOpen(int fd, struct stat* info) { return fstat(fd, info); }

ssize_t CallReadAt(int fd, void* bytes, size_t count, off_t offset) {
  return pread(fd, bytes, count, offset);
}

ssize_t CallWriteAt(int fd, const void* bytes, size_t count, off_t offset) {
  return pwrite(fd, bytes, count, offset);
}

// The same fstat as CallStatOpen, kept apart so that the fault build can fail it as CallLength.
int CallLengthOf(int fd, struct stat* info) { return fstat(fd, info); }

int CallCutAt(int fd, off_t length) { return ftruncate(fd, length); }

int CallSyncData(int fd) { return fdatasync(fd); }

int CallSyncFolder(int fd) { return fsync(fd); }

int CallCloseFile(int fd) { return close(fd); }

int CallLockFile(int fd, int command, struct flock* lock) {
  return fcntl(fd, command, lock);
}

int CallRemoveFile(const char* path) { return unlink(path); }

int CallModeFile(int fd, mode_t mode) { return fchmod(fd, mode); }

// An owner of -1 stays unchanged, which GiveAccessLike relies on when not root.
int CallOwnFile(int fd, uid_t owner, gid_t group) {
  return fchown(fd, owner, group);
}

int CallRenameFile(const char* from, const char* to) {
  return rename(from, to);
}

int CallLinkFile(int fd, const char* path) {
  // Through /proc, which needs no privilege; without /proc, by the
  // descriptor itself, which some kernels allow only to the privileged.
  char name[32];
  // At most 14 characters, 11 for an int and the final zero: 26 of 32 bytes.
  snprintf(name, sizeof(name), "/proc/self/fd/%d", fd);
  // The /proc entry is itself a symbolic link; AT_SYMLINK_FOLLOW links the file behind it.
  const int linked = linkat(AT_FDCWD, name, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  // EEXIST returns here, but a missing folder in path also gives ENOENT and leads to the second
  // try.
  if (linked == 0 || errno != ENOENT) return linked;
  return linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

ssize_t CallGetAttribute(int fd, const char* name, void* value, size_t size) {
  return fgetxattr(fd, name, value, size);
}

int CallRemoveAttribute(int fd, const char* name) {
  return fremovexattr(fd, name);
}
