// add: one new user appended under the exclusive lock, with the editor's
// normalisation and duplicate rule, synced before it is said to be done.
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"

ExitStatus RunAdd(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  AliasRecord record;
  const FieldProblem problem = MakeNewRecord(
      page, {options.real, options.alias, options.sec, options.exp}, &record);
  if (!problem.ok()) {
    Complain(options.file, FieldProblemWords(problem) + "; not added");
    return ExitStatus::Refused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::CreateIfMissing);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  ExitStatus damaged = ExitStatus::Done;
  if (!ReadyToChange(options.file, change, &damaged)) return damaged;
  RecordNo number = 0;
  AliasRecord carrier;
  SearchResult found;
  Status status = change.Append(record, number, carrier, found);
  if (status.kind == Status::Full) {
    Complain(options.file, "the file is full; not added");
    return EndRefused(options.file, change, Status());
  }
  if (status.kind == Status::Duplicate) {
    return RefuseCarried(options.file, page, change, "a name", carrier,
                         found.RecordNumber, "not added");
  }
  status = EndChange(options.file, change, status);
  if (change.committed())
    AuditChange(options.file, "add", nullptr, &record, number);
  if (!status.ok()) return FileFailure(options.file, status);
  Print(std::to_string(number) + "\n");
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
