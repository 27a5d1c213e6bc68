// The floor of a removal: the journal of the whole file, the plain copy of
// its tail one record down, in 64 KiB blocks from the front, then the cut,
// the sync and the journal's commit that the editor makes before it
// reports the removal done. What any removal of the first record must at
// least do. An optional count repeats it, as a session
// that removes the first record that many times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "journal_floor.h"

namespace {

// Moves the tail of path one record down and cuts the last record off.
bool RemoveFirstRecord(const char* path) {
  const off_t record = 514;
  static char block[64 * 1024];
  int fd = open(path, O_RDWR);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  if (!journal_floor::Begin(fd, path, 0, info.st_size)) return false;
  for (off_t from = record; from < info.st_size;) {
    ssize_t got = pread(fd, block, sizeof(block), from);
    if (got <= 0) return false;
    if (pwrite(fd, block, static_cast<size_t>(got), from - record) != got)
      return false;
    from += got;
  }
  return ftruncate(fd, info.st_size - record) == 0 && fdatasync(fd) == 0 &&
         journal_floor::Commit(path) && close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: tail_copy FILE [TIMES]\n");
    return 2;
  }
  const int times = argc == 3 ? atoi(argv[2]) : 1;
  for (int i = 0; i < times; ++i) {
    if (!RemoveFirstRecord(argv[1])) return 1;
  }
  return 0;
}
