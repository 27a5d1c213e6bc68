// Reading one typed line from standard input.
#ifndef QUILLON_DIALOGUE_LINE_INPUT_H_
#define QUILLON_DIALOGUE_LINE_INPUT_H_

#include "datafile/short_string.h"

// Reads one line into line; all output so far is visible before it waits.
//
// A line ends at CR (with one LF right after it), at a lone LF, at the end
// of input or in front of a Ctrl-Z, which is never taken. Its first 255
// characters are kept and the rest of it is skipped. Every other byte is
// kept as it is. A read that takes no character at all, because the input
// has ended or stands at a Ctrl-Z, ends the program with status 0: once the
// input is over, no question can ever be answered.
void ReadLine(ShortString& line);

// Starts reading afresh: no line end of an earlier line is pending.
void StartLineInput();

#endif  // QUILLON_DIALOGUE_LINE_INPUT_H_
