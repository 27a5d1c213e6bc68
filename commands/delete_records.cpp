// Delete: one user per pass, found by either name and removed on Y.
#include "commands/commands.h"
#include "datafile/data_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "system/console.h"

// Each pass takes a name through lookup, display and confirmation to removal; a blank or unknown
// name skips the rest.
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
    // In a do-while, continue jumps to the condition, so the question about more records is still
    // asked.
    if (blank) continue;
    LocateRecord(name, found, SearchState);
    if (!SearchState.Found) continue;
    ShowRecordAndAsk(answer, found, "Delete this Record? (Y/N): ");
    if (AnswerIsYes(answer)) {
      // The copy that was shown goes along with its number, since another program may have changed
      // the record while the question waited.
      FileOutcome outcome = RemoveRecordAt(SearchState.RecordNumber, found);
      StopOnFailure(outcome);
      if (outcome.Kind == OutcomeChanged) {
        WriteLine("Record changed by another program.  Record NOT Deleted.");
      } else {
        WriteLine("Record DELETED.");
      }
    } else {
      WriteLine("Record NOT Deleted.");
    }
  } while (AskYesNo(answer, "Delete more Records? (Y/N): "));
}
