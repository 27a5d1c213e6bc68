// The close of an owned descriptor (descriptor.h), through the file calls.
#include "system/descriptor.h"

#include "system/file_io.h"

int Descriptor::Close() {
  if (fd_ < 0) return 0;
  const int error = CloseFile(fd_);
  fd_ = -1;
  return error;
}
