// What the programs' messages quote from outside is shown, its controls
// written \xNN, wherever it comes from: a name, a column, a JSON key, an
// option's value, a path, an editor's command; and the statuses a signal
// ends the programs with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// An escape sequence that would colour a terminal red, and what a message
// shows of it.
// U+009B is CSI among the C1 controls, which some terminals obey.
const char Red[] = "\x1b[31mRED\xc2\x9b";
const char RedShown[] = "\\x1B[31mRED\\xC2\\x9B";

TEST(MessagesTest, OutsideTextIsShownWithItsControlsEscaped) {
  const std::string red = Red;
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string source;   // written to source.txt, when given
    const char* editor;   // EDITOR, when given
    std::string message;  // the whole of standard error, with {} for RED
  } cases[] = {
      {"a name looked for",
       {"delete", "aliases.dat", red, "--encoding", "raw"},
       "",
       nullptr,
       "quillonctl: aliases.dat: no record carries '{}'; nothing deleted\n"},
      {"a name to add",
       {"add", "aliases.dat", red, "a", "--encoding", "raw"},
       "",
       nullptr,
       "quillonctl: aliases.dat: real_name: holds a control character; not "
       "added\n"},
      {"a column of a source",
       {"import", "aliases.dat", "source.txt"},
       "real_name," + red + "\nann,a\n",
       nullptr,
       "quillonctl: source.txt: line 1: unknown column '{}'; the columns are "
       "real_name, alias, sec and exp (and record, which is passed over); "
       "nothing imported\n"},
      {"a JSON key",
       {"import", "aliases.dat", "source.txt", "--format", "json"},
       "{\"real_name\":\"a\",\"alias\":\"b\",\"\\u001b[31m\":\"x\"}\n",
       nullptr,
       "quillonctl: source.txt:1: unknown key '\\x1B[31m'; the keys are "
       "real_name, alias, sec and exp (and record, which is passed over)\n"
       "quillonctl: source.txt: 1 bad row; nothing imported\n"},
      {"an option's value",
       {"export", "aliases.dat", "--encoding", red},
       "",
       nullptr,
       "quillonctl: --encoding: unknown encoding '{}'\n"},
      {"a path",
       {"export", red + ".dat"},
       "",
       nullptr,
       "quillonctl: {}.dat: No such file or directory\n"},
      {"a command",
       {red},
       "",
       nullptr,
       "quillonctl: unknown command '{}'; the commands are export, find, "
       "check, repair, import, add, delete, update, edit, ensure, apply\n"
       "Usage: quillonctl [OPTIONS] SUBCOMMAND\n"},
      {"an editor's command",
       {"edit", "aliases.dat"},
       "",
       "false \x1b[31mRED\xc2\x9b",
       "quillonctl: aliases.dat: the editor 'false {}' (EDITOR) ended with "
       "status 1; nothing applied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"),
                   FileBytes({MakeRecord("ANN", "A")}));
    if (!c.source.empty()) WriteWholeFile(dir.File("source.txt"), c.source);
    RunOptions options;
    if (c.editor != nullptr) {
      options.environment = {std::string("EDITOR=") + c.editor,
                             "VISUAL=", "QUILLON_EDITOR="};
    }
    const CtlRun run = Ctl(dir, c.args, "", options);
    std::string expected = c.message;
    Replace(expected, "{}", RedShown);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_NE(run.status, 0);
  }
}

// The editor's notice of what stands at the journal's place names the
// journal's path, which may hold any byte but a blank.
TEST(MessagesTest, TheEditorShowsAPathWithItsControlsEscaped) {
  TempDir dir;
  const std::string name = "a\x7f\x9b.dat";
  WriteWholeFile(dir.File(name), FileBytes({MakeRecord("ANN", "A")}));
  ASSERT_EQ(symlink("elsewhere", dir.File(name + "-journal").c_str()), 0);
  RunOptions options;
  options.stderr_path = dir.File("stderr.txt");
  const RunResult run = RunQuillon(dir.path(), {name}, "q\r\n", options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadWholeFile(dir.File("stderr.txt")),
            "quillon: a\\x7F\\x9B.dat-journal: a symbolic link; left alone\n");
}

// A signal the programs do not hold ends them as it ends any program: a
// shell then reports 128 + its number (143 for SIGTERM, 129 for SIGHUP).
TEST(MessagesTest, ASignalAtAPromptOrALockEndsTheProgramByIt) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string path = dir.File("aliases.dat");
    WriteWholeFile(path, NumberedFile(2));
    {
      Session editor(dir.path(), {"aliases.dat"});
      ASSERT_TRUE(editor.WaitForTail("Your Choice: "));
      editor.Signal(signal);
      const RunResult run = editor.Finish();
      EXPECT_EQ(run.signal, signal);
    }
    HeldLock lock(path, F_RDLCK);
    RunOptions options;
    options.binary = CtlBinary;
    options.stderr_path = dir.File("stderr.txt");
    Session ctl(dir.path(), {"add", "aliases.dat", "NEW", "N"}, options);
    ASSERT_TRUE(SomeoneWaitsFor(path));
    ctl.Signal(signal);
    const RunResult run = ctl.Finish();
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(ReadWholeFile(path), NumberedFile(2));
  }
}

}  // namespace
