// find: the first record that carries a name, as real name or alias, the
// name upper-cased and its trailing blanks removed, and compared whole.
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/text/record_formats.h"
#include "ctl/tool.h"
#include "datafile/file_reading.h"

// Brings the sought name into the form the file stores, scans the data file for it in a reading
// opened read-only, and prints the record found under the header of the chosen format. The code
// page and the name are settled before the file is opened, so a bad encoding or an unusable name
// ends the command without touching the file.
ExitStatus RunFind(const FindOptions& options) {
  const RecordFormat format = options.format;
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return ExitStatus::Usage;
  }
  ShortString name;
  if (NameToFind(page, options.name, &name) != SoughtName::Usable) {
    return ExitStatus::Refused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  Status status = reading.status();
  AliasRecord found;
  SearchResult result = {false, 0};
  if (status.ok()) {
    const NameScan scan = {&name, 1, 0, true, FileStep::Scan};
    status = reading.Scan(scan, found, result);
  }
  if (status.ok()) status = reading.Close();
  // Stray bytes only earn a complaint: the result still stands, and a record found is printed with
  // status Done.
  if (status.kind == Status::Partial) {
    Complain(options.file,
             "bytes after the last whole record are no record (see "
             "quillonctl check)");
  } else if (!status.ok()) {
    return FileFailure(options.file, status);
  }
  if (!result.Found) return ExitStatus::Refused;
  std::string out;
  AppendHeader(format, &out);
  AppendRecordAs(format, page, found, result.RecordNumber, &out);
  Print(out);
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
