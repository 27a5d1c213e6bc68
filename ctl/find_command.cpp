// find: the first record that carries a name, as real name or alias, with
// the name normalised as the editor normalises a typed one.
#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/record_formats.h"
#include "datafile/data_file.h"
#include "dialogue/names.h"

int RunFind(const FindOptions& options) {
  RecordFormat format = RecordFormat::Text;
  ParseRecordFormat(options.format, &format);
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return StatusUsage;
  }
  std::string bytes;
  std::string error;
  if (!page.ToBytes(options.name, &bytes, &error)) {
    Complain(options.name, error);
    return StatusRefused;
  }
  // As a typed line: its first 255 characters, then normalised.
  ShortString name;
  name.Length = static_cast<uint8_t>(
      bytes.size() < StringCapacity ? bytes.size() : StringCapacity);
  bytes.copy(reinterpret_cast<char*>(name.Chars), name.Length);
  NormalizeName(name);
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
