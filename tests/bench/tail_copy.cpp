// The floor of a removal: the plain copy of a file's tail one record down,
// in 64 KiB blocks from the front, then the cut. What any removal of the
// first record must at least do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tail_copy FILE\n");
    return 2;
  }
  const off_t record = 514;
  static char block[64 * 1024];
  int fd = open(argv[1], O_RDWR);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  for (off_t from = record; from < info.st_size;) {
    ssize_t got = pread(fd, block, sizeof(block), from);
    if (got <= 0) return 1;
    if (pwrite(fd, block, static_cast<size_t>(got), from - record) != got)
      return 1;
    from += got;
  }
  if (ftruncate(fd, info.st_size - record) != 0 || close(fd) != 0) return 1;
  return 0;
}
