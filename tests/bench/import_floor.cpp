// The reference of an import: the essential work of importing a CSV source
// of new users, in plain code, one pass, and nothing more. It reads the
// source whole, checks its UTF-8 once, splits its RFC 4180 fields, maps
// each name to CP437 by a table, upper-cases and trims it, checks its
// length and the Sec and Exp fields, and refuses a name carried twice
// through one open-addressing set of hashes; then it takes the file's
// lock, enters the names of the records the file holds, journals its old
// length, writes the new records a block at a time, syncs and commits.
//   import_floor FILE SOURCE
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "journal_floor.h"

namespace {

constexpr size_t RecordSize = 514;
constexpr size_t NameLimit = 25;
constexpr size_t MaxRecords = 32767;

// The record's fields at their offsets: the length byte, then the names'
// characters, each in a field of 256 bytes; then Sec and Exp.
constexpr size_t RealAt = 0;
constexpr size_t AliasAt = 256;
constexpr size_t SecAt = 512;
constexpr size_t ExpAt = 513;

// CP437's byte for each code point above 127 it maps, sorted by point.
struct Mapped {
  uint32_t Point;
  unsigned char Byte;
};
std::vector<Mapped> high;

bool MakeTable() {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;  // NOLINT
  for (unsigned byte = 128; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    uint32_t point = 0;
    char* in_at = in;
    size_t in_left = 1;
    char* out_at = reinterpret_cast<char*>(&point);
    size_t out_left = sizeof(point);
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == 0) {
      high.push_back({point, static_cast<unsigned char>(byte)});
    }
  }
  iconv_close(cd);
  std::sort(high.begin(), high.end(),
            [](const Mapped& a, const Mapped& b) { return a.Point < b.Point; });
  return true;
}

bool ValidUtf8(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || length > n - i) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    if (length == 3 &&
        ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0))) {
      return false;
    }
    if (length == 4 &&
        ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] >= 0x90))) {
      return false;
    }
    i += length;
  }
  return true;
}

// A field of the source: its bytes, and whether it was quoted (its ""
// pairs then stand for one ").
struct Field {
  const unsigned char* At;
  size_t Length;
  bool Quoted;
};

// Splits the row at *at into up to four fields; false at the end.
bool SplitRow(const unsigned char* s, size_t n, size_t* at, Field* fields,
              size_t* count) {
  size_t i = *at;
  if (i >= n) return false;
  *count = 0;
  for (;;) {
    Field field = {s + i, 0, false};
    if (i < n && s[i] == '"') {
      field.Quoted = true;
      field.At = s + ++i;
      while (i < n && !(s[i] == '"' && (i + 1 >= n || s[i + 1] != '"'))) {
        i += s[i] == '"' ? 2 : 1;
      }
      field.Length = static_cast<size_t>(s + i - field.At);
      ++i;
    } else {
      while (i < n && s[i] != ',' && s[i] != '\n' && s[i] != '\r') ++i;
      field.Length = static_cast<size_t>(s + i - field.At);
    }
    if (*count < 4) fields[(*count)++] = field;
    if (i < n && s[i] == ',') {
      ++i;
      continue;
    }
    if (i < n && s[i] == '\r') ++i;
    if (i < n && s[i] == '\n') ++i;
    *at = i;
    return true;
  }
}

// Makes field a stored name at out (length byte, NameLimit characters);
// false when it is none.
bool MakeName(const Field& field, unsigned char* out) {
  unsigned char name[256];
  size_t length = 0;
  const unsigned char* s = field.At;
  for (size_t i = 0; i < field.Length;) {
    uint32_t point = s[i];
    size_t step = 1;
    if (point >= 0x80) {
      step = point >= 0xF0 ? 4 : point >= 0xE0 ? 3 : 2;
      point &= 0x7Fu >> step;
      for (size_t k = 1; k < step; ++k) point = point << 6 | (s[i + k] & 0x3F);
    } else if (field.Quoted && point == '"') {
      step = 2;
    }
    i += step;
    unsigned char byte = static_cast<unsigned char>(point);
    if (point >= 0x80) {
      const auto found = std::lower_bound(
          high.begin(), high.end(), point,
          [](const Mapped& m, uint32_t p) { return m.Point < p; });
      if (found == high.end() || found->Point != point) return false;
      byte = found->Byte;
    } else if (point < 32 || point == 127) {
      return false;
    } else if (point >= 'a' && point <= 'z') {
      byte = static_cast<unsigned char>(point - 'a' + 'A');
    }
    if (length == 255) return false;
    name[1 + length++] = byte;
  }
  while (length > 0 && name[length] == ' ') --length;
  if (length == 0 || length > NameLimit) return false;
  name[0] = static_cast<unsigned char>(length);
  memcpy(out, name, 1 + length);
  return true;
}

// The set of names carried: each slot the hash's low half and the place of
// the name, in the records written or in the file, 0 when empty.
struct Slot {
  uint32_t Hash;
  uint32_t Place;
};
constexpr size_t SetSize = size_t{1} << 17;  // over twice 65,534 names
Slot set[SetSize];

// The new users, kept small until they are written (both names with their
// length bytes, Sec and Exp), and the names of the file's records; a
// place's low bit tells which.
constexpr size_t UserSize = 2 * (1 + NameLimit) + 2;
std::vector<unsigned char> users;
std::vector<unsigned char> old_names;

const unsigned char* NameAt(uint32_t place, int which) {
  const size_t index = (place >> 1) - 1;
  const unsigned char* names = (place & 1) != 0
                                   ? old_names.data() + index * 2 * 26
                                   : users.data() + index * UserSize;
  return names + static_cast<size_t>(which) * 26;
}

bool SameName(uint32_t place, const unsigned char* name) {
  for (int which = 0; which < 2; ++which) {
    const unsigned char* other = NameAt(place, which);
    if (other[0] == name[0] && memcmp(other + 1, name + 1, name[0]) == 0) {
      return true;
    }
  }
  return false;
}

// Enters name under place; false when a place holds it already.
bool Enter(const unsigned char* name, uint32_t place) {
  const uint64_t hash = XXH3_64bits(name, 1 + name[0]);
  const uint32_t low = static_cast<uint32_t>(hash);
  for (size_t i = static_cast<size_t>(hash >> 47) & (SetSize - 1);;
       i = (i + 1) & (SetSize - 1)) {
    if (set[i].Place == 0) {
      set[i] = {low, place};
      return true;
    }
    if (set[i].Hash == low && set[i].Place != place &&
        SameName(set[i].Place, name)) {
      return false;
    }
  }
}

bool Import(const char* path, const char* source_path) {
  if (!MakeTable()) return false;
  const int in = open(source_path, O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return false;
  std::vector<unsigned char> source(static_cast<size_t>(info.st_size));
  for (size_t got = 0; got < source.size();) {
    const ssize_t n = read(in, source.data() + got, source.size() - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  close(in);
  const unsigned char* s = source.data();
  const size_t n = source.size();
  if (!ValidUtf8(s, n)) return false;
  // The header row: the columns of the names, Sec and Exp.
  size_t at = 0;
  Field fields[4];
  size_t count = 0;
  if (!SplitRow(s, n, &at, fields, &count) || count < 2) return false;
  const size_t lines = static_cast<size_t>(std::count(s, s + n, '\n')) + 1;
  users.reserve(std::min(lines, MaxRecords + 1) * UserSize);
  uint32_t index = 0;
  while (SplitRow(s, n, &at, fields, &count)) {
    if (count < 2) return false;
    const size_t start = users.size();
    users.resize(start + UserSize);
    unsigned char* user = users.data() + start;
    ++index;
    if (!MakeName(fields[0], user) || !MakeName(fields[1], user + 26)) {
      return false;
    }
    unsigned sec = 0;
    if (count > 2) {
      if (fields[2].Length > 3) return false;
      for (size_t k = 0; k < fields[2].Length; ++k) {
        const unsigned char c = fields[2].At[k];
        if (c < '0' || c > '9') return false;
        sec = sec * 10 + (c - '0');
      }
      if (sec > 255) return false;
    }
    user[52] = static_cast<unsigned char>(sec);
    user[53] = 'N';
    if (count > 3 && fields[3].Length > 0) {
      if (fields[3].Length != 1) return false;
      user[53] = fields[3].At[0];
    }
    if (!Enter(user, index << 1) || !Enter(user + 26, index << 1)) {
      return false;
    }
  }
  // Under the lock: the file's names, then the change.
  const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0 || fstat(fd, &info) != 0) {
    return false;
  }
  const size_t old_count = static_cast<size_t>(info.st_size) / RecordSize;
  if (old_count + index > MaxRecords) return false;
  static unsigned char block[128 * RecordSize];
  old_names.resize(old_count * 2 * 26);
  for (size_t done = 0; done < old_count;) {
    const size_t want = std::min<size_t>(128, old_count - done);
    if (pread(fd, block, want * RecordSize,
              static_cast<off_t>(done * RecordSize)) !=
        static_cast<ssize_t>(want * RecordSize)) {
      return false;
    }
    for (size_t k = 0; k < want; ++k) {
      unsigned char* kept = old_names.data() + (done + k) * 2 * 26;
      memcpy(kept, block + k * RecordSize + RealAt, 26);
      memcpy(kept + 26, block + k * RecordSize + AliasAt, 26);
      const uint32_t place = static_cast<uint32_t>(done + k + 1) << 1 | 1;
      if (!Enter(kept, place) || !Enter(kept + 26, place)) return false;
    }
    done += want;
  }
  const off_t end = static_cast<off_t>(old_count * RecordSize);
  if (!journal_floor::Begin(fd, path, end, end)) return false;
  for (size_t done = 0; done < index;) {
    const size_t want = std::min<size_t>(128, index - done);
    memset(block, 0, want * RecordSize);
    for (size_t k = 0; k < want; ++k) {
      const unsigned char* user = users.data() + (done + k) * UserSize;
      unsigned char* record = block + k * RecordSize;
      memcpy(record + RealAt, user, 1 + user[0]);
      memcpy(record + AliasAt, user + 26, 1 + user[26]);
      record[SecAt] = user[52];
      record[ExpAt] = user[53];
    }
    if (pwrite(fd, block, want * RecordSize,
               end + static_cast<off_t>(done * RecordSize)) !=
        static_cast<ssize_t>(want * RecordSize)) {
      return false;
    }
    done += want;
  }
  return fdatasync(fd) == 0 && journal_floor::Commit(path) && close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: import_floor FILE SOURCE\n");
    return 2;
  }
  return Import(argv[1], argv[2]) ? 0 : 1;
}
