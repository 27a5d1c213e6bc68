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
// A move, the cut or the sync that fails is undone: the change still has
// the removed record and the block it was moving, so it first mends the
// slots the failed write may have touched, then moves the moved records
// back up in descending order (each step again leaving at worst one whole
// extra copy) and writes the removed record in its place. Only a disk that
// stores part of a write and then refuses every write after it can leave
// the one slot it cut short as a mix of two neighbours, both still whole
// beside it, as a kill can.
#include "datafile/file_change.h"

namespace {

int64_t Offset(int64_t number) { return (number - 1) * RecordSize; }

}  // namespace

// Puts the file back as it was, from this state: slots number to last - 1
// hold records number + 1 to last, slot last holds record last, and every
// later slot its own record. Returns whether it worked.
bool FileChange::PutBackRemoval(RecordNo number, int64_t last,
                                const AliasRecord& removed) {
  AliasRecord* const block = file_.block();
  for (int64_t high = last - 1; high >= number;) {
    int64_t low = high - BlockRecords + 1;
    if (low < number) low = number;
    const size_t bytes = static_cast<size_t>(high - low + 1) * RecordSize;
    if (!file_.ReadWhole(block, bytes, Offset(low), FileStep::Move).ok() ||
        !file_.WriteAt(block, bytes, Offset(low + 1), FileStep::Move).ok()) {
      return false;
    }
    high = low - 1;
  }
  return file_.WriteAt(&removed, RecordSize, Offset(number), FileStep::Move)
             .ok() &&
         PutBackTail() && file_.Sync().ok();
}

// Mends the slots that a failed write of the block of records from to
// from + records - 1 may have touched, one lower, so that the file is in
// the state PutBackRemoval starts from, with last = from - 1.
bool FileChange::MendBlock(RecordNo number, int64_t from, int64_t records,
                           const AliasRecord& removed) {
  if (records > 1 &&
      !file_
           .WriteAt(file_.block(),
                    static_cast<size_t>(records - 1) * RecordSize, Offset(from),
                    FileStep::Move)
           .ok()) {
    return false;
  }
  // Record from - 1 stands one lower already, or is the one removed.
  AliasRecord neighbour = removed;
  if (from - 1 != number &&
      !file_.ReadWhole(&neighbour, RecordSize, Offset(from - 2), FileStep::Move)
           .ok()) {
    return false;
  }
  return file_.WriteAt(&neighbour, RecordSize, Offset(from - 1), FileStep::Move)
      .ok();
}

Status FileChange::Remove(RecordNo number, const AliasRecord& shown) {
  // A copy: the caller's record may live in the block the moves use.
  const AliasRecord removed = shown;
  bool stands = false;
  Status status = file_.RecordStandsAt(number, removed, stands);
  if (!status.ok()) return status;
  if (!stands) return Status::Refused(Status::Changed);
  status = SaveTail();
  if (!status.ok()) return status;
  AliasRecord* const block = file_.block();
  const int64_t count = record_count();
  for (int64_t from = number + 1; from <= count; from += BlockRecords) {
    int64_t records = count - from + 1;
    if (records > BlockRecords) records = BlockRecords;
    const size_t bytes = static_cast<size_t>(records) * RecordSize;
    status = file_.ReadWhole(block, bytes, Offset(from), FileStep::Move);
    if (!status.ok()) {
      PutBackRemoval(number, from - 1, removed);
      return status;
    }
    status = file_.WriteAt(block, bytes, Offset(from - 1), FileStep::Move);
    if (!status.ok()) {
      if (MendBlock(number, from, records, removed)) {
        PutBackRemoval(number, from - 1, removed);
      }
      return status;
    }
  }
  status = file_.Cut(Offset(count));
  if (!status.ok()) {
    PutBackRemoval(number, count, removed);
    return status;
  }
  status = file_.Sync();
  if (!status.ok()) {
    // The cut took the last slot: record count, which now stands one lower
    // (or is the one removed), goes back there first.
    AliasRecord last = removed;
    if ((count == number ||
         file_.ReadWhole(&last, RecordSize, Offset(count - 1), FileStep::Move)
             .ok()) &&
        file_.WriteAt(&last, RecordSize, Offset(count), FileStep::Move).ok()) {
      PutBackRemoval(number, count, removed);
    }
    return status;
  }
  length_ = Offset(count);
  return status;
}
