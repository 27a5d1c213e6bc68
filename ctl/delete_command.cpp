// delete: the first record that carries a name, found and removed in one
// change under the exclusive lock; with --missing-ok a name that is not
// there, or a file that is not, is nothing to do.
#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"

ExitStatus RunDelete(const DeleteOptions& options) {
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
  CommandChange change(options.file, OpenMode::ReadWrite);
  // --missing-ok: a file that is not there holds no one to delete.
  if (options.missing_ok && change.Missing()) return ExitStatus::Done;
  ExitStatus ends = ExitStatus::Done;
  if (!change.Ready(&ends)) return ends;
  AliasRecord record;
  SearchResult found;
  Status status = change.change().Find(&name, 1, 0, record, found);
  if (status.ok() && !found.Found && options.missing_ok) {
    return change.Finish(status);
  }
  if (status.ok() && !found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; nothing deleted");
    return change.Refuse();
  }
  if (status.ok()) status = change.change().Remove(found.RecordNumber, record);
  return change.Finish(
      status,
      [&] {
        AuditChange(options.file, "delete", &record, nullptr,
                    found.RecordNumber);
      },
      [&] { SayRecord(page, record, found.RecordNumber); });
}
