// The search by name, under a shared lock, so that it never meets a record
// that a change of another copy is moving. It reads the file a block of
// records at a time but behaves as a reading of one record after another:
// it stops at the first record that carries the name, and it reaches a
// partial record at the end of the file only after every whole record
// before it has been compared.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

// name is a copy: a caller's name may live in the buffer the search fills.
// cppcheck-suppress passedByValue
FileOutcome FindRecord(ShortString name, AliasRecord& buffer,
                       SearchResult& result) {
  result.Found = false;
  result.RecordNumber = 0;
  FileOutcome outcome =
      OpenDataFile(ReadingOnly, nullptr, {PlaceFindOpen, 0, 0});
  if (outcome.Kind != OutcomeDone) return outcome;
  outcome = LockDataFile(false, PlaceFindLock);
  if (outcome.Kind == OutcomeDone) {
    const NameScan scan = {
        &name, 1, 0, true, PlaceFindRead, PlaceFindShortRead};
    outcome = ScanForNames(scan, buffer, result);
  }
  if (outcome.Kind != OutcomeDone) return AbandonDataFile(outcome);
  return CloseDataFile(PlaceFindClose);
}

FileOutcome FindCarrierHeld(const ShortString* names, int count, RecordNo skip,
                            AliasRecord& buffer, SearchResult& result) {
  const NameScan scan = {names, count, skip, false, PlaceChangeScan, 0};
  return ScanForNames(scan, buffer, result);
}
