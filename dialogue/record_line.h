// The one-line form of a record with its number, shared by the editor's
// listing and single view and by the companion tool's text export:
//   "#" number " R: " real name " A: " alias " Sec:" sec " Exp:" flag
// With names of up to 25 characters and numbers of up to four digits every
// line is 79 characters and the columns line up; longer values are written
// whole and push the rest of the line right.
#ifndef QUILLON_DIALOGUE_RECORD_LINE_H_
#define QUILLON_DIALOGUE_RECORD_LINE_H_

#include <cstddef>

#include "datafile/alias_record.h"

// Adds text to the record line being built, then blanks up to width + 1
// characters; no blank when the text is longer than width. The line has room
// for the widths of the record line, 25 at most.
void PadRight(const ShortString& text, int width);

// Room a record line needs when it is built in place: the longest line and
// the overshoot of the block copies that build it.
constexpr size_t RecordLineRoom = 600;

// Builds the record line of record, numbered number, with its CR LF line
// end, in out (RecordLineRoom bytes); returns its length.
size_t FormatRecordLine(const AliasRecord& record, RecordNo number,
                        unsigned char* out);

// Writes the record line of record, numbered number, with its line end.
void WriteRecordLine(const AliasRecord& record, RecordNo number);

#endif  // QUILLON_DIALOGUE_RECORD_LINE_H_
