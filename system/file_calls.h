// The system's file calls behind the data file, one routine for each kind of
// call, and nothing else: this is the seam through which a test build makes
// any file call fail. The program links file_calls.cpp, which calls the
// system directly; the fault build links a version that fails a chosen call.
//
// Each routine returns what the system call returns (-1 and errno on a
// failure) and does nothing more: retries and the meaning of errors belong
// to file_io.cpp above it.
#ifndef QUILLON_SYSTEM_FILE_CALLS_H_
#define QUILLON_SYSTEM_FILE_CALLS_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

// The kinds of call, as the fault build names and counts them.
enum FileCallKind {
  CallOpen,       // open
  CallStatus,     // stat or lstat of a path, or fstat of a file just opened
  CallRead,       // pread
  CallWrite,      // pwrite
  CallLength,     // fstat for the length of an open file
  CallCut,        // ftruncate
  CallSync,       // fdatasync, or fsync of a folder
  CallClose,      // close
  CallLock,       // fcntl record locks: take, wait for, release
  CallRemove,     // unlink
  CallMode,       // fchmod and fchown
  CallRename,     // rename
  CallLink,       // linkat, naming a file made without a name
  CallAttribute,  // fgetxattr and fremovexattr: a file's ACL
};

int CallOpenFile(const char* path, int flags, mode_t mode);
int CallStatPath(const char* path, struct stat* info);
// lstat: what stands at path, a symbolic link itself rather than its target.
int CallStatLink(const char* path, struct stat* info);
int CallStatOpen(int fd, struct stat* info);
ssize_t CallReadAt(int fd, void* bytes, size_t count, off_t offset);
ssize_t CallWriteAt(int fd, const void* bytes, size_t count, off_t offset);
int CallLengthOf(int fd, struct stat* info);
int CallCutAt(int fd, off_t length);
int CallSyncData(int fd);
int CallSyncFolder(int fd);
int CallCloseFile(int fd);
int CallLockFile(int fd, int command, struct flock* lock);
int CallRemoveFile(const char* path);
int CallModeFile(int fd, mode_t mode);
int CallOwnFile(int fd, uid_t owner, gid_t group);
int CallRenameFile(const char* from, const char* to);
int CallLinkFile(int fd, const char* path);
// fgetxattr and fremovexattr of an open file.
ssize_t CallGetAttribute(int fd, const char* name, void* value, size_t size);
int CallRemoveAttribute(int fd, const char* name);

#endif  // QUILLON_SYSTEM_FILE_CALLS_H_
