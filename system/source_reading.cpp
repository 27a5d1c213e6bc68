// Reading a whole source through the same file calls as the data file.
#include "system/source_reading.h"

#include <cstdint>

#include "system/file_io.h"

int ReadWholeSource(const char* path, std::string* text) {
  int fd = 0;
  if (path != nullptr) {
    OpenLook look = {false, false};
    const int error = OpenExistingFile(path, true, &fd, &look);
    if (error != 0) return error;
  }
  char block[64 * 1024];
  int error = 0;
  for (int64_t offset = 0;;) {
    size_t got = 0;
    // Standard input may be a pipe: it is read as it comes.
    error = path == nullptr
                ? ReadStream(fd, block, sizeof(block), &got)
                : ReadFileAt(fd, block, sizeof(block), offset, &got);
    if (error != 0 || got == 0) break;
    text->append(block, got);
    offset += static_cast<int64_t>(got);
  }
  if (path != nullptr) {
    const int closed = CloseFile(fd);
    if (error == 0) error = closed;
  }
  return error;
}
