// The one-line form of a record with its number, shared by the editor's
// listing and single view and by the companion tool's text export:
//   "#" number " R: " real name " A: " alias " Sec:" sec " Exp:" flag
// Each value is padded with blanks to its column's width and one blank
// more (number 3, names NameLimit, Sec 2); a longer value is written whole,
// with no blank, and pushes the rest of the line right. With names of up to
// NameLimit characters and numbers of up to four digits every line is 79
// characters.
#ifndef QUILLON_DATAFILE_RECORD_LINE_H_
#define QUILLON_DATAFILE_RECORD_LINE_H_

#include <cstddef>

#include "datafile/alias_record.h"

// Sets shown to name with each control character (codes 0 to 31 and 127)
// in caret form (^@ to ^_, and ^?), as a terminal shows them, cut at the
// longest string; returns whether name held any.
bool CaretName(const ShortString& name, ShortString& shown);

// Sets shown to record with the names in caret form; returns whether they
// held any control character (shown is then record's copy otherwise).
bool CaretForm(const AliasRecord& record, AliasRecord& shown);

// Room the longest record line takes, with its line end.
constexpr size_t RecordLineRoom = 600;

// Writes the record line of record, numbered number, with its CR LF line
// end, at out (RecordLineRoom bytes); returns its length.
size_t FormatRecordLine(const AliasRecord& record, RecordNo number, char* out);

#endif  // QUILLON_DATAFILE_RECORD_LINE_H_
