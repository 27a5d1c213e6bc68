// find: the first record that carries a name, as real name or alias, with
// the name normalised as the editor normalises a typed one.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/new_records.h"
#include "ctl/record_formats.h"
#include "datafile/data_file.h"

int RunFind(const FindOptions& options) {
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
  if (!UseDataFile(options.file)) return StatusFileError;
  AliasRecord found;
  SearchResult result;
  FileOutcome outcome = FindRecord(name, found, result);
  if (outcome.Kind == OutcomePartial) {
    Complain(options.file,
             "bytes after the last whole record are no record (see "
             "quillonctl check)");
  } else if (outcome.Kind != OutcomeDone) {
    return FileFailure(options.file, outcome);
  }
  if (!result.Found) return StatusRefused;
  AppendHeader(format, &Output());
  AppendRecordAs(format, page, found, result.RecordNumber, &Output());
  return FinishOutput() ? StatusDone : StatusFileError;
}
