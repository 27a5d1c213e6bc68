// The removal of one record: every later record moves down one place, then
// the file is cut after the new last record and synced.
//
// The moves go in ascending order, a block of records at a time, each block
// read whole before it is written one record lower. A kill at any moment
// therefore leaves every record in the file: at worst the record where the
// moves stopped stands twice (or, where the kernel stopped a write at a page
// boundary, one record slot holds a mix of two neighbours, both of which
// stand whole beside it), and the file is one record longer than it should.
//
// A move, the cut or the sync that fails is undone: the program still has
// the removed record and the block it was moving, so it first mends the
// slots the failed write may have touched, then moves the moved records
// back up in descending order (each step again leaving at worst one whole
// extra copy) and writes the removed record in its place. Only a disk that
// stores part of a write and then refuses every write after it can leave
// the one slot it cut short as a mix of two neighbours, both still whole
// beside it, as a kill can.
//
// Nothing moves unless the record at the number is still the one the
// operator confirmed: another copy or program may have changed the file
// since.
#include "datafile/data_file.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"

namespace {

// The bytes after the last whole record, which the cut takes away.
FileTail tail;

// One record read back from the file while mending it.
AliasRecord neighbour;

int64_t Offset(int64_t number) { return (number - 1) * RecordSize; }

bool Wrote(const void* bytes, size_t count, int64_t offset) {
  return WriteDataFile(bytes, count, offset, 0).Kind == OutcomeDone;
}

bool Read(void* into, size_t bytes, int64_t offset) {
  return ReadWhole(into, bytes, offset, 0, 0).Kind == OutcomeDone;
}

// Puts the file back as it was, from this state: slots number to last - 1
// hold records number + 1 to last, slot last holds record last, and every
// later slot its own record. Returns whether it worked.
bool PutBack(RecordNo number, int64_t last, const AliasRecord& removed) {
  for (int64_t high = last - 1; high >= number;) {
    int64_t low = high - BlockRecords + 1;
    if (low < number) low = number;
    const size_t bytes = static_cast<size_t>(high - low + 1) * RecordSize;
    if (!Read(RecordBlock, bytes, Offset(low)) ||
        !Wrote(RecordBlock, bytes, Offset(low + 1))) {
      return false;
    }
    high = low - 1;
  }
  return Wrote(&removed, RecordSize, Offset(number)) && PutBackTail(tail) &&
         SyncDataFile(0).Kind == OutcomeDone;
}

// Mends the slots that a failed write of the block of records from to
// from + records - 1 may have touched, one lower, so that the file is in
// the state PutBack starts from, with last = from - 1.
bool MendBlock(RecordNo number, int64_t from, int64_t records,
               const AliasRecord& removed) {
  if (records > 1 &&
      !Wrote(RecordBlock, static_cast<size_t>(records - 1) * RecordSize,
             Offset(from))) {
    return false;
  }
  // Record from - 1 stands one lower already, or is the one removed.
  if (from - 1 == number) {
    neighbour = removed;
  } else if (!Read(&neighbour, RecordSize, Offset(from - 2))) {
    return false;
  }
  return Wrote(&neighbour, RecordSize, Offset(from - 1));
}

}  // namespace

FileOutcome RemoveRecordHeld(RecordNo number, const AliasRecord& removed) {
  bool stands = false;
  FileOutcome outcome =
      RecordStandsAt(number, removed, stands, PlaceRemoveCheckRead);
  if (outcome.Kind != OutcomeDone) return outcome;
  if (!stands) return RefusedOutcome(OutcomeChanged);
  int64_t length = 0;
  outcome = DataFileLength(length, PlaceRemoveSize);
  if (outcome.Kind == OutcomeDone) {
    outcome = ReadTail(length, tail, PlaceRemoveTailRead);
  }
  if (outcome.Kind != OutcomeDone) return outcome;
  const int64_t count = length / RecordSize;
  for (int64_t from = number + 1; from <= count; from += BlockRecords) {
    int64_t records = count - from + 1;
    if (records > BlockRecords) records = BlockRecords;
    const size_t bytes = static_cast<size_t>(records) * RecordSize;
    outcome = ReadWhole(RecordBlock, bytes, Offset(from), PlaceRemoveMoveRead,
                        PlaceRemoveShortRead);
    if (outcome.Kind != OutcomeDone) {
      PutBack(number, from - 1, removed);
      return outcome;
    }
    outcome = WriteDataFile(RecordBlock, bytes, Offset(from - 1),
                            PlaceRemoveMoveWrite);
    if (outcome.Kind != OutcomeDone) {
      if (MendBlock(number, from, records, removed)) {
        PutBack(number, from - 1, removed);
      }
      return outcome;
    }
  }
  outcome = CutDataFile(Offset(count), PlaceRemoveCut);
  if (outcome.Kind != OutcomeDone) {
    PutBack(number, count, removed);
    return outcome;
  }
  outcome = SyncDataFile(PlaceRemoveSync);
  if (outcome.Kind != OutcomeDone) {
    // The cut took the last slot: record count, which now stands one lower
    // (or is the one removed), goes back there first.
    const AliasRecord* last = &removed;
    if (count > number) {
      last = Read(&neighbour, RecordSize, Offset(count - 1)) ? &neighbour
                                                             : nullptr;
    }
    if (last != nullptr && Wrote(last, RecordSize, Offset(count))) {
      PutBack(number, count, removed);
    }
  }
  return outcome;
}

FileOutcome RemoveRecordAt(RecordNo number, const AliasRecord& shown) {
  // A copy: the caller's record may live in a buffer this removal reuses.
  const AliasRecord removed = shown;
  FileOutcome outcome =
      BeginChange(CreateNever, {PlaceRemoveOpen, 0, 0}, PlaceRemoveLock);
  if (outcome.Kind != OutcomeDone) return outcome;
  return EndChange(RemoveRecordHeld(number, removed), PlaceRemoveClose);
}
