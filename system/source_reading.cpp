// Reading a whole source through the same file calls as the data file.
#include "system/source_reading.h"

#include <cstdint>

#include "system/descriptor.h"
#include "system/file_io.h"

int ReadWholeSource(const char* path, std::string* text) {
  // Standard input, descriptor 0, when there is no path; the file at path,
  // owned here, else.
  Descriptor opened;
  int fd = 0;
  if (path != nullptr) {
    int64_t size = 0;
    const int error = OpenStream(path, &opened, &size);
    if (error != 0) return error;
    fd = opened.get();
    text->reserve(static_cast<size_t>(size));
  }
  char block[64 * 1024];
  int error = 0;
  for (;;) {
    size_t got = 0;
    // A pipe, a FIFO or a terminal is read as it comes.
    error = ReadStream(fd, block, sizeof(block), &got);
    if (error != 0 || got == 0) break;
    text->append(block, got);
  }
  const int closed = opened.Close();
  return error != 0 ? error : closed;
}

int ReadSourceHead(const char* path, size_t limit, std::string* text) {
  Descriptor fd;
  int64_t size = 0;
  int error = OpenStream(path, &fd, &size);
  if (error != 0) return error;
  text->resize(limit);
  size_t got = 0;
  error = ReadFileAt(fd.get(), &(*text)[0], limit, 0, &got);
  text->resize(got);
  const int closed = fd.Close();
  return error != 0 ? error : closed;
}
