// add, delete and update: one change each, under the exclusive lock, with
// the editor's normalisation and duplicate rule, synced before they say it
// is done.
#include <cstring>

#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/new_records.h"
#include "ctl/record_formats.h"
#include "datafile/file_change.h"

namespace {

// Appends the record line of record number to the output.
void SayRecord(const CodePage& page, const AliasRecord& record, RecordNo number,
               const std::string& before = "") {
  std::string line;
  AppendRecordAs(RecordFormat::Text, page, record, number, &line);
  Print(before + line);
}

// Makes the name to look for from text, as find does; false, after saying
// why, when no record can carry it.
bool NameToFind(const CodePage& page, const std::string& text,
                ShortString* name) {
  const std::string error = MakeSearchName(page, text, name);
  // An empty string from MakeSearchName means success; otherwise it is the reason to print.
  if (error.empty()) return true;
  Complain(text, error);
  return false;
}

// Ends a change that refused or failed, and gives the status.
int EndRefused(const std::string& file, FileChange& change, Status status) {
  // The change is ended before the answer is chosen, so a failure while ending it outranks the
  // refusal: the caller then gets FileFailure's status instead of StatusRefused.
  status = EndChange(file, change, status);
  if (!status.ok()) return FileFailure(file, status);
  return FinishOutput() ? StatusRefused : StatusFileError;
}

}  // namespace

// The record is built and its values checked before the file is opened. A bad value therefore
// returns StatusRefused without CreateIfMissing having had a chance to create a file.
int RunAdd(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  AliasRecord record;
  const std::string problem = MakeNewRecord(page, options.real, options.alias,
                                            options.sec, options.exp, &record);
  if (!problem.empty()) {
    Complain(options.file, problem + "; not added");
    return StatusRefused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::CreateIfMissing);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  RecordNo number = 0;
  AliasRecord carrier;
  SearchResult found;
  Status status = change.Append(record, number, carrier, found);
  // Full and Duplicate are refusals, not file failures, so they leave here with a fresh Status()
  // in place of the one Append gave. Any other failure runs on to the common ending below.
  if (status.kind == Status::Full) {
    Complain(options.file, "the file is full; not added");
    return EndRefused(options.file, change, Status());
  }
  if (status.kind == Status::Duplicate) {
    // The number reported is that of the record already carrying the name, from found; number is
    // for the new record and is printed on success.
    Complain(options.file, "a name is already carried by record " +
                               std::to_string(found.RecordNumber) +
                               "; not added");
    SayRecord(page, carrier, found.RecordNumber);
    return EndRefused(options.file, change, Status());
  }
  status = EndChange(options.file, change, status);
  if (!status.ok()) return FileFailure(options.file, status);
  Print(std::to_string(number) + "\n");
  // The change has already ended, so StatusFileError here means the output failed, not that the
  // record was left out.
  return FinishOutput() ? StatusDone : StatusFileError;
}

// Find and Remove work through the same FileChange, so the number found is used within the change
// that found it. A name no record can carry is refused before the file is opened.
int RunDelete(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  ShortString name;
  if (!NameToFind(page, options.name, &name)) return StatusRefused;
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::ReadWrite);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  AliasRecord record;
  SearchResult found;
  Status status = change.Find(&name, 1, 0, record, found);
  // found counts only when Find succeeded. A failed Find skips both this test and the removal, yet
  // still reaches EndChange with its status.
  if (status.ok() && !found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; nothing deleted");
    return EndRefused(options.file, change, status);
  }
  if (status.ok()) status = change.Remove(found.RecordNumber, record);
  status = EndChange(options.file, change, status);
  if (!status.ok()) return FileFailure(options.file, status);
  // record still holds what Find read, so the deleted line can be shown after the removal.
  SayRecord(page, record, found.RecordNumber);
  return FinishOutput() ? StatusDone : StatusFileError;
}

// The wanted values are gathered first, then laid over a copy of the record found, so options not
// given keep their stored values. With --sec alone, both names and Exp stay as they were.
int RunUpdate(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  ShortString name;
  if (!NameToFind(page, options.name, &name)) return StatusRefused;
  // The new values, checked before the file is touched.
  AliasRecord wanted;
  // Fields whose option is absent stay zero here and are never copied into after, because the same
  // given flags guard both steps.
  memset(&wanted, 0, sizeof(wanted));
  std::string problem;
  if (options.real_given) {
    problem = MakeName(page, options.real, &wanted.RealName);
    if (!problem.empty()) problem = "--real: " + problem;
  }
  // Each check runs only while problem is empty, so the first bad option is the one reported: with
  // --real and --sec both bad, the message names --real.
  if (problem.empty() && options.alias_given) {
    problem = MakeName(page, options.alias, &wanted.Alias);
    if (!problem.empty()) problem = "--alias: " + problem;
  }
  if (problem.empty() && options.sec_given) {
    problem = MakeSec(options.sec, &wanted.Sec);
    if (!problem.empty()) problem = "--sec: " + problem;
  }
  if (problem.empty() && options.exp_given) {
    problem = MakeExp(page, options.exp, &wanted.Exp);
    if (!problem.empty()) problem = "--exp: " + problem;
  }
  if (!problem.empty()) {
    Complain(options.file, problem + "; not changed");
    return StatusRefused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::ReadWrite);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  AliasRecord before;
  SearchResult found;
  Status status = change.Find(&name, 1, 0, before, found);
  // EndChange runs even when the search failed, before the failure is reported.
  if (!status.ok())
    return FileFailure(options.file, EndChange(options.file, change, status));
  if (!found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; not changed");
    return EndRefused(options.file, change, status);
  }
  AliasRecord after = before;
  if (options.real_given) AssignString(after.RealName, wanted.RealName);
  if (options.alias_given) AssignString(after.Alias, wanted.Alias);
  if (options.sec_given) after.Sec = wanted.Sec;
  if (options.exp_given) after.Exp = wanted.Exp;
  // Its own names it may keep; a name another record carries it may not.
  AliasRecord carrier;
  // A separate result keeps found.RecordNumber pointing at the record being updated, which the two
  // closing lines need.
  SearchResult other = {false, 0};
  // before goes along with after, so Overwrite has the record as found as well as the new one.
  status = change.Overwrite(after, found.RecordNumber, before, carrier, other);
  if (status.kind == Status::Duplicate) {
    Complain(options.file, "a new name is already carried by record " +
                               std::to_string(other.RecordNumber) +
                               "; not changed");
    SayRecord(page, carrier, other.RecordNumber);
    return EndRefused(options.file, change, Status());
  }
  status = EndChange(options.file, change, status);
  if (!status.ok()) return FileFailure(options.file, status);
  // Both lines wait until the change has ended without failure. The two prefixes are eight
  // characters each, so the old and new records line up.
  SayRecord(page, before, found.RecordNumber, "before: ");
  SayRecord(page, after, found.RecordNumber, "after:  ");
  return FinishOutput() ? StatusDone : StatusFileError;
}
