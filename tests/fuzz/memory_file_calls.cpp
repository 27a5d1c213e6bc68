// The file calls of the fuzz build, acting on the one file in memory. They
// behave as the system's do for the program's uses: regular file and folder
// status, exclusive creation (of the data file alone), reads and writes at an
// offset (a write past the end fills the gap with zero bytes), cuts, and syncs
// and locks that always succeed since nothing else shares the file.
#include <errno.h>

#include <cstring>

#include "system/file_calls.h"
#include "tests/fuzz/memory_file.h"

namespace {

// Descriptors handed out for the file and for its folder, far above any the
// process holds, so that a mix-up with a real descriptor shows at once.
constexpr int FileFd = 900;
constexpr int FolderFd = 901;

std::string file_path;
std::string folder_path;
std::string content;
bool exists = false;
int open_count = 0;

int Fail(int error) {
  errno = error;
  return -1;
}

void FillStatus(struct stat* info, bool folder) {
  memset(info, 0, sizeof(*info));
  info->st_mode = folder ? S_IFDIR | 0777 : S_IFREG | 0666;
  info->st_size = folder ? 0 : static_cast<off_t>(content.size());
}

}  // namespace

void SetMemoryFile(const std::string& path, const std::string& bytes) {
  file_path = path;
  size_t slash = path.rfind('/');
  folder_path = slash == std::string::npos ? "." : path.substr(0, slash);
  content = bytes;
  exists = true;
}

void RemoveMemoryFile() {
  content.clear();
  exists = false;
}

const std::string& MemoryFileBytes() { return content; }
bool MemoryFileExists() { return exists; }
int OpenMemoryFiles() { return open_count; }

int CallOpenFile(const char* path, int flags, mode_t) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return Fail(EACCES);
  if (folder_path == path) {
    ++open_count;
    return FolderFd;
  }
  // Nothing else can be made in the folder: changes go without a journal.
  if (file_path != path) return Fail((flags & O_CREAT) != 0 ? EACCES : ENOENT);
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    if (exists) return Fail(EEXIST);
    exists = true;
    content.clear();
  }
  if (!exists) return Fail(ENOENT);
  ++open_count;
  return FileFd;
}

int CallStatPath(const char* path, struct stat* info) {
  if (folder_path == path) {
    FillStatus(info, true);
    return 0;
  }
  if (file_path != path || !exists) return Fail(ENOENT);
  FillStatus(info, false);
  return 0;
}

int CallStatLink(const char* path, struct stat* info) {
  return CallStatPath(path, info);
}

int CallStatOpen(int fd, struct stat* info) {
  if (fd != FileFd && fd != FolderFd) return Fail(EBADF);
  FillStatus(info, fd == FolderFd);
  return 0;
}

ssize_t CallReadAt(int fd, void* bytes, size_t count, off_t offset) {
  if (fd != FileFd) return Fail(EBADF);
  const size_t at = static_cast<size_t>(offset);
  if (at >= content.size()) return 0;
  const size_t n = count < content.size() - at ? count : content.size() - at;
  memcpy(bytes, content.data() + at, n);
  return static_cast<ssize_t>(n);
}

ssize_t CallWriteAt(int fd, const void* bytes, size_t count, off_t offset) {
  if (fd != FileFd) return Fail(EBADF);
  const size_t at = static_cast<size_t>(offset);
  if (content.size() < at + count) content.resize(at + count, '\0');
  memcpy(&content[at], bytes, count);
  return static_cast<ssize_t>(count);
}

int CallLengthOf(int fd, struct stat* info) { return CallStatOpen(fd, info); }

int CallCutAt(int fd, off_t length) {
  if (fd != FileFd) return Fail(EBADF);
  content.resize(static_cast<size_t>(length), '\0');
  return 0;
}

int CallSyncData(int fd) { return fd == FileFd ? 0 : Fail(EBADF); }

int CallSyncFolder(int fd) { return fd == FolderFd ? 0 : Fail(EBADF); }

int CallCloseFile(int fd) {
  if (fd != FileFd && fd != FolderFd) return Fail(EBADF);
  --open_count;
  return 0;
}

int CallLockFile(int fd, int, struct flock*) {
  return fd == FileFd ? 0 : Fail(EBADF);
}

int CallRemoveFile(const char*) { return Fail(ENOENT); }

int CallRenameFile(const char*, const char*) { return Fail(EACCES); }

int CallModeFile(int fd, mode_t) { return fd == FileFd ? 0 : Fail(EBADF); }

int CallOwnFile(int fd, uid_t, gid_t) { return fd == FileFd ? 0 : Fail(EBADF); }

int CallLinkFile(int, const char*) { return Fail(EACCES); }

ssize_t CallGetAttribute(int, const char*, void*, size_t) {
  return Fail(ENODATA);
}

int CallRemoveAttribute(int, const char*) { return Fail(ENODATA); }
