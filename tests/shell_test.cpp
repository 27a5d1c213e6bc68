// The program end to end: the built binary in a temporary folder, fed piped
// input; whole output, exit status and data file compared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

// Runs the built program with chosen arguments, input and options, then compares what it wrote,
// how it exited and what it left in the data file. Expected screens are put together from Banner,
// Start, Menu, Pass and Lines, where Start already holds the first menu. Tests that need records
// write the data file before the run, because the program creates a missing one empty. Input that
// runs out ends the dialogue with status 0, so not every script has to reach q.
const std::string Syntax =
    "Syntax:     QUILLON  [d:\\path\\]alias_data_filename\r\n";

// GoogleTest makes a new fixture object for each test, so tests share no folder; several runs
// inside one test do share it, and see the files the earlier ones left.
class ShellTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& input,
                const std::vector<std::string>& args = {"aliases.dat"},
                const RunOptions& options = RunOptions()) {
    return RunQuillon(dir_.path(), args, input, options);
  }
  std::string DataFile() const { return dir_.File("aliases.dat"); }
  TempDir dir_;
};

TEST_F(ShellTest, NoArgumentWritesSyntaxLine) {
  // Arguments made only of blanks, tabs or nothing count as no argument, just like an empty list.
  for (const auto& args :
       {std::vector<std::string>{}, std::vector<std::string>{" \t ", ""}}) {
    RunResult run = Run("q\r\n", args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, Banner() + Syntax);
  }
  EXPECT_FALSE(FileExists(DataFile()));
}

TEST_F(ShellTest, HelpAndVersionMakeNoFile) {
  // An option is still recognised with blanks or a tab around it or empty arguments before it, and
  // words after it are ignored.
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--help"}, "Usage: quillon FILE\n"},
      {{" --help\t"}, "Usage: quillon FILE\n"},
      {{"--version"}, "quillon 1.1\n"},
      {{"", "--version", ""}, "quillon 1.1\n"},
      {{"--help", "more"}, "Usage: quillon FILE\n"},
      {{"--version", "aliases.dat"}, "quillon 1.1\n"},
  };
  for (const auto& c : cases) {
    RunResult run = Run("", c.args);
    EXPECT_EQ(run.exit_status, 0) << c.args[0];
    // Only the first line is compared here, since the help goes on after it; the version text is
    // compared whole below.
    EXPECT_EQ(run.output.substr(0, c.first_line.size()), c.first_line);
  }
  EXPECT_EQ(Run("", {"--version"}).output, "quillon 1.1\n");
  const std::string help = Run("", {"--help"}).output;
  EXPECT_NE(help.find("man quillon\n"), std::string::npos);
  EXPECT_NE(help.find("quillonctl"), std::string::npos);
  // The help ends its lines with a bare line feed, unlike the dialogue, whose lines end in
  // carriage return and line feed.
  EXPECT_EQ(help.find('\r'), std::string::npos);
  EXPECT_FALSE(FileExists(dir_.File("--help")));
  EXPECT_FALSE(FileExists(dir_.File("--version")));
}

TEST_F(ShellTest, AnUnknownOptionMakesNoFile) {
  // A misspelt option and a lone dash are refused as well. The message goes to standard error, so
  // standard output must stay empty, without even the banner.
  for (const char* word : {"-h", "-v", "--verison", "-"}) {
    SCOPED_TRACE(word);
    RunOptions options;
    options.stderr_path = dir_.File("stderr.txt");
    const RunResult run = Run("q\r\n", {word, "more"}, options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadWholeFile(options.stderr_path),
              std::string("quillon: unknown option '") + word +
                  "'; a data file of that name is given as ./" + word +
                  "\nUsage: quillon FILE\n");
    EXPECT_FALSE(FileExists(dir_.File(word)));
  }
}

TEST_F(ShellTest, AFileNamedLikeAnOptionIsReachedOtherwise) {
  // Through ./, the word is the data file's path.
  RunResult run = Run("q\r\n", {"./--help"});
  EXPECT_EQ(run.exit_status, 0);
  // Thirty bytes are three empty lines of two bytes each and the 24 characters of "./--help does
  // not exist.", so the comparison stops right after the full stop.
  EXPECT_EQ(run.output.substr(Banner().size(), 30),
            Lines({"", "", "", "./--help does not exist.  Creating..."})
                .substr(0, 30));
  EXPECT_TRUE(FileExists(dir_.File("--help")));
}

TEST_F(ShellTest, APathIsUsedWholeUpToTheSystemsLimit) {
  // Folders of 60 letters, five deep: a path of 316 bytes, opened whole and
  // quoted whole.
  std::string path;
  // mkdir makes one level at a time, so each folder is made before the path grows. Every level
  // adds 61 bytes: 5 * 61 + 11 for the file name gives 316.
  for (int depth = 0; depth < 5; ++depth) {
    path += std::string(60, static_cast<char>('a' + depth)) + "/";
    mkdir(dir_.File(path).c_str(), 0777);
  }
  path += "aliases.dat";
  // A string with a one-byte length holds at most 255 characters; a shorter path would not show
  // that the whole of it is used.
  ASSERT_GT(path.size(), 255u);
  RunResult run = Run("1\r\nann\r\nal\r\nn\r\nq\r\n", {path});
  EXPECT_EQ(run.exit_status, 0);
  const std::string creating =
      Banner() + Lines({"", "", "", path + " does not exist.  Creating..."});
  EXPECT_EQ(run.output.substr(0, creating.size()), creating);
  // The new file holds exactly the one record, with no header before it, and the names typed in
  // small letters are stored in capitals.
  EXPECT_EQ(ReadWholeFile(dir_.File(path)), Bytes(MakeRecord("ANN", "AL")));
  // Past the limit the path cannot be opened, and is still quoted whole.
  const std::string too_long = std::string(4100, 'x');
  RunResult stopped = Run("q\r\n", {too_long});
  EXPECT_EQ(stopped.exit_status, 0);
  EXPECT_EQ(
      stopped.output,
      Banner() + Lines({"", "", "", "ERROR:  Can't access " + too_long + "!"}));
}

TEST_F(ShellTest, MissingFileIsCreated) {
  RunResult run = Run("q\r\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            Banner() +
                Lines({"", "", "", "aliases.dat does not exist.  Creating...",
                       "Total number of records: 0"}) +
                Menu());
  ASSERT_TRUE(FileExists(DataFile()));
  EXPECT_EQ(ReadWholeFile(DataFile()), "");
}

TEST_F(ShellTest, UnreachablePathsStopWithCantAccess) {
  mkdir(dir_.File("folder").c_str(), 0777);
  mkfifo(dir_.File("fifo").c_str(), 0666);
  // A missing parent folder, a folder, a fifo and a device all get the same message. /dev/null can
  // be opened for reading and writing, so a successful open is not enough to accept a path, and a
  // fifo must not leave the program waiting for a partner.
  for (const std::string& path :
       {std::string("nowhere/aliases.dat"), std::string("folder"),
        std::string("fifo"), std::string("/dev/null")}) {
    RunResult run = Run("q\r\n", {path});
    EXPECT_EQ(run.exit_status, 0) << path;
    EXPECT_EQ(
        run.output,
        Banner() + Lines({"", "", "", "ERROR:  Can't access " + path + "!"}))
        << path;
  }
  EXPECT_FALSE(FileExists(dir_.File("nowhere")));
}

TEST_F(ShellTest, ReadOnlyFileStopsWithCantAccess) {
  WriteWholeFile(DataFile(), NumberedFile(2));
  chmod(DataFile().c_str(), 0444);
  RunOptions options;
  // Root may write to a file in spite of mode 0444, so the run must not have root's rights for the
  // mode to matter.
  options.as_nobody = true;
  RunResult run = Run("q\r\n", {"aliases.dat"}, options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      run.output,
      Banner() + Lines({"", "", "", "ERROR:  Can't access aliases.dat!"}));
  EXPECT_EQ(ReadWholeFile(DataFile()), NumberedFile(2));
}

TEST_F(ShellTest, ArgumentsAreSplitAtBlanksAndControlBytes) {
  WriteWholeFile(DataFile(), NumberedFile(3));
  // Only the first word names the file, and the byte 1 ends a word as a blank does. The count of
  // three shows that the prepared file was opened, not a new one made under a longer name.
  for (const auto& args :
       {std::vector<std::string>{"aliases.dat", "extra"},
        std::vector<std::string>{"  \taliases.dat\t "},
        std::vector<std::string>{"", "aliases.dat\x01more"}}) {
    RunResult run = Run("q\r\n", args);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, Start(3));
  }
}

TEST_F(ShellTest, MenuIsAskedAgainUntilAnswered) {
  WriteWholeFile(DataFile(), NumberedFile(1));
  // The first four answers are refused, among them " 1", whose first character is a blank, and the
  // empty line. Each brings one more menu after the one in Start; "Quit" is then taken by its
  // first letter.
  RunResult run = Run(" 1\r\n5\r\nx\r\n\r\nQuit\r\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, Start(1) + Menu() + Menu() + Menu() + Menu());
}

TEST_F(ShellTest, MenuAnswersDispatchOnFirstCharacter) {
  WriteWholeFile(DataFile(), NumberedFile(1));
  const struct {
    std::string answer;
    std::string heading;
  } cases[] = {{"1xyz", "ADD A RECORD"},
               {"2", "DELETE A RECORD"},
               {"3", "EDIT A RECORD"},
               {"4", "VIEW RECORD(S)"}};
  for (const auto& c : cases) {
    // The input ends at the command's first question, which ends the run.
    RunResult run = Run(c.answer + "\r\n");
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_GT(run.output.size(), Start(1).size());
    EXPECT_EQ(run.output.substr(0, Start(1).size()), Start(1));
    // The 6 stands for the three empty lines before the heading and the 2 for the line end after
    // it.
    EXPECT_EQ(run.output.substr(Start(1).size(), 6 + c.heading.size() + 2),
              Lines({"", "", "", c.heading}));
  }
}

TEST_F(ShellTest, EndOfInputOrCtrlZEndsProgramQuietly) {
  WriteWholeFile(DataFile(), NumberedFile(2));
  for (const std::string& input : {std::string(""), std::string("\x1A"),
                                   std::string("\x1A"
                                               "q\r\n"),
                                   std::string("x\r\n")}) {
    RunResult run = Run(input);
    EXPECT_EQ(run.exit_status, 0);
    // Only "x" is an answer that gets refused, so only there does the menu come once more before
    // the input ends.
    std::string expected = Start(2) + (input == "x\r\n" ? Menu() : "");
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(ReadWholeFile(DataFile()), NumberedFile(2));
  }
}

TEST_F(ShellTest, LowerQuitEndsAfterCountOfEveryPass) {
  // Every pass counts afresh: after a view, the count line comes again.
  WriteWholeFile(DataFile(), NumberedFile(2));
  // These lines end in a bare line feed, which is accepted too. The answers choose the view,
  // decline all records, look for a name that is not there, decline another view and quit.
  RunResult run = Run("4\nn\nnobody\nn\nq\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, Start(2) + Lines({"", "", "", "VIEW RECORD(S)", ""}) +
                            "View all Records? (Y/N): Enter Name to View "
                            "(either Real or Alias): " +
                            Lines({"*** Entry NOT Found ***", ""}) +
                            "View more Records? (Y/N): " + Pass(2));
}

TEST_F(ShellTest, ClosedOrFailingOutputIsRuntimeError) {
  WriteWholeFile(DataFile(), NumberedFile(1));
  RunOptions closed;
  closed.close_stdout = true;
  RunResult run = Run("q\r\n", {"aliases.dat"}, closed);
  EXPECT_EQ(run.exit_status, 9);
  RunOptions full;
  // Every write to /dev/full fails with "no space left", which gives status 101, while a closed
  // output gives 9.
  full.stdout_path = "/dev/full";
  run = Run("q\r\n", {"aliases.dat"}, full);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(ReadWholeFile(DataFile()), NumberedFile(1));
  // What the dialogue said goes out before a change: an output that fails
  // ends the program before the change is made, not after.
  for (const char* input :
       {"2\r\nuser1\r\ny\r\nn\r\nq\r\n", "1\r\nnew\r\nnew\r\nn\r\nq\r\n",
        "3\r\nuser1\r\ny\r\nnew\r\n\r\ny\r\nn\r\nq\r\n"}) {
    SCOPED_TRACE(input);
    run = Run(input, {"aliases.dat"}, full);
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(ReadWholeFile(DataFile()), NumberedFile(1));
  }
}

TEST_F(ShellTest, ABreakIgnoredFromTheStartStaysIgnored) {
  WriteWholeFile(DataFile(), NumberedFile(1));
  RunOptions options;
  options.binary = "/bin/bash";
  // An ignored signal stays ignored across exec, and exec keeps the process number, so the signal
  // sent below reaches the program itself and not a shell around it.
  Session session(dir_.path(),
                  {"-c", std::string("trap '' INT; exec '") + QUILLON_BINARY +
                             "' aliases.dat"},
                  options);
  // Waiting for the menu makes sure the program has finished starting, so a handler it installed
  // on the way would already be in place when the signal comes.
  ASSERT_TRUE(session.WaitForTail(" Your Choice: "));
  session.Signal(SIGINT);
  session.Send("q\r\n");
  const RunResult run = session.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, Start(1));
}

TEST_F(ShellTest, ClosedInputIsRuntimeError) {
  WriteWholeFile(DataFile(), NumberedFile(1));
  RunOptions closed;
  closed.close_stdin = true;
  RunResult run = Run("", {"aliases.dat"}, closed);
  EXPECT_EQ(run.exit_status, 9);
  // The count and the menu are written before the first read, so they still appear ahead of the
  // error. The number in the message is the exit status, padded to three digits.
  EXPECT_EQ(run.output, Start(1) + "Runtime error 009 at 0001:0002.\r\n");
  EXPECT_EQ(ReadWholeFile(DataFile()), NumberedFile(1));
}

}  // namespace
