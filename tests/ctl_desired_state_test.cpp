// The commands that make the file hold what a script says, however often
// they run: ensure of one user, delete --missing-ok, and apply of a list;
// and the names they look up, compared whole.
// Each case: the file before, the command, and the whole output, status
// and file after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/transcript.h"

namespace {

using Records = std::vector<AliasRecord>;

// One row of the tables below. RunDesired supplies the command and the starting records, so a row
// holds just what differs between cases.
struct DesiredCase {
  const char* name;
  // When false, no aliases.dat is written and the starting records given to RunDesired play no
  // part in the case.
  bool file_there;
  std::vector<std::string> args;  // after the command and the file
  std::string source;             // users.csv (or users.json), when given
  int status;
  std::string out;
  std::string err;
  Records after;  // with file_there or status 0
};

// Sec and Exp are left at MakeRecord's defaults, which the sources below write as 0 and N.
const AliasRecord Ann = MakeRecord("ANN", "A1");
// Both values differ from the defaults, so a command that reset a value it wasn't given would
// show: "bob b1" without options has to leave 7 and Y in place.
const AliasRecord Bob = MakeRecord("BOB", "B1", 7, 'Y');
const AliasRecord Carl = MakeRecord("CARL", "C1");

// The line the tool prints for a record, built from the record itself so that expected output and
// expected file can't drift apart. The number is the record's place in the file, counted from 1.
std::string Line(long number, const AliasRecord& record) {
  // The length bounds the name; characters past it in the area don't belong to it.
  std::string real(reinterpret_cast<const char*>(record.RealName.Chars),
                   record.RealName.Length);
  std::string alias(reinterpret_cast<const char*>(record.Alias.Chars),
                    record.Alias.Length);
  return WithLf(RecordLine(number, real, alias, record.Sec,
                           static_cast<char>(record.Exp)));
}

std::string Json(long number, const AliasRecord& record) {
  std::string real(reinterpret_cast<const char*>(record.RealName.Chars),
                   record.RealName.Length);
  std::string alias(reinterpret_cast<const char*>(record.Alias.Chars),
                    record.Alias.Length);
  return "{\"record\":" + std::to_string(number) + ",\"real_name\":\"" + real +
         "\",\"alias\":\"" + alias +
         "\",\"sec\":" + std::to_string(record.Sec) + ",\"exp\":\"" +
         std::string(1, static_cast<char>(record.Exp)) + "\"}";
}

// A copy with another Sec and the rest kept, which is what an update given --sec alone should
// leave. The value must lie in 0 to 255, or the cast to one byte wraps it.
AliasRecord WithSec(AliasRecord record, int sec) {
  record.Sec = static_cast<uint8_t>(sec);
  return record;
}

// Opens the diagnostics about the records file. Those about a row of users.csv or a wrong argument
// open differently and are written out in their cases.
const std::string Err = "quillonctl: aliases.dat: ";

// Runs one command over a table of cases, each from the same starting records in a directory of
// its own, so neither the order of the rows nor a failed one affects the others.
void RunDesired(const char* command, const Records& before,
                const std::vector<DesiredCase>& cases) {
  for (const DesiredCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.file_there)
      WriteWholeFile(dir.File("aliases.dat"), FileBytes(before));
    // The source goes under this one name whatever its format; the JSON Lines case tells apply how
    // to read it with --format json. An empty source means that no such file is made.
    if (!c.source.empty()) WriteWholeFile(dir.File("users.csv"), c.source);
    // The file comes right after the command, so a row's args start with what follows FILE: the
    // names for ensure, the source for apply.
    std::vector<std::string> args = {command, "aliases.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CtlRun run = Ctl(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // Skipped when a command failed with no file to begin with, since no contents are expected
    // then.
    if (c.file_there || c.status == 0) {
      EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), FileBytes(c.after));
    }
    // Tells an absent file from an empty one, which the comparison of contents may not. A dry run
    // and a delete with --missing-ok rely on this check to show that they made no file.
    if (!c.file_there && c.after.empty()) {
      EXPECT_FALSE(FileExists(dir.File("aliases.dat")));
    }
  }
}

// Ensure looks up both names. Neither found adds the user; both on one record, in their own
// places, leaves it or updates the values given; all else is refused with status 1 and the records
// in the way are printed.
TEST(CtlEnsureTest, TheRecordHoldsTheValuesGivenOrIsRefused) {
  // The state a refusal, a dry run or an unchanged user must leave behind. A new user therefore
  // becomes record 3, or record 1 where the case starts without a file.
  const Records before = {Ann, Bob};
  // What "Jane Doe", "jd" and --sec 2 should store: names in upper case, and N for the Exp that
  // wasn't given.
  const AliasRecord jane = MakeRecord("JANE DOE", "JD", 2, 'N');
  // Changing Bob with --sec 1 must keep his Y. A dry run prints what the real run would, with the
  // same status, and leaves the file alone. As JSON, a refusal still goes to the error output in
  // words as well as into the object, quoting the names as typed while the records show them as
  // stored. An empty name is a usage error, status 2 instead of 1.
  RunDesired(
      "ensure", before,
      {
          {"absent: added",
           true,
           {"Jane Doe", "jd", "--sec", "2"},
           "",
           0,
           "added: " + Line(3, jane),
           "",
           {Ann, Bob, jane}},
          {"absent, and no file: made",
           false,
           {"Jane Doe", "jd", "--sec", "2"},
           "",
           0,
           "added: " + Line(1, jane),
           "",
           {jane}},
          {"equal, the values not given kept",
           true,
           {"bob", "b1"},
           "",
           0,
           "unchanged: " + Line(2, Bob),
           "",
           before},
          {"equal, the values given the same",
           true,
           {"bob", "b1", "--sec", "7", "--exp", "Y"},
           "",
           0,
           "unchanged: " + Line(2, Bob),
           "",
           before},
          {"differing Sec: updated",
           true,
           {"bob", "b1", "--sec", "1"},
           "",
           0,
           "updated: " + Line(2, WithSec(Bob, 1)),
           "",
           {Ann, WithSec(Bob, 1)}},
          {"differing alias: refused",
           true,
           {"ann", "zz"},
           "",
           1,
           Line(1, Ann),
           Err + "'ann' is carried by record 1, with another partner; not "
                 "changed\n",
           before},
          {"an alias carried with another real name: refused",
           true,
           {"zed", "b1"},
           "",
           1,
           Line(2, Bob),
           Err + "'b1' is carried by record 2, with another partner; not "
                 "changed\n",
           before},
          {"the names on two records: both named",
           true,
           {"ann", "b1"},
           "",
           1,
           Line(1, Ann) + Line(2, Bob),
           Err + "'ann' is carried by record 1 and 'b1' by record 2; not "
                 "changed\n",
           before},
          {"the names of one record the other way round",
           true,
           {"a1", "ann"},
           "",
           1,
           Line(1, Ann),
           Err + "record 1 carries 'a1' and 'ann', but not as its real name "
                 "and alias; not changed\n",
           before},
          {"JSON: updated",
           true,
           {"bob", "b1", "--sec", "1", "--format", "json"},
           "",
           0,
           "{\"changed\":true,\"before\":" + Json(2, Bob) +
               ",\"after\":" + Json(2, WithSec(Bob, 1)) + "}\n",
           "",
           {Ann, WithSec(Bob, 1)}},
          {"JSON: added",
           true,
           {"Jane Doe", "jd", "--sec", "2", "--format", "json"},
           "",
           0,
           "{\"changed\":true,\"before\":null,\"after\":" + Json(3, jane) +
               "}\n",
           "",
           {Ann, Bob, jane}},
          {"JSON: unchanged",
           true,
           {"ann", "a1", "--format", "json"},
           "",
           0,
           "{\"changed\":false,\"before\":" + Json(1, Ann) +
               ",\"after\":" + Json(1, Ann) + "}\n",
           "",
           before},
          {"a dry run: added, nothing written",
           true,
           {"Jane Doe", "jd", "--sec", "2", "--dry-run"},
           "",
           0,
           "added: " + Line(3, jane),
           "",
           before},
          {"a dry run: updated, nothing written",
           true,
           {"bob", "b1", "--sec", "1", "--dry-run", "--format", "json"},
           "",
           0,
           "{\"changed\":true,\"before\":" + Json(2, Bob) +
               ",\"after\":" + Json(2, WithSec(Bob, 1)) + "}\n",
           "",
           before},
          {"refused, as JSON: the words and the records in one object",
           true,
           {"ann", "b1", "--format", "json"},
           "",
           1,
           "{\"changed\":false,\"refused\":\"'ann' is carried by record 1 "
           "and 'b1' by record 2; not changed\",\"records\":[" +
               Json(1, Ann) + "," + Json(2, Bob) + "]}\n",
           Err + "'ann' is carried by record 1 and 'b1' by record 2; not "
                 "changed\n",
           before},
          {"refused in a dry run, as JSON",
           true,
           {"Ann X", "a1", "--dry-run", "--format", "json"},
           "",
           1,
           "{\"changed\":false,\"refused\":\"'a1' is carried by record 1, "
           "with another partner; not changed\",\"records\":[" +
               Json(1, Ann) + "]}\n",
           Err + "'a1' is carried by record 1, with another partner; not "
                 "changed\n",
           before},
          {"a dry run and no file: none made",
           false,
           {"Jane Doe", "jd", "--sec", "2", "--dry-run"},
           "",
           0,
           "added: " + Line(1, jane),
           "",
           {}},
          {"a dry run: refused",
           true,
           {"ann", "b1", "--dry-run"},
           "",
           1,
           Line(1, Ann) + Line(2, Bob),
           Err + "'ann' is carried by record 1 and 'b1' by record 2; not "
                 "changed\n",
           before},
          {"a name no record may carry",
           true,
           {"", "x"},
           "",
           2,
           "",
           "quillonctl: REAL: may not be empty\nUsage: quillonctl ensure "
           "[OPTIONS] FILE REAL ALIAS\n",
           before},
      });
}

// The option changes the outcome just where nothing is found: status 0 and no output at all, even
// without a file. A record that is there is deleted and printed as usual, and without the option a
// missing name is still status 1 with a diagnostic.
TEST(CtlDeleteTest, MissingOkMakesANameNotThereDone) {
  const Records before = {Ann, Bob};
  RunDesired(
      "delete", before,
      {
          {"not there", true, {"zed", "--missing-ok"}, "", 0, "", "", before},
          {"no file, none made",
           false,
           {"zed", "--missing-ok"},
           "",
           0,
           "",
           "",
           {}},
          {"there: deleted as ever",
           true,
           {"b1", "--missing-ok"},
           "",
           0,
           Line(2, Bob),
           "",
           {Ann}},
          {"not there, without it: refused",
           true,
           {"zed"},
           "",
           1,
           "",
           Err + "no record carries 'zed'; nothing deleted\n",
           before},
      });
}

// A name is compared whole: one longer than the editor keeps is never cut
// to another user's, and finds only a record that carries it whole (one
// written by other means).
TEST(CtlLookupTest, ANameIsComparedWhole) {
  // Exactly 25 characters, the most a name may have when the tool adds it.
  const AliasRecord cut = MakeRecord("EXACTLY TWENTY-FIVE CHARS", "E25");
  // The same 25 characters and five more, 30 in all. It is built directly because add would refuse
  // a name of this length.
  const AliasRecord whole = MakeRecord("EXACTLY TWENTY-FIVE CHARS PLUS", "E30");
  // Continues the name above to 34 characters, which no record carries. Cut to 25 it would find
  // record 1 and cut to 30 record 2, so a lookup that shortens names picks a wrong user and fails
  // the cases below.
  const std::string longer = "Exactly Twenty-Five Chars Plus Two";
  // More than the 255 characters a one-byte length can count. Reduced to a byte, 300 would become
  // 44, so the lookup has to treat the name as not found instead of storing it in a record first.
  const std::string huge(300, 'x');
  const Records before = {cut, whole, Ann};
  // Find reports a missing name by status 1 alone, with nothing on either output. Case and
  // trailing blanks don't count: the 25-character name typed in lower case with two blanks after
  // it still finds record 1.
  RunDesired(
      "find", before,
      {
          {"longer than any record carries",
           true,
           {longer},
           "",
           1,
           "",
           "",
           before},
          {"carried whole by a record",
           true,
           {"exactly twenty-five chars plus"},
           "",
           0,
           Line(2, whole),
           "",
           before},
          {"the editor's length, found as ever",
           true,
           {"exactly twenty-five chars  "},
           "",
           0,
           Line(1, cut),
           "",
           before},
          {"longer than a record holds", true, {huge}, "", 1, "", "", before},
      });
  // A shortened name would do the most harm here, since it would remove another user's record.
  // With --missing-ok the status is 0 whether or not something was deleted, so the empty output
  // and the untouched file are what show that no wrong record went.
  RunDesired("delete", before,
             {
                 {"not cut to another's",
                  true,
                  {longer},
                  "",
                  1,
                  "",
                  Err + "no record carries '" + longer + "'; nothing deleted\n",
                  before},
                 {"not cut to another's, with --missing-ok",
                  true,
                  {longer, "--missing-ok"},
                  "",
                  0,
                  "",
                  "",
                  before},
                 {"carried whole",
                  true,
                  {"Exactly Twenty-Five Chars Plus", "--missing-ok"},
                  "",
                  0,
                  Line(2, whole),
                  "",
                  {cut, Ann}},
                 {"longer than a record holds, with --missing-ok",
                  true,
                  {huge, "--missing-ok"},
                  "",
                  0,
                  "",
                  "",
                  before},
             });
  // The same rule for update: had the name been cut, record 1 would have received Sec 9. The
  // diagnostic quotes the name in full, as typed.
  RunDesired("update", before,
             {
                 {"not cut to another's",
                  true,
                  {longer, "--sec", "9"},
                  "",
                  1,
                  "",
                  Err + "no record carries '" + longer + "'; not changed\n",
                  before},
             });
}

// The line apply ends with after a real run. A dry run's line has a note before the line feed, so
// those cases spell it out.
std::string Summary(const std::string& counts) {
  return "aliases.dat: " + counts + "\n";
}

// The counts can be checked by hand. Added, updated and unchanged together make the number of
// users in the source, and the records before, plus added, less deleted, make the records after.
// Records the source doesn't name are kept and not counted, so one new user gives 0 unchanged and
// 3 -> 4; with --prune they are deleted.
TEST(CtlApplyTest, TheFileHoldsTheSourcesUsers) {
  // Three records, so that cases can touch the first, the middle and the last, and a change of
  // order in the file would show.
  const Records before = {Ann, Bob, Carl};
  // The header with all four columns. Cases about values left out write a shorter header of their
  // own, because a missing column and an empty cell both have to keep the record's value.
  const std::string head = "real_name,alias,sec,exp\n";
  // The same users and values as the starting records, in mixed case, so that applying them finds
  // nothing to change.
  const std::string all = head + "Ann,a1,0,N\nBob,b1,7,Y\nCarl,c1,0,N\n";
  // Also expected from a source without sec and exp columns, where a new user has no earlier
  // values to keep and takes the defaults.
  const AliasRecord dan = MakeRecord("DAN", "D1");
  // Ann's real name with another alias counts as a different user, not as an update of Ann.
  // Without --prune her record is in the way and the whole apply is refused; with it ANN/A1 is
  // deleted and this record is added at the end.
  const AliasRecord ann_zz = MakeRecord("ANN", "ZZ");
  RunDesired(
      "apply", before,
      {
          {"nothing to do",
           true,
           {"users.csv"},
           all,
           0,
           Summary("0 added, 0 updated, 0 deleted, 3 unchanged (3 -> 3 "
                   "records)"),
           "",
           before},
          {"an addition, the others kept",
           true,
           {"users.csv"},
           head + "Dan,d1,0,N\n",
           0,
           Summary("1 added, 0 updated, 0 deleted, 0 unchanged (3 -> 4 "
                   "records)"),
           "",
           {Ann, Bob, Carl, dan}},
          {"an update, in place",
           true,
           {"users.csv"},
           head + "Bob,b1,1,Y\n",
           0,
           Summary("0 added, 1 updated, 0 deleted, 0 unchanged (3 -> 3 "
                   "records)"),
           "",
           {Ann, WithSec(Bob, 1), Carl}},
          {"no sec or exp columns: a record keeps its own",
           true,
           {"users.csv"},
           "real_name,alias\nBob,b1\n",
           0,
           Summary("0 added, 0 updated, 0 deleted, 1 unchanged (3 -> 3 "
                   "records)"),
           "",
           before},
          {"empty cells: a record keeps its own",
           true,
           {"users.csv"},
           head + "Bob,b1,,\n",
           0,
           Summary("0 added, 0 updated, 0 deleted, 1 unchanged (3 -> 3 "
                   "records)"),
           "",
           before},
          {"Sec alone given: Exp kept",
           true,
           {"users.csv"},
           "real_name,alias,sec\nBob,b1,3\n",
           0,
           Summary("0 added, 1 updated, 0 deleted, 0 unchanged (3 -> 3 "
                   "records)"),
           "",
           {Ann, WithSec(Bob, 3), Carl}},
          {"Exp alone given: Sec kept",
           true,
           {"users.csv"},
           "real_name,alias,exp\nBob,b1,N\n",
           0,
           Summary("0 added, 1 updated, 0 deleted, 0 unchanged (3 -> 3 "
                   "records)"),
           "",
           {Ann, MakeRecord("BOB", "B1", 7, 'N'), Carl}},
          {"a new user without values takes add's",
           true,
           {"users.csv"},
           "real_name,alias\nDan,d1\n",
           0,
           Summary("1 added, 0 updated, 0 deleted, 0 unchanged (3 -> 4 "
                   "records)"),
           "",
           {Ann, Bob, Carl, dan}},
          {"pruned to the source, the order kept",
           true,
           {"users.csv", "--prune"},
           head + "Carl,c1,0,N\nAnn,a1,0,N\n",
           0,
           Summary("0 added, 0 updated, 1 deleted, 2 unchanged (3 -> 2 "
                   "records)"),
           "",
           {Ann, Carl}},
          {"the last records pruned",
           true,
           {"users.csv", "--prune"},
           head + "Ann,a1,0,N\n",
           0,
           Summary("0 added, 0 updated, 2 deleted, 1 unchanged (3 -> 1 "
                   "records)"),
           "",
           {Ann}},
          {"a record in the way: refused",
           true,
           {"users.csv"},
           head + "Ann,zz,0,N\n",
           1,
           Line(1, Ann),
           Err + "1 record carries a name of a user of the source with "
                 "another partner (listed); nothing applied (--prune deletes "
                 "them)\n",
           before},
          {"a record in the way, pruned",
           true,
           {"users.csv", "--prune"},
           head + "Ann,zz,0,N\nBob,b1,7,Y\n",
           0,
           Summary("1 added, 0 updated, 2 deleted, 1 unchanged (3 -> 2 "
                   "records)"),
           "",
           {Bob, ann_zz}},
          {"a user whose alias is its real name, the others out of order",
           true,
           {"users.csv"},
           head + "Bob,b1,7,Y\nDan,Dan,0,N\nAnn,a1,0,N\n",
           0,
           Summary("1 added, 0 updated, 0 deleted, 2 unchanged (3 -> 4 "
                   "records)"),
           "",
           {Ann, Bob, Carl, MakeRecord("DAN", "DAN")}},
          {"a bad row: nothing written",
           true,
           {"users.csv"},
           head + "Dan,d1,0,N\nEve,e1,300,N\n",
           1,
           "",
           "quillonctl: users.csv:3: sec: not a number from 0 to 255\n"
           "quillonctl: users.csv: 1 bad row; nothing applied\n",
           before},
          {"a name twice in the source: nothing written",
           true,
           {"users.csv"},
           head + "Dan,d1,0,N\nEve,dan,0,N\n",
           1,
           "",
           "quillonctl: users.csv:3: alias: already carried by line 2\n"
           "quillonctl: users.csv: 1 bad row; nothing applied\n",
           before},
          {"the dry run's plan, nothing written",
           true,
           {"users.csv", "--prune", "--dry-run"},
           head + "Ann,a1,0,N\nBob,b1,1,Y\nDan,d1,0,N\n",
           0,
           "~ before: " + Line(2, Bob) +
               "~ after:  " + Line(2, WithSec(Bob, 1)) + "+ " + Line(3, dan) +
               "- " + Line(3, Carl) +
               "aliases.dat: 1 added, 1 updated, 1 deleted, 1 unchanged (3 -> "
               "3 records); nothing written (--dry-run)\n",
           "",
           before},
          {"the plan numbers each record as it stands before the apply",
           true,
           {"users.csv", "--prune", "--dry-run"},
           head + "Bob,b1,7,Y\nCarl,c1,5,N\n",
           0,
           "~ before: " + Line(3, Carl) +
               "~ after:  " + Line(3, WithSec(Carl, 5)) + "- " + Line(1, Ann) +
               "aliases.dat: 0 added, 1 updated, 1 deleted, 1 unchanged (3 -> "
               "2 records); nothing written (--dry-run)\n",
           "",
           before},
          {"JSON Lines, into no file",
           false,
           {"users.csv", "--format", "json"},
           "{\"real_name\":\"Dan\",\"alias\":\"d1\"}\n",
           0,
           Summary("1 added, 0 updated, 0 deleted, 0 unchanged (0 -> 1 "
                   "records)"),
           "",
           {dan}},
      });
}

}  // namespace
