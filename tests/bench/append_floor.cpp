// The floor of an import: the plain reading of the file, whole, then the
// journal of its length, the write of the new records after its last one
// in one write, the sync and the journal's commit; or, with "copy SOURCE",
// the same with the copy of SOURCE into the file, as cp and a sync would
// make the file an import of everything makes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "journal_floor.h"

namespace {

constexpr off_t RecordSize = 514;

bool Append(const char* path, long records) {
  static char block[64 * 1024];
  int fd = open(path, O_RDWR);
  if (fd < 0) return false;
  off_t offset = 0;
  for (;;) {
    ssize_t got = pread(fd, block, sizeof(block), offset);
    if (got < 0) return false;
    if (got == 0) break;
    offset += got;
  }
  std::vector<char> rows(static_cast<size_t>(records * RecordSize), 'r');
  const off_t at = offset / RecordSize * RecordSize;
  return journal_floor::Begin(fd, path, at, at) &&
         pwrite(fd, rows.data(), rows.size(), at) ==
             static_cast<ssize_t>(rows.size()) &&
         fdatasync(fd) == 0 && journal_floor::Commit(path) && close(fd) == 0;
}

bool Copy(const char* source, const char* path) {
  static char block[64 * 1024];
  int in = open(source, O_RDONLY);
  int out = open(path, O_RDWR | O_CREAT, 0644);
  if (in < 0 || out < 0 || !journal_floor::Begin(out, path, 0, 0)) {
    return false;
  }
  for (;;) {
    ssize_t got = read(in, block, sizeof(block));
    if (got < 0) return false;
    if (got == 0) break;
    if (write(out, block, static_cast<size_t>(got)) != got) return false;
  }
  close(in);
  return fdatasync(out) == 0 && journal_floor::Commit(path) && close(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[2], "copy") == 0) {
    return Copy(argv[3], argv[1]) ? 0 : 1;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: append_floor FILE RECORDS | FILE copy SOURCE\n");
    return 2;
  }
  return Append(argv[1], atol(argv[2])) ? 0 : 1;
}
