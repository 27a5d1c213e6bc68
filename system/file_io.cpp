// File calls for the data file, made through the seam of file_calls.h.
#include "system/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/descriptor.h"
#include "system/file_access.h"
#include "system/file_calls.h"

namespace {

// O_NONBLOCK keeps the open itself from waiting on a device or FIFO that
// replaced the file between the look and the open; on a regular file it
// changes nothing else, so it stays set.
constexpr int OpenFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Returns errno of a failed call; used right after the call.
int LastError() { return errno != 0 ? errno : EIO; }

// Like the other wrappers here, repeats the call while a signal interrupts it and turns any other
// failure into an errno value, so callers test for 0 and never read errno themselves. This one
// follows symbolic links.
int StatPath(const char* path, struct stat* info) {
  while (CallStatPath(path, info) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

// Describes a link itself, which lets OpenExistingFile and LookAtPlace tell a link from its
// target.
int StatLinkPath(const char* path, struct stat* info) {
  while (CallStatLink(path, info) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

// Describes the file the descriptor holds, so the answer stays true even if the path has since
// been given to another file.
int StatOpen(int fd, struct stat* info) {
  while (CallStatOpen(fd, info) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

// Copies the folder part of path into folder (room for PATH_MAX bytes).
void FolderOf(const char* path, char* folder) {
  const char* slash = strrchr(path, '/');
  // Three cases: "b.dat" gives ".", "/b.dat" gives "/", and "/a/b.dat" gives "/a". The root needs
  // its own case, since cutting at the slash would leave an empty string; the two short copies
  // include the zero byte.
  if (slash == nullptr) {
    memcpy(folder, ".", 2);
  } else if (slash == path) {
    memcpy(folder, "/", 2);
  } else {
    size_t length = static_cast<size_t>(slash - path);
    memcpy(folder, path, length);
    folder[length] = '\0';
  }
}

// Tells whether the folder part of path names an existing folder.
bool FolderExists(const char* path) {
  char folder[PATH_MAX];
  FolderOf(path, folder);
  struct stat info;
  // Follows links, so a link to a folder counts as a folder.
  return StatPath(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens path into fd: what fd held before is closed first, and a failed
// open leaves nothing held.
int OpenPath(const char* path, int flags, mode_t mode, Descriptor* fd) {
  fd->Reset();
  for (;;) {
    const int opened = CallOpenFile(path, flags, mode);
    if (opened >= 0) {
      fd->Adopt(opened);
      return 0;
    }
    if (errno != EINTR) return LastError();
  }
}

}  // namespace

int OpenExistingFile(const char* path, bool read_only, Descriptor* fd,
                     OpenLook* look) {
  *look = OpenLook{false, false, false};
  struct stat info;
  // Seen first as it is, so that a link, which the open follows, is known.
  int error = StatLinkPath(path, &info);
  if (error == 0 && S_ISLNK(info.st_mode)) {
    look->Link = true;
    error = StatPath(path, &info);
  }
  if (error == 0 && !S_ISREG(info.st_mode)) {
    // Checked before the open, since opening a device can have effects.
    error = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    look->NotRegular = true;
  }
  Descriptor opened;
  const int flags = read_only ? (OpenFlags & ~O_RDWR) | O_RDONLY : OpenFlags;
  if (error == 0) error = OpenPath(path, flags, 0, &opened);
  if (error == 0) {
    error = StatOpen(opened.get(), &info);
    // The path was replaced between the two looks.
    if (error == 0 && !S_ISREG(info.st_mode)) {
      error = EACCES;
      look->NotRegular = true;
    }
  }
  if (error == 0) {
    *fd = std::move(opened);
    return 0;
  }
  look->Missing = error == ENOENT && FolderExists(path);
  return error;
}

int OpenStream(const char* path, Descriptor* fd, int64_t* size) {
  *size = 0;
  Descriptor opened;
  int error = OpenPath(path, O_RDONLY | O_CLOEXEC, 0, &opened);
  if (error != 0) return error;
  struct stat info;
  error = StatOpen(opened.get(), &info);
  if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (error != 0) return error;
  if (S_ISREG(info.st_mode)) *size = static_cast<int64_t>(info.st_size);
  *fd = std::move(opened);
  return 0;
}

int CreateNewFile(const char* path, Descriptor* fd) {
  return OpenPath(path, OpenFlags | O_CREAT | O_EXCL, 0666, fd);
}

int CreatePrivateFile(const char* path, Descriptor* fd) {
  return OpenPath(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600, fd);
}

int FactsOf(int fd, FileFacts* facts) {
  struct stat info;
  const int error = StatOpen(fd, &info);
  if (error != 0) return error;
  facts->Inode = static_cast<uint64_t>(info.st_ino);
  // Keeps the nine permission bits and drops the file type, set-id and sticky bits.
  facts->Permissions = static_cast<unsigned>(info.st_mode & 0777);
  facts->Owner = static_cast<unsigned>(info.st_uid);
  facts->Group = static_cast<unsigned>(info.st_gid);
  return 0;
}

namespace {

// Gives the file just made, which no one but its maker can open yet, the
// group and the permissions it may have.
int GiveAccessLike(int fd, const FileFacts& like) {
  const bool root = geteuid() == 0;
  unsigned permissions = like.Permissions & 0666;
  // A folder's default ACL would give its named users and groups access
  // once the mode below sets the mask.
  int error = DropInheritedAccess(fd);
  if (error != 0) return error;
  while (CallOwnFile(
             fd, root ? static_cast<uid_t>(like.Owner) : static_cast<uid_t>(-1),
             static_cast<gid_t>(like.Group)) != 0) {
    if (errno == EINTR) continue;
    // Not a member of the file's group: no one but its maker may read it.
    if (!root && errno == EPERM) {
      permissions &= 0600;
    } else {
      error = LastError();
    }
    break;
  }
  while (error == 0 &&
         CallModeFile(fd, static_cast<mode_t>(permissions)) != 0) {
    if (errno != EINTR) error = LastError();
  }
  return error;
}

}  // namespace

int CreateFileLike(const char* path, const FileFacts& like, Descriptor* fd) {
  // Created with no permissions at all, so that no one can open it before
  // it has the group and the permissions it may have.
  int error =
      OpenPath(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0, fd);
  if (error != 0) return error;
  error = GiveAccessLike(fd->get(), like);
  if (error != 0) {
    fd->Reset();
    static_cast<void>(RemoveFile(path));  // the failure said is the access's
  }
  return error;
}

int CreateUnnamedFileLike(const char* path, const FileFacts& like,
                          Descriptor* fd) {
  char folder[PATH_MAX];
  FolderOf(path, folder);
  int error = OpenPath(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0, fd);
  // Older kernels say EISDIR, file systems without it EOPNOTSUPP.
  if (error == EISDIR || error == EINVAL) error = EOPNOTSUPP;
  if (error != 0) return error;
  error = GiveAccessLike(fd->get(), like);
  if (error != 0) fd->Reset();
  return error;
}

int MayMakeFileBeside(const char* path) {
  char folder[PATH_MAX];
  FolderOf(path, folder);
  Descriptor fd;
  const int error = OpenPath(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600, &fd);
  if (error == 0) return fd.Close();
  if (error != EISDIR && error != EINVAL && error != EOPNOTSUPP) return error;
  return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0
             ? 0
             : LastError();
}

int NamesOpenFile(const char* path, int fd, bool* same) {
  *same = false;
  struct stat placed;
  struct stat opened;
  int error = StatLinkPath(path, &placed);
  if (error == ENOENT || error == ENOTDIR) return 0;
  if (error == 0) error = StatOpen(fd, &opened);
  if (error != 0) return error;
  *same = placed.st_dev == opened.st_dev && placed.st_ino == opened.st_ino;
  return 0;
}

int NameFile(int fd, const char* path) {
  while (CallLinkFile(fd, path) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

namespace {

PlaceFacts FactsOfStat(const struct stat& info) {
  PlaceFacts facts = {PlaceKind::Device, static_cast<unsigned>(info.st_uid),
                      static_cast<uint64_t>(info.st_nlink),
                      static_cast<int64_t>(info.st_size)};
  // The type tests exclude one another, so at most one of these lines applies; what matches none,
  // a block or character device, stays Device.
  if (S_ISREG(info.st_mode)) facts.Kind = PlaceKind::File;
  if (S_ISLNK(info.st_mode)) facts.Kind = PlaceKind::Link;
  if (S_ISDIR(info.st_mode)) facts.Kind = PlaceKind::Folder;
  if (S_ISSOCK(info.st_mode)) facts.Kind = PlaceKind::Socket;
  if (S_ISFIFO(info.st_mode)) facts.Kind = PlaceKind::Fifo;
  return facts;
}

}  // namespace

int LookAtPlace(const char* path, PlaceFacts* facts) {
  *facts = PlaceFacts{PlaceKind::Nothing, 0, 0, 0};
  struct stat info;
  const int error = StatLinkPath(path, &info);
  // An absent entry is an answer, not a failure: the caller gets 0 and must look at Kind for
  // Nothing.
  if (error == ENOENT || error == ENOTDIR) return 0;
  if (error == 0) *facts = FactsOfStat(info);
  return error;
}

int OpenPlacedFile(const char* path, Descriptor* fd, bool* writable,
                   PlaceFacts* facts) {
  *writable = false;
  PlaceFacts look = {};
  int error = LookAtPlace(path, &look);
  if (error != 0) return error;
  if (look.Kind == PlaceKind::Nothing) return ENOENT;
  if (look.Kind == PlaceKind::Link) return ELOOP;
  if (look.Kind != PlaceKind::File) return EINVAL;
  constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  error = OpenPath(path, O_RDWR | Flags, 0, fd);
  *writable = error == 0;
  if (error == EACCES || error == EPERM || error == EROFS) {
    error = OpenPath(path, O_RDONLY | Flags, 0, fd);
  }
  if (error != 0) return error;
  struct stat info;
  error = StatOpen(fd->get(), &info);
  if (error == 0) {
    *facts = FactsOfStat(info);
    if (facts->Kind != PlaceKind::File) error = EINVAL;
  }
  if (error != 0) {
    fd->Reset();
    *writable = false;
  }
  return error;
}

int ResolvePath(const char* path, char* resolved, size_t size) {
  PlaceFacts look = {};
  const int error = LookAtPlace(path, &look);
  const size_t length = strlen(path);
  // A path that cannot be looked at, or where nothing stands, is copied unchanged with success, so
  // a file still to be created can be resolved too.
  if (error != 0 || look.Kind != PlaceKind::Link) {
    // The zero byte needs room as well: a path of 10 bytes needs a size of at least 11.
    if (length >= size) return ENAMETOOLONG;
    memcpy(resolved, path, length + 1);
    return 0;
  }
  char real[PATH_MAX];
  // Fails with ENOENT when the link's target does not exist.
  if (realpath(path, real) == nullptr) return LastError();
  const size_t real_length = strlen(real);
  if (real_length >= size) return ENAMETOOLONG;
  memcpy(resolved, real, real_length + 1);
  return 0;
}

int RemoveFile(const char* path) {
  while (CallRemoveFile(path) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

int RenameFile(const char* from, const char* to) {
  while (CallRenameFile(from, to) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

int SyncFolderOf(const char* path) {
  char folder[PATH_MAX];
  FolderOf(path, folder);
  Descriptor fd;
  int error = OpenPath(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd);
  if (error != 0) return error;
  while (CallSyncFolder(fd.get()) != 0) {
    // Some file systems cannot sync a folder; their entries need no sync.
    if (errno == EINVAL) break;
    if (errno != EINTR) {
      error = LastError();
      break;
    }
  }
  const int closed = fd.Close();
  return error != 0 ? error : closed;
}

int FileLength(int fd, int64_t* size) {
  struct stat info;
  while (CallLengthOf(fd, &info) != 0) {
    if (errno != EINTR) return LastError();
  }
  *size = static_cast<int64_t>(info.st_size);
  return 0;
}

// For 100 bytes at offset 500, a first read of 60 is followed by one for 40 at 560. On an error
// *got stays 0, though part of the buffer may have been filled.
int ReadFileAt(int fd, void* bytes, size_t count, int64_t offset, size_t* got) {
  unsigned char* into = static_cast<unsigned char*>(bytes);
  size_t done = 0;
  *got = 0;
  while (done < count) {
    ssize_t n =
        CallReadAt(fd, into + done, count - done,
                   static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<size_t>(n);
  }
  *got = done;
  return 0;
}

int ReadStream(int fd, void* bytes, size_t count, size_t* got) {
  *got = 0;
  for (;;) {
    // Takes what a single read gives, without filling the buffer: waiting for the rest could block
    // on a pipe that has data ready. Fewer bytes than count therefore do not mean the end.
    ssize_t n = read(fd, bytes, count);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return LastError();
  }
}

// A failure part way leaves the bytes already written in the file. A count of 0 makes no call and
// succeeds.
int WriteFileAt(int fd, const void* bytes, size_t count, int64_t offset) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n =
        CallWriteAt(fd, from + done, count - done,
                    static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n == 0) return ENOSPC;
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int CutFile(int fd, int64_t length) {
  while (CallCutAt(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

int SyncFile(int fd) {
  while (CallSyncData(fd) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

namespace {

int SetLock(int fd, int command, short type) {
  // Zeroing the structure also sets l_pid to 0, which the F_OFD commands require.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  // With the waiting command a signal only starts the wait anew; it does not give the caller a way
  // out.
  while (CallLockFile(fd, command, &lock) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

}  // namespace

int LockFile(int fd, bool exclusive) {
  return SetLock(fd, F_OFD_SETLKW,
                 static_cast<short>(exclusive ? F_WRLCK : F_RDLCK));
}

int TryLockFile(int fd) {
  const int error = SetLock(fd, F_OFD_SETLK, static_cast<short>(F_WRLCK));
  // A conflicting lock may be reported by either code, so callers need to test for EAGAIN alone.
  return error == EACCES ? EAGAIN : error;
}

int UnlockFile(int fd) {
  return SetLock(fd, F_OFD_SETLK, static_cast<short>(F_UNLCK));
}

int CloseFile(int fd) {
  // The descriptor is gone whatever close says; an interrupted close has
  // still closed it, so it is never made again.
  if (CallCloseFile(fd) != 0 && errno != EINTR) return LastError();
  return 0;
}

bool IsDeviceError(int error) {
  return error == EIO || error == ENOSPC || error == EDQUOT || error == EFBIG;
}
