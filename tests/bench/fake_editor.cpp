// The operator of the benchmark's edits: an editor that changes the text
// it is given as the benchmark asks, at once, and then writes the times it
// started and was done (CLOCK_MONOTONIC, in nanoseconds) to a stamp file,
// so that the benchmark can time what the edit does before and after its
// editor.
//   fake_editor change N STAMP TEXT: the alias of record N becomes CHANGED
//   fake_editor delete N STAMP TEXT: the line of record N goes
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Changes the text at path as asked.
void Edit(bool change, const std::string& number, const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    at = end;
    const size_t first = line.find_first_not_of(' ');
    const bool ours =
        first != std::string::npos &&
        line.compare(first, number.size() + 2, number + " |") == 0;
    if (!ours) {
      out += line;
    } else if (change) {
      // NUM | REAL | ALIAS | SEC | EXP: the third field changed.
      const size_t alias = line.find('|', line.find('|') + 1) + 1;
      const size_t sec = line.find('|', alias);
      out += line.substr(0, alias) + " CHANGED " + line.substr(sec);
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

long long Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const long long start = Now();
  if (argc != 5) {
    fprintf(stderr, "usage: fake_editor change|delete N STAMP TEXT\n");
    return 2;
  }
  const bool change = strcmp(argv[1], "change") == 0;
  const std::string number = argv[2];
  Edit(change, number, argv[4]);
  // Done once the text is written and its memory given back: what is
  // left, the process's end, is the same for any editor.
  const long long done = Now();
  FILE* stamp = fopen(argv[3], "w");
  if (stamp == nullptr) return 1;
  fprintf(stamp, "%lld %lld\n", start, done);
  return fclose(stamp) == 0 ? 0 : 1;
}
