// The full listing. Each line shows the file as it was when its block of
// records was read, and a block read ahead is used only while the program
// has not read from standard input since: an answer to the pager that had
// to be fetched may have been a wait of any length, during which another
// copy or program may have changed the file, so the next line comes from a
// fresh read. Answers already read ahead from a pipe involve no wait.
#include "menu/list_all_records.h"

#include "datafile/file_reading.h"
#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/line_input.h"

namespace {

// Ends the program with the run-time error report when status failed; the
// listing's own open counts too, since it never creates the file.
void CheckListing(const Status& status) {
  if (status.failed()) RaiseFileError(FileOperation::List, status);
}

}  // namespace

void ListAllRecords() {
  RecordNo record_counter = 0;
  int page_counter = 0;
  UseDataFileName();
  FileReading reading(DataFile, OpenMode::ReadWrite, ReadingLock::EachBlock);
  CheckListing(reading.status());
  WriteLineEnd();
  for (;;) {
    const AliasRecord* record = nullptr;
    CheckListing(reading.Next(record));
    if (record == nullptr) break;
    ++page_counter;
    ++record_counter;
    WriteRecordLine(*record, record_counter);
    const uint64_t reads_before = InputReadCount();
    bool more = true;
    AskMore(page_counter, more);
    if (InputReadCount() != reads_before) reading.Forget();
    if (!more) {
      CheckListing(reading.Close());
      return;
    }
  }
  WriteText("End of List.  Hit Return to Continue...");
  ShortString answer;
  ReadLine(answer);
  CheckListing(reading.Close());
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
