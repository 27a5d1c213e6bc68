// quillonctl edit end to end: the built tool, with QUILLON_EDITOR set to
// small scripts that do to the text what an operator would, its output,
// diagnostics and status compared whole, the data file after, and what it
// leaves in its private folder (those on a terminal, where it asks, are
// in ctl_edit_terminal_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/edit_session.h"
#include "support/test_support.h"

namespace {

// One row of the table below: the loop runs the script as the editor in a fresh folder, then
// compares status, output, diagnostics and the data file with what the row gives. Nothing is
// matched in part, so a changed word in a message fails its row.
struct EditCase {
  const char* title;
  std::string body;  // the editor script
  // Extra arguments for the edit command; an empty list runs it plain.
  std::vector<std::string> options;
  // 0 also covers an edit with nothing to change and a dry run; 1 means that the edit was given up
  // and the data file left alone.
  int status;
  std::string out;
  // {EDITOR} may stand here too, for the script's path, which is known only once the row's folder
  // exists.
  std::string err;  // {TEXT} stands for the kept text's path
  // The records expected in the file afterwards, built when the row is checked. Rows that apply
  // nothing pass base, so a refused edit is held to the file's original bytes.
  std::function<std::vector<AliasRecord>()> after;
  // True where the operator changed the text but the change did not reach the file, a dry run
  // included. An editor that fails with the text untouched leaves nothing worth keeping, so that
  // row has false.
  bool kept;  // the private folder and the text are left
};

// An edit reaches the file when the editor ends with status 0, the text can be read, a large
// deletion has its --yes and no dry run was asked for. The rows break these conditions one at a
// time, and mix in ways of saving that must still count as an ordinary edit.
TEST(CtlEditTest, TheEditorsOutcomeDecidesWhatIsApplied) {
  const auto base = [] { return Base(); };
  const std::string none = "aliases.dat: 0 changed, 0 added, ";
  // The address /^ *[12] |/ deletes the lines of records 1 and 2. That is 2 of 3, enough to need
  // --yes, and record 3 then becomes record 1, hence "1 renumbered" and "3 -> 1". In the row for a
  // killed editor, kill -TERM $$ makes the script end itself, which is reported as signal 15.
  const std::vector<EditCase> cases = {
      {"saved as shown",
       "exit 0",
       {},
       0,
       "aliases.dat: no changes\n",
       "",
       base,
       false},
      // Changed means records that differ, not a file saved again.
      {"saved again, its padding gone",
       "sed -i 's/  */ /g' \"$1\"",
       {},
       0,
       "aliases.dat: no changes\n",
       "",
       base,
       false},
      {"failed, nothing changed",
       "exit 1",
       {},
       1,
       "",
       "quillonctl: aliases.dat: the editor '{EDITOR}' (QUILLON_EDITOR) "
       "ended with status 1; nothing applied\n",
       base,
       false},
      {"changed, then failed",
       "sed -i 's/| JSMITH /| JS     /' \"$1\"; exit 3",
       {},
       1,
       "",
       "quillonctl: aliases.dat: the editor '{EDITOR}' (QUILLON_EDITOR) "
       "ended with status 3; nothing applied; the text is kept in {TEXT}\n",
       base,
       true},
      {"killed",
       "sed -i 's/| JSMITH /| JS     /' \"$1\"; kill -TERM $$",
       {},
       1,
       "",
       "quillonctl: aliases.dat: the editor '{EDITOR}' (QUILLON_EDITOR) was "
       "ended by signal 15; nothing applied; the text is kept in {TEXT}\n",
       base,
       true},
      {"saved by a rename",
       "sed 's/| MJ  /| MJX /' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"",
       {},
       0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> 3 "
       "records)\n",
       "",
       [] {
         // The mv puts a new file at the text's path. A tool that read the text back through a
         // descriptor opened before the editor ran would still see the old one and report no
         // changes.
         std::vector<AliasRecord> r = Base();
         r[1] = MakeRecord("MARY JONES", "MJX", 7, 'Y');
         return r;
       },
       false},
      {"lower case is made upper case",
       "sed -i 's/| MJ  /| mj2 /' \"$1\"",
       {},
       0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> 3 "
       "records)\n",
       "",
       [] {
         // The script types mj2, and the stored alias is MJ2: names are raised to upper case on
         // the way in, not refused.
         std::vector<AliasRecord> r = Base();
         r[1] = MakeRecord("MARY JONES", "MJ2", 7, 'Y');
         return r;
       },
       false},
      {"bytes past a name stay",
       "sed -i 's/| JSMITH /| JS     /' \"$1\"",
       {},
       0,
       "aliases.dat: 1 changed, 0 added, 0 deleted, 0 renumbered (3 -> 3 "
       "records)\n",
       "",
       [] {
         // Only the length goes from 6 to 2. Building this record with MakeRecord would not
         // express the rule, since the old characters after "JS" must survive in the file.
         std::vector<AliasRecord> r = Base();
         r[0].Alias.Length = 2;  // "JSMITH" then x: now "JS", then "MITHxx.."
         return r;
       },
       false},
      {"emptied",
       ": > \"$1\"",
       {},
       1,
       "",
       "quillonctl: aliases.dat: no record lines are left; nothing applied "
       "(quillonctl delete removes users); the text is kept in {TEXT}\n",
       base,
       true},
      {"a name too long",
       "sed -i 's/JOHN SMITH /JOHN SMITH WITH A LONG NAME/' \"$1\"",
       {},
       1,
       "",
       "quillonctl: {TEXT}: line 10 (record 1): real name: longer than 25 "
       "characters\n"
       "quillonctl: aliases.dat: nothing applied; the text is kept in "
       "{TEXT}\n",
       base,
       true},
      {"most records deleted, no --yes",
       "sed -i '/^ *[12] |/d' \"$1\"",
       {},
       1,
       "",
       "quillonctl: aliases.dat: the edit deletes 2 of the 3 records, which "
       "needs --yes; nothing applied; the text is kept in {TEXT}\n",
       base,
       true},
      {"most records deleted, --yes",
       "sed -i '/^ *[12] |/d' \"$1\"",
       {"--yes"},
       0,
       none + "2 deleted, 1 renumbered (3 -> 1 records)\n",
       "",
       [] { return std::vector<AliasRecord>{Base()[2]}; },
       false},
      {"a dry run",
       "echo '    + | NEW | NEWA | 0 | N' >> \"$1\"",
       {"--dry-run"},
       0,
       "aliases.dat: 0 changed, 1 added, 0 deleted, 0 renumbered (3 -> 4 "
       "records)\n",
       "quillonctl: aliases.dat: nothing applied (--dry-run); the text is kept "
       "in {TEXT}\n",
       base,
       true},
      {"an addition, a deletion and the order, listed",
       "sed -i '/^ *1 |/d' \"$1\"; echo '+|new user|NEW ALIAS|5|Z' >> \"$1\"",
       {"-v"},
       0,
       "renumbered from 2: " + Line(1, Base()[1]) +
           "renumbered from 3: " + Line(2, Base()[2]) +
           "added: " + Line(3, MakeRecord("NEW USER", "NEW ALIAS", 5, 'Z')) +
           "deleted: " + Line(1, Base()[0]) +
           "aliases.dat: 0 changed, 1 added, 1 deleted, 2 renumbered (3 -> 3 "
           "records)\n",
       "",
       [] {
         // The old records 2 and 3 move up to 1 and 2 and the new one takes 3, so the count stays
         // 3 while two are renumbered. The listing above gives deleted records their old number
         // and the others their new one.
         return std::vector<AliasRecord>{
             Base()[1], Base()[2], MakeRecord("NEW USER", "NEW ALIAS", 5, 'Z')};
       },
       false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    // The file must be in place before Edit starts the tool, and a folder for each row keeps one
    // row's leftovers out of the next.
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    const EditRun edit = Edit(dir, Script(dir, "editor.sh", c.body), c.options);
    EXPECT_EQ(edit.run.status, c.status);
    EXPECT_EQ(edit.run.out, c.out);
    // The text's path is known only after the run, so the expected message is completed here and
    // not in the table.
    std::string err = WithPath(c.err, edit.text_path);
    const size_t editor = err.find("{EDITOR}");
    // Most rows do not name the editor, and replace would throw if it were given npos as a
    // position. The 8 is the length of "{EDITOR}".
    if (editor != std::string::npos) {
      err.replace(editor, 8, dir.File("editor.sh"));
    }
    EXPECT_EQ(edit.run.err, err);
    // Whole records are compared as bytes, so a stray change past the end of a name is caught as
    // well as a wrong name.
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(c.after()));
    // An empty folder path means the run left no private folder behind.
    EXPECT_EQ(!edit.folder.empty(), c.kept);
    // No journal may remain beside the data file, whether the edit was applied or refused.
    EXPECT_FALSE(FileExists(dir.File("aliases.dat-journal")));
    if (c.kept) {
      // The copy of the file as read, beside the text, the user's alone.
      const std::string copy = edit.folder + "/aliases.dat.as-read";
      // The copy holds the records as they were before the editor ran, which lets the operator
      // compare the kept text with what it was made from.
      EXPECT_EQ(ReadWholeFile(copy), FileBytes(Base()));
      // Zeroed so that a failed stat leaves mode 0, which fails the check below instead of
      // comparing garbage.
      struct stat info = {};
      EXPECT_EQ(stat(copy.c_str(), &info), 0);
      // The mask drops the file type bits and leaves the permissions: read and write for the
      // owner, nothing for others.
      EXPECT_EQ(info.st_mode & 0777, 0600U);
    }
  }
}

// An unchanged text is removed when the tool ends, so the script itself has to record what it was
// shown and the modes it found while it ran.
TEST(CtlEditTest, TheTextShowsEveryRecordAndIsTheOperatorsAlone) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  // The script's relative paths land in the test's folder. stat is given the text first and its
  // folder second, which fixes the order of the two lines in modes.txt.
  const std::string editor =
      Script(dir, "editor.sh",
             "cp \"$1\" shown.txt; stat -c %a \"$1\" \"$(dirname \"$1\")\" > "
             "modes.txt");
  const EditRun edit = Edit(dir, editor);
  EXPECT_EQ(edit.run.status, 0) << edit.run.err;
  // StateOf can be asked after the run because this edit writes nothing to the data file.
  EXPECT_EQ(ReadWholeFile(dir.File("shown.txt")),
            StateOf(dir.File("aliases.dat")) + Header + BaseLines);
  EXPECT_EQ(ReadWholeFile(dir.File("modes.txt")), "600\n700\n");
  EXPECT_TRUE(edit.folder.empty());
}

// Each line that cannot be read is named by its line; nothing is applied
// and the operator's text is kept.
TEST(CtlEditTest, EveryBadLineIsNamed) {
  // One sed command that spoils a single line of the text, and the complaint it must bring.
  struct Bad {
    // The command is put between single quotes in the script, so it can hold none itself.
    // Backslashes are read twice, by C++ and by sed: \\\\x01 here reaches sed as \\x01 and the
    // text as \x01, while \\xe2 reaches sed as \xe2 and becomes that one byte.
    const char* sed;
    std::string said;  // after "{TEXT}: "
  };
  const std::vector<Bad> cases = {
      {"s/|   7 | Y/|   7/",
       "line 11 (record 2): 4 fields, not 5: NUM | REAL NAME | ALIAS | SEC | "
       "EXP"},
      {"s/^    2 |/    1 |/",
       "line 11 (record 1): record 1 is on line 10 already"},
      {"s/^    3 |/    9 |/",
       "line 12 (record 9): there is no record 9 (3 records were read); + "
       "makes a new one"},
      {"s/^    3 |/   x3 |/",
       "line 12: NUM must be a record's number, or + for a new record"},
      {"s/|   7 |/| 256 |/",
       "line 11 (record 2): sec: not a number from 0 to 255"},
      {"s/| Y$/| YY/", "line 11 (record 2): exp: not one character"},
      {"s/| MJ  /| JSMITH/",
       "line 11 (record 2): alias JSMITH is carried by line 10 too"},
      {"s/| MJ  /| M\\\\x01J/",
       "line 11 (record 2): alias: holds a control character"},
      {"s/| MJ  /| M\\\\qJ/",
       "line 11 (record 2): alias: a backslash begins \\\\, \\\" or \\xNN, "
       "with two hex "
       "digits"},
      {"s/\"BOB | PIPE\"/\"BOB | PIPE/",
       "line 12 (record 3): a quote is never closed"},
      {"s/\"BOB | PIPE\"/\"BOB\" PIPE/",
       "line 12 (record 3): text after the closing quote of a name"},
      {"s/| MJ  /| \\xe2\\x82\\xac /",
       "line 11 (record 2): alias: '\xE2\x82\xAC' cannot be written in CP437"},
      // Each character the code page cannot write is named, once.
      {"s/| MJ  /| \\xe2\\x82\\xac\\xe2\\x99\\xa5\\xe2\\x82\\xac /",
       "line 11 (record 2): alias: '\xE2\x82\xAC', '\xE2\x99\xA5' cannot be "
       "written in CP437"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.sed);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
    // The copy is taken after sed has run, so it is the text exactly as the tool gets it back.
    const std::string body =
        std::string("sed -i '") + c.sed + "' \"$1\"; cp \"$1\" edited.txt";
    const EditRun edit = Edit(dir, Script(dir, "editor.sh", body));
    EXPECT_EQ(edit.run.status, 1);
    EXPECT_EQ(edit.run.out, "");
    // Two lines are expected: the first places the mistake in the text, the second says what
    // became of the data file. Both carry the text's path.
    EXPECT_EQ(edit.run.err,
              WithPath("quillonctl: {TEXT}: " + c.said +
                           "\nquillonctl: aliases.dat: nothing applied; the "
                           "text is kept in {TEXT}\n",
                       edit.text_path));
    // The kept text is what the operator saved, byte for byte: no error marks are written into it
    // when there is no second round.
    EXPECT_EQ(edit.text, ReadWholeFile(dir.File("edited.txt")));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
  }
}

// What the check finds in the file is shown above its record, to be mended
// in the text: an edit that leaves a name on two records applies nothing,
// one that mends it applies, one that changes nothing changes nothing.
TEST(CtlEditTest, WhatTheCheckFindsIsShownAndMustBeMended) {
  // ANN and CAT share the alias DUP and "bob" is in lower case, so the file has two findings
  // before anyone edits it.
  const std::vector<AliasRecord> records = {MakeRecord("ANN", "DUP"),
                                            MakeRecord("bob", "B"),
                                            MakeRecord("CAT", "DUP")};
  // One edit of the same flawed file: the change made, and whether the old findings stand in its
  // way.
  struct Round {
    // An empty command makes sed save the text as it was.
    const char* sed;
    int status;
    std::string err;
    std::vector<AliasRecord> after;
  };
  const std::vector<Round> rounds = {
      {"", 0, "", records},
      {"s/| B  /| BB /", 1,
       "quillonctl: {TEXT}: line 14 (record 3): alias DUP is carried by line "
       "11 "
       "too\n"
       "quillonctl: aliases.dat: nothing applied; the text is kept in "
       "{TEXT}\n",
       records},
      // The line of "bob", left as it was shown, keeps its record as it is.
      {"/^    3 |/s/| DUP  /| DUP3 /",
       0,
       "",
       {MakeRecord("ANN", "DUP"), MakeRecord("bob", "B"),
        MakeRecord("CAT", "DUP3")}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.sed);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(records));
    // The copy comes before the sed, so shown.txt holds the text as presented and is the same for
    // all the rounds.
    const EditRun edit =
        Edit(dir, Script(dir, "editor.sh",
                         std::string("cp \"$1\" shown.txt; sed -i '") +
                             round.sed + "' \"$1\""));
    EXPECT_EQ(edit.run.status, round.status);
    EXPECT_EQ(edit.run.err, WithPath(round.err, edit.text_path));
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(round.after));
    const std::string shown = ReadWholeFile(dir.File("shown.txt"));
    // The comparison starts at the first finding and skips the heading. If there were none, npos +
    // 1 wraps to 0, so the whole text would be compared and the test would fail with it printed.
    EXPECT_EQ(
        shown.substr(shown.find("\n#! ") + 1),
        "#! record 1: name \"DUP\" is carried by records 1 (alias), 3 "
        "(alias)\n"
        "    1 | ANN                       | DUP                       |  "
        " 0 | N\n"
        "#! record 2: real name \"bob\" has lower-case letters\n"
        "    2 | bob                       | B                         |  "
        " 0 | N\n"
        "    3 | CAT                       | DUP                       |  "
        " 0 | N\n");
  }
}

// Bytes that do not show as themselves are written \xNN, a backslash and a
// quote escaped, a name with blanks at its ends quoted: a line left alone
// gives back its record byte for byte, while another record changes.
TEST(CtlEditTest, EveryByteOfANameComesBackFromItsLine) {
  TempDir dir;
  // The names cover the awkward cases: a backslash and quotes, a control byte, a leading blank,
  // two bytes above 0x7F, an empty alias, and a name of exactly 25 characters, the longest
  // allowed, that ends in a blank.
  const std::vector<AliasRecord> records = {
      MakeRecord("A\\B \"C\"", "\x01SOH"),
      MakeRecord(" LEAD", "\x81\xFF"),
      MakeRecord("TWENTY-FIVE CHARACTERS C ", ""),
      MakeRecord("CHANGE ME", "X"),
  };
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(records));
  // Both sides of the substitution are nine characters long, so the columns stay aligned. The two
  // blanks after CHANGED are padding and do not become part of the unquoted name.
  const std::string editor =
      Script(dir, "editor.sh",
             "cp \"$1\" shown.txt; sed -i 's/CHANGE ME/CHANGED  /' \"$1\"");
  const EditRun edit = Edit(dir, editor);
  EXPECT_EQ(edit.run.status, 0) << edit.run.err;
  const std::string shown = ReadWholeFile(dir.File("shown.txt"));
  // Bytes 0x81 and 0xFF are shown as the UTF-8 for their CP437 characters, and padding counts
  // characters, not bytes: those two take 2 of the 25 columns though they fill four bytes. The
  // quoted name of 25 characters needs 27 and runs past its column rather than being cut.
  EXPECT_EQ(
      shown.substr(shown.find("\n    1 |") + 1),
      "    1 | \"A\\\\B \\\"C\\\"\"              | \\x01SOH                   "
      "|   0 | N\n"
      "    2 | \" LEAD\"                   | \xC3\xBC\xC2\xA0            "
      "            |   0 | N\n"
      "    3 | \"TWENTY-FIVE CHARACTERS C \" |                           "
      "|   0 | N\n"
      "    4 | CHANGE ME                 | X                         "
      "|   0 | N\n");
  std::vector<AliasRecord> after = records;
  // The name is shorter: the bytes past it stay.
  after[3].RealName.Length = 7;
  // Against "CHANGE ME" only the blank at index 6 differs, becoming D; the "ME" at indexes 7 and 8
  // stays in the record, beyond the new length.
  memcpy(after[3].RealName.Chars, "CHANGED", 7);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(after));
}

// The CSV text is the export with the state put before it, in CRLF lines like the rest. The script
// changes one row and appends another in mixed case with + for its number, so both reading back
// and raising to upper case are covered.
TEST(CtlEditTest, CsvShowsTheExportAndReadsItBack) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  const std::string editor =
      Script(dir, "editor.sh",
             "cp \"$1\" shown.csv; sed -i 's/,MJ,7,/,MQ,8,/' \"$1\"; "
             "printf '+,New One,NEW,0,N\\r\\n' >> \"$1\"");
  // The export and the state are both taken before Edit, which rewrites the file they are made
  // from.
  const std::string exported =
      Ctl(dir, {"export", "aliases.dat", "--format", "csv"}).out;
  const std::string state = StateOf(dir.File("aliases.dat"), "\r\n");
  const EditRun edit =
      Edit(dir, editor, {"--format", "csv"}, "aliases.dat.csv");
  EXPECT_EQ(ReadWholeFile(dir.File("shown.csv")), state + exported);
  EXPECT_EQ(edit.run.status, 0) << edit.run.err;
  EXPECT_EQ(edit.run.out,
            "aliases.dat: 1 changed, 1 added, 0 deleted, 0 renumbered (3 -> 4 "
            "records)\n");
  // The same text is checked again against literal rows, so a fault shared by export and edit
  // cannot hide behind their agreement.
  EXPECT_EQ(ReadWholeFile(dir.File("shown.csv")),
            state +
                "record,real_name,alias,sec,exp\r\n"
                "1,JOHN SMITH,JSMITH,0,N\r\n"
                "2,MARY JONES,MJ,7,Y\r\n"
                "3,BOB | PIPE,BP,0,N\r\n");
  // Record 1 and record 3 stay as they were, and the appended row becomes record 4, its name
  // stored as NEW ONE.
  std::vector<AliasRecord> after = Base();
  after[1] = MakeRecord("MARY JONES", "MQ", 8, 'Y');
  after.push_back(MakeRecord("NEW ONE", "NEW"));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(after));
}

// What edit refuses before any editor starts, and what it never makes.
TEST(CtlEditTest, WhatCannotBeEditedIsRefusedBeforeTheEditor) {
  // A state of the data file that edit must turn down, and how make brings it about in the empty
  // test folder.
  struct Refusal {
    const char* title;
    std::function<void(const TempDir&)> make;
    int status;
    std::string err;
  };
  const std::vector<Refusal> cases = {
      {"no file", [](const TempDir&) {}, 3,
       "quillonctl: aliases.dat: no such file; edit never makes one\n"},
      {"a folder",
       [](const TempDir& dir) { mkdir(dir.File("aliases.dat").c_str(), 0700); },
       3, "quillonctl: aliases.dat: Is a directory\n"},
      {"bytes after the last record",
       [](const TempDir& dir) {
         // Four bytes are too few for a record, so they count as a tail after the third one.
         WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()) + "tail");
       },
       3,
       "quillonctl: aliases.dat: needs a repair first (4 bytes after the "
       "last whole record): quillonctl check lists what, quillonctl repair "
       "mends it; nothing changed\n"},
      {"a record an interrupted removal left",
       [](const TempDir& dir) {
         // The file becomes JOHN, MARY, MARY, BOB. Two equal neighbours are taken as the trace of
         // a removal that stopped halfway, and counted as one record left over.
         std::vector<AliasRecord> r = Base();
         r.insert(r.begin() + 1, r[1]);
         WriteWholeFile(dir.File("aliases.dat"), FileBytes(r));
       },
       3,
       "quillonctl: aliases.dat: needs a repair first (1 record left by an "
       "interrupted change): quillonctl check lists what, quillonctl repair "
       "mends it; nothing changed\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    c.make(dir);
    const std::string before = ReadWholeFile(dir.File("aliases.dat"));
    // The script's only act is to make the file "ran", so its absence below proves that the editor
    // was not started.
    const EditRun edit = Edit(dir, Script(dir, "editor.sh", "touch ran"));
    EXPECT_EQ(edit.run.status, c.status);
    EXPECT_EQ(edit.run.err, c.err);
    EXPECT_FALSE(FileExists(dir.File("ran")));
    EXPECT_TRUE(edit.folder.empty());
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), before);
  }
}

// Another program's change while the editor runs: the edit applies
// nothing and keeps the text; with --lock the other waits for the edit.
TEST(CtlEditTest, AChangeMeanwhileIsAConflictUnlessTheEditHoldsTheLock) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  // The add runs in the foreground and is finished before the script goes on, so the data file has
  // surely changed by the time the tool compares it.
  const std::string editor =
      Script(dir, "editor.sh",
             "\"$CTL\" add aliases.dat NEW NEWA > /dev/null; "
             "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  const EditRun edit = Edit(dir, editor);
  EXPECT_EQ(edit.run.status, 1);
  EXPECT_EQ(edit.run.err,
            WithPath("quillonctl: aliases.dat: changed by another program "
                     "since it was read\n"
                     "quillonctl: aliases.dat: nothing applied; the text is "
                     "kept in {TEXT}\n",
                     edit.text_path));
  // The other program's record stands and MJ is still MJ: the edit neither overwrites nor merges.
  std::vector<AliasRecord> added = Base();
  added.push_back(MakeRecord("NEW", "NEWA"));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(added));
  EXPECT_NE(edit.text.find("| MQ "), std::string::npos);

  TempDir held;
  WriteWholeFile(held.File("aliases.dat"), FileBytes(Base()));
  // The add must run in the background here: in the foreground the script would wait for a lock
  // that is held until the script ends. After half a second, early.txt is made if the add has
  // already written anything, which would show that the lock did not hold it back. added.txt gets
  // the add's output and then its exit status.
  const std::string waiting = Script(
      held, "editor.sh",
      "(\"$CTL\" add aliases.dat NEW NEWA > added.txt; echo $? >> added.txt) "
      "& ls -l /proc/$$/fd > fds.txt; sleep 0.5; "
      "[ -s added.txt ] && echo done > early.txt; "
      "sed -i 's/| MJ  /| MQ  /' \"$1\"");
  const EditRun locked = Edit(held, waiting, {"--lock"});
  EXPECT_EQ(locked.run.status, 0) << locked.run.err;
  // The add may finish after the tool has ended, so the test polls for up to 500 times 10 ms, or 5
  // seconds. The complete file is "4\n0\n", with newlines at 1 and 3; searching from 2 finds the
  // second and so waits for the status too.
  for (int waited = 0; waited < 500; ++waited) {
    if (ReadWholeFile(held.File("added.txt")).find('\n', 2) !=
        std::string::npos) {
      break;
    }
    usleep(10000);
  }
  // 4 is the number of the record added, 0 the add's exit status. A wait that ran out fails here.
  EXPECT_EQ(ReadWholeFile(held.File("added.txt")), "4\n0\n");
  EXPECT_FALSE(FileExists(held.File("early.txt")));
  // The descriptor that holds the lock is the tool's alone.
  EXPECT_NE(ReadWholeFile(held.File("fds.txt")), "");
  // ls -l prints where each descriptor of the script leads, so an inherited one would show the
  // data file's name. The check above for a listing that is not empty keeps a missing one from
  // passing.
  EXPECT_EQ(ReadWholeFile(held.File("fds.txt")).find("aliases.dat"),
            std::string::npos);
  // Both changes are there, the edit's first and then the add's, which read the file after the
  // lock was let go.
  std::vector<AliasRecord> both = Base();
  both[1] = MakeRecord("MARY JONES", "MQ", 7, 'Y');
  both.push_back(MakeRecord("NEW", "NEWA"));
  EXPECT_EQ(ReadWholeFile(held.File("aliases.dat")), FileBytes(both));

  // --lock waits for nobody.
  TempDir busy;
  WriteWholeFile(busy.File("aliases.dat"), FileBytes(Base()));
  // A shared lock is enough to block the edit. It has to stay in scope until Edit returns, or the
  // tool would find the file free.
  HeldLock lock(busy.File("aliases.dat"), F_RDLCK);
  const EditRun refused =
      Edit(busy, Script(busy, "editor.sh", "touch ran"), {"--lock"});
  EXPECT_EQ(refused.run.status, 3);
  EXPECT_EQ(refused.run.err,
            "quillonctl: aliases.dat: busy: another program holds the file's "
            "lock\n");
  EXPECT_FALSE(FileExists(busy.File("ran")));
  EXPECT_TRUE(refused.folder.empty());
}

// A failed start has status 1, as a failed editor has, but the text is removed instead of kept.
TEST(CtlEditTest, AnEditorThatCannotBeRunAppliesNothing) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  const std::string editor = dir.File("no-such-editor");
  const EditRun edit = Edit(dir, editor);
  EXPECT_EQ(edit.run.status, 1);
  EXPECT_EQ(edit.run.err,
            "quillonctl: aliases.dat: the editor '" + editor +
                "' (QUILLON_EDITOR) cannot be run: No such file or "
                "directory; nothing applied, and the text is removed, since "
                "no one edited it\n");
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
  // Nothing was edited: nothing is left to point the next edit at.
  EXPECT_TRUE(edit.folder.empty());
  // The folder the texts are made in must be empty as well, not just the path that Edit reports.
  EXPECT_TRUE(Entries(dir.File("tmp")).empty());
}

// The order in the script matters: the change is saved first, then the parent is signalled, and
// the script ends itself last, since it could do nothing after that.
TEST(CtlEditTest, AHangupWhileTheEditorRunsKeepsTheText) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), FileBytes(Base()));
  // A terminal that goes away ends the editor and tells the tool.
  const std::string editor =
      Script(dir, "editor.sh",
             "sed -i 's/| MJ  /| MQ  /' \"$1\"; kill -HUP $PPID; kill -HUP $$");
  const EditRun edit = Edit(dir, editor);
  EXPECT_EQ(edit.run.status, 1);
  // The editor was ended by a signal too, but the hangup is what gets reported, not the "ended by
  // signal" message of the killed editor.
  EXPECT_EQ(edit.run.err,
            WithPath("quillonctl: aliases.dat: hung up while the editor ran; "
                     "nothing applied; the text is kept in {TEXT}\n",
                     edit.text_path));
  EXPECT_NE(edit.text.find("| MQ "), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(Base()));
}

}  // namespace
