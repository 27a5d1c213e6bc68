// quillonctl end to end: the built program on real files, its standard
// output, standard error and status compared whole, and the file after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

// Names go in as given, with no upper-casing, so a test can store what the editor itself would not
// type. Records are joined with + to make a file: the first is record 1, and so on.
std::string Rec(const std::string& real, const std::string& alias, int sec = 0,
                char exp = 'N') {
  return Bytes(MakeRecord(real, alias, sec, exp));
}

// Converts UTF-8 text to CP437 bytes, as a reader of an export would.
std::string ToCp437(const std::string& text) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("CP437", "UTF-8");
  std::string in = text;
  // A CP437 character is one byte and takes at least one byte in UTF-8, so the output never
  // outgrows the input; the extra byte leaves room even for empty text.
  std::string out(text.size() + 1, '\0');
  char* in_at = &in[0];
  size_t in_left = in.size();
  char* out_at = &out[0];
  size_t out_left = out.size();
  // iconv moves both pointers forward and counts both sizes down, and out_left is what gives the
  // length of the result below. It wants a char* it may move, hence the copy of text in in.
  size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  // An ASSERT would not compile in a function that returns a value, so a failed conversion is
  // recorded here and the part converted so far still goes back to the caller.
  EXPECT_NE(done, static_cast<size_t>(-1)) << "not CP437: " << text;
  // Cuts the unused end of the buffer. For the two bytes of one accented letter the buffer is 3
  // long, one byte is written, out_left is 2, and 3 - 2 leaves a string of 1.
  out.resize(out.size() - out_left);
  return out;
}

// Parses RFC 4180 CSV into rows of fields.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // One empty row to begin with, so that rows.back() is valid from the first field on.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tried before the closing one. In "SAY ""HI""" the pair before
      // HI gives one quote and the field goes on; of the three at the end, the first two give
      // another and the third closes it.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      // Opens the next row at once, before it is known whether any text follows.
      rows.emplace_back();
      ++i;
    } else {
      field.push_back(c);
    }
  }
  // The CR LF that ends the last row has opened one row too many. A real row is never empty here,
  // since even a blank line stores one empty field.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The expected text is built with RecordLine, the same helper that describes the editor's own
// lines, and differs from it only in its line ends.
TEST(CtlExportTest, TextIsTheEditorsRecordLineWithLfEnds) {
  TempDir dir;
  std::string file;
  std::string expected;
  const std::string longer(30, 'L');
  for (int i = 1; i <= 30; ++i) {
    // Record 7 has a name of 30 letters, longer than the 25 the editor keeps, so the line is also
    // checked for a name that only other means could have written.
    const std::string real = i == 7 ? longer : "USER" + std::to_string(i);
    // Sec goes up in steps of 8 to 240, which still fits the single byte it is kept in.
    file += Rec(real, "ALIAS" + std::to_string(i), i * 8, 'Y');
    expected += RecordLine(i, real, "ALIAS" + std::to_string(i), i * 8, 'Y');
  }
  WriteWholeFile(dir.File("aliases.dat"), file);
  CtlRun run = Ctl(dir, {"export", "aliases.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, WithLf(expected));
}

TEST(CtlExportTest, EveryByteValueComesBack) {
  // Names made of all 256 byte values; Sec 255 and an Exp beyond ASCII.
  std::string low;
  // Two halves of 128, because a name's length is kept in one byte and a name of all 256 values
  // would not fit.
  std::string high;
  for (int b = 0; b < 128; ++b) low.push_back(static_cast<char>(b));
  for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
  TempDir dir;
  // The second record swaps the halves, so each column carries every byte value once, the zero
  // byte and the line ends among them.
  WriteWholeFile(dir.File("aliases.dat"),
                 Rec(low, high, 255, '\xFE') + Rec(high, low, 0, '\x01'));
  // The word after --format has to stay at index 3 of args, as the loop reads it there to choose a
  // parser.
  const struct {
    std::vector<std::string> args;
    bool utf8;
  } runs[] = {
      {{"export", "aliases.dat", "--format", "csv"}, true},
      {{"export", "aliases.dat", "--format", "csv", "--encoding", "raw"},
       false},
      {{"export", "aliases.dat", "--format", "json"}, true},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args[r.args.size() - 1]);
    CtlRun run = Ctl(dir, r.args);
    // Stops here on a failure, since the parsers below would only add confusing errors about
    // output that is not there.
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> rows;
    if (r.args[3] == "csv") {
      rows = ParseCsv(run.out);
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "real_name",
                                                   "alias", "sec", "exp"}));
      // Without the header the CSV rows have the same shape as those from JSON, and one set of
      // checks serves both.
      rows.erase(rows.begin());
    } else {
      std::istringstream lines(run.out);
      std::string line;
      // Reading by lines is enough though the names hold LF bytes: JSON must escape control
      // characters inside a string, so a real line end can only stand between two objects.
      while (std::getline(lines, line)) {
        nlohmann::json object = nlohmann::json::parse(line);
        // get<int> throws when the value is a string, so this also checks that record and sec are
        // written as numbers. They become text only to match the CSV rows.
        rows.push_back({std::to_string(object["record"].get<int>()),
                        object["real_name"].get<std::string>(),
                        object["alias"].get<std::string>(),
                        std::to_string(object["sec"].get<int>()),
                        object["exp"].get<std::string>()});
      }
    }
    ASSERT_EQ(rows.size(), 2u);
    // Takes a field back to the bytes of the record: UTF-8 output is converted to CP437, raw
    // output already is those bytes.
    auto bytes = [&r](const std::string& text) {
      return r.utf8 ? ToCp437(text) : text;
    };
    EXPECT_EQ(rows[0][0], "1");
    // Compared inside EXPECT_TRUE so that a failure does not print 128 control bytes to the
    // terminal.
    EXPECT_TRUE(bytes(rows[0][1]) == low);
    EXPECT_TRUE(bytes(rows[0][2]) == high);
    EXPECT_EQ(rows[0][3], "255");
    EXPECT_TRUE(bytes(rows[0][4]) == "\xFE");
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_TRUE(bytes(rows[1][1]) == high);
    EXPECT_TRUE(bytes(rows[1][2]) == low);
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_TRUE(bytes(rows[1][4]) == "\x01");
  }
}

// Two names put their comma right at the sixteen-byte edge: in the one of 16 characters it is the
// last byte of the first block, in the one of 17 the first byte after it. Missing either would
// leave the field unquoted and split it in two. A leading blank calls for no quotes.
TEST(CtlExportTest, CsvQuotesOnlyWhereNeeded) {
  const struct {
    std::string name;
    std::string field;
  } cases[] = {
      {"PLAIN NAME", "PLAIN NAME"},
      {" LEADING", " LEADING"},
      {"A,B", "\"A,B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"CR\rHERE", "\"CR\rHERE\""},
      {"LF\nHERE", "\"LF\nHERE\""},
      {"", ""},
      // Most names are copied sixteen bytes at once: the ends of that.
      {"FIFTEEN LETTERS", "FIFTEEN LETTERS"},
      {"SIXTEEN LETTERS,", "\"SIXTEEN LETTERS,\""},
      {"SEVENTEEN LETTER,", "\"SEVENTEEN LETTER,\""},
      {"CAF\x82", "CAF\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Bytes past a name's length are no part of it, whatever they are.
    std::string record = Rec(c.name, "X", 7);
    // Byte 0 is the length, the real name starts at byte 1 and the alias's part at byte 256. For
    // "PLAIN NAME", 10 characters, bytes 11 to 255 become commas, so an export that looked past
    // the length would quote the field and fail.
    for (size_t at = 1 + c.name.size(); at < 256; ++at) record[at] = ',';
    WriteWholeFile(dir.File("aliases.dat"), record);
    CtlRun run = Ctl(dir, {"export", "aliases.dat", "--format", "csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "record,real_name,alias,sec,exp\r\n1," + c.field + ",X,7,N\r\n");
  }
}

// Names the editor stored from a UTF-8 terminal are UTF-8 bytes, and raw
// bytes go through JSON as the characters of their codes.
TEST(CtlExportTest, Utf8NamesAndRawBytesInJsonComeBack) {
  TempDir dir;
  // The second record is not valid UTF-8: E9 begins a sequence that nothing continues, 80 can only
  // continue one, and FF occurs in none.
  const std::string file =
      Rec("JOS\xC3\xA9 M\xC3\xBCLLER", "JM") + Rec("CAF\xE9", "C\x80\xFF");
  WriteWholeFile(dir.File("aliases.dat"), file);
  const CtlRun text =
      Ctl(dir, {"export", "aliases.dat", "--encoding", "UTF-8"});
  EXPECT_EQ(text.status, 0);
  // A byte that begins no UTF-8 sequence is U+FFFD, in its own column.
  std::string second = WithLf(RecordLine(2, "CAF?", "C??"));
  // The replacement holds no question mark, so searching again from the same place moves on to the
  // next one and the loop ends.
  for (size_t at = second.find('?'); at != std::string::npos;
       at = second.find('?', at)) {
    second.replace(at, 1, "\xEF\xBF\xBD");
  }
  EXPECT_EQ(text.out,
            WithLf(RecordLine(1, "JOS\xC3\xA9 M\xC3\xBCLLER", "JM")) + second);
  // In raw mode byte E9 becomes the character U+00E9, which JSON output writes as the UTF-8 bytes
  // C3 A9.
  const CtlRun raw = Ctl(
      dir, {"export", "aliases.dat", "--format", "json", "--encoding", "raw"});
  EXPECT_EQ(raw.status, 0);
  EXPECT_NE(raw.out.find("\"CAF\xC3\xA9\""), std::string::npos) << raw.out;
  // The way back: each character's code becomes one byte again, so the new file must equal the old
  // one byte for byte, the invalid UTF-8 included. The names are in capitals already, so
  // upper-casing changes nothing.
  const CtlRun back = Ctl(
      dir, {"import", "new.dat", "-", "--format", "json", "--encoding", "raw"},
      raw.out);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(ReadWholeFile(dir.File("new.dat")) == file);
  // Only the letters a to z are raised: the accented letters keep their lower-case UTF-8 bytes in
  // the stored record.
  const CtlRun typed =
      Ctl(dir, {"import", "utf8.dat", "-", "--encoding", "UTF-8"},
          "real_name,alias\nJos\xC3\xA9 M\xC3\xBCller,jm\n");
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_TRUE(ReadWholeFile(dir.File("utf8.dat")) ==
              Rec("JOS\xC3\xA9 M\xC3\xBCLLER", "JM"));
}

TEST(CtlExportTest, AnUnknownEncodingIsAUsageError) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(1));
  CtlRun unknown =
      Ctl(dir, {"export", "aliases.dat", "--encoding", "NO-SUCH-PAGE"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "quillonctl: --encoding: unknown encoding 'NO-SUCH-PAGE'\n");
  // An encoding that exists but is refused all the same: UTF-16 uses at least two bytes for a
  // character, while a record's names are single bytes.
  CtlRun wide = Ctl(dir, {"export", "aliases.dat", "--encoding", "UTF-16"});
  EXPECT_EQ(wide.status, 2);
  EXPECT_EQ(wide.out, "");
}

// Stray bytes are no failure of an export: the status stays 0 and the notice goes to standard
// error alone, so whatever reads the CSV from standard output sees only records.
TEST(CtlExportTest, BytesAfterTheLastRecordAreSaidNotExported) {
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(2) + "xyz");
  CtlRun run = Ctl(dir, {"export", "aliases.dat", "--format", "csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "record,real_name,alias,sec,exp\r\n1,USER1,ALIAS1,0,N\r\n"
            "2,USER2,ALIAS2,0,N\r\n");
  EXPECT_EQ(run.err,
            "quillonctl: aliases.dat: 3 bytes after the last whole record are "
            "no record and were not exported\n");
}

TEST(CtlFindTest, NamesAreUpperCasedTrimmedAndComparedWhole) {
  TempDir dir;
  const std::string long_name(25, 'Q');
  WriteWholeFile(dir.File("aliases.dat"),
                 NumberedFile(3) + Rec(long_name, "LONG") + Rec("SAM", "S"));
  // The file holds USER1 to USER3 as records 1 to 3, the 25 Qs as 4 and SAM as 5. The search for
  // "s" finds record 5 by its alias, so both names are looked at. A name not found gives status 1
  // and no word on either stream.
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"user2"}, WithLf(RecordLine(2, "USER2", "ALIAS2")), 0},
      {{"alias3   "}, WithLf(RecordLine(3, "USER3", "ALIAS3")), 0},
      {{"  user2"}, "", 1},  // a leading blank is part of the name
      // Compared whole: never cut to the record's 25 characters.
      {{long_name + "qqqqq"}, "", 1},
      {{long_name}, WithLf(RecordLine(4, long_name, "LONG")), 0},
      {{"s", "--format", "csv"},
       "record,real_name,alias,sec,exp\r\n5,SAM,S,0,N\r\n",
       0},
      {{"sam", "--format", "json"},
       "{\"record\":5,\"real_name\":\"SAM\",\"alias\":\"S\",\"sec\":0,"
       "\"exp\":\"N\"}\n",
       0},
      {{"nobody"}, "", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"find", "aliases.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CtlRun run = Ctl(dir, args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, "") << c.args[0];
  }
}

TEST(CtlFindTest, ANameTheCodePageCannotHoldIsNotFound) {
  TempDir dir;
  // Byte 8E is the CP437 code of the letter searched for below, whose UTF-8 form is C3 84; it is
  // found only if the argument is converted before it is compared.
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(1) + Rec("\x8E", "A"));
  CtlRun found = Ctl(dir, {"find", "aliases.dat", "\xC3\x84"});  // Ä
  EXPECT_EQ(found.status, 0);
  std::string line = WithLf(RecordLine(2, "\x8E", "A"));
  // Padded as one byte first and replaced after, so the two-byte letter still takes one column.
  line.replace(line.find('\x8E'), 1, "\xC3\x84");
  EXPECT_EQ(found.out, line);
  // The euro sign has no place in CP437, so no record can carry it. The status is that of a name
  // not found, but here standard error says why.
  CtlRun euro = Ctl(dir, {"find", "aliases.dat", "\xE2\x82\xAC"});
  EXPECT_EQ(euro.status, 1);
  EXPECT_EQ(euro.err,
            "quillonctl: \xE2\x82\xAC: '\xE2\x82\xAC' cannot be written in "
            "CP437\n");
}

TEST(CtlFilesTest, WhatCannotBeOpenedIsAnErrorAndNeverCreated) {
  TempDir dir;
  mkdir(dir.File("folder").c_str(), 0777);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a command
  // that simply opened it would hang instead of failing.
  mkfifo(dir.File("fifo").c_str(), 0666);
  WriteWholeFile(dir.File("secret.dat"), NumberedFile(2));
  chmod(dir.File("secret.dat").c_str(), 0);
  const struct {
    std::string path;
    std::string words;
  } files[] = {
      {"missing.dat", "No such file or directory"},
      {"nowhere/aliases.dat", "No such file or directory"},
      {"folder", "Is a directory"},
      {"fifo", "not a regular file"},
      {"secret.dat", "Permission denied"},
  };
  // An empty second word holds the place of the file name; a command of one word gets the name
  // added at its end.
  const std::vector<std::vector<std::string>> commands = {
      {"export"},
      {"find", "", "USER1"},
      {"check"},
      {"repair"},
      {"repair", "", "--dry-run"}};
  for (const auto& f : files) {
    // Taken by value, because the file name is written into args and the list must be unchanged
    // for the next file.
    for (std::vector<std::string> args : commands) {
      if (args.size() == 1) {
        args.push_back(f.path);
      } else {
        args[1] = f.path;
      }
      SCOPED_TRACE(args[0] + " " + f.path);
      RunOptions options;
      options.as_nobody = true;  // so that the file's modes apply to root
      CtlRun run = Ctl(dir, args, "", options);
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "quillonctl: " + f.path + ": " + f.words + "\n");
    }
  }
  // Repair opens its file to write, so it is checked that the missing one was not made on the way.
  EXPECT_FALSE(FileExists(dir.File("missing.dat")));
}

TEST(CtlFilesTest, ALinkToNowhereIsSaidPlainly) {
  TempDir dir;
  ASSERT_EQ(symlink("/nowhere/at/all", dir.File("link.dat").c_str()), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "link.dat", "a", "b"},
        std::vector<std::string>{"import", "link.dat", "-"}}) {
    // Both commands are given the same input, but only the import, with its "-", names it as a
    // source.
    const CtlRun run = Ctl(dir, args, "real_name,alias\na,b\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "quillonctl: link.dat: something that is no file stands there (a "
              "symbolic link to nowhere, say), and it is never followed\n");
  }
}

TEST(CtlFilesTest, LackOfMemoryIsSaidPlainly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot start in a small address space";
#endif
  TempDir dir;
  // A source larger than the memory the import may take.
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(2));
  // 64 << 20 is 67,108,864 commas, or 65,536 KiB, more than the 60,000 KiB of address space
  // allowed below, so the source can never be held whole.
  WriteWholeFile(dir.File("big.csv"),
                 "real_name,alias\n" + std::string(64 << 20, ',') + "\n");
  RunOptions options;
  // The shell sets the limit, and exec then puts quillonctl in its place: the limit carries over,
  // and the exit status is quillonctl's own.
  options.binary = "/bin/bash";
  options.stderr_path = dir.File("stderr.txt");
  const RunResult run =
      RunQuillon(dir.path(),
                 {"-c", std::string("ulimit -v 60000; exec '") + CtlBinary +
                            "' import aliases.dat big.csv"},
                 "", options);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(ReadWholeFile(options.stderr_path), "quillonctl: out of memory\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == NumberedFile(2));
}

TEST(CtlFilesTest, AReadOnlyFileCanBeReadButNotRepaired) {
  TempDir dir;
  // The two stray bytes give check something to report, hence its status 1, and give repair a
  // reason to write.
  WriteWholeFile(dir.File("aliases.dat"), NumberedFile(2) + "xy");
  chmod(dir.File("aliases.dat").c_str(), 0444);
  RunOptions options;
  options.as_nobody = true;
  EXPECT_EQ(Ctl(dir, {"export", "aliases.dat"}, "", options).status, 0);
  EXPECT_EQ(Ctl(dir, {"find", "aliases.dat", "user2"}, "", options).status, 0);
  EXPECT_EQ(Ctl(dir, {"check", "aliases.dat"}, "", options).status, 1);
  CtlRun repair = Ctl(dir, {"repair", "aliases.dat"}, "", options);
  EXPECT_EQ(repair.status, 3);
  EXPECT_EQ(repair.err, "quillonctl: aliases.dat: Permission denied\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == NumberedFile(2) + "xy");
}

TEST(CtlFilesTest, ALockedFileIsWaitedFor) {
  // A reading waits for a write lock, a repair for a read lock too.
  const struct {
    std::vector<std::string> args;
    short held;
    std::string out;
  } cases[] = {
      {{"export", "aliases.dat", "--format", "csv"},
       F_WRLCK,
       "record,real_name,alias,sec,exp\r\n1,USER1,ALIAS1,0,N\r\n"},
      {{"check", "aliases.dat"},
       F_WRLCK,
       "after record 1: 2 bytes that are no whole record\n"},
      {{"repair", "aliases.dat"},
       F_RDLCK,
       "cut after record 1: 2 bytes that are no whole record\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    const std::string path = dir.File("aliases.dat");
    WriteWholeFile(path, NumberedFile(1) + "xy");
    // A write lock keeps readers out; a read lock lets other readers in and stops only one who
    // wants to write, so the repair case shows that repair asks for a write lock.
    HeldLock lock(path, c.held);
    RunOptions options;
    options.binary = CtlBinary;
    options.stderr_path = dir.File("stderr.txt");
    Session session(dir.path(), c.args, options);
    // Without this wait, empty output could just mean that the program had not yet reached the
    // lock.
    ASSERT_TRUE(SomeoneWaitsFor(path));
    EXPECT_EQ(session.output(), "");
    // Must come before Finish, which waits for a program that cannot end while the lock is held.
    lock.Release();
    RunResult run = session.Finish();
    EXPECT_EQ(run.output, c.out);
  }
}

TEST(CtlUsageTest, ErrorsGiveStatusTwoAndTheUsageLine) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string usage;
  } cases[] = {
      {{}, "Usage: quillonctl [OPTIONS] SUBCOMMAND"},
      {{"frob"}, "Usage: quillonctl [OPTIONS] SUBCOMMAND"},
      {{"export"}, "Usage: quillonctl export [OPTIONS] FILE"},
      {{"export", "f", "--format", "xml"},
       "Usage: quillonctl export [OPTIONS] FILE"},
      {{"find", "f"}, "Usage: quillonctl find [OPTIONS] FILE NAME"},
      {{"check", "f", "g"}, "Usage: quillonctl check [OPTIONS] FILE"},
      {{"repair", "f", "--backup"}, "Usage: quillonctl repair [OPTIONS] FILE"},
      {{"import"}, "Usage: quillonctl import [OPTIONS] FILE [SOURCE]"},
      {{"import", "f", "--format", "xml"},
       "Usage: quillonctl import [OPTIONS] FILE [SOURCE]"},
      {{"add", "f", "x"}, "Usage: quillonctl add [OPTIONS] FILE REAL ALIAS"},
      {{"delete", "f"}, "Usage: quillonctl delete [OPTIONS] FILE NAME"},
      {{"update", "f", "n", "--sec"},
       "Usage: quillonctl update [OPTIONS] FILE NAME"},
      // An empty or out-of-range value is never a value reset.
      {{"update", "f", "n", "--sec", ""},
       "Usage: quillonctl update [OPTIONS] FILE NAME"},
      {{"update", "f", "n", "--sec", "-1"},
       "Usage: quillonctl update [OPTIONS] FILE NAME"},
      {{"update", "f", "n", "--exp", ""},
       "Usage: quillonctl update [OPTIONS] FILE NAME"},
      {{"update", "f", "n", "--real", ""},
       "Usage: quillonctl update [OPTIONS] FILE NAME"},
      {{"add", "f", "x", "y", "--sec", "300"},
       "Usage: quillonctl add [OPTIONS] FILE REAL ALIAS"},
      {{"add", "f", "x", "y", "--exp", "YES"},
       "Usage: quillonctl add [OPTIONS] FILE REAL ALIAS"},
      {{"add", "f", "", "y"},
       "Usage: quillonctl add [OPTIONS] FILE REAL ALIAS"},
      {{"repair", "f", "--backup", ""},
       "Usage: quillonctl repair [OPTIONS] FILE"},
      {{"export", "f", "--encoding", ""},
       "Usage: quillonctl export [OPTIONS] FILE"},
      {{"import", "f", "--source-encoding", ""},
       "Usage: quillonctl import [OPTIONS] FILE [SOURCE]"},
      {{"import", "f", "--delimiter", "|"},
       "Usage: quillonctl import [OPTIONS] FILE [SOURCE]"},
  };
  for (const auto& c : cases) {
    CtlRun run = Ctl(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Guards the subtraction below: sizes are unsigned, so an error text shorter than the usage
    // line would wrap around and make substr throw.
    ASSERT_GE(run.err.size(), c.usage.size() + 1);
    EXPECT_EQ(run.err.substr(0, 12), "quillonctl: ");
    // The usage line has to be the very last thing said; what stands between the program's name
    // and it is left open.
    EXPECT_EQ(run.err.substr(run.err.size() - c.usage.size() - 1),
              c.usage + "\n");
    // The line repeated is the first of that command's help.
    std::vector<std::string> help = c.args;
    // Keeps only the command: {"add", "f", "x"} becomes {"add", "--help"}, while no words at all,
    // or the unknown frob, ask for the program's own help. The test for empty comes first, so
    // help[0] is never read from an empty list.
    help.resize(help.empty() || help[0] == "frob" ? 0 : 1);
    help.push_back("--help");
    CtlRun shown = Ctl(dir, help);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), c.usage);
  }
  // Most of the lines above name f as their file, and a usage error must be found before any file
  // is made.
  EXPECT_FALSE(FileExists(dir.File("f")));
  // A near miss gets one suggestion; a word close to no command gets the whole list, in this
  // order, so a new command changes this text.
  const struct {
    const char* word;
    std::string said;
  } unknown[] = {
      {"exprot", "unknown command 'exprot'; did you mean 'export'?"},
      {"help",
       "unknown command 'help'; the commands are export, find, check, repair, "
       "import, add, delete, update, edit, ensure, apply"},
  };
  for (const auto& u : unknown) {
    const CtlRun run = Ctl(dir, {u.word, "a.dat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quillonctl: " + u.said +
                           "\nUsage: quillonctl [OPTIONS] SUBCOMMAND\n");
  }
  CtlRun version = Ctl(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillonctl 1.1\n");
}

// Each command's help shows all its options, and the program's help all
// the commands, whichever command the line names first.
TEST(CtlUsageTest, EachHelpShowsAllItsOptions) {
  TempDir dir;
  // Each option listed must appear in the help, but one missing from this table is not noticed:
  // add new options here by hand.
  const struct {
    std::string command;
    std::vector<std::string> options;
  } cases[] = {
      {"export", {"--format", "--encoding"}},
      {"find", {"--format", "--encoding"}},
      {"check", {"--encoding"}},
      {"repair", {"--dry-run", "--backup", "--encoding"}},
      {"import", {"--format", "--skip-bad", "--encoding"}},
      {"add", {"--sec", "--exp", "--encoding"}},
      {"delete", {"--encoding"}},
      {"update", {"--real", "--alias", "--sec", "--exp", "--encoding"}},
  };
  const std::string program = Ctl(dir, {"--help"}).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The two blanks before and the one after make this match the command's own entry in the list
    // rather than the same letters inside another word.
    EXPECT_NE(program.find("  " + c.command + " "), std::string::npos);
    const std::string help = Ctl(dir, {c.command, "--help"}).out;
    for (const std::string& option : c.options) {
      EXPECT_NE(help.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
