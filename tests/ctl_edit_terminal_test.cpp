// quillonctl edit on a pseudo-terminal, where it asks: a second round to
// mend the text, a cancel, a discard, a mass deletion confirmed, no editor
// set, the hint about an editor back at once, a conflict reopened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/edit_session.h"
#include "support/terminal.h"
#include "support/test_support.h"

namespace {

// A second round: the script breaks a name the first time, and mends it
// the second, when the text shows the error above its line.
TEST_F(CtlEditTerminalTest, AnInvalidEditCanBeMendedInASecondRound) {
  const pid_t pid = Start(
      "if [ -e round1 ]; then cp \"$1\" round2.txt; "
      "sed -i 's/MARY JONES WITH A LONG NAME/MARY QUEEN/' \"$1\"; "
      "else touch round1; sed -i 's/MARY JONES /MARY JONES WITH A LONG NAME/' "
      "\"$1\"; fi");
  ASSERT_GE(pid, 0);
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "e\r");
  EXPECT_EQ(Finish(pid), 0) << seen_;
  const std::string round2 = ReadWholeFile(dir_.File("round2.txt"));
  EXPECT_EQ(
      round2.substr(round2.find("\n    1 |") + 1),
      "    1 | JOHN SMITH                | JSMITH                    |   "
      "0 | N\n"
      "#! error: real name: longer than 25 characters\n"
      "    2 | MARY JONES WITH A LONG NAME               | MJ          "
      "              |   "
      "7 | Y\n"
      "    3 | \"BOB | PIPE\"              | BP                        |   "
      "0 | N\n");
  std::vector<AliasRecord> after = Base();
  after[1] = MakeRecord("MARY QUEEN", "MJ", 7, 'Y');
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(after));
  EXPECT_TRUE(Entries(dir_.File("tmp")).empty());
}

TEST_F(CtlEditTerminalTest, SavingTheMarkedTextUnchangedCancels) {
  const pid_t pid = Start(
      "[ -e round1 ] && exit 0; touch round1; "
      "sed -i 's/| MJ  /| JSMITH /' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "e\r");
  EXPECT_EQ(Finish(pid), 1);
  EXPECT_NE(seen_.find("the text was saved as it was; nothing applied; the "
                       "text is kept in "),
            std::string::npos)
      << seen_;
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
  EXPECT_EQ(Entries(dir_.File("tmp")).size(), 1U);
}

TEST_F(CtlEditTerminalTest, DiscardRemovesTheText) {
  const pid_t pid = Start("sed -i 's/|   7 |/| 999 |/' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "d\r");
  EXPECT_EQ(Finish(pid), 1);
  EXPECT_TRUE(Entries(dir_.File("tmp")).empty());
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
}

TEST_F(CtlEditTerminalTest, DeletingMostRecordsAsksFirst) {
  const pid_t pid = Start("sed -i '/^ *[12] |/d' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer("delete 2 of the 3 records? [y/N] ", "n\r");
  EXPECT_EQ(Finish(pid), 1);
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
}

// On a terminal a default editor is looked for; with none installed, the
// edit is a usage error before anything is made. sensible-editor alone,
// as a minimal system has it, has no editor to run: it counts for none.
TEST_F(CtlEditTerminalTest, NoEditorSetAndNoneInstalledIsAUsageError) {
  struct Case {
    const char* title;
    bool sensible;  // a sensible-editor in PATH, with nothing to run
    const char* said;
  };
  const Case cases[] = {
      {"nothing", false,
       "quillonctl: edit: no editor is set (QUILLON_EDITOR, VISUAL or EDITOR) "
       "and none of sensible-editor, editor and vi is installed"},
      {"sensible-editor alone", true,
       "quillonctl: edit: no editor is set (QUILLON_EDITOR, VISUAL or EDITOR) "
       "and none is installed for sensible-editor to run (editor, nano or "
       "vi)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string bin = dir_.File(c.sensible ? "sensible" : "none");
    const std::string tmp = dir_.File(std::string("tmp-") + c.title[0]);
    mkdir(bin.c_str(), 0755);
    mkdir(tmp.c_str(), 0700);
    if (c.sensible) {
      WriteWholeFile(bin + "/sensible-editor",
                     "#!/bin/sh\necho \"Couldn't find an editor!\" >&2\n"
                     "exit 1\n");
      chmod((bin + "/sensible-editor").c_str(), 0755);
    }
    seen_.clear();
    const pid_t pid = StartOnTerminal(
        dir_, false, &master_, {CtlBinary, "edit", "aliases.dat"},
        {"QUILLON_EDITOR=", "VISUAL=", "EDITOR=", "PATH=" + bin,
         "TMPDIR=" + tmp});
    ASSERT_GE(pid, 0);
    EXPECT_EQ(Finish(pid), 2);
    EXPECT_NE(seen_.find(c.said), std::string::npos) << seen_;
    EXPECT_EQ(seen_.find("Couldn't find"), std::string::npos) << seen_;
    EXPECT_TRUE(Entries(tmp).empty());
  }
}

TEST_F(CtlEditTerminalTest, AnEditorBackAtOnceGetsAHint) {
  const pid_t pid = Start("exit 0");
  ASSERT_GE(pid, 0);
  EXPECT_EQ(Finish(pid), 0);
  const std::string editor =
      "the editor '" + dir_.File("editor.sh") + "' (QUILLON_EDITOR)";
  EXPECT_NE(seen_.find("quillonctl: waiting for " + editor + " to close "),
            std::string::npos)
      << seen_;
  EXPECT_NE(seen_.find("quillonctl: edit: " + editor +
                       " came back at once, with nothing changed; one that "
                       "works in the background must be told to wait"),
            std::string::npos)
      << seen_;
}

// A conflict on a terminal: reopened on the file as it is now, the edit's
// changes applied again, the record both changed marked until the operator
// settles it.
TEST_F(CtlEditTerminalTest, AConflictCanBeReopenedOnTheFileAsItIsNow) {
  const pid_t pid = Start(
      "if [ -e round1 ]; then cp \"$1\" round2.txt; "
      "sed -i '/^#! CONFLICT/d' \"$1\"; exit 0; fi; "
      "touch round1; "
      "\"$CTL\" update aliases.dat 'mary jones' --alias MU > /dev/null; "
      "\"$CTL\" update aliases.dat bp --sec 9 > /dev/null; "
      "sed -i 's/| JSMITH /| JS     /; s/| MJ  /| MQ  /' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer(
      "(r)eopen on the file as it is now, your edits applied again / (k)eep "
      "the text and quit? ",
      "r\r");
  EXPECT_EQ(Finish(pid), 0) << seen_;
  const std::string round2 = ReadWholeFile(dir_.File("round2.txt"));
  EXPECT_EQ(
      round2.substr(round2.find("\n    1 |") + 1),
      "    1 | JOHN SMITH                | JS                        |   "
      "0 | N\n"
      "#! CONFLICT: changed in this edit and in the file meanwhile, "
      "where it is now:\n"
      "#!     2 | MARY JONES                | MU                        "
      "|   7 | Y\n"
      "    2 | MARY JONES                | MQ                        |   "
      "7 | Y\n"
      "    3 | \"BOB | PIPE\"              | BP                        |   "
      "9 | N\n");
  std::vector<AliasRecord> after = Base();
  after[0].Alias.Length = 2;
  after[1] = MakeRecord("MARY JONES", "MQ", 7, 'Y');
  after[2] = MakeRecord("BOB | PIPE", "BP", 9);
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(after));
}

}  // namespace
