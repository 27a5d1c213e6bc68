// delete: the first record that carries a name, found and removed in one
// change under the exclusive lock; with --missing-ok a name that is not
// there, or a file that is not, is nothing to do.
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"

ExitStatus RunDelete(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  ShortString name;
  const SoughtName sought = NameToFind(page, options.name, &name);
  if (sought == SoughtName::Refused) return ExitStatus::Refused;
  if (sought == SoughtName::Uncarried) {
    if (options.missing_ok) return ExitStatus::Done;
    Complain(options.file,
             "no record carries '" + options.name + "'; nothing deleted");
    return ExitStatus::Refused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::ReadWrite);
  // --missing-ok: a file that is not there holds no one to delete.
  if (options.missing_ok && change.status().kind == Status::CannotOpen &&
      change.status().missing) {
    return ExitStatus::Done;
  }
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  ExitStatus damaged = ExitStatus::Done;
  if (!ReadyToChange(options.file, change, &damaged)) return damaged;
  AliasRecord record;
  SearchResult found;
  Status status = change.Find(&name, 1, 0, record, found);
  if (status.ok() && !found.Found && options.missing_ok) {
    status = EndChange(options.file, change, status);
    return status.ok() ? ExitStatus::Done : FileFailure(options.file, status);
  }
  if (status.ok() && !found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; nothing deleted");
    return EndRefused(options.file, change, status);
  }
  if (status.ok()) status = change.Remove(found.RecordNumber, record);
  status = EndChange(options.file, change, status);
  if (change.committed()) {
    AuditChange(options.file, "delete", &record, nullptr, found.RecordNumber);
  }
  if (!status.ok()) return FileFailure(options.file, status);
  SayRecord(page, record, found.RecordNumber);
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
