// quillonctl import end to end: what it reads back of an export, of a
// spreadsheet's or jq's file and of any stream, all or nothing where a row
// is bad, a missing file left missing, and its memory and the disk's room.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

// The defaults, Sec 0 and Exp 'N', are also what an import stores where a row leaves sec and exp
// empty or has no such columns, so an expected record needs them only when the source gives
// values. Names are spelt in capitals in the expected records because the import stores "bob" as
// "BOB".
std::string Rec(const std::string& real, const std::string& alias, int sec = 0,
                char exp = 'N') {
  return Bytes(MakeRecord(real, alias, sec, exp));
}

// The records are built by hand, exported, and the export's own output is fed to an import into a
// file that does not exist yet. The result must equal the first file byte for byte, so a change to
// quoting, escaping or character conversion on one side alone shows up here.
TEST(CtlImportTest, WhatExportWritesImportReadsBack) {
  // Names made of every byte a stored name can hold (not a to z, which a
  // name stored by the editor never has, and no control character, which
  // the import refuses), 25 at most, with no blank at the end; Sec and Exp
  // of every kind.
  std::string bytes;
  // The counter is an int because a char could not reach 256 to end the loop. The loop keeps 224 -
  // 26 - 1 = 197 bytes, among them the comma, the double quote and the backslash, which CSV or
  // JSON must quote or escape.
  for (int b = 32; b < 256; ++b) {
    if ((b < 'a' || b > 'z') && b != 127) bytes.push_back(static_cast<char>(b));
  }
  std::string file;
  int number = 0;
  // Taking 24 bytes at a time makes nine names, eight full ones and a last one of 5 bytes. The
  // first begins with a blank, so a leading blank has to survive the trip as well.
  for (size_t at = 0; at < bytes.size(); at += 24) {
    std::string name = bytes.substr(at, 24);
    if (name.back() == ' ') name.back() = '#';
    ++number;
    // The multipliers spread Sec and Exp over unlike values. Record 7 gets Sec 7 * 23 = 161 and
    // Exp 287 % 256 = 31, a control character: the ban that holds for names does not hold for Exp,
    // which must come back unchanged. The numbered alias keeps the records distinct.
    file += Rec(name, "ALIAS " + std::to_string(number), number * 23 % 256,
                static_cast<char>(number * 41 % 256));
  }
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    WriteWholeFile(dir.File("old.dat"), file);
    CtlRun exported = Ctl(dir, {"export", "old.dat", "--format", format});
    ASSERT_EQ(exported.status, 0);
    // The "-" makes standard input the source, and it is given exactly what the export printed. As
    // new.dat is missing in this fresh directory, the records are numbered from 1.
    CtlRun imported =
        Ctl(dir, {"import", "new.dat", "-", "--format", format}, exported.out);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "added " + std::to_string(number) +
                                " records, 1 to " + std::to_string(number) +
                                "\n");
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary records.
    EXPECT_TRUE(ReadWholeFile(dir.File("new.dat")) == file);
  }
}

// Each case holds exactly one bad row, and the good rows beside it must not be written either. The
// message's count of "1 bad row" also proves that the fault did not spill over into a neighbouring
// row.
TEST(CtlImportTest, OneBadRowAndNothingIsWritten) {
  const std::string before = Rec("ANN", "A1") + Rec("BOB", "B1");
  const struct {
    std::string source;
    std::string format;
    std::string complaint;
  } cases[] = {
      {"real_name,alias\nnew,n1\n,n2\n", "csv", "3: real_name: empty"},
      {"real_name,alias\nnew,n1\n   ,n2\n", "csv", "3: real_name: empty"},
      {"real_name,alias\nnew," + std::string(26, 'x') + "\n", "csv",
       "2: alias: longer than 25 characters"},
      {"real_name,alias\nnew,ann\n", "csv",
       "2: alias: already carried by record 1"},
      {"real_name,alias\nnew,n1\nn1,other\n", "csv",
       "3: real_name: already carried by line 2"},
      {"real_name,alias,sec\nnew,n1,256\n", "csv",
       "2: sec: not a number from 0 to 255"},
      {"real_name,alias,exp\nnew,n1,NN\n", "csv", "2: exp: not one character"},
      {"real_name,alias\nnew,n1,extra\n", "csv", "2: 3 columns, not 2"},
      {"real_name,alias\nnew,\xE2\x82\xAC\n", "csv",
       "2: alias: '\xE2\x82\xAC' cannot be written in CP437"},
      {"{\"real_name\":\"new\",\"alias\":\"n1\"}\n[1]\n", "json",
       "2: not a JSON object"},
      {"{\"real_name\":\"new\",\"alias\":\"n1\",\"sec\":1.5}\n", "json",
       "1: sec: not a whole number"},
      // A quote out of place is the row's fault, and never joins it to the
      // next line.
      {"real_name,alias\nJo\"hn,jo\nMary,ma\n", "csv",
       "2: a quote inside a field that does not begin with one"},
      {"real_name,alias\n\"Ann\"x,an\nMary,ma\n", "csv",
       "2: text after the closing quote of a field"},
      {"real_name,alias\n" + std::string(5000, ',') + "x\n", "csv",
       "2: the row is longer than 4096 bytes"},
      {"{\"real_name\":\"Ann\",\"alias\":\"an\",\"Sec\":5}\n", "json",
       "1: unknown key 'Sec'; the keys are real_name, alias, sec and exp (and "
       "record, which is passed over)"},
      {"{\"real_name\":\"Ann\",\"alias\":\"an\",\"alias\":\"b\"}\n", "json",
       "1: key 'alias' twice"},
      {"real_name,alias\n\"new\nline\",nl\n", "csv",
       "2: real_name: holds a control character"},
      {std::string("real_name,alias\nroot\0,r\n", 24), "csv",
       "2: real_name: holds a control character"},
      {"{\"real_name\":\"ROOT\\u001B[2J\",\"alias\":\"r\"}\n", "json",
       "1: real_name: holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.complaint);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), before);
    CtlRun run = Ctl(dir, {"import", "aliases.dat", "-", "--format", c.format},
                     c.source);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // A row's fault is reported as source, colon, line number, with no blank before the number; a
    // second line then sums up. Both are compared whole, so any further complaint fails the test.
    EXPECT_EQ(run.err, "quillonctl: standard input:" + c.complaint +
                           "\nquillonctl: standard input: 1 bad row; nothing "
                           "imported\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == before);
  }
}

// These faults belong to the source as a whole, not to one row: an unclosed quote leaves no way to
// tell where the rows end, and bad UTF-8 or a bad header puts all the rows in doubt. So --skip-bad
// must change nothing, neither the status, nor the message, nor the file.
TEST(CtlImportTest, ASourceThatCannotBeReadWholeIsRefusedWhole) {
  const struct {
    std::string source;
    std::string format;
    std::string why;
  } cases[] = {
      {"real_name,alias\nnew,\"n1\nnext,n2\n", "csv",
       "line 2: a quote is never closed"},
      {"real_name,alias\nnew,n\xFF\n", "csv",
       "line 2: invalid UTF-8; a source in another encoding needs "
       "--source-encoding (a spreadsheet's plain CSV is often WINDOWS-1252)"},
      {"", "csv", "no header row: the source is empty"},
      {"real_name,alias\n", "csv", "no rows after the header"},
      {"name,alias\nx,y\n", "csv",
       "line 1: unknown column 'name'; the columns are real_name, alias, sec "
       "and exp (and record, which is passed over)"},
      {"real_\"name,alias\nx,y\n", "csv",
       "line 1: a quote inside a field that does not begin with one"},
      {"", "json", "no rows: the source is empty"},
  };
  for (const auto& c : cases) {
    for (bool skip : {false, true}) {
      SCOPED_TRACE(c.why + (skip ? ", skipping bad rows" : ""));
      TempDir dir;
      WriteWholeFile(dir.File("aliases.dat"), NumberedFile(2));
      std::vector<std::string> args = {"import", "aliases.dat", "-", "--format",
                                       c.format};
      if (skip) args.push_back("--skip-bad");
      CtlRun run = Ctl(dir, args, c.source);
      EXPECT_EQ(run.status, 1);
      // Unlike a bad row, such a fault gives a single line, with "nothing imported" joined to the
      // reason and no count of bad rows.
      EXPECT_EQ(run.err, "quillonctl: standard input: " + c.why +
                             "; nothing imported\n");
      EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == NumberedFile(2));
    }
  }
}

// The files spreadsheets and jq write hold the same two users as a plain
// source, and make the same file.
TEST(CtlImportTest, WhatSpreadsheetsAndJqWriteIsImportedExactly) {
  const std::string plain =
      "real_name,alias,sec,exp\nJane Doe,jdoe,5,Y\nJos\xC3\xA9,jose,,\n";
  // Sec and exp left out of a JSON object must give the same record as empty CSV cells. Rows of
  // only separators, and blank lines, are passed over and not reported as rows with an empty name;
  // otherwise the status would not be 0. The semicolon file needs no option, and its header "Real
  // Name" is taken for real_name.
  const struct {
    const char* title;
    std::string source;
    std::vector<std::string> options;
  } cases[] = {
      {"a byte-order mark and CR LF",
       "\xEF\xBB\xBFreal_name,alias,sec,exp\r\nJane Doe,jdoe,5,Y\r\n"
       "Jos\xC3\xA9,jose,,\r\n",
       {}},
      {"semicolons and a header for people",
       "Real Name;Alias;Sec;Exp\nJane Doe;jdoe;5;Y\nJos\xC3\xA9;jose;;\n",
       {}},
      {"tabs, said",
       "REAL_NAME\tALIAS\tsec\texp\nJane Doe\tjdoe\t5\tY\n"
       "Jos\xC3\xA9\tjose\t\t\n",
       {"--delimiter", "tab"}},
      {"rows of nothing but separators",
       "real_name,alias,sec,exp\n,,,\nJane Doe,jdoe,5,Y\n\n,,,\r\n"
       "\"Jos\xC3\xA9\",jose,,\n,,,\n",
       {}},
      {"Windows-1252",
       "real_name,alias,sec,exp\nJane Doe,jdoe,5,Y\nJos\xE9,jose,,\n",
       {"--source-encoding", "WINDOWS-1252"}},
      {"a JSON array",
       "[{\"real_name\":\"Jane Doe\",\"alias\":\"jdoe\",\"sec\":5,\"exp\":"
       "\"Y\"},\n {\"real_name\":\"Jos\xC3\xA9\",\"alias\":\"jose\"}]\n",
       {"--format", "json"}},
      {"jq's pretty objects",
       "{\n  \"real_name\": \"Jane Doe\",\n  \"alias\": \"jdoe\",\n  \"sec\": "
       "5,\n  \"exp\": \"Y\"\n}\n{\n  \"real_name\": \"Jos\xC3\xA9\",\n  "
       "\"alias\": \"jose\"\n}\n",
       {"--format", "json"}},
  };
  TempDir dir;
  ASSERT_EQ(Ctl(dir, {"import", "plain.dat", "-"}, plain).status, 0);
  const std::string expected = ReadWholeFile(dir.File("plain.dat"));
  // The file made from the plain source is the yardstick for all the cases, so the test stops here
  // if it does not hold exactly two records.
  ASSERT_EQ(expected.size(), 2 * sizeof(AliasRecord));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // An import adds to a file that exists, so the file of the case before has to go; its names
    // would clash with the same two users. On the first pass there is nothing to remove, and the
    // failure does not matter.
    std::remove(dir.File("aliases.dat").c_str());
    std::vector<std::string> args = {"import", "aliases.dat", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CtlRun run = Ctl(dir, args, c.source);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added 2 records, 1 to 2\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == expected);
  }
  // A bad option value gives status 2, apart from status 1 for bad data and 3 for a file that
  // cannot be read or written. The names in this source are already in aliases.dat, yet only the
  // encoding is complained of.
  const CtlRun unknown =
      Ctl(dir, {"import", "aliases.dat", "-", "--source-encoding", "NO-SUCH"},
          plain);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "quillonctl: --source-encoding: 'NO-SUCH' is no encoding iconv "
            "knows\n");
}

TEST(CtlImportTest, AnImportThatAddsNothingLeavesAMissingFileMissing) {
  std::string many = "real_name,alias\n";
  // Counting from 0 up to and including MaxRecordCount makes one row more than a file can hold:
  // 32768 rows against 32767.
  for (int i = 0; i <= MaxRecordCount; ++i) {
    many += "n" + std::to_string(i) + ",a" + std::to_string(i) + "\n";
  }
  const struct {
    const char* title;
    std::string source;
    std::vector<std::string> options;
  } cases[] = {
      {"an empty name", "real_name,alias\nann,a\n,b\n", {}},
      {"a name twice", "real_name,alias\nann,a\nbob,a\n", {}},
      {"more rows than a file holds", many, {}},
      {"only bad rows, skipped", "real_name,alias\n,b\n", {"--skip-bad"}},
  };
  // Status 1 and some message are asked for in each case, but not the wording, since what matters
  // here is that no empty new.dat is left behind. With --skip-bad the only row is dropped, which
  // leaves nothing to add and so no reason to make the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    std::vector<std::string> args = {"import", "new.dat", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CtlRun run = Ctl(dir, args, c.source);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
    EXPECT_FALSE(FileExists(dir.File("new.dat")));
  }
}

// The rows are checked once while the file is missing; a file another copy
// makes before the import's lock, with records, has them checked again.
TEST(CtlImportTest, AFileMadeBeforeTheLockIsCheckedAgain) {
  const struct {
    const char* title;
    std::string made;  // what the other copy writes meanwhile
    int status;
    std::string out;
    std::string err;
    std::string after;
  } cases[] = {
      {"no records", "", 0, "added 2 records, 1 to 2\n", "",
       Rec("ANN", "A1") + Rec("BOB", "B1")},
      {"other names", Rec("CY", "C1"), 0, "added 2 records, 2 to 3\n", "",
       Rec("CY", "C1") + Rec("ANN", "A1") + Rec("BOB", "B1")},
      {"a name of the source", Rec("CY", "B1"), 1, "",
       "quillonctl: rows.csv:3: alias: already carried by record 1\n"
       "quillonctl: rows.csv: 1 bad row; nothing imported\n",
       Rec("CY", "B1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("rows.csv"), "real_name,alias\nann,a1\nbob,b1\n");
    RunOptions options;
    options.binary = FaultyCtlBinary;
    // The fault build stops itself at its first lock call, which holds open the moment between
    // making the file and locking it.
    options.environment = {"QUILLON_FAULT=lock:1:stop"};
    options.stdout_path = dir.File("out.txt");
    options.stderr_path = dir.File("err.txt");
    Session session(dir.path(), {"import", "new.dat", "rows.csv"}, options);
    // Stopped before its lock, the file made and still empty.
    ASSERT_TRUE(WaitUntilStopped(session.pid()));
    // This pins the order the test rests on: the file is made before the lock is asked for, and
    // nothing is written to it until the lock is held.
    ASSERT_EQ(ReadWholeFile(dir.File("new.dat")), "");
    WriteWholeFile(dir.File("new.dat"), c.made);
    // The write above must be complete before the import goes on, or the import could lock and
    // read the file too early.
    session.Signal(SIGCONT);
    const RunResult run = session.Finish();
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(ReadWholeFile(dir.File("out.txt")), c.out);
    EXPECT_EQ(ReadWholeFile(dir.File("err.txt")), c.err);
    EXPECT_TRUE(ReadWholeFile(dir.File("new.dat")) == c.after);
  }
}

// The record column is passed over, so 9 in all three rows neither clashes nor sets a number. The
// middle row is skipped without leaving a gap: BOB and CY become records 2 and 3. The status is
// still 1, so that a script can tell that a row was left out.
TEST(CtlImportTest, SkippingBadRowsAddsTheGoodOnes) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), Rec("ANN", "A1"));
  WriteWholeFile(dir.File("rows.csv"),
                 "record,real_name,alias,sec,exp\r\n9,bob,b1,7,Y\r\n"
                 "9,ann,x,,\r\n9,cy,\"c, one\",,\r\n");
  CtlRun run = Ctl(dir, {"import", "aliases.dat", "rows.csv", "--skip-bad"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "added 2 records, 2 to 3\n");
  EXPECT_EQ(run.err,
            "quillonctl: rows.csv:3: real_name: already carried by record 1\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) ==
              Rec("ANN", "A1") + Rec("BOB", "B1", 7, 'Y') +
                  Rec("CY", "C, ONE"));
  // With nothing bad, status 0; a missing file is created.
  CtlRun fresh = Ctl(dir, {"import", "fresh.dat", "rows.csv", "--skip-bad"});
  // The row for ann was bad only because ANN stood in aliases.dat. In a fresh file the same source
  // has no bad row, so --skip-bad by itself does not raise the status.
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out, "added 3 records, 1 to 3\n");
}

TEST(CtlImportTest, ASourceThatCannotBeOpenedIsAnError) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(1));
  CtlRun run = Ctl(dir, {"import", "aliases.dat", "missing.csv"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "quillonctl: missing.csv: No such file or directory\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == NumberedFile(1));
}

// Any stream the user names is a source: a FIFO, /dev/stdin, a process
// substitution of the shell.
TEST(CtlImportTest, ASourceMayBeAnyReadableStream) {
  const std::string rows = "real_name,alias\nann,a1\nbob,b1\n";
  TempDir dir;
  ASSERT_EQ(Ctl(dir, {"import", "plain.dat", "-"}, rows).status, 0);
  const std::string expected = ReadWholeFile(dir.File("plain.dat"));
  ASSERT_EQ(mkfifo(dir.File("rows.fifo").c_str(), 0600), 0);
  // The path is put in single quotes so that the shell takes it as one word even if it holds
  // blanks.
  const std::string ctl = std::string("'") + CtlBinary + "'";
  // The FIFO's writer runs in the background because opening a FIFO for writing waits until a
  // reader opens it; in the foreground the import would never start. The rows can serve as
  // printf's format as they are, since they hold no percent sign, backslash or single quote.
  const struct {
    const char* title;
    std::string script;
  } cases[] = {
      {"a FIFO", "printf '" + rows + "' > rows.fifo & " + ctl +
                     " import aliases.dat rows.fifo; wait"},
      {"/dev/stdin",
       "printf '" + rows + "' | " + ctl + " import aliases.dat /dev/stdin"},
      {"a process substitution",
       ctl + " import aliases.dat <(printf '" + rows + "')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::remove(dir.File("aliases.dat").c_str());
    RunOptions options;
    // Process substitution, <(...), is bash's own syntax, which a plain sh need not know.
    options.binary = "/bin/bash";
    options.stderr_path = dir.File("stderr.txt");
    const RunResult run = RunQuillon(dir.path(), {"-c", c.script}, "", options);
    EXPECT_EQ(run.exit_status, 0) << ReadWholeFile(options.stderr_path);
    EXPECT_EQ(run.output, "added 2 records, 1 to 2\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == expected);
  }
  mkdir(dir.File("folder").c_str(), 0700);
  const CtlRun folder = Ctl(dir, {"import", "aliases.dat", "folder"});
  EXPECT_EQ(folder.status, 3);
  EXPECT_EQ(folder.err, "quillonctl: folder: Is a directory\n");
}

// An import holds its source and little more: below three times the
// source's size and 20 MB, a row of 50 MB of commas included.
TEST(CtlImportTest, PeakMemoryStaysWithinThreeTimesTheSource) {
#if defined(__SANITIZE_ADDRESS__)
  // GTEST_SKIP returns from the test, so nothing below is measured in such a build.
  GTEST_SKIP() << "the address sanitizer keeps memory of its own";
#endif
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= MaxRecordCount; ++i) {
    rows += "new user " + std::to_string(i) + ",new alias " +
            std::to_string(i) + "\n";
  }
  const struct {
    const char* title;
    std::string source;
  } cases[] = {
      {"a full file's users", rows},
      {"a row of 50 MB of commas",
       "real_name,alias\n" + std::string(50 << 20, ',') + "\nann,a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteWholeFile(dir.File("rows.csv"), c.source);
    RunOptions options;
    options.binary = PEAK_MEMORY_BINARY;
    options.stderr_path = dir.File("stderr.txt");
    // The measuring program takes the file for its figure first and then the command to run. With
    // --skip-bad, a row refused for its length does not stop the import from reaching the good row
    // after it.
    RunQuillon(dir.path(),
               {dir.File("peak.txt"), CtlBinary, "import", "aliases.dat",
                "rows.csv", "--skip-bad"},
               "", options);
    const long peak_kib = std::stol(ReadWholeFile(dir.File("peak.txt")));
    // The bound is in KiB, like the peak. For the row of commas it comes to 153600 for three times
    // the source plus 20480, so 174080 KiB.
    const long bound_kib =
        static_cast<long>(3 * c.source.size() / 1024) + 20 * 1024;
    std::printf("%s: peak %ld KiB, bound %ld KiB\n", c.title, peak_kib,
                bound_kib);
    EXPECT_LT(peak_kib, bound_kib);
    // An import that adds nothing leaves a missing file missing, so the file's presence shows that
    // the low peak does not come from a run that gave up early.
    EXPECT_TRUE(FileExists(dir.File("aliases.dat")));
  }
}

// Room is left for two records. Three rows are refused as a whole, rather than the first two being
// added, while exactly two fill the file to its limit: 32765 + 2 = 32767. No source is named in
// either run, so standard input is read.
TEST(CtlImportTest, NeverPastTheMostRecordsAFileHolds) {
  TempDir dir;
  const std::string before = NumberedFile(MaxRecordCount - 2);
  WriteWholeFile(dir.File("aliases.dat"), before);
  CtlRun run = Ctl(dir, {"import", "aliases.dat"},
                   "real_name,alias\nn1,a1\nn2,a2\nn3,a3\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quillonctl: aliases.dat: the import would take the file past "
            "32767 records; nothing imported\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == before);
  CtlRun two =
      Ctl(dir, {"import", "aliases.dat"}, "real_name,alias\nn1,a1\nn2,a2\n");
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")).size(),
            static_cast<size_t>(MaxRecordCount) * 514);
}

// The new records are written a block of 512 at a time: the disk fills in
// the first block, or after two whole blocks.
TEST(CtlImportTest, AFullDiskLeavesTheFileAsItWas) {
  const std::string before = NumberedFile(3);
  std::string rows = "real_name,alias\n";
  for (int i = 0; i < 1200; ++i) {
    rows += "n" + std::to_string(i) + ",a" + std::to_string(i) + "\n";
  }
  // The three records take 3 * 514 = 1542 bytes, and the 1200 new ones need 616800 more. Room for
  // 5000 bytes ends after 9 records, inside the first block. Room for 1100 records takes two
  // blocks, 1024 records, and ends inside the third, so blocks already written must be undone.
  for (long room : {5000L, 1100L * 514}) {
    SCOPED_TRACE(room);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), before);
    RunOptions options;
    // A limit on the file's size plays the full disk, which is why the error reads "File too
    // large" and not that no space is left. It counts from the start of the file, so the old
    // records' size is added to the room.
    options.file_size_limit = static_cast<long>(before.size()) + room;
    CtlRun run = Ctl(dir, {"import", "aliases.dat"}, rows, options);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "quillonctl: aliases.dat: File too large\n");
    // Both the length and the old contents must be back, with no part of the new records left at
    // the end.
    EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == before);
  }
}

}  // namespace
