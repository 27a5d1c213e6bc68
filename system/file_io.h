// File calls for the data file: open without blocking, create, read and
// write at an offset, size, cut and close.
//
// Every call returns an error number as the run-time error report numbers
// them (0 for success), so the data file operations can name the failing
// site themselves. Only a regular file can be opened: anything else at the
// path would either hang the program (a FIFO) or is no data file at all.
#ifndef QUILLON_SYSTEM_FILE_IO_H_
#define QUILLON_SYSTEM_FILE_IO_H_

#include <cstddef>
#include <cstdint>

// Result of opening an existing file.
enum OpenOutcome {
  OpenDone,     // opened for reading and writing
  OpenMissing,  // no file by that name, but its directory exists
  OpenRefused,  // any other failure: no directory, no rights, not a file...
};

// Opens the existing regular file at path (length bytes, no NUL) for reading
// and writing, without any lock, and stores its descriptor in *fd. On a
// failure *error_number receives why: the system's code, or EISDIR and
// EACCES for a directory and any other thing that is not a regular file.
OpenOutcome OpenExistingFile(const unsigned char* path, int length, int* fd,
                             int* error_number);

// Creates a new empty file at path, failing if anything is there already,
// and stores its descriptor, open for reading and writing, in *fd.
int CreateNewFile(const unsigned char* path, int length, int* fd);

// Stores the file's length in bytes in *size.
int FileLength(int fd, int64_t* size);

// Reads up to count bytes at offset; *got receives the number read, which is
// less than count only at the end of the file.
int ReadFileAt(int fd, void* bytes, size_t count, int64_t offset, size_t* got);

// Writes all count bytes at offset; storing fewer is a ShortWriteError.
int WriteFileAt(int fd, const void* bytes, size_t count, int64_t offset);

// Cuts the file to length bytes.
int CutFile(int fd, int64_t length);

// Closes the descriptor.
int CloseFile(int fd);

#endif  // QUILLON_SYSTEM_FILE_IO_H_
