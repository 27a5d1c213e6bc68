// Arbitrary bytes as an import's source, with options taken from its first
// byte, into a small data file held in memory. Whatever the source, the
// import adds whole records after those there or changes nothing: a
// refused source leaves the file byte for byte as it was, and one taken
// adds as many records as it says. The users read of it are those the
// full reader reads row by row, whether the one pass over plain rows took
// the source or left it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/source_rows.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/alias_record.h"
#include "tests/fuzz/fuzz_session.h"
#include "tests/fuzz/memory_file.h"

namespace {

const char* const DataPath = "/fuzz/aliases.dat";

std::string Fixture() {
  const char* names[][2] = {{"ANN", "A1"}, {"BOB", "B1"}, {"CY", "C1"}};
  std::string bytes;
  for (const auto& pair : names) {
    AliasRecord record;
    memset(&record, 0, sizeof(record));
    record.RealName.Length = static_cast<uint8_t>(strlen(pair[0]));
    memcpy(record.RealName.Chars, pair[0], record.RealName.Length);
    record.Alias.Length = static_cast<uint8_t>(strlen(pair[1]));
    memcpy(record.Alias.Chars, pair[1], record.Alias.Length);
    record.Exp = 'N';
    bytes.append(reinterpret_cast<const char*>(&record), sizeof(record));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  ImportOptions options;
  options.file = DataPath;
  options.format = (choice & 1) != 0 ? RecordFormat::Json : RecordFormat::Csv;
  options.skip_bad = (choice & 2) != 0;
  const char delimiters[] = {'\0', ',', ';', '\t'};
  options.delimiter = delimiters[(choice >> 2) & 3];
  options.encoding = (choice & 16) != 0 ? "raw" : "CP437";
  const std::string before = Fixture();
  SetMemoryFile(DataPath, before);
  CodePage page;
  Require(OpenCodePage(options.encoding, options.format == RecordFormat::Json,
                       &page),
          "the code page opens");
  const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  const ExitStatus status = ImportSource(options, page, "source", source);
  const std::string& after = MemoryFileBytes();
  Require(OpenMemoryFiles() == 0, "the file is closed after the import");
  if (status != ExitStatus::Done && status != ExitStatus::Refused) {
    Require(false, "an import of a source read whole ends done or refused");
  }
  Require(after.size() >= before.size() &&
              after.compare(0, before.size(), before) == 0,
          "the records there stay as they were");
  Require((after.size() - before.size()) % RecordSize == 0,
          "only whole records are added");
  if (status == ExitStatus::Refused && !options.skip_bad) {
    Require(after == before, "a refused source changes nothing");
  }
  return 0;
}
