// What the data file operations share: opening the file by DataFileName,
// locking, the file calls as outcomes, the scan for names, and the block
// buffer through which whole runs of records are read and moved at once.
// Internal to datafile/.
#ifndef QUILLON_DATAFILE_DATA_FILE_ACCESS_H_
#define QUILLON_DATAFILE_DATA_FILE_ACCESS_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_record.h"
#include "datafile/file_outcome.h"

// Records read or moved by one file call.
constexpr int BlockRecords = 512;

// The records of the current block; program-wide so that no operation needs
// a large buffer of its own, and never in use by two operations at once.
extern AliasRecord RecordBlock[BlockRecords];

// Places of one operation's calls that the shared steps below make.
struct OpenPlaces {
  uint32_t Open;        // the open, and its look at the path
  uint32_t Create;      // the creation of a missing file
  uint32_t FolderSync;  // the sync of the new file's folder entry
};

// What an open does when the file cannot be opened.
enum CreateMode {
  CreateNever,       // nothing: the file cannot be opened
  ReadingOnly,       // a reading: nothing, and for reading alone where the
                     // readings are so (SetReadOnlyReadings)
  CreateIfMissing,   // creates a file that does not exist in its folder
  CreateIfUnopened,  // tries to create the file after any failure to open
};

// Opens the existing data file into DataFile, or creates it as mode says,
// setting *created when it tries. A file another copy created a moment
// earlier is opened instead, and anything else at the path (a link to
// nowhere, say) is a failed creation, never followed. A failure that says
// the file is absent or out of reach is OutcomeCannotOpen; a device failure
// and a failed creation are OutcomeIoFailed.
FileOutcome OpenDataFile(CreateMode mode, bool* created,
                         const OpenPlaces& places);

// Begins a change: opens the data file as mode says, takes its exclusive
// lock, waiting for it, and then holds SIGINT, SIGTERM and SIGHUP. When the
// outcome is not done, nothing is open or held.
FileOutcome BeginChange(CreateMode mode, const OpenPlaces& places,
                        uint32_t lock_place);

// Ends a change begun by BeginChange with its outcome: closes the file (a
// failed close counts only when the change was done) and lets the held
// signals go.
FileOutcome EndChange(FileOutcome outcome, uint32_t close_place);

// Makes the reading of the file from its first record (NextListedRecord)
// rely on a lock already held, as a change in several steps does.
void StartHeldReading();

// Locks the open data file, shared or exclusive, waiting for it.
FileOutcome LockDataFile(bool exclusive, uint32_t place);

// Releases the lock of the open data file.
FileOutcome UnlockDataFile(uint32_t place);

FileOutcome DataFileLength(int64_t& length, uint32_t place);

// Reads up to bytes at offset into into; got receives how many were read.
FileOutcome ReadDataFile(void* into, size_t bytes, int64_t offset, size_t& got,
                         uint32_t place);

// Reads exactly bytes at offset; fewer is OutcomePartial at partial_place.
FileOutcome ReadWhole(void* into, size_t bytes, int64_t offset,
                      uint32_t read_place, uint32_t partial_place);

FileOutcome WriteDataFile(const void* bytes, size_t count, int64_t offset,
                          uint32_t place);

FileOutcome CutDataFile(int64_t length, uint32_t place);

FileOutcome SyncDataFile(uint32_t place);

// Closes DataFile, releasing its lock.
FileOutcome CloseDataFile(uint32_t place);

// Closes DataFile after a failure or a refusal and returns outcome: a
// failure to close then says nothing more than outcome already does.
FileOutcome AbandonDataFile(FileOutcome outcome);

// Returns outcome, after closing DataFile when outcome is not done.
FileOutcome AbandonIfFailed(FileOutcome outcome);

// Sets stands to whether the open data file holds, as record number, a
// whole record equal to shown in all its bytes. Reads through RecordBlock.
FileOutcome RecordStandsAt(RecordNo number, const AliasRecord& shown,
                           bool& stands, uint32_t place);

// What a scan for names looks for, and where it reports its failures.
struct NameScan {
  const ShortString* Names;  // the names looked for
  int NameCount;
  RecordNo Skip;        // a record number passed over, or 0
  bool PartialIsError;  // a partial record at the end fails the scan
  uint32_t ReadPlace;
  uint32_t PartialPlace;
};

// Reads the open data file from record 1 until the first record (other than
// scan.Skip) whose real name or alias equals one of the names. result says
// whether one was found and its number (else the number of records read);
// buffer receives each record read, so it ends with the record found, or
// the last record read.
FileOutcome ScanForNames(const NameScan& scan, AliasRecord& buffer,
                         SearchResult& result);

// Bytes after the last whole record, saved before a change that may cut or
// overwrite them so that a failed change can put them back.
struct FileTail {
  int64_t Offset;  // where they begin: the end of the last whole record
  size_t Length;   // how many there are, fewer than a record
  unsigned char Bytes[RecordSize];
};

// Reads the bytes after the last whole record of a file of length bytes.
FileOutcome ReadTail(int64_t length, FileTail& tail, uint32_t place);

// Writes the saved tail back and makes the file end right after it; the
// first step of putting a file back as it was. Returns whether it worked.
bool PutBackTail(const FileTail& tail);

#endif  // QUILLON_DATAFILE_DATA_FILE_ACCESS_H_
