// The overwrite of one record in its place. The file is closed between the
// lookup and this overwrite, so another copy or program may have changed it:
// under the exclusive lock the record is written only over the very record
// the operator was shown, and only when no other record has taken one of
// its new names since. A write or sync that fails is undone by writing the
// record as shown back, so the record is never left half new.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

FileOutcome SaveRecordCheckedHeld(const AliasRecord& record, RecordNo number,
                                  const AliasRecord& shown,
                                  AliasRecord& duplicate,
                                  SearchResult& carrier) {
  carrier.Found = false;
  carrier.RecordNumber = 0;
  bool stands = false;
  FileOutcome outcome = RecordStandsAt(number, shown, stands, PlaceSaveRead);
  if (outcome.Kind != OutcomeDone) return outcome;
  if (!stands) return RefusedOutcome(OutcomeChanged);
  // Only the names the record does not carry yet can belong to another.
  ShortString names[2];
  int count = 0;
  if (!StringsEqual(record.RealName, shown.RealName)) {
    names[count++] = record.RealName;
  }
  if (!StringsEqual(record.Alias, shown.Alias)) names[count++] = record.Alias;
  if (count > 0) {
    const NameScan scan = {names, count, number, false, PlaceSaveScan, 0};
    outcome = ScanForNames(scan, duplicate, carrier);
    if (outcome.Kind != OutcomeDone) return outcome;
    if (carrier.Found) return RefusedOutcome(OutcomeDuplicate);
  }
  return SaveRecordHeld(number, record, shown);
}

FileOutcome SaveRecordHeld(RecordNo number, const AliasRecord& record,
                           const AliasRecord& shown) {
  const int64_t offset = static_cast<int64_t>(number - 1) * RecordSize;
  FileOutcome outcome =
      WriteDataFile(&record, RecordSize, offset, PlaceSaveWrite);
  if (outcome.Kind == OutcomeDone) outcome = SyncDataFile(PlaceSaveSync);
  if (outcome.Kind != OutcomeDone &&
      WriteDataFile(&shown, RecordSize, offset, PlaceSaveWrite).Kind ==
          OutcomeDone) {
    SyncDataFile(PlaceSaveSync);
  }
  outcome.Began = true;
  return outcome;
}

// record is a copy, made before anything else happens, so that nothing the
// operation does can change what it writes.
// cppcheck-suppress passedByValue
FileOutcome SaveRecordAt(AliasRecord record, RecordNo number,
                         const AliasRecord& shown, AliasRecord& duplicate) {
  FileOutcome outcome =
      BeginChange(CreateNever, {PlaceSaveOpen, 0, 0}, PlaceSaveLock);
  if (outcome.Kind != OutcomeDone) return outcome;
  SearchResult carrier;
  return EndChange(
      SaveRecordCheckedHeld(record, number, shown, duplicate, carrier),
      PlaceSaveClose);
}
