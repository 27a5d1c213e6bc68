// Name normalisation and ReadName.
#include "dialogue/names.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/console.h"
#include "support/test_support.h"

namespace {

// Builds names with a length byte from plain text, runs the name routines on them and compares the
// results as text. The normalising routines are called directly, while ReadName runs in a child
// process fed with piped input, so that prompt, message, blank flag and final name come back as
// one output string. Make fills the characters past the length with '#', so a routine that reads
// or keeps too much shows up in the comparison; its text must fit the one-byte length.
ShortString Make(const std::string& text) {
  ShortString s;
  memset(&s, '#', sizeof(s));
  s.Length = static_cast<uint8_t>(text.size());
  memcpy(s.Chars, text.data(), text.size());
  return s;
}

std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars), s.Length);
}

struct NormaliseCase {
  std::string typed;
  std::string stored;
};

TEST(NormaliseName, UpperCasesThenTrimsThenCuts) {
  const NormaliseCase cases[] = {
      {"smith", "SMITH"},
      {"  smith  ", "  SMITH"},
      {"o'Brien-Smith 3rd", "O'BRIEN-SMITH 3RD"},
      {"abc\t", "ABC\t"},  // a tab is no blank
      {"\xE4\xFF"
       "a",
       "\xE4\xFF"
       "A"},  // bytes past 127 stay as they are
      {"   ", ""},
      {"abcdefghijklmnopqrstuvwxyzabcd", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"abc" + std::string(30, ' '), "ABC"},
      // Trailing blanks go before the cut, so the 25th character may be one.
      {std::string(24, 'x') + " yz", std::string(24, 'X') + " "},
      {"`az{@", "`AZ{@"},  // only a to z change
  };
  for (const NormaliseCase& c : cases) {
    ShortString name = Make(c.typed);
    UpperCaseName(name);
    TrimName(name);
    EXPECT_EQ(Text(name), c.stored) << "typed: " << c.typed;
  }
}

struct ReadNameCase {
  std::string input;
  std::string blank_message;
  std::string output;  // everything written, prompt included
  std::string name;    // the name afterwards
  bool blank;
};

TEST(ReadName, BlankEntriesAndNames) {
  const ReadNameCase cases[] = {
      {"\r\n", "Blank Entry.  Aborting.", "P: Blank Entry.  Aborting.\r\n",
       "OLD", true},
      {"\r\n", "", "P: ", "OLD", true},
      {"   \r\n", "Blank Entry.  Aborting.", "P: ", "", false},
      {"  smith  \r\n", "Blank Entry.  Aborting.", "P: ", "  SMITH", false},
      {std::string(300, 'q') + "\r\n", "", "P: ", std::string(25, 'Q'), false},
  };
  for (const ReadNameCase& c : cases) {
    RunResult run = RunInChild(
        [&c]() {
          // OLD shows whether the name was touched: an empty line leaves it, while a line of
          // blanks replaces it with an empty name and does not count as blank.
          ShortString name = Make("OLD");
          // Starts as the opposite of what is expected, so a ReadName that forgets to set it fails
          // in both directions.
          bool blank = !c.blank;
          ReadName(name, "P: ", c.blank_message.c_str(), blank);
          WriteText(blank ? "|blank|" : "|name|");
          WriteString(name);
        },
        c.input);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, c.output + (c.blank ? "|blank|" : "|name|") + c.name)
        << "input: " << c.input;
  }
}

}  // namespace
