// repair: mends what an interrupted removal or a cut-short append leaves, and
// nothing else: it removes the records an interrupted removal left (with
// the removal's own moves, so a kill during the repair is no worse than one
// during a removal) and cuts off the bytes after the last whole record.
// It works under one exclusive lock, each step synced, after writing the
// backup when asked; a dry run only reads. A journal beside the file that
// names another file, or another state of it, it rolls back into the file
// or removes only when asked, before anything else.
#include <algorithm>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"

namespace {

// Says each mend, done or to be done.
void SayMends(const FileReport& report, bool dry_run) {
  const std::string verb = dry_run ? "would remove " : "removed ";
  for (const ExtraRecord& extra : report.Extras) {
    Print(verb + ExtraLine(extra) + "\n");
  }
  if (report.Tail > 0 && report.Extras.empty()) {
    Print((dry_run ? "would cut " : "cut ") + TailLine(report) + "\n");
  }
}

// Reports what is left that repair does not change; returns the status.
ExitStatus SayTheRest(const std::vector<Finding>& left) {
  for (const Finding& finding : left) {
    Print("not changed: " + FindingLine(finding) + "\n");
  }
  if (!FinishOutput()) return ExitStatus::FileError;
  return left.empty() ? ExitStatus::Done : ExitStatus::Refused;
}

ExitStatus DryRun(const RepairOptions& options, const CodePage& page,
                  AliasFile& file) {
  FileReport report;
  const Status status = CheckWholeFile(page, file, &report);
  if (!status.ok()) return FileFailure(options.file, status);
  SayMends(report, true);
  return SayTheRest(FindingsLeftAfterMends(report));
}

// The mends, under the change's lock; returns the status of the first
// step that failed.
Status Mend(const FileReport& report, FileChange& change) {
  // From the last to the first, so that each number still names its record;
  // a removal takes the bytes after the last whole record with it.
  std::vector<ExtraRecord> extras = report.Extras;
  std::sort(extras.begin(), extras.end(),
            [](const ExtraRecord& a, const ExtraRecord& b) {
              return a.Number > b.Number;
            });
  // The journal takes everything from the first of them on at once, so
  // that the removals are one change: all of them or none stay.
  if (!extras.empty()) {
    const Status saved = change.ProtectFrom(extras.back().Number);
    if (!saved.ok()) return saved;
  }
  for (const ExtraRecord& extra : extras) {
    const Status removed = change.Remove(extra.Number, extra.Record);
    if (!removed.ok()) return removed;
  }
  return extras.empty() ? change.CutTail() : Status();
}

// The audit lines of the mends made: each record removed, or the bytes
// cut.
void AuditMends(const std::string& file, const FileReport& report) {
  for (const ExtraRecord& extra : report.Extras) {
    AuditChange(file, "repair", &extra.Record, nullptr, extra.Number);
  }
  if (report.Extras.empty())
    AuditSummary(file, "repair", "cut " + TailLine(report));
}

}  // namespace

ExitStatus RunRepair(const RepairOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  if (options.dry_run) {
    AliasFile file;
    UsePath(file, options.file);
    return DryRun(options, page, file);
  }
  CommandChange command(options.file, OpenMode::ReadWrite, options.unfit);
  ExitStatus ends = ExitStatus::Done;
  if (!command.Opened(&ends)) return ends;
  FileChange& change = command.change();
  FileReading reading(change);
  FileReport report;
  Status status = CheckReading(page, reading, &report);
  const bool needed = !report.Extras.empty() || report.Tail > 0;
  if (status.ok() && needed && !options.backup_suffix.empty()) {
    // The backup first: a failure to make it changes nothing, and is the
    // backup's.
    const std::string backup = options.file + options.backup_suffix;
    const Status copied = change.Copy(backup.c_str());
    if (!copied.ok()) {
      // Nothing written: the failure is the backup's.
      static_cast<void>(change.End(copied));
      return FileFailure(backup, copied);
    }
  }
  if (status.ok() && needed) status = Mend(report, change);
  const bool mended = status.ok() && needed;
  FileReport after = report;
  // What is left, as the file now is; the mends stand whether or not the
  // reading of it fails.
  Status rechecked;
  if (mended) rechecked = CheckReading(page, reading, &after);
  ExitStatus said = ExitStatus::Done;
  const ExitStatus finished = command.Finish(
      status,
      [&] {
        if (mended) AuditMends(options.file, report);
      },
      [&] {
        SayMends(report, false);
        if (rechecked.ok()) {
          said = SayTheRest(after.Others);
          return;
        }
        // What is left is then what the first reading found, less the
        // mends, as a dry run tells it.
        Complain(options.file, "mended, but it could not be read again (" +
                                   StatusWords(rechecked) +
                                   "): what is left is told as it was found");
        said = SayTheRest(FindingsLeftAfterMends(report));
      });
  return finished == ExitStatus::Done ? said : finished;
}
