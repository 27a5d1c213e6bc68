// add: one new user appended under the exclusive lock, with the editor's
// normalisation and duplicate rule, synced before it is said to be done.
#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"

// Builds the record from the options before the file is opened, so a bad encoding or field ends
// the command without touching the file. Append then sets the new number, or the record that
// already carries a name, and its status picks the ending.
ExitStatus RunAdd(const AddOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  AliasRecord record;
  const FieldProblem problem = MakeNewRecord(
      page, {options.real, options.alias, options.sec, options.exp}, &record);
  if (!problem.ok()) {
    Complain(options.file, FieldProblemWords(problem) + "; not added");
    return ExitStatus::Refused;
  }
  CommandChange change(options.file, OpenMode::CreateIfMissing);
  ExitStatus ends = ExitStatus::Done;
  if (!change.Ready(&ends)) return ends;
  RecordNo number = 0;
  AliasRecord carrier;
  SearchResult found;
  const Status status = change.change().Append(record, number, carrier, found);
  // Full and Duplicate are refusals with words of their own; every other status, failures
  // included, goes to Finish.
  if (status.kind == Status::Full) {
    Complain(options.file, "the file is full; not added");
    return change.Refuse();
  }
  if (status.kind == Status::Duplicate) {
    return RefuseCarried(page, change, "a name", carrier, found.RecordNumber,
                         "not added");
  }
  // Both callbacks read the number Append has set; the audit gets nullptr because an added record
  // has no earlier state.
  return change.Finish(
      status,
      [&] { AuditChange(options.file, "add", nullptr, &record, number); },
      [&] { Print(std::to_string(number) + "\n"); });
}
