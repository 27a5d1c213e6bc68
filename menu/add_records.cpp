// Add: one user per pass, both names checked against every record first.
#include "datafile/file_rules.h"
#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "menu/menu.h"

namespace {

constexpr char BlankMessage[] = "Blank Entry.  Aborting.";

// Reads one name of the new user into field and checks it; returns true
// when it was given and no record carries it yet.
bool TakeNewName(ShortString& field, const char* prompt) {
  bool blank = false;
  ReadName(field, prompt, BlankMessage, blank);
  if (blank) return false;
  // Searched into a scratch record, so the names already typed stay in
  // WorkRecord.
  AliasRecord scratch;
  CheckDuplicate(field, scratch, SearchState);
  return !SearchState.Found;
}

// Appends record and says what became of it. The append checks the names
// once more under its lock, since another copy may have added one of them
// after the dialogue's checks.
void WriteNewRecord(const AliasRecord& record) {
  RecordNo number = 0;
  AliasRecord duplicate;
  const Status status = AppendRecord(record, number, duplicate);
  WriteLineEnd();
  if (status.kind == Status::Duplicate) {
    WriteDuplicateReport(duplicate);
  } else if (status.kind == Status::Full) {
    WriteLine("File full.  Record NOT added.");
  } else if (status.began) {
    WriteText("Writing User #");
    WriteNumber(number);
    WriteLine("...");
  }
  StopOnFailure(FileOperation::Append, status);
}

}  // namespace

void AddRecords() {
  WriteLineEnd();
  WriteLineEnd();
  WriteLineEnd();
  WriteLine("ADD A RECORD");
  ShortString answer;
  do {
    WriteLineEnd();
    if (TakeNewName(WorkRecord.RealName, "Enter Real name of User: ") &&
        TakeNewName(WorkRecord.Alias, "Enter Alias of User    : ")) {
      WorkRecord.Sec = NewUserSec;
      WorkRecord.Exp = NewUserExp;
      WriteNewRecord(WorkRecord);
    }
  } while (AskYesNo(answer, "Add more Users? (Y/N): "));
}
