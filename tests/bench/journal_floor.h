// The journal work every change must at least do, for the floors: the old
// bytes from `from` to `to` copied into a new file beside the data file
// after a 48-byte header, with an XXH3 checksum of both, synced with its
// folder entry before the change; then, after the change is synced, the
// journal removed and the folder synced. Plain calls, 64 KiB at a time.
#ifndef QUILLON_TESTS_BENCH_JOURNAL_FLOOR_H_
#define QUILLON_TESTS_BENCH_JOURNAL_FLOOR_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace journal_floor {

inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

inline bool SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  return fd >= 0 && fsync(fd) == 0 && close(fd) == 0;
}

// Saves the bytes from to to of the open data file fd at path.
inline bool Begin(int fd, const std::string& path, off_t from, off_t to) {
  static char block[64 * 1024];
  const std::string journal = path + "-journal";
  const int out =
      open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (out < 0) return false;
  XXH3_state_t state;
  memset(&state, 0, sizeof(state));
  XXH3_64bits_reset(&state);
  char header[48] = {};
  XXH3_64bits_update(&state, header, sizeof(header));
  for (off_t at = from; at < to;) {
    const off_t left = to - at;
    const size_t want = left < static_cast<off_t>(sizeof(block))
                            ? static_cast<size_t>(left)
                            : sizeof(block);
    const ssize_t got = pread(fd, block, want, at);
    if (got <= 0) return false;
    XXH3_64bits_update(&state, block, static_cast<size_t>(got));
    if (pwrite(out, block, static_cast<size_t>(got), 48 + at - from) != got) {
      return false;
    }
    at += got;
  }
  const uint64_t sum = XXH3_64bits_digest(&state);
  memcpy(header + 40, &sum, sizeof(sum));
  return pwrite(out, header, sizeof(header), 0) == 48 && fdatasync(out) == 0 &&
         close(out) == 0 && SyncFolder(path);
}

// Commits: the journal goes, and its folder entry with it.
inline bool Commit(const std::string& path) {
  return unlink((path + "-journal").c_str()) == 0 && SyncFolder(path);
}

}  // namespace journal_floor

#endif  // QUILLON_TESTS_BENCH_JOURNAL_FLOOR_H_
