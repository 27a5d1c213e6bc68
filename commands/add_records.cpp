// Add: one user per pass, both names checked against every record first.
#include "commands/commands.h"
#include "datafile/alias_record.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "system/console.h"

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
      WorkRecord.Sec = 0;
      WorkRecord.Exp = 'N';
      AppendRecord(WorkRecord);
    }
  } while (AskYesNo(answer, "Add more Users? (Y/N): "));
}
