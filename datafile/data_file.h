// The one door to the data file: every read and write of it goes through
// these operations. Each opens the file by DataFileName, locks it, does its
// work and closes it again; nothing is held open or cached between
// operations, so each sees the file as it is at that moment.
//
// Locks are whole-file fcntl locks of the open file, which other copies of
// the program and the classic fcntl and lockf locks of other programs all
// respect: a shared lock for a reading done in one go (the count, a search,
// each block of a listing), an exclusive one for a change, taken before the
// change reads anything and held until the file is closed. A lock another
// holds is waited for. Once a change holds its lock, SIGINT, SIGTERM and
// SIGHUP are held until it is complete, and it checks again under the lock
// what its dialogue checked before it changes a byte. A change is synced to
// the disk before it is reported done; one that fails puts back what it had
// changed, wherever the file still lets it.
//
// The operations write nothing to the console: they report an outcome
// (file_outcome.h) and each front end says it in its own words.
#ifndef QUILLON_DATAFILE_DATA_FILE_H_
#define QUILLON_DATAFILE_DATA_FILE_H_

#include <cstdint>

#include "datafile/alias_record.h"
#include "datafile/file_outcome.h"

// Counts the whole records of the file into count. With create, a missing
// file whose folder exists is created empty, and created says so (also when
// the creation then fails); without it, a missing file cannot be opened.
FileOutcome CountRecords(bool create, int64_t& count, bool& created);

// Searches the file in order for the first record whose real name or alias
// equals name. The buffer receives the records read: after a successful
// search, the record found; after a miss, the last record. A search that
// cannot open the file finds nothing and says why (OutcomeCannotOpen); one
// that reaches a partial record at the end without a match is
// OutcomePartial.
FileOutcome FindRecord(ShortString name, AliasRecord& buffer,
                       SearchResult& result);

// Writes record after the last whole record of the file (over any bytes
// after it), creating the file when it is missing, and sets number to the
// number the record gets. Refused with OutcomeDuplicate, duplicate holding
// the first record that carries the record's real name or alias, or with
// OutcomeFull when the file holds MaxRecordCount records. Began tells a
// failure after the number was given out. On any failure the file is left
// as it was, unless only the close failed after the record was synced.
FileOutcome AppendRecord(AliasRecord record, RecordNo& number,
                         AliasRecord& duplicate);

// Writes record over record number, provided that the record now at that
// number is, byte for byte, shown (else OutcomeChanged) and that no other
// record carries a name of record that shown does not carry (else
// OutcomeDuplicate, with that record in duplicate). Began tells a failure
// after the write was decided; the record is then left entirely as shown
// or, when only the close failed after the sync, entirely new.
FileOutcome SaveRecordAt(AliasRecord record, RecordNo number,
                         const AliasRecord& shown, AliasRecord& duplicate);

// Removes record number, moving every later record down one place and
// cutting the file after the new last record, provided that the record at
// that number is still shown (else OutcomeChanged). On a failure the moves
// are undone; where even that fails, every other record is still in the
// file, in order, with at most one whole extra copy of a neighbour.
FileOutcome RemoveRecordAt(RecordNo number, const AliasRecord& shown);

// How a reading of the whole file, record by record, locks it.
enum ReadingLock {
  // A shared lock around the read of each block: the editor's listing,
  // which waits for the operator between blocks.
  LockEachBlock,
  // A shared lock from the open to the close: one state of the file, as an
  // export or a check must show it.
  LockWholeReading,
};

// Opens the file for a reading from the first record on.
FileOutcome OpenListing(ReadingLock lock = LockEachBlock);

// The length of the file open for a reading or a change, in bytes.
FileOutcome ListingLength(int64_t& length);

// Sets record to the next record, or to nullptr at the end; a partial
// record at the end is OutcomePartial. The record stays valid until the
// next call of any operation here.
FileOutcome NextListedRecord(const AliasRecord*& record);

// Sets records to the next records of the reading, as many as one read
// brought (count), and count to 0 at the end. Bytes after the last whole
// record are passed over: the caller knows the length. Not to be mixed with
// NextListedRecord in one reading.
FileOutcome NextListedBlock(const AliasRecord*& records, size_t& count);

// Reads record number (from 1) of the file open for a reading or a change
// into record; a record beyond the last whole one is OutcomePartial.
FileOutcome ReadRecordHeld(RecordNo number, AliasRecord& record);

// Drops the records read ahead, so that the next record is read afresh;
// used after the program waited for the operator.
void ForgetListedRecords();

// Starts the reading again from the first record.
void RestartListing();

FileOutcome CloseListing();

// A change in several steps under one exclusive lock, for the companion
// tool: it begins with BeginFileChange, reads the file with the reading
// above (RestartListing, NextListedRecord), changes it with the steps
// below, each synced before it returns, and ends with EndFileChange.
// SIGINT, SIGTERM and SIGHUP are held from the lock to the end.

// Opens the file (creating it, with create, when it is missing in an
// existing folder), takes the exclusive lock and sets length.
FileOutcome BeginFileChange(bool create, int64_t& length);

// Searches the file open for a change from its first record for the
// first record, other than number skip (or 0), that carries one of the
// names, as FindRecord does; bytes after the last whole record are passed
// over. result and buffer as with FindRecord.
FileOutcome FindCarrierHeld(const ShortString* names, int count, RecordNo skip,
                            AliasRecord& buffer, SearchResult& result);

// Writes count records after the last whole record of a file of length
// bytes (over any bytes after it) in one write, synced once; on a failure
// the file is put back as it was.
FileOutcome AppendRecordsHeld(const AliasRecord* records, size_t count,
                              int64_t length);

// Makes record number index (from 0) of an append, in place.
using RecordMaker = void (*)(size_t index, AliasRecord& record,
                             const void* context);

// As AppendRecordsHeld, for records made as they are written, a block at a
// time, by make: a large append needs no copy of all its records. Written
// in as many writes as blocks, synced once; on a failure the file is put
// back as it was.
FileOutcome AppendMadeRecordsHeld(size_t count, int64_t length,
                                  RecordMaker make, const void* context);

// Writes record over record number, provided that it still holds shown
// (else OutcomeChanged) and that no other record carries a name of record
// that shown does not carry (else OutcomeDuplicate: the first such record
// in duplicate, its number in carrier), as SaveRecordAt does.
FileOutcome SaveRecordCheckedHeld(const AliasRecord& record, RecordNo number,
                                  const AliasRecord& shown,
                                  AliasRecord& duplicate,
                                  SearchResult& carrier);

// Writes record over record number, which holds shown; on a failure shown
// is written back.
FileOutcome SaveRecordHeld(RecordNo number, const AliasRecord& record,
                           const AliasRecord& shown);

// Removes record number, which must be removed, as RemoveRecordAt does.
FileOutcome RemoveRecordHeld(RecordNo number, const AliasRecord& removed);

// Cuts off the bytes after the last whole record of a file of length bytes.
FileOutcome CutTailHeld(int64_t length);

// Writes a copy of the whole file, as it is now, to a file at path (made
// anew, never through a symbolic link), synced with its folder entry.
FileOutcome CopyFileHeld(const char* path);

// Ends the change: closes the file and lets the held signals go.
FileOutcome EndFileChange(FileOutcome outcome);

// Makes the readings (the count, a search, a reading of the whole file)
// open the file for reading alone, so that a file this user may read but
// not write can still be read; by default they open it for reading and
// writing, as the changes do, so that such a file cannot be opened at all.
void SetReadOnlyReadings(bool read_only);

// Makes path, which must live as long as it is used, DataFileName: the
// path every operation opens.
void SetDataFileName(const char* path);

#endif  // QUILLON_DATAFILE_DATA_FILE_H_
