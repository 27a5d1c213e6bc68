// The search by name. It reads the file a block of records at a time but
// behaves as a reading of one record after another: it stops at the first
// record that carries the name, and it reaches a partial record at the end
// of the file (a run-time error) only after every whole record before it
// has been compared.
#include <cstring>

#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"
#include "system/termination.h"

// name is a copy: a caller's name may live in the buffer the search fills.
// cppcheck-suppress passedByValue
void FindRecord(ShortString name, AliasRecord& buffer, SearchResult& result) {
  result.Found = false;
  result.RecordNumber = 0;
  if (OpenDataFile() != OpenDone) return;
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    CheckIo(
        ReadFileAt(DataFile, RecordBlock, sizeof(RecordBlock), offset, &got),
        PlaceFindRead);
    if (got == 0) break;
    if (got < sizeof(AliasRecord)) {
      RaiseRuntimeError(ShortReadError, PlaceFindShortRead);
    }
    int whole = static_cast<int>(got / sizeof(AliasRecord));
    for (int i = 0; i < whole; ++i) {
      ++result.RecordNumber;
      const AliasRecord& record = RecordBlock[i];
      if (StringsEqual(record.RealName, name) ||
          StringsEqual(record.Alias, name)) {
        result.Found = true;
        buffer = record;
        CloseDataFile(PlaceFindClose);
        return;
      }
    }
    buffer = RecordBlock[whole - 1];
    offset += static_cast<int64_t>(whole) * RecordSize;
  }
  CloseDataFile(PlaceFindClose);
}
