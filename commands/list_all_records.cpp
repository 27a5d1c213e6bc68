// The full listing reads the file itself, a page of records per read. Each
// page is read after the pager question before it has been answered, so the
// lines shown are the file as it is when they are written, just as if each
// record were read right before its line.
#include "commands/list_all_records.h"

#include "commands/record_line.h"
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "dialogue/line_input.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/termination.h"

static_assert(PageLength <= BlockRecords, "a page fits in the block buffer");

void ListAllRecords() {
  RecordNo record_counter = 0;
  int page_counter = 0;
  int reason = 0;
  if (OpenDataFile(&reason) != OpenDone) {
    RaiseRuntimeError(reason, PlaceListOpen);
  }
  WriteLineEnd();
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    CheckIo(ReadFileAt(DataFile, RecordBlock, PageLength * sizeof(AliasRecord),
                       offset, &got),
            PlaceListRead);
    if (got == 0) break;
    if (got < sizeof(AliasRecord)) {
      RaiseRuntimeError(ShortReadError, PlaceListShortRead);
    }
    int whole = static_cast<int>(got / sizeof(AliasRecord));
    for (int i = 0; i < whole; ++i) {
      ++page_counter;
      ++record_counter;
      WriteRecordLine(RecordBlock[i], record_counter);
      bool more = true;
      AskMore(page_counter, more);
      if (!more) {
        CloseDataFile(PlaceListClose);
        return;
      }
    }
    offset += static_cast<int64_t>(whole) * RecordSize;
  }
  WriteText("End of List.  Hit Return to Continue...");
  ShortString answer;
  ReadLine(answer);
  CloseDataFile(PlaceListClose);
}

void AskMore(int& count, bool& more) {
  more = true;
  if (count < PageLength) return;
  count = 0;
  WriteText("More? (Y/n): ");
  ShortString answer;
  ReadLine(answer);
  if (answer.Length > 0 && (answer.Chars[0] == 'N' || answer.Chars[0] == 'n')) {
    more = false;
  }
}
