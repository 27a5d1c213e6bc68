// check: everything in the file that the editor itself would not have left,
// one line each, read under one shared lock.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "datafile/data_file.h"

int RunCheck(const CheckOptions& options) {
  CodePage page;
  std::string error;
  if (!page.Open(options.encoding, &error)) {
    Complain("--encoding", error);
    return StatusUsage;
  }
  if (!UseDataFile(options.file)) return StatusFileError;
  FileOutcome outcome = OpenListing(LockWholeReading);
  int64_t length = 0;
  if (outcome.Kind == OutcomeDone) outcome = ListingLength(length);
  FileReport report;
  if (outcome.Kind == OutcomeDone) {
    outcome = CheckOpenFile(page, length, &report);
  }
  if (outcome.Kind == OutcomeDone) outcome = CloseListing();
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  const std::vector<std::string> lines = ReportLines(report);
  for (const std::string& line : lines) Output() += line + "\n";
  if (!FinishOutput()) return StatusFileError;
  return lines.empty() ? StatusDone : StatusRefused;
}
