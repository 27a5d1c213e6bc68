// repair: mends what an interrupted removal or a cut-off write leaves, and
// nothing else: it removes the records an interrupted removal left (with
// the removal's own moves, so a kill during the repair is no worse than one
// during a removal) and cuts off the bytes after the last whole record.
// It works under one exclusive lock, each step synced, after writing the
// backup when asked; a dry run only reads.
#include <algorithm>

#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "datafile/data_file.h"

namespace {

// Says each mend, done or to be done.
void SayMends(const FileReport& report, bool dry_run) {
  const std::string verb = dry_run ? "would remove " : "removed ";
  for (const ExtraRecord& extra : report.Extras) {
    Output() += verb + ExtraLine(extra) + "\n";
  }
  if (report.Tail > 0 && report.Extras.empty()) {
    Output() += (dry_run ? "would cut " : "cut ") + TailLine(report) + "\n";
  }
}

// Reports what is left that repair does not change; returns the status.
int SayTheRest(const std::vector<Finding>& left) {
  for (const Finding& finding : left) {
    Output() += "not changed: " + finding.Text + "\n";
  }
  if (!FinishOutput()) return StatusFileError;
  return left.empty() ? StatusDone : StatusRefused;
}

int DryRun(const RepairOptions& options, const CodePage& page) {
  FileReport report;
  const FileOutcome outcome = CheckWholeFile(page, &report);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  SayMends(report, true);
  return SayTheRest(FindingsLeftAfterMends(report));
}

// The mends, under the change's lock; returns the outcome of the first
// step that failed.
FileOutcome Mend(const RepairOptions& options, const FileReport& report) {
  FileOutcome outcome = DoneOutcome();
  if (!options.backup_suffix.empty()) {
    outcome = CopyFileHeld((options.file + options.backup_suffix).c_str());
    if (outcome.Kind != OutcomeDone) return outcome;
  }
  // From the last to the first, so that each number still names its record;
  // a removal takes the bytes after the last whole record with it.
  std::vector<ExtraRecord> extras = report.Extras;
  std::sort(extras.begin(), extras.end(),
            [](const ExtraRecord& a, const ExtraRecord& b) {
              return a.Number > b.Number;
            });
  for (const ExtraRecord& extra : extras) {
    outcome = RemoveRecordHeld(extra.Number, extra.Record);
    if (outcome.Kind != OutcomeDone) return outcome;
  }
  if (extras.empty()) outcome = CutTailHeld(report.Length);
  return outcome;
}

}  // namespace

int RunRepair(const RepairOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  if (!UseDataFile(options.file)) return StatusFileError;
  if (options.dry_run) return DryRun(options, page);
  int64_t length = 0;
  FileOutcome outcome = BeginFileChange(false, length);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  FileReport report;
  outcome = CheckOpenFile(page, length, &report);
  const bool needed = !report.Extras.empty() || report.Tail > 0;
  if (outcome.Kind == OutcomeDone && needed) outcome = Mend(options, report);
  FileReport after = report;
  if (outcome.Kind == OutcomeDone && needed) {
    // What is left, as the file now is.
    RestartListing();
    outcome = ListingLength(length);
    if (outcome.Kind == OutcomeDone) {
      outcome = CheckOpenFile(page, length, &after);
    }
  }
  outcome = EndFileChange(outcome);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  SayMends(report, false);
  return SayTheRest(after.Others);
}
