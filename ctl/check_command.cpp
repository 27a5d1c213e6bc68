// check: everything in the file that the editor itself would not have left,
// one line each, read under one shared lock.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "datafile/data_file.h"

int RunCheck(const CheckOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  if (!UseDataFile(options.file)) return StatusFileError;
  FileReport report;
  const FileOutcome outcome = CheckWholeFile(page, &report);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  const std::vector<std::string> lines = ReportLines(report);
  for (const std::string& line : lines) Output() += line + "\n";
  if (!FinishOutput()) return StatusFileError;
  return lines.empty() ? StatusDone : StatusRefused;
}
