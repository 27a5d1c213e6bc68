// The one pass over a source of plain rows comes to what the full reader
// makes of it, row by row, and gives up on anything else: the same users
// with the same lines, or the full reader's own word on the source.
#include "ctl/source_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/plain_rows.h"
#include "ctl/tool.h"

namespace {

struct Read {
  SourceRead how = SourceRead::Unreadable;
  std::vector<RowState> rows;
  std::vector<NewUser> users;
  std::string error;
};

// Reads source both ways, expects the two readings alike, and returns how
// many users the full reader made.
size_t ExpectReadingsAlike(const ToolOptions& options, const CodePage& page,
                           const std::string& source) {
  Read a;
  a.how = ReadNewUsers(options, page, source, &a.rows, &a.users, &a.error);
  Read b;
  b.how =
      ReadNewUsersRowByRow(options, page, source, &b.rows, &b.users, &b.error);
  EXPECT_EQ(a.how, b.how);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.rows.size(), b.rows.size());
  EXPECT_EQ(a.users.size(), b.users.size());
  if (a.rows.size() != b.rows.size() || a.users.size() != b.users.size()) {
    return b.users.size();
  }
  for (size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i].Line, b.rows[i].Line) << "row " << i;
    EXPECT_EQ(a.rows[i].Problem, b.rows[i].Problem) << "row " << i;
    EXPECT_EQ(memcmp(&a.users[i], &b.users[i], sizeof(NewUser)), 0)
        << "row " << i;
  }
  return b.users.size();
}

TEST(SourceRowsTest, PlainRowsAreReadInOnePassAsRowByRow) {
  const std::string long_name(25, 'n');
  const struct {
    const char* what;
    std::string source;
    char delimiter;
    bool plain;  // whether the one pass takes it
  } cases[] = {
      {"names", "real_name,alias\nann,a1\nBob,b1\n", 0, true},
      {"CR LF line ends", "real_name,alias\r\nann,a1\r\nbob,b1\r\ncy,c1\n", 0,
       true},
      {"CR line ends", "real_name,alias\rann,a1\rbob,b1\r", 0, true},
      {"a byte-order mark and semicolons",
       "\xEF\xBB\xBFReal Name;Alias;Sec;Exp\nann;a1;3;Y\nbob;b1;;\n", 0, true},
      {"tabs", "real_name\talias\texp\nann\ta1\tx\n", 0, true},
      {"the record column passed over",
       "record,real_name,alias,sec,exp\n7,ann,a1,255,N\n9,bob,b1,0,\n", 0,
       true},
      {"empty lines and rows of separators",
       "\n\nreal_name,alias\n\nann,a1\n,\n\nbob,b1\n", 0, true},
      {"no line end at the end", "real_name,alias\nann,a1\nbob,b1", 0, true},
      {"blanks around and inside", "real_name,alias\n  ann  ,a 1   \n", 0,
       true},
      {"the longest name", "real_name,alias\n" + long_name + ",a1\n", 0, true},
      {"a delimiter given", "real_name;alias\nann;a1\n", ';', true},
      {"a name too long", "real_name,alias\n" + long_name + "n,a1\n", 0, false},
      {"a quoted field", "real_name,alias\n\"ann\",a1\n", 0, false},
      {"a character past ASCII", "real_name,alias\nJos\xC3\xA9,a1\n", 0, false},
      {"invalid UTF-8", "real_name,alias\nJos\xE9,a1\n", 0, false},
      {"a tab in a comma's field", "real_name,alias\nann\tx,a1\n", 0, false},
      {"a row of another width", "real_name,alias\nann,a1,3\n", 0, false},
      {"a Sec out of range", "real_name,alias,sec\nann,a1,256\n", 0, false},
      {"an Exp of two characters", "real_name,alias,exp\nann,a1,YY\n", 0,
       false},
      {"an empty name", "real_name,alias\n   ,a1\n", 0, false},
      {"a name twice is no concern of the reading",
       "real_name,alias\nann,a1\nann,a1\n", 0, true},
      {"a header alone", "real_name,alias\n", 0, false},
      {"an unknown column", "real_name,alias,shell\nann,a1,sh\n", 0, false},
      {"the wrong delimiter given", "real_name;alias\nann;a1\n", ',', false},
      {"a row past the row limit",
       "real_name,alias\nann" + std::string(RowLimit, ' ') + ",a1\n", 0, false},
  };
  for (const char* encoding : {"CP437", "UTF-8", "raw"}) {
    CodePage page;
    ASSERT_TRUE(OpenCodePage(encoding, false, &page)) << encoding;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(encoding) + ": " + c.what);
      ToolOptions options;
      options.delimiter = c.delimiter;
      size_t taken = 0;
      const bool plain =
          ReadPlainCsvUsers(c.source, {!page.raw(), c.delimiter}, page,
                            [&](size_t, const NewUser&) { ++taken; });
      // Raw bytes past ASCII are no concern of a raw page, but the one
      // pass leaves them to the full reader all the same.
      EXPECT_EQ(plain, c.plain);
      const size_t users = ExpectReadingsAlike(options, page, c.source);
      if (plain) EXPECT_EQ(taken, users);
    }
  }
}

TEST(SourceRowsTest, APageThatDoesNotKeepAsciiIsReadRowByRow) {
  CodePage page;
  std::string error;
  if (!page.Open("IBM037", &error)) {
    GTEST_SKIP() << "iconv here has no IBM037: " << error;
  }
  ASSERT_FALSE(page.KeepsPrintableAscii());
  const std::string source = "real_name,alias\nann,a1\n";
  EXPECT_FALSE(ReadPlainCsvUsers(source, {true, 0}, page,
                                 [](size_t, const NewUser&) {}));
  ExpectReadingsAlike(ToolOptions(), page, source);
}

}  // namespace
