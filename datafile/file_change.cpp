// A change in several steps under one exclusive lock, as the companion tool
// makes them: the lock, the cut of stray bytes, the copy of the file before
// a change, and the end.
#include <cstring>

#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"
#include "system/file_io.h"

FileOutcome BeginFileChange(bool create, int64_t& length) {
  length = 0;
  // The reading within the change relies on its exclusive lock: a reading's
  // own shared lock, taken and released, would release that one too.
  StartHeldReading();
  FileOutcome outcome =
      BeginChange(create ? CreateIfMissing : CreateNever,
                  {PlaceChangeOpen, PlaceChangeCreate, PlaceChangeFolderSync},
                  PlaceChangeLock);
  if (outcome.Kind != OutcomeDone) return outcome;
  outcome = DataFileLength(length, PlaceChangeSize);
  if (outcome.Kind != OutcomeDone) return EndChange(outcome, PlaceChangeClose);
  return outcome;
}

FileOutcome CutTailHeld(int64_t length) {
  const int64_t whole = length / RecordSize * RecordSize;
  if (whole == length) return DoneOutcome();
  FileOutcome outcome = CutDataFile(whole, PlaceChangeCut);
  if (outcome.Kind == OutcomeDone) outcome = SyncDataFile(PlaceChangeSync);
  return outcome;
}

FileOutcome CopyFileHeld(const char* path) {
  int copy = -1;
  int error = CreateOrEmptyFile(path, &copy);
  if (error != 0) return IoOutcome(error, PlaceCopyCreate);
  FileOutcome outcome = DoneOutcome();
  for (int64_t offset = 0;;) {
    size_t got = 0;
    outcome = ReadDataFile(RecordBlock, sizeof(RecordBlock), offset, got,
                           PlaceCopyRead);
    if (outcome.Kind != OutcomeDone || got == 0) break;
    error = WriteFileAt(copy, RecordBlock, got, offset);
    if (error != 0) {
      outcome = IoOutcome(error, PlaceCopyWrite);
      break;
    }
    offset += static_cast<int64_t>(got);
  }
  if (outcome.Kind == OutcomeDone && (error = SyncFile(copy)) != 0) {
    outcome = IoOutcome(error, PlaceCopySync);
  }
  error = CloseFile(copy);
  if (outcome.Kind == OutcomeDone && error != 0) {
    outcome = IoOutcome(error, PlaceCopyClose);
  }
  if (outcome.Kind == OutcomeDone && (error = SyncFolderOf(path)) != 0) {
    outcome = IoOutcome(error, PlaceCopySync);
  }
  return outcome;
}

FileOutcome EndFileChange(FileOutcome outcome) {
  return EndChange(outcome, PlaceChangeClose);
}

void SetDataFileName(const char* path) {
  DataFileName = PathName{path, strlen(path)};
}
