// The removal of one record: every later record moves down one place, then
// the file is cut after the new last record and synced.
//
// The journal saves every record from the removed one on before the first
// move, and a failed move, cut or sync rolls them all back from it. The
// moves still go in ascending order, a block of records at a time, each
// block read whole before it is written one record lower, for a change
// that could make no journal: a kill then leaves every record in the file,
// at worst the record where the moves stopped standing twice (or, where the
// kernel stopped a write at a page boundary, one record slot holding a mix
// of two neighbours, both of which stand whole beside it), which the
// companion tool's repair removes.
#include "datafile/file_change.h"

namespace {

int64_t Offset(int64_t number) { return (number - 1) * RecordSize; }

}  // namespace

Status FileChange::Remove(RecordNo number, const AliasRecord& shown) {
  // A copy: the caller's record may live in the block the moves use.
  const AliasRecord removed = shown;
  bool stands = false;
  Status status = file_.RecordStandsAt(number, removed, stands);
  if (!status.ok()) return status;
  if (!stands) return Status::Refused(Status::Changed);
  const int64_t count = record_count();
  // What the moves write: each later record one place lower.
  const auto moved = [&](size_t, int64_t at, unsigned char* into, size_t n) {
    return file_.ReadWhole(into, n, at + RecordSize, FileStep::Journal);
  };
  const ChangeWrites writes = {Offset(count) - Offset(number), moved};
  status = Protect(Offset(number), length_, Offset(count), &writes);
  if (!status.ok()) return status;
  AliasRecord* const block = block_.Records;
  for (int64_t from = number + 1; from <= count && status.ok();
       from += BlockRecords) {
    int64_t records = count - from + 1;
    if (records > BlockRecords) records = BlockRecords;
    const size_t bytes = static_cast<size_t>(records) * RecordSize;
    status = file_.ReadWhole(block, bytes, Offset(from), FileStep::Move);
    if (status.ok()) {
      status = file_.WriteAt(block, bytes, Offset(from - 1), FileStep::Move);
    }
  }
  if (status.ok()) status = file_.Cut(Offset(count));
  if (status.ok()) status = file_.Sync();
  if (!status.ok()) return Failed(status);
  length_ = Offset(count);
  return status;
}
