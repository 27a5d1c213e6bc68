// Edit: one user per pass, found by either name; new names are checked
// against every record, the one being edited included, and the record is
// written back in its place, with Sec and Exp as found.
#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/lookup.h"
#include "dialogue/names.h"
#include "dialogue/questions.h"
#include "menu/menu.h"

namespace {

// Asks for one new name until it is left unchanged (RETURN) or no record
// carries it; an accepted name replaces field. The checks report into a
// search result of their own, so SearchState keeps naming the record being
// edited.
void TakeChangedName(ShortString& field, const char* prompt) {
  for (;;) {
    ShortString typed;
    bool blank = false;
    ReadName(typed, prompt, "", blank);
    if (blank) return;
    AliasRecord scratch;
    SearchResult duplicate;
    CheckDuplicate(typed, scratch, duplicate);
    if (!duplicate.Found) {
      AssignString(field, typed);
      return;
    }
  }
}

// Writes changed over record number and says what became of it. The save
// checks under its lock that the record is still the one shown and that no
// other record has taken a new name since the dialogue's checks.
void SaveChanges(const AliasRecord& changed, RecordNo number,
                 const AliasRecord& as_found) {
  AliasRecord duplicate;
  const Status status = SaveRecordAt(changed, number, as_found, duplicate);
  if (CannotAccess(status)) StopCantAccess();
  if (!status.began) StopOnFailure(FileOperation::Save, status);
  WriteLineEnd();
  if (status.kind == Status::Changed) {
    WriteLine("Record changed by another program.  Record Unchanged.");
  } else if (status.kind == Status::Duplicate) {
    WriteDuplicateReport(duplicate);
    WriteLine("Record Unchanged.");
  } else {
    WriteLine("Saving Changes...");
    StopOnFailure(FileOperation::Save, status);
  }
}

// Takes the new names for the record at number and saves them on Y.
void EnterNewNames(AliasRecord as_found, AliasRecord changed, RecordNo number) {
  WriteLineEnd();
  TakeChangedName(changed.RealName,
                  "Enter New Real name of User (RETURN for no change): ");
  TakeChangedName(changed.Alias,
                  "Enter New Alias of User (RETURN for no change)    : ");
  if (StringsEqual(changed.RealName, as_found.RealName) &&
      StringsEqual(changed.Alias, as_found.Alias)) {
    WriteLine("Record Unchanged.");
    return;
  }
  ShortString answer;
  ShowRecordAndAsk(answer, changed, "Save New Record? (Y/N): ");
  if (AnswerIsYes(answer)) {
    SaveChanges(changed, number, as_found);
  } else {
    WriteLine("Record Unchanged.");
  }
}

}  // namespace

void EditRecords() {
  WriteLineEnd();
  WriteLineEnd();
  WriteLineEnd();
  WriteLine("EDIT A RECORD");
  ShortString name;
  ShortString answer;
  AliasRecord found;
  do {
    bool blank = false;
    ReadName(name, "Enter Name to Edit (either Real or Alias): ",
             "Blank Entry.  Aborting.", blank);
    if (blank) continue;
    LocateRecord(name, found, SearchState);
    if (!SearchState.Found) continue;
    ShowRecordAndAsk(answer, found, "Edit this Record? (Y/N): ");
    if (AnswerIsYes(answer)) {
      WorkRecord = found;
      EnterNewNames(found, WorkRecord, SearchState.RecordNumber);
    } else {
      WriteLine("Record Unchanged.");
    }
  } while (AskYesNo(answer, "Edit more Records? (Y/N): "));
}
