// The editor's stops for failed data file operations.
#include "dialogue/file_reports.h"

#include "datafile/alias_record.h"
#include "system/console.h"
#include "system/termination.h"

void StopCantAccess() {
  WriteText("ERROR:  Can't access ");
  WriteBytes(DataFileName.Chars, DataFileName.Length);
  WriteLine("!");
  EndProgram(0);
}

void RaiseFileError(const FileOutcome& outcome) {
  int number = outcome.Kind == OutcomePartial
                   ? ShortReadError
                   : ErrorNumberFor(outcome.SystemError);
  RaiseRuntimeError(number, outcome.Place);
}

void StopOnFailure(const FileOutcome& outcome) {
  if (outcome.Kind == OutcomeCannotOpen) StopCantAccess();
  if (IsFailure(outcome)) RaiseFileError(outcome);
}
