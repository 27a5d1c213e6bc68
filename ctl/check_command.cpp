// check: everything in the file that the editor itself would not have left,
// one line each, read under one shared lock, after what stands at the
// journal's place where that is not a journal of this file.
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/alias_file.h"

ExitStatus RunCheck(const CheckOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  AliasFile file;
  UsePath(file, options.file);
  FileReport report;
  // What stands at the journal's place is a finding like any other here.
  file.set_journal_notice(nullptr);
  const Status status = CheckWholeFile(page, file, &report);
  if (!status.ok()) return FileFailure(options.file, status);
  std::vector<std::string> lines = ReportLines(report);
  if (WorthSaying(file.journal_note())) {
    lines.insert(lines.begin(), std::string(file.journal_path()) + ": " +
                                    JournalNoteWords(file.journal_note()));
  }
  for (const std::string& line : lines) Print(line + "\n");
  if (!FinishOutput()) return ExitStatus::FileError;
  return lines.empty() ? ExitStatus::Done : ExitStatus::Refused;
}
