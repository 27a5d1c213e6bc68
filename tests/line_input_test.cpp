// Reading typed lines: line ends, long lines, Ctrl-Z and the end of input.
#include "dialogue/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/console.h"
#include "support/test_support.h"

namespace {

struct LineCase {
  std::string input;
  std::string lines;  // every line read, each in brackets, until the end
};

// Reads lines until the reader ends the program, showing each one.
RunResult ReadAllLines(const std::string& input) {
  return RunInChild(
      []() {
        for (;;) {
          ShortString line;
          ReadLine(line);
          WriteText("[");
          WriteString(line);
          WriteText("]");
        }
      },
      input);
}

TEST(ReadLine, SplitsInputIntoLines) {
  const std::string long_line(300, 'a');
  const LineCase cases[] = {
      {"abc\r\ndef\r\n", "[abc][def]"},
      {"abc\ndef\n", "[abc][def]"},
      {"abc\rdef\r", "[abc][def]"},
      {"abc\r\r\ndef", "[abc][][def]"},  // CR, then a CR LF: an empty line
      {"abc\n\ndef", "[abc][][def]"},
      {"\r\n\r\n", "[][]"},
      {"last", "[last]"},  // no line end at the end
      {"\n\r", "[][]"},    // LF then CR: two line ends
      {"a\tb\x01\xFF\r\n", "[a\tb\x01\xFF]"},
      {long_line + "\r\nnext\r\n", "[" + long_line.substr(0, 255) + "][next]"},
      {std::string(255, 'b') + "\r\n", "[" + std::string(255, 'b') + "]"},
      {"abc\x1A"
       "def\r\n",
       "[abc]"},  // Ctrl-Z is never taken
      {"\x1A"
       "abc\r\n",
       ""},
      {"", ""},
  };
  for (const LineCase& c : cases) {
    RunResult run = ReadAllLines(c.input);
    EXPECT_EQ(run.exit_status, 0) << "input: " << c.input;
    EXPECT_EQ(run.output, c.lines) << "input: " << c.input;
  }
}

TEST(ReadLine, LongInputCrossingReadChunks) {
  // CR LF pairs that straddle the reader's internal chunks must still count
  // as one line end each.
  std::string input;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line(static_cast<size_t>(i % 7), 'x');
    input += line + "\r\n";
    expected += "[" + line + "]";
  }
  RunResult run = ReadAllLines(input);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, expected);
}

}  // namespace
