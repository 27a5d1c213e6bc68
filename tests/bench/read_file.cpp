// The floor of a search: the plain reading of a file in 64 KiB blocks from
// the front, the count given times over, in one process. Unlike cat it does
// nothing per file but open, read and close, so that repeating it shows how
// the cost of reading itself grows with the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Reads path from the front to its end.
bool ReadWhole(const char* path) {
  static char block[64 * 1024];
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  off_t offset = 0;
  for (;;) {
    ssize_t got = pread(fd, block, sizeof(block), offset);
    if (got < 0) return false;
    if (got == 0) break;
    offset += got;
  }
  return close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: read_file FILE TIMES\n");
    return 2;
  }
  const int times = atoi(argv[2]);
  for (int i = 0; i < times; ++i) {
    if (!ReadWhole(argv[1])) return 1;
  }
  return 0;
}
