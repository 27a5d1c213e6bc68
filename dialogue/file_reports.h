// The editor's words for the outcomes of the data file operations that end
// the program: the "Can't access" stop and the run-time error report.
#ifndef QUILLON_DIALOGUE_FILE_REPORTS_H_
#define QUILLON_DIALOGUE_FILE_REPORTS_H_

#include "datafile/file_outcome.h"

// Writes "ERROR:  Can't access <path>!" and ends the program with status 0.
[[noreturn]] void StopCantAccess();

// Ends the program with the run-time error report of a failed outcome: the
// failed call's error number, or 100 for a partial record, at its place.
[[noreturn]] void RaiseFileError(const FileOutcome& outcome);

// Returns when outcome is no failure; otherwise ends the program: with the
// "Can't access" stop when the file cannot be opened, else with the
// run-time error report.
void StopOnFailure(const FileOutcome& outcome);

#endif  // QUILLON_DIALOGUE_FILE_REPORTS_H_
