// POSIX file calls behind the data file operations.
#include "system/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "system/termination.h"

namespace {

// Copies a length-prefixed path into a NUL-terminated one.
void TerminatePath(const unsigned char* path, int length, char* out) {
  memcpy(out, path, static_cast<size_t>(length));
  out[length] = '\0';
}

// Tells whether the directory part of path names an existing directory.
bool DirectoryExists(const char* path) {
  char directory[257];
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) {
    strcpy(directory, ".");
  } else if (slash == path) {
    strcpy(directory, "/");
  } else {
    size_t length = static_cast<size_t>(slash - path);
    memcpy(directory, path, length);
    directory[length] = '\0';
  }
  struct stat info;
  return stat(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

constexpr int OpenFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Clears O_NONBLOCK, which only served to keep the open itself from waiting.
int MakeBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return ErrorNumberFor(errno);
  }
  return 0;
}

}  // namespace

OpenOutcome OpenExistingFile(const unsigned char* path, int length, int* fd,
                             int* error_number) {
  char name[256];
  TerminatePath(path, length, name);
  struct stat info;
  int opened = -1;
  // Each failing call reports its own errno, so branches look alike.
  if (stat(name, &info) != 0) {  // NOLINT(bugprone-branch-clone)
    *error_number = ErrorNumberFor(errno);
  } else if (!S_ISREG(info.st_mode)) {
    // Checked before the open, since opening a device can have effects.
    *error_number = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
  } else if ((opened = open(name, OpenFlags)) < 0) {
    *error_number = ErrorNumberFor(errno);
  } else if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
    // The path was replaced between the two looks.
    close(opened);
    opened = -1;
    *error_number = EACCES;
  } else if ((*error_number = MakeBlocking(opened)) != 0) {
    close(opened);
    opened = -1;
  }
  if (opened >= 0) {
    *fd = opened;
    return OpenDone;
  }
  bool missing = *error_number == ENOENT && DirectoryExists(name);
  return missing ? OpenMissing : OpenRefused;
}

int CreateNewFile(const unsigned char* path, int length, int* fd) {
  char name[256];
  TerminatePath(path, length, name);
  int opened = open(name, OpenFlags | O_CREAT | O_EXCL, 0666);
  if (opened < 0) return ErrorNumberFor(errno);
  int status = MakeBlocking(opened);
  if (status != 0) {
    close(opened);
    return status;
  }
  *fd = opened;
  return 0;
}

int FileLength(int fd, int64_t* size) {
  struct stat info;
  if (fstat(fd, &info) != 0) return ErrorNumberFor(errno);
  *size = static_cast<int64_t>(info.st_size);
  return 0;
}

int ReadFileAt(int fd, void* bytes, size_t count, int64_t offset, size_t* got) {
  unsigned char* into = static_cast<unsigned char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, into + done, count - done,
                      static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorNumberFor(errno);
    }
    done += static_cast<size_t>(n);
  }
  *got = done;
  return 0;
}

int WriteFileAt(int fd, const void* bytes, size_t count, int64_t offset) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd, from + done, count - done,
                       static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n == 0) return ShortWriteError;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorNumberFor(errno);
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int CutFile(int fd, int64_t length) {
  while (ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return ErrorNumberFor(errno);
  }
  return 0;
}

int CloseFile(int fd) {
  // A failed close has still released the descriptor; never retry it.
  if (close(fd) != 0 && errno != EINTR) return ErrorNumberFor(errno);
  return 0;
}
