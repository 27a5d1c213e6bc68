// The four record commands end to end: each case starts the built program on
// a prepared data file, feeds it a whole dialogue and compares the whole
// output byte for byte, the exit status and the records left in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

using Records = std::vector<AliasRecord>;

// One scripted session: the file before, the typed bytes, what the program
// must write (after the start of the session) and the file after.
struct DialogueCase {
  const char* title;
  // The number of these records also goes into Start() in RunCases, so the expected opening output
  // follows from this list and a case need not repeat it.
  Records before;
  // Typed lines end in CR LF. A dialogue that is to finish normally must answer every question and
  // close with "q"; leaving the rest out makes the session end at the prompt where the input
  // stops.
  std::string input;
  // What the user types does not appear here: the captured output holds the program's own text, so
  // the prompt after an answer follows directly on the prompt before it.
  std::string output;
  Records after;
  // The cases in the tables leave this out and so expect 0; the run that must end with status 100
  // has its own test and does not go through RunCases.
  int exit_status = 0;
};

// Records USER<i> / ALIAS<i> for i from first to last.
Records Numbered(int first, int last) {
  // Both bounds are included, so Numbered(4, 5) gives two records, and a first above last gives an
  // empty list.
  Records records;
  for (int i = first; i <= last; ++i) {
    records.push_back(
        MakeRecord("USER" + std::to_string(i), "ALIAS" + std::to_string(i)));
  }
  return records;
}

// The head is taken by value, so it can be extended and returned without changing the caller's
// list. Join(Numbered(1, 2), Numbered(4, 5)) is what five records must become once the third is
// removed.
Records Join(Records head, const Records& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The record with one name replaced the way the editor replaces it: only
// the length and the characters of that name change.
AliasRecord WithReal(AliasRecord record, const std::string& real) {
  // The characters past the new length stay as they were, and since the file is compared byte for
  // byte, an editor that cleared them would fail. The name must fit in Chars, as nothing here
  // checks it.
  record.RealName.Length = static_cast<uint8_t>(real.size());
  for (size_t i = 0; i < real.size(); ++i) {
    record.RealName.Chars[i] = static_cast<unsigned char>(real[i]);
  }
  return record;
}

AliasRecord WithAlias(AliasRecord record, const std::string& alias) {
  // With an empty alias this sets the length to 0 and the loop below does not run, so the old
  // characters stay in the record. The case where a line of blanks empties the alias of TOM counts
  // on that.
  record.Alias.Length = static_cast<uint8_t>(alias.size());
  for (size_t i = 0; i < alias.size(); ++i) {
    record.Alias.Chars[i] = static_cast<unsigned char>(alias[i]);
  }
  return record;
}

std::string Heading(const std::string& title) {
  return Lines({"", "", "", title});
}

// An empty line and a question, as every closing question is written.
std::string Ask(const std::string& question) { return "\r\n" + question; }

// The confirmation block: the record's names and the question.
std::string Show(const std::string& real, const std::string& alias,
                 const std::string& question) {
  // The question comes after Lines() and has no line end, because the answer is read on the same
  // line. An answer that is not understood brings back this whole block, names included, so cases
  // that re-ask repeat Show() as a whole.
  return Lines({"", "", "Realname: " + real + "     Alias: " + alias, ""}) +
         question;
}

// The names are those of the record already in the file, not the ones typed: entering "AL" as a
// real name reports ANN LEE, AL. The edit command prints the same text, with its "NOT added", when
// a new name is taken.
std::string Duplicate(const std::string& real, const std::string& alias) {
  return Lines(
      {"Duplicate Entry! : " + real + ", " + alias, "Record NOT added."});
}

const std::string NotFound = Lines({"*** Entry NOT Found ***"});
// This answers an empty line. A line of blanks is a different entry: it becomes the empty name and
// is looked up or stored like other names.
const std::string Blank = Lines({"Blank Entry.  Aborting."});

// Add.
const std::string AddHeading = Heading("ADD A RECORD");
// The prompts carry no line end, so RealPrompt + AliasPrompt side by side means that the first
// name was accepted and the second one asked for.
const std::string RealPrompt = "Enter Real name of User: ";
const std::string AliasPrompt = "Enter Alias of User    : ";
// The empty line belongs to the question, so a re-asked question writes it again: one bad answer
// gives AddMore + AddMore.
const std::string AddMore = Ask("Add more Users? (Y/N): ");
std::string Writing(int number) {
  // The number is the new record's place in the file, one more than the count before: adding to a
  // file of one record writes "User #2".
  return Lines({"", "Writing User #" + std::to_string(number) + "..."});
}

// Delete.
const std::string DeleteHeading = Heading("DELETE A RECORD");
const std::string DeletePrompt =
    "Enter Name to Delete (either Real or Alias): ";
const std::string DeleteThis = "Delete this Record? (Y/N): ";
const std::string DeleteMore = Ask("Delete more Records? (Y/N): ");
const std::string Deleted = Lines({"Record DELETED."});
const std::string NotDeleted = Lines({"Record NOT Deleted."});

// Edit.
const std::string EditHeading = Heading("EDIT A RECORD");
const std::string EditPrompt = "Enter Name to Edit (either Real or Alias): ";
const std::string EditThis = "Edit this Record? (Y/N): ";
const std::string NewReal =
    "Enter New Real name of User (RETURN for no change): ";
// RETURN keeps the old name, while a line of blanks sets an empty one. If both names are kept, the
// save question is skipped and Unchanged follows at once.
const std::string NewAlias =
    "Enter New Alias of User (RETURN for no change)    : ";
const std::string SaveThis = "Save New Record? (Y/N): ";
const std::string Saving = Lines({"", "Saving Changes..."});
const std::string Unchanged = Lines({"Record Unchanged."});
const std::string EditMore = Ask("Edit more Records? (Y/N): ");

// View.
const std::string ViewHeading = Heading("VIEW RECORD(S)");
const std::string ViewAll = Ask("View all Records? (Y/N): ");
const std::string ViewPrompt = "Enter Name to View (either Real or Alias): ";
const std::string ViewMore = Ask("View more Records? (Y/N): ");
// Going on is the default here: RETURN, "x" and even " n" continue the list, and an answer whose
// first character is N or n stops it. The other questions ask again when the answer is unclear.
const std::string MorePrompt = "More? (Y/n): ";
// Like the prompts, this has no line end and waits for an answer, so every listing that reaches
// its end needs one more typed line before the next command.
const std::string EndOfList = "End of List.  Hit Return to Continue...";

// The record lines of USER<i> / ALIAS<i> for i from first to last.
std::string NumberedLines(int first, int last) {
  // The loop index serves as record number and as part of the names, so this fits files made by
  // Numbered(1, n), where USER<i> is record i. Sec and Exp are left to the defaults of RecordLine,
  // 0 and N.
  std::string lines;
  for (int i = first; i <= last; ++i) {
    lines +=
        RecordLine(i, "USER" + std::to_string(i), "ALIAS" + std::to_string(i));
  }
  return lines;
}

// A single record found by View: the empty lines around its line.
std::string Found(const std::string& line) { return "\r\n" + line + "\r\n"; }

// Runs each case in a folder of its own, and uses EXPECT checks, so that a failing case hides
// neither its own other results nor the cases after it.
void RunCases(const std::vector<DialogueCase>& cases) {
  for (const DialogueCase& c : cases) {
    // Adds the title to the failure messages below; without it they would all point at the same
    // lines and not tell which case failed.
    SCOPED_TRACE(c.title);
    // Made anew in each round, so a data file left by one case cannot reach the next.
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(c.before));
    RunResult run = RunQuillon(dir.path(), {"aliases.dat"}, c.input);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // The opening text is worked out from the count before the session; the count after it shows
    // up in the Pass() texts that the cases write themselves.
    EXPECT_EQ(run.output, Start(static_cast<long>(c.before.size())) + c.output);
    // Comparing first and checking the bool keeps a failure from printing two whole binary files,
    // which can hold thousands of records.
    EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")) == FileBytes(c.after),
              true)
        << "the data file differs from the expected records";
  }
}

TEST(AddRecordsTest, Dialogues) {
  const AliasRecord smith = MakeRecord("JOHN SMITH", "JS");
  // X is the alias of record 3 and the real name of record 5, so a lookup that tried all real
  // names before the aliases would report record 5 instead of CARL.
  const Records five = {MakeRecord("ANNA", "A1"), MakeRecord("BERT", "B1"),
                        MakeRecord("CARL", "X"), MakeRecord("DORA", "D1"),
                        MakeRecord("X", "E1")};
  // Typed names are put in upper case, lose trailing blanks but keep leading ones, and are cut to
  // 25 characters: "john smith   " meets JOHN SMITH, " jj" is stored as " JJ", and the 26 letters
  // lose their Z and so meet the record just added. Yes or no goes by the first character alone,
  // so " yes" is asked again and "yes" is taken. A real name that is taken ends the pass before
  // the alias is asked for.
  RunCases({
      {"first user of an empty file",
       {},
       "1\r\nJohn Smith\r\njs\r\nn\r\nq\r\n",
       AddHeading + "\r\n" + RealPrompt + AliasPrompt + Writing(1) + AddMore +
           Pass(1),
       {smith}},
      {"closing question re-asked, then several passes in one command",
       {smith},
       "1\r\nAnn Lee\r\nal\r\nx\r\n\r\n yes\r\nyes\r\n"  // pass 1, re-asks
       "\r\ny\r\n"                                       // blank real name
       "AL\r\ny\r\n"                                     // alias typed as real
       "Max\r\njohn smith   \r\nY\r\n"                   // real typed as alias
       "Max\r\n\r\nN\r\nq\r\n",                          // blank alias
       AddHeading + "\r\n" + RealPrompt + AliasPrompt + Writing(2) + AddMore +
           AddMore + AddMore + AddMore + "\r\n" + RealPrompt + Blank + AddMore +
           "\r\n" + RealPrompt + Duplicate("ANN LEE", "AL") + AddMore + "\r\n" +
           RealPrompt + AliasPrompt + Duplicate("JOHN SMITH", "JS") + AddMore +
           "\r\n" + RealPrompt + AliasPrompt + Blank + AddMore + Pass(2),
       {smith, MakeRecord("ANN LEE", "AL")}},
      {"a name carried as alias of record 3 and real name of record 5", five,
       "1\r\nx\r\ny\r\nFRED\r\nx\r\nn\r\nq\r\n",
       AddHeading + "\r\n" + RealPrompt + Duplicate("CARL", "X") + AddMore +
           "\r\n" + RealPrompt + AliasPrompt + Duplicate("CARL", "X") +
           AddMore + Pass(5),
       five},
      {"long names are cut to 25, own alias may equal own real name",
       {},
       "1\r\nabcdefghijklmnopqrstuvwxyz0123\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\n"
       "y\r\nabcdefghijklmnopqrstuvwxyz\r\nn\r\nq\r\n",
       AddHeading + "\r\n" + RealPrompt + AliasPrompt + Writing(1) + AddMore +
           "\r\n" + RealPrompt +
           Duplicate("ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY") +
           AddMore + Pass(1),
       {MakeRecord("ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY")}},
      {"a line of blanks is the empty name, looked up like any other",
       {smith},
       "1\r\n   \r\nnobody\r\ny\r\n \r\nn\r\nq\r\n",
       AddHeading + "\r\n" + RealPrompt + AliasPrompt + Writing(2) + AddMore +
           "\r\n" + RealPrompt + Duplicate("", "NOBODY") + AddMore + Pass(2),
       {smith, MakeRecord("", "NOBODY")}},
      {"lower-case names stored by other means never match typed names",
       {MakeRecord("john", "jj", 7, 'Y')},
       "1\r\njohn\r\n jj\r\nn\r\nq\r\n",
       AddHeading + "\r\n" + RealPrompt + AliasPrompt + Writing(2) + AddMore +
           Pass(2),
       {MakeRecord("john", "jj", 7, 'Y'), MakeRecord("JOHN", " JJ")}},
  });
}

TEST(AddRecordsTest, FullFileRefusesTheAppend) {
  TempDir dir;
  // The file already holds the largest allowed number of records, so one more must be refused.
  const std::string full = NumberedFile(MaxRecordCount);
  WriteWholeFile(dir.File("aliases.dat"), full);
  RunResult run =
      RunQuillon(dir.path(), {"aliases.dat"}, "1\r\nnew\r\nnew\r\nn\r\nq\r\n");
  EXPECT_EQ(run.exit_status, 0);
  // The limit shows after both names are read, not before the first prompt, and the closing
  // question still follows. Pass() carries the unchanged count.
  EXPECT_EQ(run.output, Start(MaxRecordCount) + AddHeading + "\r\n" +
                            RealPrompt + AliasPrompt +
                            Lines({"", "File full.  Record NOT added."}) +
                            AddMore + Pass(MaxRecordCount));
  // Checked as a bool for the same reason as in RunCases: the file is at its largest here.
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == full);
}

TEST(DeleteRecordsTest, Dialogues) {
  const Records five = Numbered(1, 5);
  // The number given to Pass() falls by one for each removal and stays on a refusal, a miss or a
  // blank entry. In the SAM case, record 1 goes first by its alias; the old record 3 is then the
  // first match by its real name, and the third search misses. Stored names are compared as they
  // are, so typing "bob", read as BOB, does not find the stored "bob".
  RunCases({
      {"by alias, the later records move down", five,
       "2\r\nalias3\r\ny\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Show("USER3", "ALIAS3", DeleteThis) +
           Deleted + DeleteMore + Pass(4),
       Join(Numbered(1, 2), Numbered(4, 5))},
      {"by real name with trailing blanks, the last record", five,
       "2\r\nuser5   \r\nY\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Show("USER5", "ALIAS5", DeleteThis) +
           Deleted + DeleteMore + Pass(4),
       Numbered(1, 4)},
      {"confirmation re-asked, then refused", five,
       "2\r\nUSER2\r\nx\r\n\r\n yes\r\nno\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Show("USER2", "ALIAS2", DeleteThis) +
           Show("USER2", "ALIAS2", DeleteThis) +
           Show("USER2", "ALIAS2", DeleteThis) +
           Show("USER2", "ALIAS2", DeleteThis) + NotDeleted + DeleteMore +
           Pass(5),
       five},
      {"blank entry, a miss and re-asked closing questions", five,
       "2\r\n\r\nq\r\n\r\ny\r\nnobody\r\nY\r\nuser1\r\ny\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Blank + DeleteMore + DeleteMore +
           DeleteMore + DeletePrompt + NotFound + DeleteMore + DeletePrompt +
           Show("USER1", "ALIAS1", DeleteThis) + Deleted + DeleteMore + Pass(4),
       Numbered(2, 5)},
      {"several records carry the name: one pass removes the first",
       {MakeRecord("A", "SAM"), MakeRecord("B", "C"), MakeRecord("SAM", "D")},
       "2\r\nsam\r\ny\r\ny\r\nsam\r\ny\r\ny\r\nsam\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Show("A", "SAM", DeleteThis) + Deleted +
           DeleteMore + DeletePrompt + Show("SAM", "D", DeleteThis) + Deleted +
           DeleteMore + DeletePrompt + NotFound + DeleteMore + Pass(1),
       {MakeRecord("B", "C")}},
      {"the only record, found by a line of blanks, leaves an empty file",
       {MakeRecord("LONE", "", 3, 'Y', 'z')},
       "2\r\n  \r\ny\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + Show("LONE", "", DeleteThis) + Deleted +
           DeleteMore + Pass(0),
       {}},
      {"a lower-case stored name is found only by its other name",
       {MakeRecord("bob", "BOBBY")},
       "2\r\nbob\r\ny\r\nbobby\r\nn\r\nn\r\nq\r\n",
       DeleteHeading + DeletePrompt + NotFound + DeleteMore + DeletePrompt +
           Show("bob", "BOBBY", DeleteThis) + NotDeleted + DeleteMore + Pass(1),
       {MakeRecord("bob", "BOBBY")}},
  });
}

TEST(DeleteRecordsTest, RemovalKeepsTheBytesOfMovedRecords) {
  // Fill bytes and odd fields show that whole records move.
  const Records before = {MakeRecord("A", "1", 9, 'Y', '\x55'),
                          MakeRecord("B", "2", 200, 'x', '\xAA'),
                          MakeRecord("C", "3", 255, '\0', '\x01')};
  RunCases({{"first of three",
             before,
             "2\r\na\r\ny\r\nn\r\nq\r\n",
             DeleteHeading + DeletePrompt + Show("A", "1", DeleteThis) +
                 Deleted + DeleteMore + Pass(2),
             {before[1], before[2]}}});
}

TEST(EditRecordsTest, Dialogues) {
  // Sec, Exp and the fill byte differ from the defaults, so an edit that wrote a fresh record
  // instead of changing the old one would be caught.
  const AliasRecord kept = MakeRecord("JANE DOE", "JD", 42, 'Y', '#');
  const Records three = {MakeRecord("ANNA", "A1"), kept,
                         MakeRecord("CARL", "C1")};
  // A taken name is asked for again at the same prompt, unlike in the add command, where it ends
  // the pass. The record's own names count as taken too, so JANE DOE, JD cannot be swapped. The
  // two new names are not checked against each other: ZED, ZED is saved. Where T is the alias of
  // record 1 and the real name of record 2, record 1 is edited.
  RunCases({
      {"the alias changed, Sec, Exp and the other bytes kept",
       three,
       "3\r\njd\r\ny\r\n\r\njane\r\ny\r\nn\r\nq\r\n",
       EditHeading + EditPrompt + Show("JANE DOE", "JD", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("JANE DOE", "JANE", SaveThis) + Saving +
           EditMore + Pass(3),
       {three[0], WithAlias(kept, "JANE"), three[2]}},
      {"own names and the swap refused, RETURN at both prompts", three,
       "3\r\njane doe\r\ny\r\njd\r\njane doe\r\nanna\r\n\r\njd\r\nc1\r\n\r\n"
       "n\r\nq\r\n",
       EditHeading + EditPrompt + Show("JANE DOE", "JD", EditThis) + "\r\n" +
           NewReal + Duplicate("JANE DOE", "JD") + NewReal +
           Duplicate("JANE DOE", "JD") + NewReal + Duplicate("ANNA", "A1") +
           NewReal + NewAlias + Duplicate("JANE DOE", "JD") + NewAlias +
           Duplicate("CARL", "C1") + NewAlias + Unchanged + EditMore + Pass(3),
       three},
      {"the real name changed with the alias kept, then viewed by number",
       three,
       "3\r\nJD\r\ny\r\njane smith\r\n\r\nx\r\ny\r\nn\r\n"
       "4\r\nn\r\njane smith\r\nn\r\nq\r\n",
       EditHeading + EditPrompt + Show("JANE DOE", "JD", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("JANE SMITH", "JD", SaveThis) +
           Show("JANE SMITH", "JD", SaveThis) + Saving + EditMore + Pass(3) +
           ViewHeading + ViewAll + ViewPrompt +
           Found(RecordLine(2, "JANE SMITH", "JD", 42, 'Y')) + ViewMore +
           Pass(3),
       {three[0], WithReal(kept, "JANE SMITH"), three[2]}},
      {"both names new and equal to each other",
       three,
       "3\r\nC1\r\ny\r\nzed\r\nzed\r\ny\r\nn\r\nq\r\n",
       EditHeading + EditPrompt + Show("CARL", "C1", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("ZED", "ZED", SaveThis) + Saving +
           EditMore + Pass(3),
       {three[0], kept, WithAlias(WithReal(three[2], "ZED"), "ZED")}},
      {"refused at either question, blank entry and a miss", three,
       "3\r\nanna\r\nn\r\ny\r\n\r\ny\r\nnone\r\ny\r\nanna\r\nY\r\nnew\r\n\r\n"
       "no\r\nn\r\nq\r\n",
       EditHeading + EditPrompt + Show("ANNA", "A1", EditThis) + Unchanged +
           EditMore + EditPrompt + Blank + EditMore + EditPrompt + NotFound +
           EditMore + EditPrompt + Show("ANNA", "A1", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("NEW", "A1", SaveThis) + Unchanged +
           EditMore + Pass(3),
       three},
      {"a line of blanks empties a name; several carry the name",
       {MakeRecord("TOM", "T"), MakeRecord("T", "TIM")},
       "3\r\nt\r\ny\r\n\r\n   \r\ny\r\nn\r\nq\r\n",
       EditHeading + EditPrompt + Show("TOM", "T", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("TOM", "", SaveThis) + Saving + EditMore +
           Pass(2),
       {WithAlias(MakeRecord("TOM", "T"), ""), MakeRecord("T", "TIM")}},
  });
}

TEST(ViewRecordsTest, LookupDialogues) {
  // Sec has one, two and three digits, one real name is longer than the 25 characters that can be
  // typed, and the alias A occurs in records 1 and 4.
  const Records odd = {
      MakeRecord("anna", "A", 5, 'N'),
      MakeRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "LONG", 42, 'Y'),
      MakeRecord("", "NONAME", 255, 'x'), MakeRecord("TWIN", "A", 0, 'N')};
  // "  a " misses because its leading blanks count, and "anna" misses because it is read as ANNA.
  // A single blank finds record 3 through its empty real name. Typing "a" must show record 1, not
  // TWIN.
  RunCases({
      {"found by either name, missed, blank, re-asked questions", odd,
       "4\r\n\r\nx\r\nN\r\nlong\r\nx\r\n\r\nyes\r\n  a \r\ny\r\nanna\r\ny\r\n"
       "\r\ny\r\n \r\nn\r\nq\r\n",
       ViewHeading + ViewAll + ViewAll + ViewAll + ViewPrompt +
           Found(RecordLine(2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "LONG", 42,
                            'Y')) +
           ViewMore + ViewMore + ViewMore + ViewPrompt + NotFound + ViewMore +
           ViewPrompt + NotFound + ViewMore + ViewPrompt + Blank + ViewMore +
           ViewPrompt + Found(RecordLine(3, "", "NONAME", 255, 'x')) +
           ViewMore + Pass(4),
       odd},
      {"the first record carrying the name, with its own number", odd,
       "4\r\nn\r\na\r\nn\r\nq\r\n",
       ViewHeading + ViewAll + ViewPrompt +
           Found(RecordLine(1, "anna", "A", 5, 'N')) + ViewMore + Pass(4),
       odd},
  });
}

TEST(ViewRecordsTest, RecordNumbersOfFourAndFiveDigits) {
  // Ten thousand records are needed to reach a record number of five digits through the program
  // itself.
  const Records many = Numbered(1, 10000);
  RunCases(
      {{"numbers 999, 1000 and 10000", many,
        "4\r\nn\r\nuser999\r\ny\r\nalias1000\r\ny\r\nuser10000\r\nn\r\nq\r\n",
        ViewHeading + ViewAll + ViewPrompt +
            Found(RecordLine(999, "USER999", "ALIAS999")) + ViewMore +
            ViewPrompt + Found(RecordLine(1000, "USER1000", "ALIAS1000")) +
            ViewMore + ViewPrompt +
            Found(RecordLine(10000, "USER10000", "ALIAS10000")) + ViewMore +
            Pass(10000),
        many}});
}

TEST(ViewRecordsTest, RecordLineIsSeventyNineCharacters) {
  // The oracle against the documented example, so that the tables above
  // compare with the right line.
  const std::string line = RecordLine(1, "SAMPLE USER", "SAMPLE");
  EXPECT_EQ(line,
            "#1    R: SAMPLE USER                A: SAMPLE                "
            "     Sec:0   Exp:N\r\n");
  // The two extra characters are the CR and LF at the end of the line.
  EXPECT_EQ(line.size(), 79u + 2u);
}

TEST(ViewRecordsTest, Listings) {
  // Chooses View and answers yes to the first question; what a case adds after it answers the
  // pager and the end of the list.
  const std::string list = "4\r\ny\r\n";
  // The pager stops after every 24 lines, even when none are left: 24 records give one More and
  // then the end prompt, 48 give two. Stopping at the pager goes straight back to the main prompt,
  // with neither the end prompt nor the closing question. After USER30 is deleted, the last page
  // runs from 25 to 29.
  RunCases({
      {"an empty file",
       {},
       list + "\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + EndOfList + Pass(0),
       {}},
      {"24 records, RETURN at the pager", Numbered(1, 24),
       list + "\r\n\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           EndOfList + Pass(24),
       Numbered(1, 24)},
      {"24 records, N at the pager", Numbered(1, 24), list + "no\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           Pass(24),
       Numbered(1, 24)},
      {"25 records", Numbered(1, 25), list + " n\r\n\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           NumberedLines(25, 25) + EndOfList + Pass(25),
       Numbered(1, 25)},
      {"48 records", Numbered(1, 48), list + "y\r\nx\r\n\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           NumberedLines(25, 48) + MorePrompt + EndOfList + Pass(48),
       Numbered(1, 48)},
      {"stopped listings, then other commands", Numbered(1, 30),
       list + "N\r\n" + list + "n\r\n" + "2\r\nuser30\r\ny\r\nn\r\n" + list +
           "\r\n\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           Pass(30) + ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) +
           MorePrompt + Pass(30) + DeleteHeading + DeletePrompt +
           Show("USER30", "ALIAS30", DeleteThis) + Deleted + DeleteMore +
           Pass(29) + ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) +
           MorePrompt + NumberedLines(25, 29) + EndOfList + Pass(29),
       Numbered(1, 29)},
      {"Sec widths and names of 0, 25 and 26 characters",
       {MakeRecord("", "ABCDEFGHIJKLMNOPQRSTUVWXY", 5, 'N'),
        MakeRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", 42, 'Y'),
        MakeRecord("X", "Y", 255, '\xFE')},
       list + "\r\nq\r\n",
       ViewHeading + ViewAll + "\r\n" +
           RecordLine(1, "", "ABCDEFGHIJKLMNOPQRSTUVWXY", 5, 'N') +
           RecordLine(2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", 42, 'Y') +
           RecordLine(3, "X", "Y", 255, '\xFE') + EndOfList + Pass(3),
       {MakeRecord("", "ABCDEFGHIJKLMNOPQRSTUVWXY", 5, 'N'),
        MakeRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", 42, 'Y'),
        MakeRecord("X", "Y", 255, '\xFE')}},
  });
}

TEST(CommandsTest, EndOfInputEndsEveryReadAtOnce) {
  // Input that stops right at a prompt ends the program there with status 0
  // and nothing more written.
  const Records thirty = Numbered(1, 30);
  // No case ends in Pass(), since the session stops inside a command. At the save question the new
  // name has been typed but not confirmed, so the file must keep USER1. In the Ctrl-Z case the
  // byte 0x1A counts as the end of input, although CR LF follows it.
  RunCases({
      {"at the add prompt", thirty, "1\r\n", AddHeading + "\r\n" + RealPrompt,
       thirty},
      {"at the delete confirmation", thirty, "2\r\nuser1\r\n",
       DeleteHeading + DeletePrompt + Show("USER1", "ALIAS1", DeleteThis),
       thirty},
      {"at the save question", thirty, "3\r\nuser1\r\ny\r\nnew\r\n\r\n",
       EditHeading + EditPrompt + Show("USER1", "ALIAS1", EditThis) + "\r\n" +
           NewReal + NewAlias + Show("NEW", "ALIAS1", SaveThis),
       thirty},
      {"at the pager", thirty, "4\r\ny\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt,
       thirty},
      {"at the end-of-list prompt, Ctrl-Z", thirty, "4\r\ny\r\n\r\n\x1a\r\n",
       ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 24) + MorePrompt +
           NumberedLines(25, 30) + EndOfList,
       thirty},
      {"at the closing question", thirty, "1\r\n\r\n",
       AddHeading + "\r\n" + RealPrompt + Blank + AddMore, thirty},
  });
}

TEST(CommandsTest, ListingOfAPartialTailEndsWithRuntimeError) {
  TempDir dir;
  // Two whole records and 100 bytes more, too few for a third record.
  const std::string bytes = NumberedFile(2) + std::string(100, 'x');
  WriteWholeFile(dir.File("aliases.dat"), bytes);
  RunResult run =
      RunQuillon(dir.path(), {"aliases.dat"}, "4\r\ny\r\n\r\nq\r\n");
  // The exit status is the number of the runtime error that the output names.
  EXPECT_EQ(run.exit_status, 100);
  const std::string tail = ViewHeading + ViewAll + "\r\n" + NumberedLines(1, 2);
  // Stops the test here if the listing is missing, since the position computed below from npos
  // would be meaningless.
  ASSERT_NE(run.output.find(tail), std::string::npos);
  // The error must follow the second record line directly and be the last thing written: no end
  // prompt, and the remaining typed lines get no reply.
  EXPECT_EQ(run.output.substr(run.output.find(tail) + tail.size()),
            "Runtime error 100 at 0007:0003.\r\n");
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == bytes);
}

}  // namespace
