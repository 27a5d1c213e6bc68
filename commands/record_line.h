// The one-line form of a record with its number, shared by the listing and
// the single view: "#" number " R: " real name " A: " alias " Sec:" sec
// " Exp:" flag. With names of up to 25 characters and numbers of up to four
// digits every line is 79 characters and the columns line up; longer values
// are written whole and push the rest of the line right.
#ifndef QUILLON_COMMANDS_RECORD_LINE_H_
#define QUILLON_COMMANDS_RECORD_LINE_H_

#include "datafile/alias_record.h"

// Adds text to the record line being built, then blanks up to width + 1
// characters; no blank when the text is longer than width. The line has room
// for the widths of the record line, 25 at most.
void PadRight(const ShortString& text, int width);

// Writes the record line of record, numbered number, with its line end.
void WriteRecordLine(const AliasRecord& record, RecordNo number);

#endif  // QUILLON_COMMANDS_RECORD_LINE_H_
