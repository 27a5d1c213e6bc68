// Line reading and name normalisation against a plain reference reading of
// the same bytes: every line, and the name made of it, must agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/line_input.h"
#include "dialogue/names.h"
#include "tests/fuzz/fuzz_session.h"

namespace {

// The lines a reader must see in bytes, read by the rules directly.
std::vector<std::string> ReferenceLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t at = 0;
  bool line_feed_pending = false;
  for (;;) {
    // Skipped here, before the end test, so that "A\r\n" gives the one line "A" and no empty line
    // after it.
    if (line_feed_pending && at < size && data[at] == '\n') ++at;
    line_feed_pending = false;
    // Byte 26 ends the input wherever it stands and is not consumed, so the inner loop stops at it
    // too and "AB" before it still counts as a line.
    if (at == size || data[at] == 26) return lines;
    std::string line;
    while (at < size && data[at] != 26) {
      uint8_t c = data[at++];
      if (c == '\r') {
        line_feed_pending = true;
        break;
      }
      if (c == '\n') break;
      // Bytes past the 255th are dropped but still read, so the rest of a long line does not
      // become a line of its own.
      if (line.size() < 255) line += static_cast<char>(c);
    }
    lines.push_back(line);
  }
}

std::string ReferenceName(std::string line) {
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Cut after the trim: 24 letters, a space and another letter keep the space as the 25th
  // character.
  return line.substr(0, 25);
}

struct Seen {
  std::vector<std::string> lines;
  std::vector<std::string> names;
};

std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars), s.Length);
}

// The loop has no exit of its own: the end of input ends the program inside it, and RunSession
// takes over.
void ReadEveryLine(void* context) {
  Seen* seen = static_cast<Seen*>(context);
  PrepareStandardStreams();
  StartLineInput();
  for (;;) {
    ShortString line;
    ReadLine(line);
    seen->lines.push_back(Text(line));
    UpperCaseName(line);
    TrimName(line);
    seen->names.push_back(Text(line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Seen seen;
  int status = RunSession(data, size, ReadEveryLine, &seen);
  Require(status == 0, "the end of input ends with status 0");
  Require(SessionOutput().empty(), "reading writes nothing");
  std::vector<std::string> expected = ReferenceLines(data, size);
  // Checked first, since the loop below indexes seen.names by the expected count.
  Require(seen.lines == expected, "lines as the reference reads them");
  for (size_t i = 0; i < expected.size(); ++i) {
    Require(seen.names[i] == ReferenceName(expected[i]), "normalised name");
  }
  return 0;
}
