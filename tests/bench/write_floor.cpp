// The floor of an addition or of a change of names: the plain reading of
// the file, whole, as many times as the editor must read it, then the
// journal (of nothing but the length, for an append; of the record, for an
// overwrite), the write of one record (after the last one, or over the
// first), the sync and the commit that the editor makes before it reports
// the change done. An optional count
// repeats it, as a session that makes that many changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "journal_floor.h"

namespace {

constexpr off_t RecordSize = 514;

bool ReadWhole(int fd) {
  static char block[64 * 1024];
  for (off_t offset = 0;;) {
    ssize_t got = pread(fd, block, sizeof(block), offset);
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
  }
}

bool WriteOnce(const char* path, int reads, bool append) {
  static char record[RecordSize];
  int fd = open(path, O_RDWR);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  for (int i = 0; i < reads; ++i) {
    if (!ReadWhole(fd)) return false;
  }
  const off_t at = append ? info.st_size / RecordSize * RecordSize : 0;
  return journal_floor::Begin(fd, path, at, append ? at : RecordSize) &&
         pwrite(fd, record, sizeof(record), at) == RecordSize &&
         fdatasync(fd) == 0 && journal_floor::Commit(path) && close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 4 && argc != 5) ||
      (strcmp(argv[3], "append") != 0 && strcmp(argv[3], "overwrite") != 0)) {
    fprintf(stderr, "usage: write_floor FILE READS append|overwrite [TIMES]\n");
    return 2;
  }
  const int reads = atoi(argv[2]);
  const bool append = strcmp(argv[3], "append") == 0;
  const int times = argc == 5 ? atoi(argv[4]) : 1;
  for (int i = 0; i < times; ++i) {
    if (!WriteOnce(argv[1], reads, append)) return 1;
  }
  return 0;
}
