// quillonctl edit as operators really work: a text kept and taken up
// again, a blind save after a conflict, every error of a round at once,
// emptied fields, a dry run of a mass deletion, editor commands as a shell
// reads them, what editors write (a byte-order mark, CR line ends, undo
// files), Ctrl-C at a question, and real vim and ed on a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/edit_session.h"
#include "support/terminal.h"
#include "support/test_support.h"

namespace {

// Each block starts in a folder of its own with a kept text in which MJ was made MQ, then changes
// what lies around that text before it is taken up. The blocks share no state, so one can be
// changed or moved alone.
TEST(CtlEditHabitsTest, AKeptTextIsTakenUpAgainstTheStateItNames) {
  {
    SCOPED_TRACE("the file unchanged: applied as an edit, no editor run");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    ASSERT_EQ(kept.run.status, 1);
    // Were this script started, it would leave a file named ran beside itself; that the file is
    // missing below shows that no editor ran.
    const CtlRun resumed = Resume(dir, "aliases.dat", kept.text_path,
                                  "touch \"$(dirname \"$0\")/ran\"");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out,
              "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> "
              "3 records)\n");
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
              FileBytes(WithAlias("MQ")));
    EXPECT_FALSE(FileExists(dir.File("ran")));
    // Once its edits are applied, the kept text has served its purpose, and its private folder
    // goes with it.
    EXPECT_FALSE(FileExists(kept.folder));
  }
  {
    SCOPED_TRACE("the file changed since: applied again and shown first");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    // This moves the file on from the state the text names, so the edits can no longer be applied
    // as they stand and have to be merged.
    ASSERT_EQ(Ctl(dir, {"add", "aliases.dat", "New", "new"}).status, 0);
    // The editor changes nothing and just copies what it is shown, so shown.txt is the merged
    // text. Leaving it as it is counts as agreement here, because no conflict is marked in it.
    const CtlRun resumed =
        Resume(dir, "aliases.dat", kept.text_path, "cp \"$1\" shown.txt");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err,
              "quillonctl: aliases.dat: changed since the text was read: your "
              "edits are applied again to it as it is now\n");
    std::vector<AliasRecord> after = WithAlias("MQ");
    after.push_back(MakeRecord("NEW", "NEW"));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(after));
    const std::string shown = ReadWholeFile(dir.File("shown.txt"));
    EXPECT_NE(shown.find("    2 | MARY JONES                | MQ "),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("    4 | NEW                       | NEW "),
              std::string::npos)
        << shown;
  }
  {
    SCOPED_TRACE("changed on both sides: a blind save is refused");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    // The other change hits the same alias the kept text changed: MJ became MQ in the text and
    // MJAY in the file. Neither can win by itself, unlike the added record above, so a conflict is
    // marked.
    ASSERT_EQ(
        Ctl(dir, {"update", "aliases.dat", "mj", "--alias", "MJAY"}).status, 0);
    const CtlRun resumed = Resume(dir, "aliases.dat", kept.text_path, "");
    EXPECT_EQ(resumed.status, 1);
    EXPECT_NE(resumed.err.find("a conflict is marked here"), std::string::npos)
        << resumed.err;
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
              FileBytes(WithAlias("MJAY")));
    // The marked text is written back to where the kept one was, so the operator can go on from
    // there with the conflict in view.
    EXPECT_NE(ReadWholeFile(kept.text_path).find("#! CONFLICT"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("a text moved out of its folder is only read");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    ASSERT_EQ(mkdir(dir.File("notes").c_str(), 0755), 0);
    const std::string moved = dir.File("notes/aliases.dat.txt");
    ASSERT_EQ(rename(kept.text_path.c_str(), moved.c_str()), 0);
    // The copy as read moves along with the text. The file changes further down, and the edits are
    // then merged against that copy.
    ASSERT_EQ(rename((kept.folder + "/aliases.dat.as-read").c_str(),
                     dir.File("notes/aliases.dat.as-read").c_str()),
              0);
    WriteWholeFile(dir.File("notes/mine.txt"), "the operator's own\n");
    // rmdir removes an empty folder only, so its success also shows that the kept folder held
    // nothing but the text and its copy.
    ASSERT_EQ(rmdir(kept.folder.c_str()), 0);
    ASSERT_EQ(Ctl(dir, {"add", "aliases.dat", "New", "new"}).status, 0);
    const std::string moved_text = ReadWholeFile(moved);
    const CtlRun resumed = Resume(dir, "aliases.dat", moved, "");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    std::vector<AliasRecord> after = WithAlias("MQ");
    after.push_back(MakeRecord("NEW", "NEW"));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(after));
    // The text, its copy and mine.txt are all still there: a folder the operator chose is not
    // cleared after the edit is applied, as the private one is.
    EXPECT_EQ(Entries(dir.File("notes")).size(), 3U);
    EXPECT_EQ(ReadWholeFile(moved), moved_text);
    EXPECT_EQ(ReadWholeFile(dir.File("notes/mine.txt")),
              "the operator's own\n");
    EXPECT_TRUE(Entries(dir.File("tmp")).empty());
  }
  {
    SCOPED_TRACE("a text of another file is refused");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    WriteWholeFile(dir.File("other.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    // other.dat holds the same bytes as aliases.dat, so the refusal has to come from the file the
    // text names and not from a difference in content.
    const CtlRun resumed = Resume(dir, "other.dat", kept.text_path, "");
    EXPECT_EQ(resumed.status, 1);
    EXPECT_EQ(resumed.err, "quillonctl: " + kept.text_path +
                               ": was read from " + dir.File("aliases.dat") +
                               ", not from other.dat; nothing applied\n");
    EXPECT_EQ(ReadWholeFile(dir.File("other.dat")), FileBytes(Base()));
    EXPECT_TRUE(FileExists(kept.text_path));
  }
  {
    SCOPED_TRACE("a new edit says where a kept text waits");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    RunOptions options;
    options.environment = EditEnvironment(dir, Script(dir, "no.sh", "exit 1"));
    const CtlRun again = Ctl(dir, {"edit", "aliases.dat"}, "", options);
    EXPECT_EQ(again.status, 1);
    // The notice must come first, before anything the new edit itself reports. It is checked in
    // two pieces because the age of the kept text stands between them and varies.
    EXPECT_EQ(again.err.find("quillonctl: aliases.dat: a text kept from an "
                             "earlier edit is in " +
                             kept.text_path + ", "),
              0U)
        << again.err;
    EXPECT_NE(again.err.find(" old; quillonctl edit aliases.dat --resume " +
                             kept.text_path + " takes it up\n"),
              std::string::npos)
        << again.err;
  }
}

TEST(CtlEditHabitsTest, OneRoundNamesEveryError) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  const EditRun edit = Edit(
      dir, Script(dir, "editor.sh",
                  "sed -i 's/JOHN SMITH /JOHN SMITH WITH A LONG NAME/; "
                  "s/| MJ  /| BP  /' \"$1\"; "
                  "echo '    + | NEW | NEWA | 300 | N' >> \"$1\"; "
                  "echo '    + | \"BOB | PIPE\" | OTHER | 0 | N' >> \"$1\""));
  EXPECT_EQ(edit.run.status, 1);
  EXPECT_EQ(
      edit.run.err,
      WithPath(
          "quillonctl: {TEXT}: line 10 (record 1): real name: longer than 25 "
          "characters\n"
          "quillonctl: {TEXT}: line 11 (record 2): alias BP is carried by line "
          "12 "
          "too\n"
          "quillonctl: {TEXT}: line 13 (new record): sec: not a number from 0 "
          "to "
          "255\n"
          "quillonctl: {TEXT}: line 14 (new record): real name \"BOB | PIPE\" "
          "is "
          "carried by line 12 too\n"
          "quillonctl: aliases.dat: nothing applied; the text is "
          "kept in {TEXT}\n",
          edit.text_path));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
}

TEST(CtlEditHabitsTest, AnEmptiedFieldOfARecordIsAnErrorAndANewOneDefaults) {
  // The same emptiness is judged by whose field it is. In record 2 it is an error, and for sec the
  // message gives back the old value, 7; in a new record it stands for the default. In err, {TEXT}
  // stands for the path of the text, which is known only after the run.
  const struct {
    const char* title;
    const char* body;
    int status;
    std::string err;
    std::vector<AliasRecord> after;
  } cases[] = {
      {"Sec emptied", "sed -i 's/|   7 |/|     |/' \"$1\"", 1,
       "quillonctl: {TEXT}: line 11 (record 2): sec: empty; it was 7 (write a "
       "number from 0 to "
       "255)\nquillonctl: aliases.dat: nothing applied; the text is kept in "
       "{TEXT}\n",
       Base()},
      {"Exp emptied", "sed -i 's/| Y$/| /' \"$1\"", 1,
       "quillonctl: {TEXT}: line 11 (record 2): exp: empty; write one "
       "character\nquillonctl: "
       "aliases.dat: nothing applied; the text is kept in {TEXT}\n",
       Base()},
      {"a new record with both empty",
       "echo '    + | NEW | NEWA |  | ' >> \"$1\"", 0, "",
       [] {
         // A new record with both fields empty gets sec 0 and exp N and goes after the three that
         // were there.
         std::vector<AliasRecord> records = Base();
         records.push_back(MakeRecord("NEW", "NEWA", 0, 'N'));
         return records;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun edit = Edit(dir, Script(dir, "editor.sh", c.body));
    EXPECT_EQ(edit.run.status, c.status);
    EXPECT_EQ(edit.run.err, WithPath(c.err, edit.text_path));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(c.after));
  }
}

TEST(CtlEditHabitsTest, ADryRunShowsAMassDeletionWithoutYes) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  // The pattern matches the lines numbered 1 and 2, so two of three records go. No --yes is given,
  // and the dry run must still come through with status 0.
  const EditRun edit =
      Edit(dir, Script(dir, "editor.sh", "sed -i '/^ *[12] |/d' \"$1\""),
           {"--dry-run", "-v"});
  EXPECT_EQ(edit.run.status, 0);
  EXPECT_EQ(edit.run.out, "renumbered from 3: " + Line(1, Base()[2]) +
                              "deleted: " + Line(1, Base()[0]) +
                              "deleted: " + Line(2, Base()[1]) +
                              "aliases.dat: 0 changed, 0 added, 2 deleted, 1 "
                              "renumbered (3 -> 1 records)\n");
  EXPECT_EQ(edit.run.err,
            WithPath("quillonctl: aliases.dat: nothing applied (--dry-run); "
                     "the text is kept in {TEXT}\n",
                     edit.text_path));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
}

TEST(CtlEditHabitsTest, EditorCommandsAreReadAsTheShellReadsThem) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  ASSERT_EQ(mkdir(dir.File("my editors").c_str(), 0755), 0);
  const std::string editor =
      Script(dir, "my editors/ed.sh", "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  // The rows below spell out their environments in full, so the temporary folder they name is made
  // here. The last row names one that does not exist.
  mkdir(dir.File("tmp").c_str(), 0700);
  const std::string tmp = "TMPDIR=" + dir.File("tmp");
  // The statuses tell the failures apart: 1 when the editor could not be run, 2 when no editor is
  // set, 3 when there is no place for the text. In the unquoted row the command is cut at the
  // blank, so the program looked for is the path up to "my".
  const struct {
    const char* title;
    std::vector<std::string> environment;
    std::string err;
    int status;
    bool applied;
  } cases[] = {
      {"a quoted path with a blank",
       {"QUILLON_EDITOR=\"" + editor + "\"", tmp},
       "",
       0,
       true},
      {"a blank escaped",
       {"QUILLON_EDITOR=" + dir.File("my\\ editors/ed.sh"), tmp},
       "",
       0,
       true},
      {"unquoted, split at the blank",
       {"QUILLON_EDITOR=" + editor, tmp},
       "quillonctl: aliases.dat: the editor '" + dir.File("my") +
           "' (QUILLON_EDITOR) cannot be run: No such file or directory; "
           "nothing applied, and the text is removed, since no one edited "
           "it\n",
       1,
       false},
      {"blanks alone are no editor",
       {"QUILLON_EDITOR=   ", "VISUAL=", "EDITOR=", tmp},
       "quillonctl: edit: no editor is set (QUILLON_EDITOR, VISUAL or "
       "EDITOR), and without a terminal none is chosen\n",
       2,
       false},
      {"a temporary folder that is not there",
       {"QUILLON_EDITOR=\"" + editor + "\"", "TMPDIR=" + dir.File("gone")},
       "quillonctl: aliases.dat: no private folder can be made for the text "
       "in " +
           dir.File("gone") + ": No such file or directory\n",
       3,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // All rows share one folder, so the file is put back each time; otherwise a row that applied
    // MQ would leave no MJ for the next to change.
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    RunOptions options;
    options.environment = c.environment;
    const CtlRun run = Ctl(dir, {"edit", "aliases.dat"}, "", options);
    const EditRun left = FindLeft(dir, "aliases.dat.txt");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, WithPath(c.err, left.text_path));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
              FileBytes(c.applied ? WithAlias("MQ") : Base()));
    // A text left by one row would be found by FindLeft in the next and put into the message
    // expected there.
    if (!left.folder.empty()) std::filesystem::remove_all(left.folder);
  }
}

TEST(CtlEditHabitsTest, WhatEditorsWriteIsReadAsTheOperatorMeantIt) {
  // kept means both that the text stays and that nothing is applied. The two rows with an undo
  // file differ only in the editor's exit status: with 0 the undo file goes with the folder, with
  // 3 it stays and is counted in the message.
  const struct {
    const char* title;
    const char* body;
    int status;
    bool kept;
    std::string err;
  } cases[] = {
      {"a byte-order mark",
       "sed -i '1s/^/\\xEF\\xBB\\xBF/; s/| MJ  /| MQ  /' \"$1\"", 0, false, ""},
      {"CR alone ending each line",
       "sed -i 's/| MJ  /| MQ  /' \"$1\"; tr '\\n' '\\r' < \"$1\" > \"$1.cr\"; "
       "mv \"$1.cr\" \"$1\"",
       0, false, ""},
      {"an undo file beside the text, applied",
       "sed -i 's/| MJ  /| MQ  /' \"$1\"; "
       "echo names > \"$(dirname \"$1\")/.aliases.dat.txt.un~\"",
       0, false, ""},
      {"an undo file beside the text, kept",
       "sed -i 's/| MJ  /| MQ  /' \"$1\"; "
       "echo names > \"$(dirname \"$1\")/.aliases.dat.txt.un~\"; exit 3",
       1, true,
       "quillonctl: aliases.dat: the editor '{EDITOR}' (QUILLON_EDITOR) ended "
       "with status 3; nothing applied; the text is kept in {TEXT}, with 1 "
       "file the editor left beside it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const std::string editor = Script(dir, "editor.sh", c.body);
    const EditRun edit = Edit(dir, editor);
    EXPECT_EQ(edit.run.status, c.status) << edit.run.err;
    std::string err = WithPath(c.err, edit.text_path);
    // The script's path is not known until the script is made, so it is filled in here; 8 is the
    // length of {EDITOR}.
    const size_t at = err.find("{EDITOR}");
    if (at != std::string::npos) err.replace(at, 8, editor);
    EXPECT_EQ(edit.run.err, err);
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
              FileBytes(c.kept ? Base() : WithAlias("MQ")));
    // Nothing of the operator's stays behind unless the text is kept, and
    // then all of it.
    EXPECT_EQ(!edit.folder.empty(), c.kept);
    // The three are the text, its copy as read and the undo file.
    if (c.kept) EXPECT_EQ(Entries(edit.folder).size(), 3U);
  }
}

// A blind save after a conflict reopened loses nobody's change: the
// markers stay until the operator removes them.
TEST_F(CtlEditTerminalTest, ABlindSaveAfterAConflictIsRefused) {
  // The script plays two rounds, told apart by the file round1. In the first it changes the alias
  // through a second quillonctl while the text is open, as another operator would, and then makes
  // its own edit. In the second it exits at once, which saves the conflict markers untouched.
  const pid_t pid = Start(
      "if [ -e round1 ]; then exit 0; fi; touch round1; "
      "\"$CTL\" update aliases.dat mj --alias MJAY > /dev/null; "
      "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer(
      "(r)eopen on the file as it is now, your edits applied again / (k)eep "
      "the text and quit? ",
      "r\r");
  // This second question shows that the save with markers was refused; keeping the text then ends
  // the run with status 1.
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "k\r");
  EXPECT_EQ(Finish(pid), 1) << seen_;
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")),
            FileBytes(WithAlias("MJAY")));
}

// A record the other operator deleted comes back only when the operator
// removes the marker and keeps the line.
TEST_F(CtlEditTerminalTest, ADeletedRecordIsRestoredOnlyWhenTheMarkerGoes) {
  // Three rounds: the first deletes the record behind the edit's back and then edits it, the
  // second saves blindly, the third removes the marker. The newest file is tested first, because
  // round1 exists in the third round too and would end it early.
  const pid_t pid = Start(
      "if [ -e round2 ]; then sed -i '/^#! CONFLICT/d' \"$1\"; exit 0; fi; "
      "if [ -e round1 ]; then touch round2; exit 0; fi; touch round1; "
      "\"$CTL\" delete aliases.dat mj > /dev/null; "
      "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer(
      "(r)eopen on the file as it is now, your edits applied again / (k)eep "
      "the text and quit? ",
      "r\r");
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "e\r");
  EXPECT_EQ(Finish(pid), 0) << seen_;
  // The restored record comes last and not in its old place, with the edited alias and with its
  // sec and exp as they were.
  const std::vector<AliasRecord> after = {
      Base()[0], Base()[2], MakeRecord("MARY JONES", "MQ", 7, 'Y')};
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(after));
}

TEST_F(CtlEditTerminalTest, CtrlCAtAQuestionKeepsTheText) {
  // The name becomes too long, so the text cannot be applied and the question is asked.
  const pid_t pid =
      Start("sed -i 's/JOHN SMITH /JOHN SMITH WITH A LONG NAME/' \"$1\"");
  ASSERT_GE(pid, 0);
  // This is the byte a terminal sends for Ctrl-C. No Return follows it, so the question must end
  // without a finished line.
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "\x03");
  EXPECT_EQ(Finish(pid), 1) << seen_;
  EXPECT_NE(seen_.find("quillonctl: aliases.dat: interrupted; nothing "
                       "applied; the text is kept in "),
            std::string::npos)
      << seen_;
  const EditRun left = FindLeft(dir_, "aliases.dat.txt");
  EXPECT_NE(left.text.find("WITH A LONG NAME"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
}

TEST_F(CtlEditTerminalTest, TheNotesOfACsvRoundEndAsItsLinesDo) {
  // The first round writes a sec of 700 to provoke an error note. The second copies the text with
  // that note to round2.csv and exits with 1, so the run ends without applying anything.
  const pid_t pid = Start(
      "if [ -e round1 ]; then cp \"$1\" round2.csv; exit 1; fi; touch round1; "
      "sed -i 's/,MJ,7,/,MJ,700,/' \"$1\"",
      {"--format", "csv"});
  ASSERT_GE(pid, 0);
  Answer("(e)dit again / (k)eep the text and quit / (d)iscard? ", "e\r");
  EXPECT_EQ(Finish(pid), 1) << seen_;
  const std::string round2 = ReadWholeFile(dir_.File("round2.csv"));
  // The note stands directly above the record it is about. The pattern begins with the end of the
  // line before, so the line ends on both sides of the note are checked as well as its own.
  EXPECT_NE(round2.find("\r\n#! error: sec: not a number from 0 to 255\r\n"
                        "2,MARY JONES,MJ,700,Y\r\n"),
            std::string::npos)
      << round2;
}

TEST_F(RealEditorTest, EdSavesAndQuits) {
  if (access("/usr/bin/ed", X_OK) != 0 && access("/bin/ed", X_OK) != 0) {
    GTEST_SKIP() << "ed is not installed";
  }
  const pid_t pid = Start("ed", "dumb");
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(ReadUntil(master_, "\n", seen_)) << seen_;  // its byte count
  // The comma makes the substitution run over all lines. The w has to come before q, since ed
  // balks at quitting with unsaved changes.
  Type(",s/| MJ  /| MQ  /\nw\nq\n");
  EXPECT_EQ(Finish(pid), 0) << seen_;
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")),
            FileBytes(WithAlias("MQ")));
  EXPECT_TRUE(Entries(dir_.File("tmp")).empty());
}

TEST_F(RealEditorTest, VimSavesWithItsUndoFileAndQuitsWithoutSaving) {
  if (access("/usr/bin/vim", X_OK) != 0) GTEST_SKIP() << "vim is not installed";
  {
    SCOPED_TRACE(":wq, with an undo file beside the text");
    // The options leave out the user's settings and the swap file, so the undo file, sent to the
    // text's own folder by undodir=., is what vim adds there. With nomore, vim does not stop at a
    // prompt that would swallow the typed keys.
    const pid_t pid =
        Start("vim -u NONE -N -n -c 'set undofile undodir=.' -c 'set nomore'",
              "xterm");
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(ReadUntil(master_, "aliases.dat.txt", seen_)) << seen_;
    Type(":%s/| MJ  /| MQ  /\r:wq\r");
    EXPECT_EQ(Finish(pid), 0) << seen_;
    EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")),
              FileBytes(WithAlias("MQ")));
    EXPECT_TRUE(Entries(dir_.File("tmp")).empty());
  }
  {
    SCOPED_TRACE(":q! changes nothing");
    // Without this, the file name seen in the first run would satisfy the wait below before the
    // new vim is up, and the keys would be typed too early.
    seen_.clear();
    WriteWholeFile(dir_.File("aliases.dat"), FileBytes(Base()));
    const pid_t pid = Start("vim -u NONE -N -n", "xterm");
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(ReadUntil(master_, "aliases.dat.txt", seen_)) << seen_;
    // The change is made in vim's buffer and then thrown away, so the text on disk is still as it
    // was shown. That counts as an edit without changes, with status 0, and not as a failure.
    Type(":%s/| MJ  /| MQ  /\r:q!\r");
    EXPECT_EQ(Finish(pid), 0) << seen_;
    EXPECT_NE(seen_.find("aliases.dat: no changes"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
    EXPECT_TRUE(Entries(dir_.File("tmp")).empty());
  }
}

}  // namespace

namespace {

// A data file whose name leaves no room for its journal's: readings and
// changes go on (the changes unprotected, and said so), an edit is refused
// before its editor; a name that leaves room gets its text and its copy.
TEST(CtlEditHabitsTest, ANameNearTheLimitIsEditedOnlyWithRoomForItsJournal) {
  TempDir dir;
  // With the usual limit of 255 bytes for a file name, 250 and the 8 of -journal make 258, which
  // is too long. The 247 used further down make exactly 255 and just fit.
  const std::string full(250, 'a');
  WriteWholeFile(dir.File(full), FileBytes(Base()));
  RunOptions options;
  // Both edits use this script. It leaves keep.sh.ran as proof that it was started, and its exit
  // status of 3 makes the second edit keep its text so that the text can be looked at.
  options.environment = EditEnvironment(
      dir,
      Script(dir, "keep.sh",
             "touch \"$0.ran\"; sed -i 's/| MJ  /| MQ  /' \"$1\"; exit 3"));
  const CtlRun refused = Ctl(dir, {"edit", full}, "", options);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "quillonctl: " + full +
                             ": its journal's name (its own with -journal "
                             "after it) is too long for its folder; nothing "
                             "to edit\n");
  EXPECT_FALSE(FileExists(dir.File("keep.sh.ran")));
  EXPECT_EQ(Ctl(dir, {"export", full}).status, 0);
  const CtlRun added = Ctl(dir, {"add", full, "New", "new"});
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.err, "quillonctl: " + full +
                           ": not protected against a power cut: its "
                           "journal's path would be too long\n");

  const std::string room(247, 'b');
  WriteWholeFile(dir.File(room), FileBytes(Base()));
  const CtlRun kept = Ctl(dir, {"edit", room}, "", options);
  EXPECT_EQ(kept.status, 1) << kept.err;
  // The text and its copy carry just the first 200 characters of the data file's name, which
  // leaves room for their endings.
  const EditRun left = FindLeft(dir, std::string(200, 'b') + ".txt");
  EXPECT_NE(left.text.find("| MQ "), std::string::npos) << kept.err;
  EXPECT_TRUE(
      FileExists(left.folder + "/" + std::string(200, 'b') + ".as-read"));
  EXPECT_EQ(ReadWholeFile(dir.File(room)), FileBytes(Base()));
}

}  // namespace
