// The full listing's reading of the file. Records are read a block at a
// time, each block in one call under a shared lock that is released right
// after it, so every block is a state the file really had, and the listing
// never keeps another copy waiting while it writes lines or while the
// operator reads them. A block read ahead is dropped when the caller says
// the program has waited for the operator since: the next record then
// comes from a fresh read, however long the wait was.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

namespace {

// File position of the next record to list.
int64_t next_offset = 0;

// Bytes in RecordBlock from the position the block was read at, and how
// many of them have been listed.
size_t block_bytes = 0;
size_t block_used = 0;

}  // namespace

FileOutcome OpenListing() {
  next_offset = 0;
  block_bytes = 0;
  block_used = 0;
  return OpenDataFile(CreateNever, nullptr, {PlaceListOpen, 0, 0});
}

FileOutcome NextListedRecord(const AliasRecord*& record) {
  record = nullptr;
  if (block_used == block_bytes) {
    FileOutcome outcome = LockDataFile(false, PlaceListLock);
    if (outcome.Kind == OutcomeDone) {
      outcome = ReadDataFile(RecordBlock, sizeof(RecordBlock), next_offset,
                             block_bytes, PlaceListRead);
    }
    if (outcome.Kind == OutcomeDone) outcome = UnlockDataFile(PlaceListUnlock);
    if (outcome.Kind != OutcomeDone) return AbandonDataFile(outcome);
    block_used = 0;
  }
  if (block_used == block_bytes) return DoneOutcome();
  if (block_bytes - block_used < sizeof(AliasRecord)) {
    return AbandonDataFile(
        FileOutcome{OutcomePartial, 0, PlaceListShortRead, false, false});
  }
  record = &RecordBlock[block_used / sizeof(AliasRecord)];
  block_used += sizeof(AliasRecord);
  next_offset += RecordSize;
  return DoneOutcome();
}

void ForgetListedRecords() {
  block_bytes = 0;
  block_used = 0;
}

FileOutcome CloseListing() { return CloseDataFile(PlaceListClose); }
