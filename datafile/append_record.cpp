// The append of a new record after the last whole record of the file, all
// or nothing: under the exclusive lock the names are looked for once more
// (another copy may have added them since the dialogue's checks), and when
// the write or its sync fails, the file is cut back to what it was, with
// any bytes after the last whole record as they were, so no partial record
// and no unsynced record is ever left behind.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

namespace {

// The bytes after the last whole record, put back by a failed append.
FileTail tail;

// Puts the file back as it was before the append, then returns the
// failure that made it necessary.
FileOutcome TakeBack(FileOutcome failure) {
  if (PutBackTail(tail)) SyncDataFile(PlaceAppendSync);
  return failure;
}

FileOutcome AppendLocked(const AliasRecord& record, RecordNo& number,
                         AliasRecord& duplicate) {
  int64_t length = 0;
  FileOutcome outcome = DataFileLength(length, PlaceAppendSize);
  if (outcome.Kind != OutcomeDone) return outcome;
  const int64_t count = length / RecordSize;
  if (count >= MaxRecordCount) return RefusedOutcome(OutcomeFull);
  const ShortString names[2] = {record.RealName, record.Alias};
  const NameScan scan = {names, 2, 0, false, PlaceAppendScan, 0};
  SearchResult carrier;
  outcome = ScanForNames(scan, duplicate, carrier);
  if (outcome.Kind != OutcomeDone) return outcome;
  if (carrier.Found) return RefusedOutcome(OutcomeDuplicate);
  number = static_cast<RecordNo>(count + 1);
  return AppendRecordsHeld(&record, 1, length);
}

}  // namespace

FileOutcome AppendRecordsHeld(const AliasRecord* records, size_t count,
                              int64_t length) {
  FileOutcome outcome = ReadTail(length, tail, PlaceAppendTailRead);
  if (outcome.Kind != OutcomeDone) return outcome;
  outcome = WriteDataFile(records, count * sizeof(AliasRecord), tail.Offset,
                          PlaceAppendWrite);
  if (outcome.Kind == OutcomeDone) outcome = SyncDataFile(PlaceAppendSync);
  if (outcome.Kind != OutcomeDone) outcome = TakeBack(outcome);
  outcome.Began = true;
  return outcome;
}

FileOutcome AppendMadeRecordsHeld(size_t count, int64_t length,
                                  RecordMaker make, const void* context) {
  FileOutcome outcome = ReadTail(length, tail, PlaceAppendTailRead);
  if (outcome.Kind != OutcomeDone) return outcome;
  constexpr size_t Block = BlockRecords;
  int64_t offset = tail.Offset;
  for (size_t first = 0; first < count && outcome.Kind == OutcomeDone;
       first += Block) {
    const size_t made = count - first < Block ? count - first : Block;
    for (size_t i = 0; i < made; ++i) make(first + i, RecordBlock[i], context);
    outcome = WriteDataFile(RecordBlock, made * sizeof(AliasRecord), offset,
                            PlaceAppendWrite);
    offset += static_cast<int64_t>(made * sizeof(AliasRecord));
  }
  if (outcome.Kind == OutcomeDone) outcome = SyncDataFile(PlaceAppendSync);
  if (outcome.Kind != OutcomeDone) outcome = TakeBack(outcome);
  outcome.Began = true;
  return outcome;
}

// record is a copy, made before anything else happens, so that nothing the
// operation does can change what it writes.
// cppcheck-suppress passedByValue
FileOutcome AppendRecord(AliasRecord record, RecordNo& number,
                         AliasRecord& duplicate) {
  number = 0;
  FileOutcome outcome =
      BeginChange(CreateIfUnopened,
                  {PlaceAppendOpen, PlaceAppendCreate, PlaceAppendFolderSync},
                  PlaceAppendLock);
  if (outcome.Kind != OutcomeDone) return outcome;
  return EndChange(AppendLocked(record, number, duplicate), PlaceAppendClose);
}
