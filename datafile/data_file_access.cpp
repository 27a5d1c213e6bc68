// The steps the data file operations share, and the program-wide state of
// the data file.
#include "datafile/data_file_access.h"

#include <errno.h>

#include <cstring>

#include "system/file_io.h"
#include "system/signals.h"

// Turns the file calls on one shared descriptor, DataFile, into outcomes that carry the place of
// the call, and builds the steps of the data file operations from them. A change goes from
// BeginChange, which opens, locks and then holds signals, through its reads and writes to
// EndChange; a reading opens, works and closes by itself. DataFile is -1 whenever nothing is open.
// ScanForNames and RecordStandsAt both read through RecordBlock, so records left there by one are
// overwritten by the other.
PathName DataFileName = {"", 0};
int DataFile = -1;
SearchResult SearchState = {false, 0};
AliasRecord WorkRecord;
AliasRecord RecordBlock[BlockRecords];

namespace {

// Set when the readings open the file for reading alone: the companion
// tool's, which must also read a file it may not write. The editor opens
// every time for reading and writing, as its changes need.
bool readings_read_only = false;

// DataFileName as the system takes a path: its bytes and a NUL; nullptr
// when it is longer than a path can be.
const char* DataFilePath() {
  // The buffer is static, so the pointer stays valid after the return but its content changes with
  // the next call. A path of 4095 bytes still fits with its NUL.
  static char path[PathLimit + 1];
  if (DataFileName.Length > PathLimit) return nullptr;
  memcpy(path, DataFileName.Chars, DataFileName.Length);
  path[DataFileName.Length] = '\0';
  return path;
}

FileOutcome Checked(int error, uint32_t place) {
  return error == 0 ? DoneOutcome() : IoOutcome(error, place);
}

FileOutcome CannotOpen(int error, const OpenLook& look, uint32_t place) {
  return FileOutcome{OutcomeCannotOpen, error, place,
                     look.Missing,      false, look.NotRegular};
}

}  // namespace

FileOutcome OpenDataFile(CreateMode mode, bool* created,
                         const OpenPlaces& places) {
  if (created != nullptr) *created = false;
  const char* path = DataFilePath();
  OpenLook look = {false, false};
  // This returns before the creation below, so an overlong name creates nothing even with
  // CreateIfUnopened.
  if (path == nullptr) return CannotOpen(ENAMETOOLONG, look, places.Open);
  // CreateIfMissing opens for writing even when readings are read-only, since it may have to
  // create the file.
  const bool read_only = mode == ReadingOnly && readings_read_only;
  int error = OpenExistingFile(path, read_only, &DataFile, &look);
  if (error == 0) return DoneOutcome();
  DataFile = -1;
  // Tested ahead of the mode, so a device error never leads to an attempt to create the file.
  if (IsDeviceError(error)) return IoOutcome(error, places.Open);
  if (mode == CreateNever || mode == ReadingOnly ||
      (mode == CreateIfMissing && !look.Missing)) {
    return CannotOpen(error, look, places.Open);
  }
  // Set before the attempt, so it stays true when the creation fails.
  if (created != nullptr) *created = true;
  int creation = CreateNewFile(path, &DataFile);
  // Something is at the path after all. If it opens now, created goes back to false; if not, the
  // EEXIST of the creation is reported unless the second open met a device error.
  if (creation == EEXIST) {
    error = OpenExistingFile(path, false, &DataFile, &look);
    if (error == 0) {
      if (created != nullptr) *created = false;
      return DoneOutcome();
    }
    DataFile = -1;
    return IoOutcome(IsDeviceError(error) ? error : EEXIST, places.Create);
  }
  if (creation != 0) {
    DataFile = -1;
    return IoOutcome(creation, places.Create);
  }
  // A failed folder sync closes the new file but does not delete it.
  return AbandonIfFailed(Checked(SyncFolderOf(path), places.FolderSync));
}

FileOutcome BeginChange(CreateMode mode, const OpenPlaces& places,
                        uint32_t lock_place) {
  FileOutcome outcome = OpenDataFile(mode, nullptr, places);
  if (outcome.Kind != OutcomeDone) return outcome;
  // Signals are held only once the lock is granted: the wait for it can be
  // ended like any other wait, since nothing has begun.
  outcome = AbandonIfFailed(LockDataFile(true, lock_place));
  if (outcome.Kind == OutcomeDone) HoldSignals();
  return outcome;
}

FileOutcome EndChange(FileOutcome outcome, uint32_t close_place) {
  if (outcome.Kind == OutcomeDone) {
    // CloseDataFile returns an outcome of its own, so Began has to be carried across it.
    const bool began = outcome.Began;
    outcome = CloseDataFile(close_place);
    outcome.Began = began;
  } else {
    AbandonDataFile(outcome);
  }
  // Comes after the close, so a signal that was held takes effect only when the change is over and
  // its descriptor is closed.
  ReleaseSignals();
  return outcome;
}

void SetReadOnlyReadings(bool read_only) { readings_read_only = read_only; }

FileOutcome LockDataFile(bool exclusive, uint32_t place) {
  return Checked(LockFile(DataFile, exclusive), place);
}

FileOutcome UnlockDataFile(uint32_t place) {
  return Checked(UnlockFile(DataFile), place);
}

FileOutcome DataFileLength(int64_t& length, uint32_t place) {
  length = 0;
  return Checked(FileLength(DataFile, &length), place);
}

FileOutcome ReadDataFile(void* into, size_t bytes, int64_t offset, size_t& got,
                         uint32_t place) {
  return Checked(ReadFileAt(DataFile, into, bytes, offset, &got), place);
}

FileOutcome ReadWhole(void* into, size_t bytes, int64_t offset,
                      uint32_t read_place, uint32_t partial_place) {
  size_t got = 0;
  FileOutcome outcome = ReadDataFile(into, bytes, offset, got, read_place);
  if (outcome.Kind == OutcomeDone && got < bytes) {
    outcome = PartialOutcome(partial_place);
  }
  return outcome;
}

FileOutcome WriteDataFile(const void* bytes, size_t count, int64_t offset,
                          uint32_t place) {
  return Checked(WriteFileAt(DataFile, bytes, count, offset), place);
}

FileOutcome CutDataFile(int64_t length, uint32_t place) {
  return Checked(CutFile(DataFile, length), place);
}

FileOutcome SyncDataFile(uint32_t place) {
  return Checked(SyncFile(DataFile), place);
}

FileOutcome CloseDataFile(uint32_t place) {
  int error = CloseFile(DataFile);
  // Cleared even when the close failed, so that a later AbandonDataFile does not close the same
  // descriptor number again.
  DataFile = -1;
  return Checked(error, place);
}

FileOutcome AbandonDataFile(FileOutcome outcome) {
  if (DataFile >= 0) {
    CloseFile(DataFile);
    DataFile = -1;
  }
  return outcome;
}

FileOutcome AbandonIfFailed(FileOutcome outcome) {
  return outcome.Kind == OutcomeDone ? outcome : AbandonDataFile(outcome);
}

FileOutcome RecordStandsAt(RecordNo number, const AliasRecord& shown,
                           bool& stands, uint32_t place) {
  stands = false;
  // A number below 1 would give a negative offset; it counts as a record that does not stand, not
  // as a failure.
  if (number < 1) return DoneOutcome();
  size_t got = 0;
  FileOutcome outcome =
      ReadDataFile(&RecordBlock[0], RecordSize,
                   static_cast<int64_t>(number - 1) * RecordSize, got, place);
  // A short read, as for a number past the end, leaves stands false with a done outcome, so
  // callers must look at both.
  stands = outcome.Kind == OutcomeDone && got == RecordSize &&
           memcmp(&RecordBlock[0], &shown, RecordSize) == 0;
  return outcome;
}

namespace {

bool CarriesName(const AliasRecord& record, const NameScan& scan) {
  // Each name is compared with both fields, so a new real name that equals an existing alias also
  // counts as carried.
  for (int i = 0; i < scan.NameCount; ++i) {
    if (StringsEqual(record.RealName, scan.Names[i]) ||
        StringsEqual(record.Alias, scan.Names[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace

FileOutcome ScanForNames(const NameScan& scan, AliasRecord& buffer,
                         SearchResult& result) {
  result.Found = false;
  result.RecordNumber = 0;
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    FileOutcome outcome = ReadDataFile(RecordBlock, sizeof(RecordBlock), offset,
                                       got, scan.ReadPlace);
    if (outcome.Kind != OutcomeDone) return outcome;
    // With 600 records and 10 stray bytes, the first read brings 512 records and the second 45242
    // bytes: 88 whole records and a remainder of 10.
    int whole = static_cast<int>(got / sizeof(AliasRecord));
    for (int i = 0; i < whole; ++i) {
      ++result.RecordNumber;
      const AliasRecord& record = RecordBlock[i];
      // Skipped records are still counted above, so RecordNumber remains the position in the file.
      // Numbers start at 1, so a Skip of 0 passes over nothing.
      if (result.RecordNumber != scan.Skip && CarriesName(record, scan)) {
        result.Found = true;
        buffer = record;
        return DoneOutcome();
      }
    }
    // An empty file never gets here and leaves buffer as the caller passed it.
    if (whole > 0) buffer = RecordBlock[whole - 1];
    if (got % sizeof(AliasRecord) != 0) {
      // Every whole record before it has been compared first.
      if (!scan.PartialIsError) return DoneOutcome();
      return PartialOutcome(scan.PartialPlace);
    }
    // A short read marks the end. When the records exactly fill the last block, one more read,
    // bringing 0 bytes, ends the loop.
    if (got < sizeof(RecordBlock)) return DoneOutcome();
    offset += static_cast<int64_t>(got);
  }
}

FileOutcome ReadTail(int64_t length, FileTail& tail, uint32_t place) {
  // A length of 1300 gives 1300 / 514 = 2 whole records, so Offset is 1028 and Length 272.
  tail.Offset = length / RecordSize * RecordSize;
  tail.Length = static_cast<size_t>(length - tail.Offset);
  if (tail.Length == 0) return DoneOutcome();
  size_t got = 0;
  FileOutcome outcome =
      ReadDataFile(tail.Bytes, tail.Length, tail.Offset, got, place);
  // Keeps only what was really read, so that PutBackTail never writes bytes that were not filled
  // in.
  tail.Length = got;
  return outcome;
}

bool PutBackTail(const FileTail& tail) {
  if (tail.Length > 0 &&
      WriteFileAt(DataFile, tail.Bytes, tail.Length, tail.Offset) != 0) {
    return false;
  }
  // The cut is needed even without a tail: it removes whatever a failed append wrote past the old
  // end.
  return CutFile(DataFile, tail.Offset + static_cast<int64_t>(tail.Length)) ==
         0;
}
