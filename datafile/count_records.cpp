// The record count, which a new session and every pass of the editor's main
// loop take; it is also where a missing file is created.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

FileOutcome CountRecords(bool create, int64_t& count, bool& created) {
  count = 0;
  FileOutcome outcome =
      OpenDataFile(create ? CreateIfMissing : ReadingOnly, &created,
                   {PlaceCheckOpen, PlaceCheckCreate, PlaceCheckFolderSync});
  if (outcome.Kind != OutcomeDone) return outcome;
  outcome = LockDataFile(false, PlaceCheckLock);
  int64_t length = 0;
  if (outcome.Kind == OutcomeDone) {
    outcome = DataFileLength(length, PlaceCheckSize);
  }
  if (outcome.Kind != OutcomeDone) return AbandonDataFile(outcome);
  count = length / RecordSize;
  return CloseDataFile(PlaceCheckClose);
}
