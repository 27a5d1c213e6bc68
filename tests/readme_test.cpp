// The examples of the README and its guides (doc/*.md) as a newcomer
// would copy them: each command block is taken from the document itself,
// run with the built programs first on the path, and what it prints
// compared with what the document shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/terminal.h"
#include "support/test_support.h"

namespace {

// The README's heading of quillonctl's examples.
const char Brief[] = "## quillonctl in brief";

// The programs' folders first on the path, as after an install.
std::vector<std::string> ProgramPath() {
  return {"PATH=" + FolderOf(QUILLON_BINARY) + ":" + FolderOf(CtlBinary) +
          ":/usr/bin:/bin"};
}

// The number-th code block (indented by four blanks, counted from 0)
// between the heading and the next of document (README.md, or a guide),
// without its indent; empty when there is none.
std::string FindBlock(const std::string& document, const std::string& heading,
                      size_t number) {
  std::istringstream readme(
      ReadWholeFile(std::string(QUILLON_SOURCE_DIR) + "/" + document));
  std::string line;
  while (std::getline(readme, line) && line != heading) {
  }
  std::vector<std::string> blocks;
  std::string block;
  std::string blanks;  // kept only when the block goes on after them
  while (std::getline(readme, line) && line.rfind('#', 0) != 0) {
    if (line.rfind("    ", 0) == 0) {
      block += blanks + line.substr(4) + "\n";
      blanks.clear();
    } else if (line.empty()) {
      if (!block.empty()) blanks += "\n";
    } else {
      if (!block.empty()) blocks.push_back(block);
      block.clear();
      blanks.clear();
    }
  }
  if (!block.empty()) blocks.push_back(block);
  return number < blocks.size() ? blocks[number] : "";
}

// The same, failing the test where there is no such block: an example
// that moved is never passed over as an empty one.
std::string Block(const std::string& document, const std::string& heading,
                  size_t number) {
  std::string block = FindBlock(document, heading, number);
  EXPECT_FALSE(block.empty())
      << "no block " << number << " under " << heading << " in " << document;
  return block;
}

// Runs a bash script in dir with the programs on the path.
CtlRun Bash(const TempDir& dir, const std::string& script) {
  RunOptions options;
  options.binary = "/bin/bash";
  options.environment = ProgramPath();
  return Ctl(dir, {"-c", script}, "", options);
}

TEST(ReadmeTest, BlocksAreFoundUnderTheirHeadings) {
  EXPECT_EQ(Block("README.md", "## Build and test", 0).substr(0, 9),
            "make run ");
  EXPECT_EQ(
      Block("doc/dialogue.md", "## Driving it from a script", 0).substr(0, 20),
      "# Adds one user; fai");
  EXPECT_EQ(Block("README.md", Brief, 1).substr(0, 20), "# Every user, as CSV");
  EXPECT_EQ(FindBlock("README.md", "## No such heading", 0), "");
}

// What the editor writes on a terminal, made as the README shows it: the
// typed answers echoed, CR LF as LF, the banner's 0xFE as the square it
// prints on an old PC code page, every menu after the first cut, runs of
// empty lines as one.
std::string AsTheReadmeShows(std::string screen) {
  Replace(screen, "\r", "");
  Replace(screen, "\xfe", "\u25a0");
  const std::string menu_head = "Choose from the following options:";
  const std::string menu_tail = "   [Q] Quit\n";
  size_t at = screen.find(menu_head);
  while (at != std::string::npos &&
         (at = screen.find(menu_head, at + 1)) != std::string::npos) {
    const size_t end = screen.find(menu_tail, at);
    if (end == std::string::npos) break;
    screen.replace(at, end + menu_tail.size() - at,
                   "[... the menu again ...]\n");
  }
  std::string shown;
  for (const std::string& line : SplitLines(screen)) {
    if (line.empty() && shown.size() >= 2 &&
        shown.compare(shown.size() - 2, 2, "\n\n") == 0) {
      continue;
    }
    shown += line + "\n";
  }
  return shown;
}

TEST(ReadmeTest, TheSessionIsWhatTheEditorShowsOnATerminal) {
  const std::string transcript = Block("README.md", "## A session", 0);
  ASSERT_NE(transcript.find("Quillon v1.1"), std::string::npos);
  TempDir dir;
  int master = -1;
  const pid_t pid = StartOnTerminal(dir, false, &master);
  ASSERT_GT(pid, 0);
  std::string screen;
  std::string expected;
  for (const std::string& line : SplitLines(transcript)) {
    const size_t open = line.find("\u00ab");
    const size_t close = line.find("\u00bb");
    if (open == std::string::npos || close == std::string::npos) {
      expected += line + "\n";
      continue;
    }
    // The prompt before the answer is on the screen: type the answer.
    const std::string prompt = line.substr(0, open);
    std::string typed = line.substr(open + 2, close - open - 2);
    if (typed == "RETURN") typed.clear();
    std::string part;
    ASSERT_TRUE(ReadUntil(master, prompt, part)) << part;
    screen += part;
    ASSERT_EQ(write(master, (typed + "\n").data(), typed.size() + 1),
              static_cast<ssize_t>(typed.size() + 1));
    expected += prompt + typed + "\n";
  }
  std::string rest;
  ReadUntil(master, "no such text", rest);
  screen += rest;
  const int status = WaitWithTimeout(pid);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AsTheReadmeShows(screen), expected);
  EXPECT_EQ(
      ReadWholeFile(dir.File("aliases.dat")),
      FileBytes({MakeRecord("ANN LEE", "AL"), MakeRecord("MAX ROWE", "MR")}));
}

TEST(ReadmeTest, TheAddingScriptAddsOnceAndSaysWhyNot) {
  const std::string script =
      Block("doc/dialogue.md", "## Driving it from a script", 0);
  TempDir dir;
  CtlRun run = Bash(dir, script);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Writing User #1...\r\n");
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
            FileBytes({MakeRecord("JANE DOE", "JDOE")}));
  run = Bash(dir, script);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Jane Doe or jdoe is already in the file\n");
  EXPECT_EQ(run.out, "");
  // A data file that cannot be opened.
  TempDir other;
  ASSERT_EQ(mkdir(other.File("aliases.dat").c_str(), 0700), 0);
  run = Bash(other, script);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "aliases.dat cannot be opened\n");
}

TEST(ReadmeTest, TheQuillonctlCommandsRunOnAFileOfTheirUser) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"),
                 FileBytes({MakeRecord("JANE DOE", "JDOE"),
                            MakeRecord("MAX ROWE", "MR")}));
  for (const std::string& line : SplitLines(Block("README.md", Brief, 0))) {
    SCOPED_TRACE(line);
    const CtlRun run = Bash(dir, line);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

TEST(ReadmeTest, TheLookUpScriptTellsAUserFromNone) {
  const std::string script = Block("README.md", Brief, 1);
  const struct {
    std::vector<AliasRecord> records;
    std::string out;
  } cases[] = {
      {{MakeRecord("MAX ROWE", "MR"), MakeRecord("JANE DOE", "JDOE")},
       "found: #2    R: JANE DOE                   A: JDOE            "
       "           Sec:0   Exp:N\n"},
      {{MakeRecord("MAX ROWE", "MR")}, "no such user\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(c.records));
    const CtlRun run = Bash(dir, script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(ReadWholeFile(dir.File("users.csv")), "");
  }
}

// A block of `$ command` lines, each followed by what it prints: each is
// run in turn in dir, its standard output and error together, and the
// whole compared with the block.
void RunAsShown(const TempDir& dir, const std::string& block) {
  std::string shown;
  std::string printed;
  for (const std::string& line : SplitLines(block)) {
    shown += line + "\n";
    if (line.rfind("$ ", 0) != 0) continue;
    printed += line + "\n";
    printed += Bash(dir, "exec 2>&1; " + line.substr(2)).out;
  }
  EXPECT_EQ(printed, shown);
}

TEST(ReadmeTest, TheChangesPrintWhatTheReadmeShows) {
  TempDir dir;
  // users.csv: the export of 4,000 users, as the script above makes it.
  WriteWholeFile(dir.File("numbered.dat"), NumberedFile(4000));
  ASSERT_EQ(Bash(dir,
                 "quillonctl export numbered.dat --format csv "
                 ">users.csv && rm numbered.dat")
                .status,
            0);
  RunAsShown(dir, Block("README.md", Brief, 2));
}

TEST(ReadmeTest, EnsureAndApplyPrintWhatTheReadmeShows) {
  TempDir dir;
  WriteWholeFile(dir.File("users.csv"),
                 "real_name,alias,sec,exp\nJane Doe,jdoe,3,N\n"
                 "Max Rowe,mr,0,N\n");
  RunAsShown(dir, Block("doc/fleet.md",
                        "## ensure, apply, and the "
                        "configuration engine",
                        0));
}

TEST(ReadmeTest, AnInterruptedRemovalIsFoundAndMendedAsShown) {
  // Record 3 of five removed until the move of record 4 into its place.
  const std::vector<AliasRecord> left = {
      MakeRecord("USER1", "ALIAS1"), MakeRecord("USER2", "ALIAS2"),
      MakeRecord("USER4", "ALIAS4"), MakeRecord("USER4", "ALIAS4"),
      MakeRecord("USER5", "ALIAS5")};
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(left));
  const std::vector<std::string> commands = SplitLines(
      Block("doc/reliability.md", "## When a removal is interrupted", 0));
  ASSERT_EQ(commands.size(), 3U);
  const std::string check_shown =
      Block("doc/reliability.md", "## When a removal is interrupted", 1);
  CtlRun run = Bash(dir, commands[0]);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, check_shown);
  run = Bash(dir, commands[1]);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(left));
  run = Bash(dir, commands[2]);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
            FileBytes({left[0], left[1], left[2], left[4]}));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat.bak")), FileBytes(left));
  EXPECT_EQ(Bash(dir, "quillonctl check aliases.dat").status, 0);
}

// The editor of these tests: copies the text it is given to shown.txt and
// applies the sed script in edit.sed to it.
const char* const SedEditor =
    "cp \"$1\" shown.txt && sed -i -E -f edit.sed \"$1\"";

CtlRun Edit(const TempDir& dir, const std::string& sed) {
  WriteWholeFile(dir.File("edit.sed"), sed);
  WriteWholeFile(dir.File("editor.sh"), SedEditor);
  RunOptions options;
  options.environment = ProgramPath();
  options.environment.push_back("QUILLON_EDITOR=sh " + dir.File("editor.sh"));
  return Ctl(dir, {"edit", "aliases.dat"}, "", options);
}

TEST(ReadmeTest, TheEditShowsTheTextAndTheSummaryOfTheReadme) {
  const std::string heading = "## quillonctl edit";
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"),
                 FileBytes({MakeRecord("JOHN SMITH", "JSMITH"),
                            MakeRecord("MARY JONES", "MJ", 7, 'Y'),
                            MakeRecord("BOB | PIPE", "BP")}));
  CtlRun run = Edit(dir, "");
  EXPECT_EQ(run.status, 0) << run.err;
  // The README's text is of /srv/veltrane/aliases.dat, its comment cut
  // after its first line.
  std::string shown = Block("doc/editing.md", heading, 0);
  Replace(shown, "/srv/veltrane/aliases.dat", dir.File("aliases.dat"));
  std::string text = ReadWholeFile(dir.File("shown.txt"));
  const size_t comment = text.find("\n# NUM");
  const size_t records = text.find("\n    1 |");
  ASSERT_NE(comment, std::string::npos);
  ASSERT_NE(records, std::string::npos);
  const size_t cut_end = text.find('\n', comment + 1);
  text.replace(cut_end + 1, records - cut_end, "# ...\n");
  EXPECT_EQ(text, shown);

  // 43 records: two changed, three deleted before the last five, one added.
  TempDir big;
  WriteWholeFile(big.File("aliases.dat"), NumberedFile(43));
  run = Edit(big,
             "s/^( +1 \\| )USER1 /\\1FIRST /\n"
             "s/^( +2 \\| )USER2 /\\1OTHER /\n"
             "/^ +3[678] \\|/d\n"
             "$a + | NEW USER | NU | |\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Block("doc/editing.md", heading, 1));
}

}  // namespace

// Without sudo, or with one that would ask for a password and no terminal
// to ask at, a user who is not root is told in one line what to install,
// each package once, and nothing is tried.
TEST(ReadmeTest, SetupWithoutSudoSaysWhatToInstall) {
  const struct {
    const char* what;
    const char* sudo;  // the script that stands for sudo, or none
  } cases[] = {
      {"no sudo", nullptr},
      {"a sudo that asks for a password",
       "#!/bin/sh\necho 'sudo: a password is required' >&2\nexit 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    WriteWholeFile(
        dir.File("setup"),
        ReadWholeFile(std::string(QUILLON_SOURCE_DIR) + "/tools/setup"));
    WriteWholeFile(dir.File("packages"),
                   "one: quillon-absent-a bash\n"
                   "two: quillon-absent-a quillon-absent-b\n");
    // A path with the tools setup uses, and sudo only as the case says.
    ASSERT_EQ(Bash(dir,
                   "mkdir bin && for tool in dirname grep dpkg-query id; "
                   "do ln -s \"$(command -v $tool)\" bin/; done")
                  .status,
              0);
    if (c.sudo != nullptr) {
      WriteWholeFile(dir.File("bin/sudo"), c.sudo);
      ASSERT_EQ(chmod(dir.File("bin/sudo").c_str(), 0755), 0);
    }
    RunOptions options;
    options.binary = "/bin/bash";
    options.as_nobody = true;  // when run as root
    options.environment = {"PATH=" + dir.File("bin")};
    const CtlRun run = Ctl(dir, {dir.File("setup"), "one", "two"}, "", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "setup: missing quillon-absent-a quillon-absent-b; install them "
              "as root: apt-get update && apt-get install "
              "--no-install-recommends quillon-absent-a quillon-absent-b\n");
  }
}

// A build step's output goes to its log: one line when it is done; when
// it fails, its own part of the log without the lines that say nothing
// of the failure, and its status.
TEST(ReadmeTest, QuietKeepsTheOutputInTheLogAndShowsItOnAFailure) {
  TempDir dir;
  const std::string quiet = std::string(QUILLON_SOURCE_DIR) + "/tools/quiet";
  const std::string log = dir.File("build/build.log");
  CtlRun run = Bash(dir, quiet + " " + log + " build sh -c 'echo chatter'");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("build: done in ", 0), 0U) << run.out;
  EXPECT_NE(run.out.find(" s (log: " + log + ")\n"), std::string::npos);
  EXPECT_EQ(run.err, "");
  const std::string failing =
      "echo 'gmake[2]: Entering directory /x'; echo '3 warnings generated.'; "
      "echo 'real problem'; exit 4";
  run = Bash(dir, quiet + " " + log + " lint sh -c \"" + failing + "\"");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "=== lint: sh -c " + failing +
                         "\nreal problem\nlint: FAILED with status 4 (log: " +
                         log + ")\n");
  const std::string kept = ReadWholeFile(log);
  EXPECT_NE(kept.find("chatter\n"), std::string::npos);
  EXPECT_NE(kept.find("3 warnings generated.\n"), std::string::npos);

  // A long step says how far it is, with the build's last percentage.
  run = Bash(dir, "QUIET_PROGRESS_SECONDS=1 " + quiet + " " + log +
                      " build sh -c 'echo \"[ 50%] Building\"; sleep 2.5'");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_GE(lines.size(), 2U) << run.out;
  EXPECT_EQ(lines[0], "build: 1 s, [ 50%]");
  EXPECT_EQ(lines.back().rfind("build: done in ", 0), 0U) << run.out;
}

// make test's summary: each skipped test with its reason on a line of its
// own and one line of counts when all pass; a failure's output and the
// counts on standard error, with ctest's status; everything in the log.
TEST(ReadmeTest, TheTestSummaryNamesEverySkipAndShowsAFailure) {
  TempDir dir;
  const std::string tests =
      "add_test(passes /bin/true)\n"
      "add_test(gtest_skip /bin/sh -c \"echo 'x.cpp:1: Skipped'; "
      "echo 'sshd is missing'; echo '[  SKIPPED ] A.B (0 ms)'\")\n"
      "set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "
      "\"\\\\[  SKIPPED \\\\]\")\n"
      "add_test(tool_skip /bin/sh -c \"echo 'ansible-test is missing'; "
      "exit 77\")\n"
      "set_tests_properties(tool_skip PROPERTIES SKIP_RETURN_CODE 77)\n";
  const std::string summary =
      std::string(QUILLON_SOURCE_DIR) + "/tools/test-summary";
  const auto run = [&](const std::string& more) {
    WriteWholeFile(dir.File("CTestTestfile.cmake"), tests + more);
    CtlRun ran = Bash(dir, summary + " " + dir.path() + " -j 2");
    for (std::string* text : {&ran.out, &ran.err}) {
      Replace(*text, dir.path(), "DIR");
      const size_t in = text->find(", in ");
      if (in != std::string::npos) {
        text->replace(in + 5, text->find(" s (", in) - in - 5, "T");
      }
    }
    return ran;
  };
  CtlRun ran = run("");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out,
            "  skipped gtest_skip: sshd is missing\n"
            "  skipped tool_skip: ansible-test is missing\n"
            "test: 1 passed, 0 failed, 2 skipped, in T s (log: "
            "DIR/test.log)\n");
  EXPECT_EQ(ran.err, "");

  ran = run("add_test(fails /bin/sh -c \"echo 'it broke'; exit 1\")\n");
  EXPECT_NE(ran.status, 0);
  EXPECT_EQ(ran.out,
            "  skipped gtest_skip: sshd is missing\n"
            "  skipped tool_skip: ansible-test is missing\n");
  EXPECT_EQ(ran.err,
            "=== fails: Failed\nit broke\n"
            "test: 1 passed, 1 failed, 2 skipped, in T s (log: "
            "DIR/test.log)\n");
  EXPECT_NE(ReadWholeFile(dir.File("test.log")).find("1: Test command: "),
            std::string::npos);
}
