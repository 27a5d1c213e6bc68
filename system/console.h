// The console: standard input read a byte at a time through a small buffer,
// standard output collected in a buffer and written out in large pieces.
//
// Output is flushed only when the buffer fills, before each read of a line
// (so a prompt is visible before the program waits), and when the program
// ends. Input is read in chunks; a byte can be looked at before it is taken,
// which the line reader needs to stop in front of a Ctrl-Z without eating it.
#ifndef QUILLON_SYSTEM_CONSOLE_H_
#define QUILLON_SYSTEM_CONSOLE_H_

#include <cstddef>
#include <cstdint>

// Returned by PeekInputByte at the end of standard input.
constexpr int EndOfInput = -1;

// Makes sure descriptors 0, 1 and 2 are open before any file is opened, so
// that the data file can never take the number of a closed standard stream.
// A stream found closed keeps failing as closed (error 9) when it is used.
void PrepareStandardStreams();

// Appends bytes to the output buffer.
void WriteBytes(const void* bytes, size_t count);

// Appends a NUL-terminated text.
void WriteText(const char* text);

// Appends a text and the line end (CR LF).
void WriteLine(const char* text);

// Appends the line end alone: an empty line.
void WriteLineEnd();

// Appends a number in decimal, without leading blanks or zeros.
void WriteNumber(int64_t value);

// Formats a number in decimal into out (room for 21 bytes); returns its length.
int FormatDecimal(int64_t value, char* out);

// Writes out everything buffered; a failure is a run-time error.
void FlushConsole();

// Writes out everything buffered and returns the error number of a failure
// (0 on success) instead of raising it; used on the way out of the program.
int TryFlushConsole();

// Returns the next input byte without taking it, or EndOfInput. Blocks until
// input is there; a read failure is a run-time error.
int PeekInputByte();

// Takes the byte that PeekInputByte returned.
void SkipInputByte();

#endif  // QUILLON_SYSTEM_CONSOLE_H_
