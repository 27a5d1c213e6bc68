// export: every record, in file order, under one shared lock, so that the
// export shows one state of the file and never a change half done.
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/record_formats.h"
#include "ctl/tool.h"
#include "datafile/file_reading.h"
#include "system/output_buffer.h"

ExitStatus RunExport(const ExportOptions& options) {
  const RecordFormat format = options.format;
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return ExitStatus::Usage;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  Status status = reading.status();
  int64_t length = 0;
  if (status.ok()) status = reading.Length(length);
  if (!status.ok()) return FileFailure(options.file, status);
  std::string header;
  AppendHeader(format, &header);
  Print(header);
  // Each row is written in place at the end of the output.
  const int64_t count = length / RecordSize;
  RecordNo number = 0;
  while (number < count) {
    const AliasRecord* records = nullptr;
    size_t got = 0;
    status = reading.NextBlock(records, got);
    if (!status.ok()) return FileFailure(options.file, status);
    if (got == 0) break;
    for (size_t i = 0; i < got && number < count; ++i) {
      int error = 0;
      char* room = Output().Reserve(RecordRoom, &error);
      char* end = WriteRecordAs(format, page, records[i], ++number, room);
      Output().Commit(static_cast<size_t>(end - room));
    }
  }
  status = reading.Close();
  if (!status.ok()) return FileFailure(options.file, status);
  if (!FinishOutput()) return ExitStatus::FileError;
  if (length % RecordSize != 0) {
    Complain(options.file, std::to_string(length % RecordSize) +
                               " bytes after the last whole record are no "
                               "record and were not exported");
  }
  return ExitStatus::Done;
}
