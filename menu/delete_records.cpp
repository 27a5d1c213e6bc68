// Delete: one user per pass, found by either name and removed on Y.
#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "menu/menu.h"

// Each pass looks a name up, shows the match and, on a yes, hands its number and the contents
// shown to the removal.
void DeleteRecords() {
  WriteLineEnd();
  WriteLineEnd();
  WriteLineEnd();
  WriteLine("DELETE A RECORD");
  ShortString name;
  ShortString answer;
  AliasRecord found;
  do {
    bool blank = false;
    ReadName(name, "Enter Name to Delete (either Real or Alias): ",
             "Blank Entry.  Aborting.", blank);
    // Here continue jumps to the closing question, so a blank entry ends this pass, not the
    // command.
    if (blank) continue;
    LocateRecord(name, found, SearchState);
    if (!SearchState.Found) continue;
    ShowRecordAndAsk(answer, found, "Delete this Record? (Y/N): ");
    if (AnswerIsYes(answer)) {
      const Status status = RemoveRecordAt(SearchState.RecordNumber, found);
      // Comes before the messages because a failed removal ends the program here, so "Record
      // DELETED." is never written for one.
      StopOnFailure(FileOperation::Remove, status);
      if (status.kind == Status::Changed) {
        WriteLine("Record changed by another program.  Record NOT Deleted.");
      } else {
        WriteLine("Record DELETED.");
      }
    } else {
      WriteLine("Record NOT Deleted.");
    }
  } while (AskYesNo(answer, "Delete more Records? (Y/N): "));
}
