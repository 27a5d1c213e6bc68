// export: every record, in file order, under one shared lock, so that the
// export shows one state of the file and never a change half done.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/record_formats.h"
#include "datafile/data_file.h"

int RunExport(const ExportOptions& options) {
  RecordFormat format = RecordFormat::Text;
  ParseRecordFormat(options.format, &format);
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return StatusUsage;
  }
  if (!UseDataFile(options.file)) return StatusFileError;
  FileOutcome outcome = OpenListing(LockWholeReading);
  int64_t length = 0;
  if (outcome.Kind == OutcomeDone) outcome = ListingLength(length);
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  AppendHeader(format, &Output());
  // Rows are written in place, in a buffer passed on to the output each
  // time it holds 64 KiB, what a pipe takes in one write.
  constexpr size_t Passed = 64 * 1024;
  static char rows[Passed + RecordRoom];
  char* at = rows;
  const int64_t count = length / RecordSize;
  RecordNo number = 0;
  while (number < count) {
    const AliasRecord* records = nullptr;
    size_t got = 0;
    outcome = NextListedBlock(records, got);
    if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
    if (got == 0) break;
    for (size_t i = 0; i < got && number < count; ++i) {
      at = WriteRecordAs(format, page, records[i], ++number, at);
      if (static_cast<size_t>(at - rows) >= Passed) {
        PassOutput(rows, static_cast<size_t>(at - rows));
        at = rows;
      }
    }
  }
  PassOutput(rows, static_cast<size_t>(at - rows));
  outcome = CloseListing();
  if (outcome.Kind != OutcomeDone) return FileFailure(options.file, outcome);
  if (!FinishOutput()) return StatusFileError;
  if (length % RecordSize != 0) {
    Complain(options.file, std::to_string(length % RecordSize) +
                               " bytes after the last whole record are no "
                               "record and were not exported");
  }
  return StatusDone;
}
