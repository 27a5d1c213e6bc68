// The references of an edit of the whole list, in plain code.
//
//   edit_floor show FILE FOLDER: up to the editor's start. The file read
//   whole under a shared lock, a text of a line a record made of it in one
//   buffer, a private folder made and the text written into it.
//
//   edit_floor apply FILE FOLDER N STAMP: the same, with a table of the
//   file's names by hash built before the editor; then, as an editor would,
//   the alias of record N changed in the text, and the time written to
//   STAMP; then what the edit must do after its editor: the text read
//   back, each line compared with the line shown for its number and only
//   one that differs parsed, its changed names looked up in the table, the
//   file locked and compared with the copy read, the record journalled and
//   written, synced and committed, the text and its folder removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "journal_floor.h"

namespace {

constexpr size_t RecordSize = 514;
constexpr size_t AliasAt = 256;
constexpr size_t NameLimit = 25;

// The file as read, and the text made of it with where each record's
// line begins.
std::vector<unsigned char> copy;
std::string shown;
std::vector<size_t> line_at;

bool ReadFile(int fd, std::vector<unsigned char>* bytes) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  bytes->resize(static_cast<size_t>(info.st_size));
  for (size_t got = 0; got < bytes->size();) {
    const ssize_t n = pread(fd, bytes->data() + got, bytes->size() - got,
                            static_cast<off_t>(got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Appends a name padded to its column.
char* PutName(const unsigned char* name, char* out) {
  memcpy(out, name + 1, name[0]);
  memset(out + name[0], ' ', NameLimit > name[0] ? NameLimit - name[0] : 0);
  return out + (name[0] > NameLimit ? name[0] : NameLimit);
}

void MakeText(const char* path) {
  const size_t count = copy.size() / RecordSize;
  shown = std::string("#! state: ") + path + "\n# the list\n";
  const size_t head = shown.size();
  shown.resize(head + count * 80);
  char* out = &shown[head];
  line_at.resize(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = copy.data() + i * RecordSize;
    line_at[i] = static_cast<size_t>(out - shown.data());
    out += sprintf(out, "%5zu | ", i + 1);
    out = PutName(record, out);
    memcpy(out, " | ", 3);
    out = PutName(record + AliasAt, out + 3);
    out += sprintf(out, " | %3u | %c\n", record[512], record[513]);
  }
  line_at[count] = static_cast<size_t>(out - shown.data());
  shown.resize(line_at[count]);
}

bool WriteText(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  return fd >= 0 &&
         write(fd, text.data(), text.size()) ==
             static_cast<ssize_t>(text.size()) &&
         close(fd) == 0;
}

bool Show(const char* path, const std::string& folder) {
  const int fd = open(path, O_RDONLY);
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0 || !ReadFile(fd, &copy)) {
    return false;
  }
  close(fd);
  MakeText(path);
  return mkdir(folder.c_str(), 0700) == 0 &&
         WriteText(folder + "/list.txt", shown);
}

// The names of the file by hash, open addressing: the hash's low half and
// the record's number, 0 when empty.
struct Slot {
  uint32_t Hash;
  uint32_t Record;
};
constexpr size_t TableSize = size_t{1} << 17;
Slot table[TableSize];

uint64_t HashOf(const unsigned char* name) {
  return XXH3_64bits(name, 1 + static_cast<size_t>(name[0]));
}

void EnterNames() {
  const size_t count = copy.size() / RecordSize;
  for (size_t i = 0; i < count; ++i) {
    for (const size_t field : {size_t{0}, AliasAt}) {
      const uint64_t hash = HashOf(copy.data() + i * RecordSize + field);
      size_t at = static_cast<size_t>(hash >> 47) & (TableSize - 1);
      while (table[at].Record != 0) at = (at + 1) & (TableSize - 1);
      table[at] = {static_cast<uint32_t>(hash), static_cast<uint32_t>(i + 1)};
    }
  }
}

// The record other than number that carries name, or 0.
size_t Carrier(const unsigned char* name, size_t number) {
  const uint64_t hash = HashOf(name);
  for (size_t at = static_cast<size_t>(hash >> 47) & (TableSize - 1);
       table[at].Record != 0; at = (at + 1) & (TableSize - 1)) {
    const Slot& slot = table[at];
    if (slot.Hash != static_cast<uint32_t>(hash) || slot.Record == number) {
      continue;
    }
    const unsigned char* record = copy.data() + (slot.Record - 1) * RecordSize;
    for (const size_t field : {size_t{0}, AliasAt}) {
      if (memcmp(record + field, name, 1 + name[0]) == 0) return slot.Record;
    }
  }
  return 0;
}

// Parses a name field between two bars into a stored name.
bool ParseName(const char* from, const char* to, unsigned char* name) {
  while (from < to && *from == ' ') ++from;
  while (to > from && to[-1] == ' ') --to;
  const size_t length = static_cast<size_t>(to - from);
  if (length == 0 || length > NameLimit) return false;
  name[0] = static_cast<unsigned char>(length);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(from[i]);
    if (c < 32 || c >= 127) return false;
    name[1 + i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
  }
  return true;
}

// Parses the line of record number into record, which holds it as read.
bool ParseLine(const char* line, const char* end, unsigned char* record) {
  const char* bars[4];
  int found = 0;
  for (const char* c = line; c < end && found < 4; ++c) {
    if (*c == '|') bars[found++] = c;
  }
  if (found != 4) return false;
  unsigned char real[256] = {};
  unsigned char alias[256] = {};
  if (!ParseName(bars[0] + 1, bars[1], real) ||
      !ParseName(bars[1] + 1, bars[2], alias)) {
    return false;
  }
  const long sec = strtol(bars[2] + 1, nullptr, 10);
  const char* exp = bars[3] + 1;
  while (exp < end && *exp == ' ') ++exp;
  if (sec < 0 || sec > 255 || exp >= end) return false;
  memcpy(record, real, 1 + real[0]);
  memcpy(record + AliasAt, alias, 1 + alias[0]);
  record[512] = static_cast<unsigned char>(sec);
  record[513] = static_cast<unsigned char>(*exp);
  return true;
}

bool Apply(const char* path, const std::string& folder, size_t number,
           const char* stamp) {
  if (!Show(path, folder)) return false;
  EnterNames();
  // The editor: the alias of record number becomes CHANGED.
  std::string edited = shown;
  {
    const size_t at = line_at[number - 1];
    const size_t alias = edited.find('|', edited.find('|', at) + 1) + 1;
    const size_t sec = edited.find('|', alias);
    edited.replace(alias, sec - alias, " CHANGED ");
    if (!WriteText(folder + "/list.txt", edited)) return false;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE* out = fopen(stamp, "w");
  if (out == nullptr) return false;
  fprintf(out, "%lld\n",
          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (fclose(out) != 0) return false;

  // After the editor: the text read back.
  const std::string text_path = folder + "/list.txt";
  const int in = open(text_path.c_str(), O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return false;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  for (size_t got = 0; got < text.size();) {
    const ssize_t n = read(in, &text[got], text.size() - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  close(in);
  // Each line against the one shown for its number; a differing one parsed.
  const size_t count = copy.size() / RecordSize;
  std::vector<unsigned char> changed;
  size_t changed_number = 0;
  size_t seen = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    const char* line = text.data() + at;
    const size_t length = next - at;
    if (line[0] != '#') {
      const size_t n = strtoul(line, nullptr, 10);
      if (n == 0 || n > count) return false;
      ++seen;
      const size_t shown_length = line_at[n] - line_at[n - 1];
      if (length != shown_length ||
          memcmp(line, shown.data() + line_at[n - 1], length) != 0) {
        changed.assign(copy.begin() + static_cast<long>((n - 1) * RecordSize),
                       copy.begin() + static_cast<long>(n * RecordSize));
        if (!ParseLine(line, line + length, changed.data()) ||
            Carrier(changed.data(), n) != 0 ||
            Carrier(changed.data() + AliasAt, n) != 0) {
          return false;
        }
        changed_number = n;
      }
    }
    at = next;
  }
  if (seen != count || changed_number == 0) return false;
  // Under the lock: the file as it was read, then the change.
  const int fd = open(path, O_RDWR);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) return false;
  struct stat info_now;
  if (fstat(fd, &info_now) != 0 ||
      static_cast<size_t>(info_now.st_size) != copy.size()) {
    return false;
  }
  static unsigned char block[64 * 1024];
  for (size_t done = 0; done < copy.size();) {
    const ssize_t got =
        pread(fd, block, sizeof(block), static_cast<off_t>(done));
    if (got <= 0 ||
        memcmp(block, copy.data() + done, static_cast<size_t>(got)) != 0) {
      return false;
    }
    done += static_cast<size_t>(got);
  }
  const off_t place = static_cast<off_t>((changed_number - 1) * RecordSize);
  return journal_floor::Begin(fd, path, place,
                              place + static_cast<off_t>(RecordSize)) &&
         pwrite(fd, changed.data(), RecordSize, place) == RecordSize &&
         fdatasync(fd) == 0 && journal_floor::Commit(path) && close(fd) == 0 &&
         unlink(text_path.c_str()) == 0 && rmdir(folder.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "show") == 0) {
    return Show(argv[2], argv[3]) ? 0 : 1;
  }
  if (argc == 6 && strcmp(argv[1], "apply") == 0) {
    return Apply(argv[2], argv[3], strtoul(argv[4], nullptr, 10), argv[5]) ? 0
                                                                           : 1;
  }
  fprintf(stderr,
          "usage: edit_floor show FILE FOLDER | apply FILE FOLDER N STAMP\n");
  return 2;
}
