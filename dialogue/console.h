// The editor's console: standard output collected in a buffer and written
// out in large pieces, standard input read a byte at a time through a small
// buffer. A failure of either is a run-time error, which ends the program.
//
// Output is written out only when the buffer fills, before each read from
// standard input (so a prompt is visible before the program can wait), and
// when the program ends. Answers already read ahead from a pipe are taken
// without writing out: nothing waits for them, and the bytes written are
// the same. A byte of input can be looked at before it is taken, which the
// line reader needs to stop in front of a Ctrl-Z without eating it.
#ifndef QUILLON_DIALOGUE_CONSOLE_H_
#define QUILLON_DIALOGUE_CONSOLE_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_record.h"
#include "datafile/short_string.h"

// Returned by PeekInputByte at the end of standard input.
constexpr int EndOfInput = -1;

// Makes sure descriptors 0, 1 and 2 are open before any file is opened and
// starts with empty buffers. A stream found closed keeps failing as closed
// (error 9) when it is used.
void PrepareStandardStreams();

void WriteBytes(const void* bytes, size_t count);
void WriteText(const char* text);
// Appends a text and the line end (CR LF).
void WriteLine(const char* text);
// Appends the line end alone: an empty line.
void WriteLineEnd();
// Appends a number in decimal, without leading blanks or zeros.
void WriteNumber(int64_t value);
// Writes the characters of a string.
void WriteString(const ShortString& text);
// Writes the record line of record, numbered number, with its line end.
void WriteRecordLine(const AliasRecord& record, RecordNo number);

// Writes out everything buffered; a failure is a run-time error.
void FlushConsole();

// Writes out everything buffered and returns the error number of a failure
// (0 on success) instead of raising it; used on the way out of the program.
int TryFlushConsole();

// Returns the next input byte without taking it, or EndOfInput. When no
// input is buffered, writes out the output and then waits until input is
// there; a read failure is a run-time error.
int PeekInputByte();

// Takes the byte that PeekInputByte returned.
void SkipInputByte();

// Returns how many reads from standard input have been made. While it stays
// the same, the program has not waited for input at all.
uint64_t InputReadCount();

#endif  // QUILLON_DIALOGUE_CONSOLE_H_
