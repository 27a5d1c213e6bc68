// add, delete and update: one change each, under the exclusive lock, with
// the editor's normalisation and duplicate rule, synced before they say it
// is done.
#include <cstring>

#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/new_records.h"
#include "ctl/record_formats.h"
#include "datafile/data_file.h"

namespace {

// Appends the record line of record number to the output.
void SayRecord(const CodePage& page, const AliasRecord& record, RecordNo number,
               const std::string& before = "") {
  std::string line;
  AppendRecordAs(RecordFormat::Text, page, record, number, &line);
  Output() += before + line;
}

// Makes the name to look for from text, as find does; false, after saying
// why, when no record can carry it.
bool NameToFind(const CodePage& page, const std::string& text,
                ShortString* name) {
  const std::string error = MakeSearchName(page, text, name);
  if (error.empty()) return true;
  Complain(text, error);
  return false;
}

// Ends a change that refused or failed, and gives the status.
int EndRefused(const std::string& file, FileOutcome outcome) {
  outcome = EndFileChange(outcome);
  if (outcome.Kind != OutcomeDone) return FileFailure(file, outcome);
  return FinishOutput() ? StatusRefused : StatusFileError;
}

}  // namespace

int RunAdd(const AddOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  AliasRecord record;
  const std::string problem = MakeNewRecord(page, options.real, options.alias,
                                            options.sec, options.exp, &record);
  if (!problem.empty()) {
    Complain(options.file, problem + "; not added");
    return StatusRefused;
  }
  if (!UseDataFile(options.file)) return StatusFileError;
  int64_t length = 0;
  FileOutcome outcome = BeginFileChange(true, length);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  const int64_t count = length / RecordSize;
  if (count >= MaxRecordCount) {
    Complain(options.file, "the file is full; not added");
    return EndRefused(options.file, DoneOutcome());
  }
  const ShortString names[2] = {record.RealName, record.Alias};
  AliasRecord carrier;
  SearchResult found;
  outcome = FindCarrierHeld(names, 2, 0, carrier, found);
  if (outcome.Kind == OutcomeDone && found.Found) {
    Complain(options.file, "a name is already carried by record " +
                               std::to_string(found.RecordNumber) +
                               "; not added");
    SayRecord(page, carrier, found.RecordNumber);
    return EndRefused(options.file, DoneOutcome());
  }
  if (outcome.Kind == OutcomeDone) {
    outcome = AppendRecordsHeld(&record, 1, length);
  }
  outcome = EndFileChange(outcome);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  Output() += std::to_string(count + 1) + "\n";
  return FinishOutput() ? StatusDone : StatusFileError;
}

int RunDelete(const DeleteOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  ShortString name;
  if (!NameToFind(page, options.name, &name)) return StatusRefused;
  if (!UseDataFile(options.file)) return StatusFileError;
  int64_t length = 0;
  FileOutcome outcome = BeginFileChange(false, length);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  AliasRecord record;
  SearchResult found;
  outcome = FindCarrierHeld(&name, 1, 0, record, found);
  if (outcome.Kind == OutcomeDone && !found.Found) {
    return EndRefused(options.file, outcome);
  }
  if (outcome.Kind == OutcomeDone) {
    outcome = RemoveRecordHeld(found.RecordNumber, record);
  }
  outcome = EndFileChange(outcome);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  SayRecord(page, record, found.RecordNumber);
  return FinishOutput() ? StatusDone : StatusFileError;
}

int RunUpdate(const UpdateOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  ShortString name;
  if (!NameToFind(page, options.name, &name)) return StatusRefused;
  // The new values, checked before the file is touched.
  AliasRecord wanted;
  memset(&wanted, 0, sizeof(wanted));
  std::string problem;
  if (options.real_given) {
    problem = MakeName(page, options.real, &wanted.RealName);
    if (!problem.empty()) problem = "--real: " + problem;
  }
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
  if (!UseDataFile(options.file)) return StatusFileError;
  int64_t length = 0;
  FileOutcome outcome = BeginFileChange(false, length);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  AliasRecord before;
  SearchResult found;
  outcome = FindCarrierHeld(&name, 1, 0, before, found);
  if (outcome.Kind != OutcomeDone) {
    return FileFailure(options.file, EndFileChange(outcome));
  }
  if (!found.Found) return EndRefused(options.file, outcome);
  AliasRecord after = before;
  if (options.real_given) AssignString(after.RealName, wanted.RealName);
  if (options.alias_given) AssignString(after.Alias, wanted.Alias);
  if (options.sec_given) after.Sec = wanted.Sec;
  if (options.exp_given) after.Exp = wanted.Exp;
  // Its own names it may keep; a name another record carries it may not.
  AliasRecord carrier;
  SearchResult other = {false, 0};
  outcome =
      SaveRecordCheckedHeld(after, found.RecordNumber, before, carrier, other);
  if (outcome.Kind == OutcomeDuplicate) {
    Complain(options.file, "a new name is already carried by record " +
                               std::to_string(other.RecordNumber) +
                               "; not changed");
    SayRecord(page, carrier, other.RecordNumber);
    return EndRefused(options.file, DoneOutcome());
  }
  outcome = EndFileChange(outcome);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  SayRecord(page, before, found.RecordNumber, "before: ");
  SayRecord(page, after, found.RecordNumber, "after:  ");
  return FinishOutput() ? StatusDone : StatusFileError;
}
