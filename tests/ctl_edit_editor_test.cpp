// Which editor quillonctl edit runs, and how: one must be set without a
// terminal, the first set of QUILLON_EDITOR, VISUAL and EDITOR is taken,
// and its command is split and run as the shell would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ctl/edit/editor_choice.h"
#include "support/edit_session.h"
#include "support/test_support.h"

namespace {

TEST(CtlEditTest, WithoutATerminalAnEditorMustBeSet) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  RunOptions options;
  // QUILLON_EDITOR and EDITOR are set but empty, which counts as not set, and VISUAL has a value
  // but is passed over because TERM is dumb. No editor remains, so the message must carry both the
  // refusal and the reason for VISUAL.
  options.environment = {"QUILLON_EDITOR=", "VISUAL=vi", "TERM=dumb",
                         "EDITOR="};
  const CtlRun run = Ctl(dir, {"edit", "aliases.dat"}, "", options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "quillonctl: edit: no editor is set (QUILLON_EDITOR, VISUAL or "
            "EDITOR) (VISUAL is passed over, since TERM is dumb), and without "
            "a terminal none is chosen\n");
}

// An editor named with shell metacharacters runs through /bin/sh, any
// other directly, its words split on blanks.
TEST(CtlEditTest, AnEditorCommandRunsAsAShellWouldRunIt) {
  // The text's path follows as the last argument. The quoted scripts hold a blank: were the quotes
  // left on, or the script split at that blank, sed would reject it and the status would not be 0.
  for (const std::string editor :
       {"sed -i s/MJ/MQ/", "sed -i 's/MJ /MQ /'", "sed -i \"s/MJ /MQ /\" --"}) {
    SCOPED_TRACE(editor);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun edit = Edit(dir, editor);
    EXPECT_EQ(edit.run.status, 0) << edit.run.err;
    std::vector<AliasRecord> after = Base();
    after[1] = MakeRecord("MARY JONES", "MQ", 7, 'Y');
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(after));
  }
}

// A command is split as the shell splits it, and run by the shell only
// when it needs more than that.
TEST(CtlEditTest, AnEditorCommandIsSplitAsTheShellSplitsIt) {
  // Where the words can be split without a shell, the path is the last argument and the program is
  // the first word. Otherwise the whole command becomes a script for /bin/sh -c with "$@" after
  // it: the next argument, the command again, is the shell's $0 and the path is $1, so the shell
  // does not parse the path as code. A variable, a leading assignment, a pipe and an unclosed
  // quote each go this way.
  const struct {
    const char* command;
    std::vector<std::string> arguments;
    const char* program;
  } cases[] = {
      {"vim -f", {"vim", "-f", "/t/a.txt"}, "vim"},
      {"code --wait 'x y'", {"code", "--wait", "x y", "/t/a.txt"}, "code"},
      {"\"/x/my editors/ed\"",
       {"/x/my editors/ed", "/t/a.txt"},
       "/x/my editors/ed"},
      {"/x/my\\ editors/ed -s",
       {"/x/my editors/ed", "-s", "/t/a.txt"},
       "/x/my editors/ed"},
      {"/x/my editors/ed", {"/x/my", "editors/ed", "/t/a.txt"}, "/x/my"},
      {"vim -c \"set ff=unix\" ",
       {"vim", "-c", "set ff=unix", "/t/a.txt"},
       "vim"},
      {"emacs $FLAGS",
       {"/bin/sh", "-c", "emacs $FLAGS \"$@\"", "emacs $FLAGS", "/t/a.txt"},
       "emacs $FLAGS"},
      {"LANG=C vi",
       {"/bin/sh", "-c", "LANG=C vi \"$@\"", "LANG=C vi", "/t/a.txt"},
       "LANG=C vi"},
      {"vi | tee",
       {"/bin/sh", "-c", "vi | tee \"$@\"", "vi | tee", "/t/a.txt"},
       "vi | tee"},
      {"\"unclosed",
       {"/bin/sh", "-c", "\"unclosed \"$@\"", "\"unclosed", "/t/a.txt"},
       "\"unclosed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const EditorRun run = EditorArguments(c.command, "/t/a.txt");
    EXPECT_EQ(run.Arguments, c.arguments);
    EXPECT_EQ(run.Program, c.program);
  }
}

TEST(CtlEditTest, TheEditorIsTheFirstSetOfItsVariables) {
  struct Choice {
    std::vector<std::pair<const char*, const char*>> set;
    std::vector<const char*> installed;
    std::string command;
    std::string from;
    std::string skipped = "";
  };
  // Blanks alone count as not set. With no variable left, an installed program is taken: editor
  // before vi, and sensible-editor when vi or nano is there too, but not when it stands alone. The
  // reason for passing over VISUAL is reported even when no command is found.
  const std::vector<Choice> cases = {
      {{{"QUILLON_EDITOR", "nano"}, {"VISUAL", "vim"}, {"TERM", "xterm"}},
       {"vi"},
       "nano",
       "QUILLON_EDITOR"},
      {{{"QUILLON_EDITOR", ""}, {"VISUAL", "vim"}, {"TERM", "xterm"}},
       {"vi"},
       "vim",
       "VISUAL"},
      {{{"VISUAL", "vim"}, {"EDITOR", "ed"}, {"TERM", "dumb"}},
       {},
       "ed",
       "EDITOR",
       "VISUAL is passed over, since TERM is dumb"},
      {{{"VISUAL", "vim"}, {"EDITOR", "ed"}},
       {},
       "ed",
       "EDITOR",
       "VISUAL is passed over, since TERM is not set"},
      {{{"QUILLON_EDITOR", "  \t"}, {"EDITOR", " "}}, {"vi"}, "vi", ""},
      {{{"VISUAL", "vim"}, {"TERM", "dumb"}},
       {},
       "",
       "",
       "VISUAL is passed over, since TERM is dumb"},
      {{{"EDITOR", ""}}, {"editor", "vi"}, "editor", ""},
      {{}, {"sensible-editor", "vi"}, "sensible-editor", ""},
      {{}, {"sensible-editor", "nano"}, "sensible-editor", ""},
      {{}, {"sensible-editor"}, "", ""},
      {{}, {"vi"}, "vi", ""},
      {{}, {}, "", ""},
  };
  // Static, so the two lambdas can use it without a capture and stay convertible to plain function
  // pointers. It must be set before each call, since both look up the current case through it.
  static const Choice* now = nullptr;
  for (const Choice& c : cases) {
    now = &c;
    const EditorChoice chosen = ChooseEditor(
        [](const char* name) -> const char* {
          for (const auto& entry : now->set) {
            if (strcmp(entry.first, name) == 0) return entry.second;
          }
          // As with getenv, null means the name is not set, while an empty string means it is set
          // to nothing; the cases use both.
          return nullptr;
        },
        [](const char* name) {
          for (const char* program : now->installed) {
            if (strcmp(program, name) == 0) return true;
          }
          return false;
        });
    EXPECT_EQ(chosen.Command, c.command);
    EXPECT_EQ(chosen.From, c.from);
    EXPECT_EQ(chosen.Skipped, c.skipped);
  }
}

}  // namespace
