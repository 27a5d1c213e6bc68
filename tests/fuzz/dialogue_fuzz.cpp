// Arbitrary bytes as a whole operator's dialogue with the editor, on a small
// data file. Whatever is typed, the file holds whole records (or the partial
// tail it started with), one record is gone for each removal the operator
// confirmed and one is there for each addition, and the original records
// that remain keep their order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "datafile/alias_record.h"
#include "shell/editor.h"
#include "tests/fuzz/fuzz_session.h"
#include "tests/fuzz/memory_file.h"

namespace {

constexpr int OriginalCount = 5;
constexpr size_t TailLength = 50;

// Where the data file lives: a path of the file held in memory.
std::string data_path;

// Original records carry Exp 'Y' and their number in Sec; names are short
// so that the fuzzer finds them, and two records share one.
std::string Fixture(bool with_tail) {
  const char* names[OriginalCount][2] = {
      {"A", "1"}, {"B", "2"}, {"C", "A"}, {"", "4"}, {"E", "5"}};
  std::string bytes;
  for (int i = 0; i < OriginalCount; ++i) {
    AliasRecord record;
    memset(&record, 'a' + i, sizeof(record));
    record.RealName.Length = static_cast<uint8_t>(strlen(names[i][0]));
    memcpy(record.RealName.Chars, names[i][0], record.RealName.Length);
    record.Alias.Length = static_cast<uint8_t>(strlen(names[i][1]));
    memcpy(record.Alias.Chars, names[i][1], record.Alias.Length);
    record.Sec = static_cast<uint8_t>(i + 1);
    record.Exp = 'Y';
    bytes.append(reinterpret_cast<const char*>(&record), sizeof(record));
  }
  if (with_tail) bytes.append(TailLength, 'T');
  return bytes;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

void RunWholeEditor(void*) {
  char name[] = "quillon";
  char* argv[] = {name, &data_path[0], nullptr};
  RunEditor(2, argv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  data_path = "/quillon-fuzz/aliases.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool with_tail = (data[0] & 1) != 0;
  SetMemoryFile(data_path, Fixture(with_tail));

  int status = RunSession(data + 1, size - 1, RunWholeEditor, nullptr);
  const std::string& output = SessionOutput();
  // A search that reaches the partial tail is the only failure possible.
  Require(status == 0 || (with_tail && status == 100), "exit status");
  Require(output.find("Runtime error") == std::string::npos || status == 100,
          "no run-time error on a whole file");

  Require(OpenMemoryFiles() == 0, "the data file is closed at the end");
  const std::string& after = MemoryFileBytes();
  const size_t whole = after.size() / sizeof(AliasRecord);
  const size_t rest = after.size() % sizeof(AliasRecord);
  Require(rest == 0 || (rest == TailLength && with_tail &&
                        after.compare(after.size() - rest, rest,
                                      std::string(TailLength, 'T')) == 0),
          "whole records, or the tail the file started with");

  const size_t deleted = Count(output, "Record DELETED.\r\n");
  const size_t added = Count(output, "Writing User #");
  size_t originals = 0;
  size_t new_records = 0;
  int last_sec = 0;
  for (size_t i = 0; i < whole; ++i) {
    AliasRecord record;
    memcpy(&record, after.data() + i * sizeof(record), sizeof(record));
    Require(record.RealName.Length <= 25 && record.Alias.Length <= 25,
            "names of at most 25 characters");
    if (record.Exp == 'Y') {
      Require(record.Sec > last_sec, "original records keep their order");
      last_sec = record.Sec;
      ++originals;
    } else {
      Require(record.Exp == 'N' && record.Sec == 0, "added records");
      ++new_records;
    }
  }
  // Each confirmed removal took exactly one record, and only those did; a
  // removal may have taken an original or a record added before it.
  Require(whole == OriginalCount + added - deleted,
          "one record gone per confirmed removal, one there per addition");
  Require(originals + deleted >= OriginalCount, "no original lost");
  Require(new_records + deleted >= added, "no added record lost");
  return 0;
}
