// File calls for the data file: open, create, read and write at an offset,
// size, cut, sync, lock and close.
//
// Every routine returns 0 on success or the system's error code (errno) of
// the call that failed, so that each caller can name the failing site and
// each front end can put the error in its own words. An interrupted call
// (EINTR) is made again and a short transfer is continued: neither is ever a
// failure. Only a regular file can be opened: anything else at the path
// would either hang the program (a FIFO) or is no data file at all.
#ifndef QUILLON_SYSTEM_FILE_IO_H_
#define QUILLON_SYSTEM_FILE_IO_H_

#include <cstddef>
#include <cstdint>

class Descriptor;

// What an open that failed found at the path.
struct OpenLook {
  bool Missing;     // no file there, though its folder exists
  bool NotRegular;  // something there, but not a regular file
  bool Link;        // the path names a symbolic link, which was followed
};

// Opens the existing regular file at path for reading and writing (or, with
// read_only, for reading alone), without any lock, and stores its
// descriptor in *fd. On a failure returns why: the
// failed call's own code, or EISDIR or EACCES for a directory or any other
// thing that is not a regular file; *look then says what is at the path.
int OpenExistingFile(const char* path, bool read_only, Descriptor* fd,
                     OpenLook* look);

// Creates a new empty file at path, failing with EEXIST if anything is there
// already (a symbolic link included, which is never followed), and stores
// its descriptor, open for reading and writing, in *fd.
int CreateNewFile(const char* path, Descriptor* fd);

// Creates a new file at path that only its owner may read or write (0600),
// failing with EEXIST if anything is there (a symbolic link included,
// never followed), and stores its descriptor in *fd.
int CreatePrivateFile(const char* path, Descriptor* fd);

// What a file made beside the data file takes over from it.
struct FileFacts {
  uint64_t Inode;
  unsigned Permissions;  // the mode's permission bits
  unsigned Owner;
  unsigned Group;
};

// Stores the facts of the open file in *facts.
int FactsOf(int fd, FileFacts* facts);

// Creates a new file at path for reading and writing, failing with EEXIST
// if anything is there (a symbolic link included, never followed), that
// gives no more access than like: its group (as root, its owner and group)
// and its read and write bits, and no ACL entry its folder would give it;
// where this user may not give it like's group, only its owner may read or
// write it. All is set before anyone but its maker can open it.
int CreateFileLike(const char* path, const FileFacts& like, Descriptor* fd);

// Creates a file without a name in the folder of path, for reading and
// writing, that gives no more access than like, as CreateFileLike does; it
// appears in the folder only once NameFile names it, so that no one ever
// finds it there unfinished. EOPNOTSUPP where the file system makes no
// such file.
int CreateUnnamedFileLike(const char* path, const FileFacts& like,
                          Descriptor* fd);

// Sets *same to whether path names the file open as fd (its device and
// inode), never following a symbolic link at path.
int NamesOpenFile(const char* path, int fd, bool* same);

// Names the unnamed file open as fd path; EEXIST when anything stands
// there, which is never replaced.
int NameFile(int fd, const char* path);

// Tells whether this user may make a file in the folder of path: 0, or the
// errno of the try.
int MayMakeFileBeside(const char* path);

// What stands at a path, seen without following a symbolic link.
enum class PlaceKind : uint8_t {
  Nothing,  // no entry (or a part of the path is no folder)
  File,
  Link,
  Folder,
  Socket,
  Fifo,
  Device,
};

struct PlaceFacts {
  PlaceKind Kind;
  unsigned Owner;
  uint64_t Links;  // the names the file has
  int64_t Size;
};

// Tells what stands at path, never following a symbolic link.
int LookAtPlace(const char* path, PlaceFacts* facts);

// Opens the regular file at path for reading and, where this user may, for
// writing too (*writable says which), never through a symbolic link
// (ELOOP) and never anything else that is no regular file (EINVAL), which
// is not even opened; *facts are those of the file opened, from its
// descriptor, so that a file put in place between the look and the open is
// the one described.
int OpenPlacedFile(const char* path, Descriptor* fd, bool* writable,
                   PlaceFacts* facts);

// Writes into resolved (size bytes) the path of the file that path names:
// path itself, unless it names a symbolic link, which is then followed to
// the file's own place. ENAMETOOLONG when it does not fit.
int ResolvePath(const char* path, char* resolved, size_t size);

// Opens whatever the user named at path for reading, as a stream: a file, a
// pipe or a device, through symbolic links (naming it is the point); a
// folder is EISDIR. *size receives a regular file's length, else 0.
int OpenStream(const char* path, Descriptor* fd, int64_t* size);

// Removes the folder entry at path (a link itself, not what it names).
int RemoveFile(const char* path);

// Puts the file at from in the place of path to, replacing what is there
// (a symbolic link itself, never its target), in one step.
int RenameFile(const char* from, const char* to);

// Forces the entry of a file just created or removed at path to the disk,
// by syncing the folder that holds it.
int SyncFolderOf(const char* path);

// Stores the file's length in bytes in *size.
int FileLength(int fd, int64_t* size);

// Reads up to count bytes at offset; *got receives the number read, which is
// less than count only at the end of the file.
int ReadFileAt(int fd, void* bytes, size_t count, int64_t offset, size_t* got);

// Reads up to count bytes from where a stream (a pipe, say) stands; *got
// receives how many, 0 at its end.
int ReadStream(int fd, void* bytes, size_t count, size_t* got);

// Writes all count bytes at offset. A write that stores nothing at all
// fails as a full disk (ENOSPC).
int WriteFileAt(int fd, const void* bytes, size_t count, int64_t offset);

// Cuts (or extends) the file to length bytes.
int CutFile(int fd, int64_t length);

// Forces the file's data, and what is needed to read it back, to the disk.
int SyncFile(int fd);

// Locks the whole file, shared or exclusive, waiting as long as another
// holds a lock that conflicts. The lock belongs to the open file, not to
// the process, and it conflicts with the classic fcntl and lockf locks of
// other programs; closing the file releases it.
int LockFile(int fd, bool exclusive);

// Locks the whole file exclusively, as LockFile does, unless another holds
// a lock of it: then fails with EAGAIN at once.
int TryLockFile(int fd);

// Releases the lock taken by LockFile.
int UnlockFile(int fd);

// Closes the descriptor, which is released even when the close fails.
int CloseFile(int fd);

// Tells whether an error code says that the device failed or is full, as
// opposed to the file being absent or out of reach for this user.
bool IsDeviceError(int error);

#endif  // QUILLON_SYSTEM_FILE_IO_H_
