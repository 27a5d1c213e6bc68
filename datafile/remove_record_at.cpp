// The removal of one record: every later record moves down one place, then
// the file is cut after the new last record.
//
// The moves go in ascending order, a block of records at a time, each block
// read whole before it is written one record lower. A kill at any moment
// therefore leaves every record in the file: at worst the record where the
// moves stopped stands twice (or, where the kernel stopped a write at a page
// boundary, one record slot holds a mix of two neighbours, both of which
// stand whole beside it), and the file is one record longer than it should.
//
// Nothing moves unless the record at the number is still the one the
// operator confirmed: another program may have changed the file since.
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/error_places.h"
#include "system/signals.h"
#include "system/termination.h"

bool RemoveRecordAt(RecordNo number, const AliasRecord& shown) {
  HoldSignals();
  if (OpenDataFile() != OpenDone) StopCantAccess();
  if (!RecordStandsAt(number, shown, PlaceRemoveCheckRead)) {
    CloseDataFile(PlaceRemoveClose);
    ReleaseSignals();
    return false;
  }
  int64_t count = DataFileLength(PlaceRemoveSize) / RecordSize;
  for (int64_t from = number + 1; from <= count; from += BlockRecords) {
    int64_t records = count - from + 1;
    if (records > BlockRecords) records = BlockRecords;
    size_t bytes = static_cast<size_t>(records) * RecordSize;
    size_t got = 0;
    CheckIo(
        ReadFileAt(DataFile, RecordBlock, bytes, (from - 1) * RecordSize, &got),
        PlaceRemoveMoveRead);
    if (got < bytes) RaiseRuntimeError(ShortReadError, PlaceRemoveShortRead);
    CheckIo(WriteFileAt(DataFile, RecordBlock, bytes, (from - 2) * RecordSize),
            PlaceRemoveMoveWrite);
  }
  CheckIo(CutFile(DataFile, (count - 1) * RecordSize), PlaceRemoveCut);
  CloseDataFile(PlaceRemoveClose);
  ReleaseSignals();
  return true;
}
