// The one-line form of a record with its number, shared by the editor's
// listing and single view and by the companion tool's text export:
//   "#" number " R: " real name " A: " alias " Sec:" sec " Exp:" flag
// Each value is padded with blanks to its column's width and one blank
// more (number 3, names 25, Sec 2); a longer value is written whole, with
// no blank, and pushes the rest of the line right. With names of up to 25
// characters and numbers of up to four digits every line is 79 characters.
#ifndef QUILLON_DATAFILE_RECORD_LINE_H_
#define QUILLON_DATAFILE_RECORD_LINE_H_

#include <cstddef>

#include "datafile/alias_record.h"

// Room the longest record line takes, with its line end.
constexpr size_t RecordLineRoom = 600;

// Writes the record line of record, numbered number, with its CR LF line
// end, at out (RecordLineRoom bytes); returns its length.
size_t FormatRecordLine(const AliasRecord& record, RecordNo number, char* out);

#endif  // QUILLON_DATAFILE_RECORD_LINE_H_
