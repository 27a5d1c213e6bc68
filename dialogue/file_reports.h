// The editor's words for the statuses of the data file operations that end
// the program: the "Can't access" stop and the run-time error report.
#ifndef QUILLON_DIALOGUE_FILE_REPORTS_H_
#define QUILLON_DIALOGUE_FILE_REPORTS_H_

#include <cstdint>

#include "datafile/status.h"

// The editor's operations on the data file, as the high half of a place.
enum class FileOperation : uint16_t {
  Check = 2,  // the record count, and the creation of a missing file
  Find = 3,
  Append = 4,
  Save = 5,
  Remove = 6,
  List = 7,
};

// The place of the call that failed in operation, as error_places.h has it.
uint32_t PlaceOf(FileOperation operation, const Status& status);

// Tells whether status says the file cannot be opened, or holds an
// interrupted change this user may not roll back: both are the "Can't
// access" stop.
bool CannotAccess(const Status& status);

// Writes "ERROR:  Can't access <path>!" and ends the program with status 0.
[[noreturn]] void StopCantAccess();

// Ends the program with the run-time error report of a failed status: the
// failed call's error number, or 100 for a partial record, at its place.
[[noreturn]] void RaiseFileError(FileOperation operation, const Status& status);

// Returns when status is no failure; otherwise ends the program: with the
// "Can't access" stop when CannotAccess, else with the
// run-time error report.
void StopOnFailure(FileOperation operation, const Status& status);

#endif  // QUILLON_DIALOGUE_FILE_REPORTS_H_
