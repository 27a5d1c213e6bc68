// View: either the whole list, which ends the command, or single users found
// by either name, one per pass.
#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "menu/list_all_records.h"
#include "menu/menu.h"

void ViewRecords() {
  WriteLineEnd();
  WriteLineEnd();
  WriteLineEnd();
  WriteLine("VIEW RECORD(S)");
  ShortString answer;
  if (AskYesNo(answer, "View all Records? (Y/N): ")) {
    ListAllRecords();
    return;
  }
  ShortString name;
  AliasRecord found;
  do {
    bool blank = false;
    ReadName(name, "Enter Name to View (either Real or Alias): ",
             "Blank Entry.  Aborting.", blank);
    if (blank) continue;
    LocateRecord(name, found, SearchState);
    if (!SearchState.Found) continue;
    WriteLineEnd();
    WriteRecordLine(found, SearchState.RecordNumber);
    WriteLineEnd();
  } while (AskYesNo(answer, "View more Records? (Y/N): "));
}
