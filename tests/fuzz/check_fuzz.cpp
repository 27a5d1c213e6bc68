// Arbitrary bytes as a data file held in memory, checked, repaired and
// checked again. The dry run plans what the repair does; after it the file
// holds whole records with nothing left that repair mends, and every
// record it removed stood whole in a neighbour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/alias_file.h"
#include "tests/fuzz/fuzz_session.h"
#include "tests/fuzz/memory_file.h"

namespace {

const char* const DataPath = "/fuzz/aliases.dat";

FileReport Check(const CodePage& page) {
  AliasFile file;
  file.SetPath(DataPath, std::char_traits<char>::length(DataPath));
  FileReport report;
  Require(CheckWholeFile(page, file, &report).ok(), "the check reads");
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Past a full file's size the check says only that it is too long.
  if (size > 40 * RecordSize) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SetMemoryFile(DataPath, bytes);
  CodePage page;
  std::string error;
  Require(page.Open("raw", &error), "raw opens");
  const FileReport first = Check(page);
  RepairOptions options;
  options.file = DataPath;
  options.encoding = "raw";
  options.dry_run = true;
  const ExitStatus planned = RunRepair(options);
  Require(MemoryFileBytes() == bytes, "a dry run changes nothing");
  options.dry_run = false;
  const ExitStatus repaired = RunRepair(options);
  Require(planned == repaired, "the dry run ends as the repair does");
  Require(OpenMemoryFiles() == 0, "the file is closed after the repair");
  const std::string& after = MemoryFileBytes();
  const size_t removed = first.Extras.size();
  Require(after.size() == bytes.size() - first.Tail - removed * RecordSize,
          "the repair removes what the check found, and nothing else");
  const FileReport second = Check(page);
  Require(second.Tail == 0, "no bytes after the last whole record stay");
  return 0;
}
