// Reading the file record by record from the front: the editor's listing
// and the companion tool's export and check. Records are read a block at a
// time. The editor's listing takes a shared lock around the read of each
// block only, so every block is a state the file really had, and it never
// keeps another copy waiting while it writes lines or while the operator
// reads them; a block read ahead is dropped when the caller says the
// program has waited for the operator since. A whole reading instead holds
// the shared lock from the open to the close, and so shows one state of the
// file throughout; within a change, the change's own lock covers it.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"
#include "system/memory.h"

namespace {

// How the reading now open locks the file.
ReadingLock reading_lock = LockEachBlock;

// File position of the next record to read.
int64_t next_offset = 0;

// Bytes in RecordBlock from the position the block was read at, and how
// many of them have been taken.
size_t block_bytes = 0;
size_t block_used = 0;

}  // namespace

FileOutcome OpenListing(ReadingLock lock) {
  RestartListing();
  reading_lock = lock;
  FileOutcome outcome =
      OpenDataFile(ReadingOnly, nullptr, {PlaceListOpen, 0, 0});
  if (outcome.Kind == OutcomeDone && lock == LockWholeReading) {
    outcome = AbandonIfFailed(LockDataFile(false, PlaceListLock));
  }
  return outcome;
}

FileOutcome ListingLength(int64_t& length) {
  FileOutcome outcome = AbandonIfFailed(DataFileLength(length, PlaceListRead));
  // A whole reading of a file of several blocks writes all of the block,
  // and is asked for at once (PrepareMemory).
  static bool block_prepared = false;
  if (outcome.Kind == OutcomeDone && reading_lock == LockWholeReading &&
      length >= static_cast<int64_t>(sizeof(RecordBlock)) && !block_prepared) {
    PrepareMemory(RecordBlock, sizeof(RecordBlock));
    block_prepared = true;
  }
  return outcome;
}

FileOutcome NextListedRecord(const AliasRecord*& record) {
  record = nullptr;
  if (block_used == block_bytes) {
    const bool each_block = reading_lock == LockEachBlock;
    FileOutcome outcome = DoneOutcome();
    if (each_block) outcome = LockDataFile(false, PlaceListLock);
    if (outcome.Kind == OutcomeDone) {
      outcome = ReadDataFile(RecordBlock, sizeof(RecordBlock), next_offset,
                             block_bytes, PlaceListRead);
    }
    if (outcome.Kind == OutcomeDone && each_block) {
      outcome = UnlockDataFile(PlaceListUnlock);
    }
    if (outcome.Kind != OutcomeDone) return AbandonDataFile(outcome);
    block_used = 0;
  }
  if (block_used == block_bytes) return DoneOutcome();
  if (block_bytes - block_used < sizeof(AliasRecord)) {
    return AbandonDataFile(PartialOutcome(PlaceListShortRead));
  }
  record = &RecordBlock[block_used / sizeof(AliasRecord)];
  block_used += sizeof(AliasRecord);
  next_offset += RecordSize;
  return DoneOutcome();
}

FileOutcome NextListedBlock(const AliasRecord*& records, size_t& count) {
  records = RecordBlock;
  count = 0;
  FileOutcome outcome = ReadDataFile(RecordBlock, sizeof(RecordBlock),
                                     next_offset, block_bytes, PlaceListRead);
  if (outcome.Kind != OutcomeDone) return AbandonDataFile(outcome);
  count = block_bytes / sizeof(AliasRecord);
  next_offset += static_cast<int64_t>(count) * RecordSize;
  block_used = block_bytes;
  return DoneOutcome();
}

FileOutcome ReadRecordHeld(RecordNo number, AliasRecord& record) {
  return ReadWhole(&record, sizeof(record),
                   static_cast<int64_t>(number - 1) * RecordSize, PlaceListRead,
                   PlaceListShortRead);
}

void ForgetListedRecords() {
  block_bytes = 0;
  block_used = 0;
}

void StartHeldReading() {
  RestartListing();
  reading_lock = LockWholeReading;
}

void RestartListing() {
  next_offset = 0;
  ForgetListedRecords();
}

FileOutcome CloseListing() { return CloseDataFile(PlaceListClose); }
