// The manual pages and the completion against the programs: every message
// or prompt a page quotes in bold is one the program really writes, and
// the completion offers the commands and options quillonctl has.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The quoted text that each line of the page sets in bold: the first
// argument of .B, .BI and .BR, the second of .RB; with troff's escapes
// undone; references to sections (words in capitals alone) and options
// (beginning with -) are left out.
std::vector<std::string> QuotedInBold(const std::string& page) {
  std::vector<std::string> quoted;
  std::istringstream lines(page);
  std::string line;
  const std::regex bold(R"re(^\.(?:(?:B|BI|BR) |RB \S+ )"([^"]*)")re");
  const std::regex section(R"(^[A-Z ]+$)");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, bold)) continue;
    std::string text = match[1];
    for (size_t at = text.find("\\e"); at != std::string::npos;
         at = text.find("\\e", at + 1)) {
      text.replace(at, 2, "\\");
    }
    for (size_t at = text.find("\\-"); at != std::string::npos;
         at = text.find("\\-", at + 1)) {
      text.replace(at, 2, "-");
    }
    if (!text.empty() && !std::regex_match(text, section) && text[0] != '-') {
      quoted.push_back(text);
    }
  }
  return quoted;
}

TEST(DocTest, EveryQuotedMessageIsOneTheProgramWrites) {
  const struct {
    const char* page;
    std::string binary;
    size_t at_least;  // so that a broken parse cannot pass
  } pages[] = {
      {"doc/quillon.1", QUILLON_BINARY, 20},
      {"doc/quillonctl.1", CtlBinary, 1},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const std::string page =
        ReadWholeFile(std::string(QUILLON_SOURCE_DIR) + "/" + p.page);
    const std::string program = ReadWholeFile(p.binary);
    ASSERT_FALSE(program.empty());
    const std::vector<std::string> quoted = QuotedInBold(page);
    EXPECT_GE(quoted.size(), p.at_least);
    for (const std::string& text : quoted) {
      EXPECT_NE(program.find(text), std::string::npos)
          << "the page quotes \"" << text
          << "\", which the program never writes";
    }
  }
}

TEST(DocTest, TheCheckSeesAMessageNoProgramWrites) {
  const std::vector<std::string> quoted = QuotedInBold(
      ".B \"Record Vanished.\"\n.BR \"EXIT STATUS\" .\n"
      ".BR \"\\-\\-format json\" ,\n");
  ASSERT_EQ(quoted, std::vector<std::string>{"Record Vanished."});
  EXPECT_EQ(ReadWholeFile(QUILLON_BINARY).find(quoted[0]), std::string::npos);
}

// What the bash completion offers after words, with quillonctl's folder
// first on the path.
std::string Completions(const std::string& words, int current) {
  const std::string folder = FolderOf(CtlBinary);
  const std::string script = "PATH='" + folder + "':$PATH; source '" +
                             QUILLON_SOURCE_DIR +
                             "/completion/quillonctl'; COMP_WORDS=(" + words +
                             "); COMP_CWORD=" + std::to_string(current) +
                             "; _quillonctl; echo \"${COMPREPLY[*]}\"";
  TempDir dir;
  RunOptions options;
  options.binary = "/bin/bash";
  const RunResult run = RunQuillon(dir.path(), {"-c", script}, "", options);
  return run.output;
}

TEST(CompletionTest, OffersTheCommandsAndOptionsOfTheCommandTable) {
  const struct {
    const char* words;
    int current;
    const char* offered;
  } cases[] = {
      {"quillonctl ''", 1,
       "export find check repair import add delete update edit ensure apply "
       "--help --version\n"},
      {"quillonctl ch", 1, "check\n"},
      {"quillonctl import a.dat --", 3,
       "--all-errors --delimiter --encoding --format --help --skip-bad "
       "--source-encoding\n"},
      {"quillonctl update a.dat --", 3,
       "--alias --encoding --exp --help --real --sec\n"},
      {"quillonctl import a.dat --format ''", 4, "csv json\n"},
      {"quillonctl export a.dat --format ''", 4, "text csv json\n"},
      {"quillonctl edit a.dat --", 3,
       "--dry-run --encoding --format --help --lock --resume --verbose "
       "--yes\n"},
      {"quillonctl edit a.dat --format ''", 4, "text csv\n"},
      {"quillonctl apply a.dat --", 3,
       "--all-errors --delimiter --dry-run --encoding --format --help "
       "--prune --source-encoding\n"},
      {"quillonctl ensure a.dat --", 3,
       "--dry-run --encoding --exp --format --help --sec\n"},
      {"quillonctl delete a.dat --", 3, "--encoding --help --missing-ok\n"},
      // Each command's own formats, from its help.
      {"quillonctl apply a.dat --format ''", 4, "csv json\n"},
      {"quillonctl ensure a.dat --format ''", 4, "text json\n"},
      {"quillonctl find a.dat --format ''", 4, "text csv json\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Completions(c.words, c.current), c.offered) << c.words;
  }
}

}  // namespace
