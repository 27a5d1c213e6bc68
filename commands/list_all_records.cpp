// The full listing. Records are read a block at a time, yet each line shows
// the file as it is when the line is written, as if every record were read
// right before its line: a block read ahead is used only while the program
// has not read from standard input since. An answer to the pager that had to
// be fetched may have been a wait of any length, during which another
// program may have changed the file, so the next line comes from a fresh
// read. Answers already read ahead from a pipe involve no wait.
#include "commands/list_all_records.h"

#include "commands/record_line.h"
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "dialogue/line_input.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/termination.h"

void ListAllRecords() {
  RecordNo record_counter = 0;
  int page_counter = 0;
  int reason = 0;
  if (OpenDataFile(&reason) != OpenDone) {
    RaiseRuntimeError(reason, PlaceListOpen);
  }
  WriteLineEnd();
  int64_t offset = 0;      // file position of the next record
  size_t block_bytes = 0;  // bytes in RecordBlock from offset on
  size_t used = 0;         // bytes of the block already listed
  uint64_t reads_at_fill = 0;
  for (;;) {
    if (used == block_bytes || InputReadCount() != reads_at_fill) {
      CheckIo(ReadFileAt(DataFile, RecordBlock, sizeof(RecordBlock), offset,
                         &block_bytes),
              PlaceListRead);
      used = 0;
      reads_at_fill = InputReadCount();
    }
    if (block_bytes == used) break;
    if (block_bytes - used < sizeof(AliasRecord)) {
      RaiseRuntimeError(ShortReadError, PlaceListShortRead);
    }
    ++page_counter;
    ++record_counter;
    WriteRecordLine(RecordBlock[used / sizeof(AliasRecord)], record_counter);
    used += sizeof(AliasRecord);
    offset += RecordSize;
    bool more = true;
    AskMore(page_counter, more);
    if (!more) {
      CloseDataFile(PlaceListClose);
      return;
    }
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
