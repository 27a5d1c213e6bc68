// quillonctl edit through more of an operator's habits: an older text
// pasted over the one shown, an editor's rescue of unsaved work beside the
// text, a kept text of any name taken up, an editor that cannot start, and
// messages that say which editor ran and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/edit_session.h"
#include "support/terminal.h"
#include "support/test_support.h"

namespace {

const char* const KeptWords =
    "quillonctl: aliases.dat: a text kept from an earlier edit is in ";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// err without the lines that say where kept texts wait (their ages vary).
std::string WithoutKeptLines(const std::string& err) {
  std::string rest;
  for (const std::string& line : SplitLines(err)) {
    if (line.rfind(KeptWords, 0) != 0) rest += line + "\n";
  }
  return rest;
}

// The private folders in dir/tmp, other than those of before.
std::vector<std::string> NewFolders(const TempDir& dir,
                                    const std::vector<std::string>& before) {
  std::vector<std::string> made;
  for (const std::string& name : Entries(dir.File("tmp"))) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      made.push_back(dir.File("tmp/" + name));
    }
  }
  return made;
}

std::vector<AliasRecord> WithNew(std::vector<AliasRecord> records) {
  records.push_back(MakeRecord("NEW", "NEW"));
  return records;
}

// A text kept from an earlier edit (MJ's alias made MQ) pasted over the
// one a new edit shows: applied only against the state it names.
TEST(CtlEditRescueTest, APastedOlderTextIsAppliedOnlyAgainstItsState) {
  const std::string other_state =
      "quillonctl: aliases.dat: the text saved was made from another state "
      "of the file (3 records) than the one shown";
  // What happened since the text was kept: nothing, another program added
  // NEW, or that and the kept text's copy as read removed.
  enum class Since { Nothing, Added, AddedCopyGone };
  const struct {
    const char* title;
    const char* editor;  // KEPT is the kept text
    Since since;
    int status;
    std::string out;
    std::string err;  // {TEXT}: the new edit's text
    std::vector<AliasRecord> after;
  } cases[] = {
      {"changed since: merged against the copy, shown, then applied",
       "[ -e pasted ] || { cp \"$KEPT\" \"$1\"; touch pasted; }", Since::Added,
       0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (4 -> 4 "
       "records)\n",
       other_state +
           ": its edits are applied again to the file as it is now, for you "
           "to look over\n",
       WithNew(WithAlias("MQ"))},
      {"pasted again over the merged text: refused", "cp \"$KEPT\" \"$1\"",
       Since::Added, 1, "",
       other_state +
           ": its edits are applied again to the file as it is now, for you "
           "to look over\nquillonctl: aliases.dat: the text saved is again "
           "one of the state it was merged from; nothing applied; the text "
           "is kept in {TEXT}\n",
       WithNew(Base())},
      {"changed since, and no copy of that state: refused",
       "cp \"$KEPT\" \"$1\"", Since::AddedCopyGone, 1, "",
       other_state +
           ", and no copy of the file in that state is kept, so what its "
           "record numbers name is not known; nothing applied; the text is "
           "kept in {TEXT}\n",
       WithNew(Base())},
      {"the file unchanged: the state is the one shown", "cp \"$KEPT\" \"$1\"",
       Since::Nothing, 0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> 3 "
       "records)\n",
       "", WithAlias("MQ")},
      {"its state line removed: applied against the state shown",
       "grep -v '^#! state' \"$KEPT\" > \"$1\"", Since::Nothing, 0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> 3 "
       "records)\n",
       "", WithAlias("MQ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    ASSERT_EQ(kept.run.status, 1) << kept.run.err;
    if (c.since != Since::Nothing) {
      ASSERT_EQ(Ctl(dir, {"add", "aliases.dat", "New", "new"}).status, 0);
    }
    if (c.since == Since::AddedCopyGone) {
      ASSERT_EQ(unlink((kept.folder + "/aliases.dat.as-read").c_str()), 0);
    }
    const std::vector<std::string> before = Entries(dir.File("tmp"));
    RunOptions options;
    options.environment =
        EditEnvironment(dir, Script(dir, "paste.sh", c.editor));
    options.environment.push_back("KEPT=" + kept.text_path);
    const CtlRun run = Ctl(dir, {"edit", "aliases.dat"}, "", options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.rfind(KeptWords + kept.text_path, 0), 0U) << run.err;
    const std::vector<std::string> made = NewFolders(dir, before);
    EXPECT_EQ(made.size(), c.status == 0 ? 0U : 1U);
    EXPECT_EQ(
        WithoutKeptLines(run.err),
        WithPath(c.err, made.empty() ? "" : made[0] + "/aliases.dat.txt"));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(c.after));
    // The kept text is never touched by an edit that pasted it.
    EXPECT_EQ(ReadWholeFile(kept.text_path), kept.text);
  }
}

// A hangup while the editor ran, after the editor saved its own rescue
// beside the text (as nano does: NAME.save), and a swap file there too:
// the next edit names each; taking up the text removes only it; the
// rescue can be taken up in turn.
TEST(CtlEditRescueTest, AnEditorsRescueIsNamedAndKept) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  const EditRun hung = Edit(
      dir, Script(dir, "hangup.sh",
                  "sed 's/| MJ  /| MQ  /' \"$1\" > \"$1.save\"; "
                  "printf 'b0VIM \\000' > \"$(dirname \"$1\")/.aliases.dat.txt"
                  ".swp\"; kill -HUP $PPID; kill -HUP $$"));
  ASSERT_EQ(hung.run.status, 1) << hung.run.err;
  const std::string& folder = hung.folder;
  const std::string save = folder + "/aliases.dat.txt.save";
  ASSERT_TRUE(FileExists(save));

  // The next edit names the text, the rescue, and the swap file.
  CtlRun run = Ctl(dir, {"edit", "aliases.dat"}, "", [&] {
    RunOptions options;
    options.environment = EditEnvironment(dir, Script(dir, "no.sh", "exit 1"));
    return options;
  }());
  const std::vector<std::string> lines = SplitLines(run.err);
  ASSERT_GE(lines.size(), 3U) << run.err;
  EXPECT_EQ(lines[0].rfind(KeptWords + hung.text_path + ", ", 0), 0U);
  EXPECT_EQ(lines[1].rfind(KeptWords + save + ", ", 0), 0U) << run.err;
  EXPECT_NE(lines[1].find(" old; quillonctl edit aliases.dat --resume " + save +
                          " takes it up"),
            std::string::npos);
  EXPECT_EQ(lines[2].rfind("quillonctl: aliases.dat: " + folder +
                               " also holds '.aliases.dat.txt.swp', ",
                           0),
            0U)
      << run.err;
  EXPECT_NE(lines[2].find(" old, which is no text of quillonctl edit (an "
                          "editor's rescue or swap file, or a copy): it is "
                          "kept until you remove it"),
            std::string::npos);

  // The text as shown, taken up: no changes; the rescue stays.
  run = Resume(dir, "aliases.dat", hung.text_path, "exit 0");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "aliases.dat: no changes\n");
  EXPECT_EQ(run.err, "quillonctl: aliases.dat: " + folder +
                         " is kept: it holds '.aliases.dat.txt.swp', "
                         "'aliases.dat.txt.save', which this edit did not "
                         "make\n");
  EXPECT_EQ(
      Sorted(Entries(folder)),
      (std::vector<std::string>{".aliases.dat.txt.swp", "aliases.dat.as-read",
                                "aliases.dat.txt.save"}));

  // The rescue, taken up: its change applied.
  run = Resume(dir, "aliases.dat", save, "exit 0");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> "
            "3 records)\n");
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(WithAlias("MQ")));
  EXPECT_EQ(Sorted(Entries(folder)),
            (std::vector<std::string>{".aliases.dat.txt.swp",
                                      "aliases.dat.as-read"}));
}

// --resume of a text of any name in the folder, after the file changed:
// the folder's copy as read is found by the state the text names.
TEST(CtlEditRescueTest, ATextOfAnyNameIsTakenUp) {
  for (const char* name :
       {"aliases.dat.txt.save", "#aliases.dat.txt#", "mine"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    const std::string text = kept.folder + "/" + name;
    ASSERT_EQ(rename(kept.text_path.c_str(), text.c_str()), 0);
    ASSERT_EQ(Ctl(dir, {"add", "aliases.dat", "New", "new"}).status, 0);
    const CtlRun run = Resume(dir, "aliases.dat", text, "exit 0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "quillonctl: aliases.dat: changed since the text was read: your "
              "edits are applied again to it as it is now\n");
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")),
              FileBytes(WithNew(WithAlias("MQ"))));
    EXPECT_FALSE(FileExists(kept.folder));
  }
  {
    SCOPED_TRACE("a text without its state line");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    const std::string text = kept.folder + "/cut.txt";
    WriteWholeFile(text, kept.text.substr(kept.text.find('\n') + 1));
    const CtlRun run = Resume(dir, "aliases.dat", text, "exit 0");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillonctl: " + text +
                           ": a text without its state line (#! state: ...), "
                           "which names the file and the state it was read "
                           "from: it cannot be taken up; nothing applied\n");
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
  }
  {
    SCOPED_TRACE("an editor that cannot start keeps a text taken up");
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun kept = KeepAnEdit(dir);
    ASSERT_EQ(Ctl(dir, {"add", "aliases.dat", "New", "new"}).status, 0);
    RunOptions options;
    options.environment = EditEnvironment(dir, dir.File("no-such-editor"));
    const CtlRun run = Ctl(
        dir, {"edit", "aliases.dat", "--resume", kept.text_path}, "", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be run: No such file or directory; the "
                           "text is kept in " +
                           kept.text_path),
              std::string::npos)
        << run.err;
    EXPECT_NE(ReadWholeFile(kept.text_path).find("| MQ "), std::string::npos);
  }
}

// Every message about the editor says which variable set it, and why one
// that is set was passed over.
TEST(CtlEditRescueTest, TheEditorsMessagesNameItsVariable) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  mkdir(dir.File("tmp").c_str(), 0700);
  const std::string editor = Script(dir, "fails.sh", "exit 4");
  const std::vector<std::string> environment = {"QUILLON_EDITOR=", "VISUAL=vim",
                                                "EDITOR=" + editor, "TERM=dumb",
                                                "TMPDIR=" + dir.File("tmp")};
  const std::string words = "the editor '" + editor +
                            "' (EDITOR; VISUAL is passed over, since TERM is "
                            "dumb)";
  RunOptions options;
  options.environment = environment;
  const CtlRun run = Ctl(dir, {"edit", "aliases.dat"}, "", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillonctl: aliases.dat: " + words +
                         " ended with status 4; nothing applied\n");

  // On a terminal, the waiting line says the same.
  int master = -1;
  const pid_t pid = StartOnTerminal(
      dir, false, &master, {CtlBinary, "edit", "aliases.dat"}, environment);
  ASSERT_GE(pid, 0);
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, "nothing applied", seen)) << seen;
  WaitWithTimeout(pid);
  close(master);
  EXPECT_EQ(seen.find("quillonctl: waiting for " + words + " to close " +
                      dir.File("tmp/")),
            0U)
      << seen;

  // With EDITOR alone, the line is the one of the manual page's example.
  std::string page =
      ReadWholeFile(std::string(QUILLON_SOURCE_DIR) + "/doc/quillonctl.1");
  const std::string example =
      "quillonctl: waiting for the editor \\(aqvi\\(aq (EDITOR) to close ";
  ASSERT_NE(page.find(example), std::string::npos);
  const pid_t alone =
      StartOnTerminal(dir, false, &master, {CtlBinary, "edit", "aliases.dat"},
                      {"QUILLON_EDITOR=", "EDITOR=" + editor, "TERM=dumb",
                       "TMPDIR=" + dir.File("tmp")});
  ASSERT_GE(alone, 0);
  seen.clear();
  EXPECT_TRUE(ReadUntil(master, "nothing applied", seen)) << seen;
  WaitWithTimeout(alone);
  close(master);
  std::string shown = example;
  Replace(shown, "\\(aqvi\\(aq", "'" + editor + "'");
  EXPECT_EQ(seen.find(shown + dir.File("tmp/")), 0U) << seen;
}

// The hint about an editor that works in the background is given only to
// one that came back faster than anyone quits one.
TEST_F(CtlEditTerminalTest, OnlyAnEditorBackFasterThanAPersonGetsTheHint) {
  const pid_t pid = Start("sleep 0.4");
  ASSERT_GE(pid, 0);
  EXPECT_EQ(Finish(pid), 0);
  EXPECT_NE(seen_.find("aliases.dat: no changes"), std::string::npos) << seen_;
  EXPECT_EQ(seen_.find("came back at once"), std::string::npos) << seen_;
}

// An answer means the same in either case: R reopens as r does.
TEST_F(CtlEditTerminalTest, AnUpperCaseAnswerMeansWhatItsLowerCaseDoes) {
  const pid_t pid = Start(
      "if [ -e round1 ]; then exit 0; fi; touch round1; "
      "\"$CTL\" update aliases.dat bp --sec 9 > /dev/null; "
      "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  ASSERT_GE(pid, 0);
  Answer(
      "(r)eopen on the file as it is now, your edits applied again / (k)eep "
      "the text and quit? ",
      "R\r");
  EXPECT_EQ(Finish(pid), 0) << seen_;
  std::vector<AliasRecord> after = WithAlias("MQ");
  after[2] = MakeRecord("BOB | PIPE", "BP", 9);
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(after));
}

// Real nano, hung up with a change unsaved: its rescue is kept, named by
// the next edit, and taken up.
TEST_F(RealEditorTest, NanosRescueAfterAHangupIsTakenUp) {
  if (access("/usr/bin/nano", X_OK) != 0)
    GTEST_SKIP() << "nano is not installed";
  const pid_t pid = Start("nano --ignorercfiles", "xterm");
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(ReadUntil(master_, "lines ]", seen_)) << seen_;  // it is up
  // To record 2's alias by a search, and its J made Q.
  Type("\x17");
  ASSERT_TRUE(ReadUntil(master_, "Search", seen_)) << seen_;
  Type("| MJ\r\x1b[C\x1b[C\x1b[C\x1b[3~Q");
  ASSERT_TRUE(ReadUntil(master_, "Modified", seen_)) << seen_;
  close(master_);  // the terminal goes away: nano saves NAME.save
  master_ = -1;
  WaitWithTimeout(pid);
  const std::vector<std::string> folders = Entries(dir_.File("tmp"));
  ASSERT_EQ(folders.size(), 1U);
  const std::string save =
      dir_.File("tmp/" + folders[0] + "/aliases.dat.txt.save");
  ASSERT_TRUE(FileExists(save))
      << ::testing::PrintToString(Entries(dir_.File("tmp/" + folders[0])));
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")), FileBytes(Base()));
  const CtlRun run = Resume(dir_, "aliases.dat", save, "exit 0");
  EXPECT_EQ(run.status, 0) << run.err << ReadWholeFile(save);
  EXPECT_EQ(ReadWholeFile(dir_.File("aliases.dat")),
            FileBytes(WithAlias("MQ")));
}

}  // namespace
