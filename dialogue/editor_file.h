// The editor's data file: the program-wide state its commands share, and
// the operations they call, each of which opens the file by DataFileName,
// does its work under the file's lock and closes it again. Nothing is held
// open or cached between two operations.
//
// The operations write nothing to the console: they return a status
// (datafile/status.h), which each command puts in the dialogue's words.
#ifndef QUILLON_DIALOGUE_EDITOR_FILE_H_
#define QUILLON_DIALOGUE_EDITOR_FILE_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_file.h"
#include "datafile/alias_record.h"
#include "datafile/status.h"

// A path as the command line gave it: bytes that stay where they are (in
// the arguments, which live as long as the program), and their number.
struct PathName {
  const char* Chars;
  size_t Length;
};

// Path of the data file, set once from the command line and used whole;
// program-wide since every operation opens the file by it and the error
// messages quote it. One longer than PathLimit cannot be opened.
extern PathName DataFileName;

// The one program-wide file object every operation goes through.
extern AliasFile DataFile;

// Result of the commands' last search, read by each command right after its
// own search; program-wide because the record to act on is named by it.
extern SearchResult SearchState;

// The record that Add builds and that Edit starts from; program-wide as the
// one record buffer the commands fill.
extern AliasRecord WorkRecord;

// Makes DataFile use DataFileName; called by each operation before it
// opens the file.
void UseDataFileName();

// Counts the whole records of the file into count. With create, a missing
// file whose folder exists is created empty, and created says so (also when
// the creation then fails); without it, a missing file cannot be opened.
Status CountRecords(bool create, int64_t& count, bool& created);

// Searches the file in order, under a shared lock, for the first record
// whose real name or alias equals name; buffer receives the record found
// (after a miss, the last record). A search that cannot open the file
// finds nothing and says why (CannotOpen); one that reaches a partial
// record at the end without a match is Partial.
Status FindRecord(const ShortString& name, AliasRecord& buffer,
                  SearchResult& result);

// Appends record, creating the file when it cannot be opened, and sets
// number to the number it gets; refused as Duplicate (the record carrying
// one of its names in duplicate) or Full. began tells a failure after the
// number was given out.
Status AppendRecord(const AliasRecord& record, RecordNo& number,
                    AliasRecord& duplicate);

// Writes record over record number, provided that it is still shown (else
// Changed) and that no other record carries a new name of it (else
// Duplicate, with that record in duplicate).
Status SaveRecordAt(const AliasRecord& record, RecordNo number,
                    const AliasRecord& shown, AliasRecord& duplicate);

// Removes record number, provided that it is still shown (else Changed),
// moving every later record down one place.
Status RemoveRecordAt(RecordNo number, const AliasRecord& shown);

#endif  // QUILLON_DIALOGUE_EDITOR_FILE_H_
