// Reading a whole source that is not the data file: the rows a companion
// tool's import takes, from a file or from standard input.
#ifndef QUILLON_SYSTEM_SOURCE_READING_H_
#define QUILLON_SYSTEM_SOURCE_READING_H_

#include <cstddef>
#include <string>

// Reads the whole of what path names (a file, a FIFO, /dev/stdin, a
// process substitution), or of standard input when path is nullptr, into
// text; returns 0 or the errno of the failed call.
int ReadWholeSource(const char* path, std::string* text);

// Reads at most limit bytes from the start of the file at path into text
// (less at its end); returns 0 or the errno of the failed call.
int ReadSourceHead(const char* path, size_t limit, std::string* text);

#endif  // QUILLON_SYSTEM_SOURCE_READING_H_
