// find: the first record that carries a name, as real name or alias, with
// the name normalised as the editor normalises a typed one.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/new_records.h"
#include "ctl/record_formats.h"
#include "datafile/file_reading.h"

// Normalises the name before the file is opened, so a name that is refused costs no file access.
// One reading then covers the scan, and output begins only after that reading is closed. A name
// found nowhere gives StatusRefused with no message from here.
int RunFind(const ToolOptions& options) {
  RecordFormat format = RecordFormat::Text;
  ParseRecordFormat(options.format, &format);
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return StatusUsage;
  }
  ShortString name;
  const std::string error = MakeSearchName(page, options.name, &name);
  if (!error.empty()) {
    Complain(options.name, error);
    return StatusRefused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  Status status = reading.status();
  AliasRecord found;
  SearchResult result = {false, 0};
  if (status.ok()) {
    const NameScan scan = {&name, 1, 0, true, FileStep::Scan};
    status = file.Scan(scan, found, result);
  }
  // An earlier failure is kept, not overwritten by the result of closing.
  if (status.ok()) status = reading.Close();
  // Partial is only complained about: a record already found is still printed, and the exit status
  // is the same as without the extra bytes.
  if (status.kind == Status::Partial) {
    Complain(options.file,
             "bytes after the last whole record are no record (see "
             "quillonctl check)");
  } else if (!status.ok()) {
    return FileFailure(options.file, status);
  }
  if (!result.Found) return StatusRefused;
  std::string out;
  AppendHeader(format, &out);
  AppendRecordAs(format, page, found, result.RecordNumber, &out);
  Print(out);
  return FinishOutput() ? StatusDone : StatusFileError;
}
