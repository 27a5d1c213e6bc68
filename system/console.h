// The console: standard input read a byte at a time through a small buffer,
// standard output collected in a buffer and written out in large pieces.
//
// Output is flushed only when the buffer fills, before each read from
// standard input (so a prompt is visible before the program can wait), and
// when the program ends. Answers already read ahead from a pipe are taken
// without a flush: nothing waits for them, and the bytes written are the
// same. Input is read in chunks; a byte can be looked at before it is taken,
// which the line reader needs to stop in front of a Ctrl-Z without eating it.
#ifndef QUILLON_SYSTEM_CONSOLE_H_
#define QUILLON_SYSTEM_CONSOLE_H_

#include <cstddef>
#include <cstdint>

// Returned by PeekInputByte at the end of standard input.
constexpr int EndOfInput = -1;

// Makes sure descriptors 0, 1 and 2 are open before any file is opened, so
// that the data file can never take the number of a closed standard stream,
// and starts with empty buffers. A stream found closed keeps failing as
// closed (error 9) when it is used.
void PrepareStandardStreams();

// Appends bytes to the output buffer.
void WriteBytes(const void* bytes, size_t count);

// Returns room for count bytes (at most 64 KiB) at the end of the output
// buffer, writing the buffer out first when it has less; the caller fills
// the room and hands back, with CommitOutput, how many bytes it used. Lets a
// line be built in place instead of copied in piece by piece.
unsigned char* ReserveOutput(size_t count);
void CommitOutput(size_t count);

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

// Returns the next input byte without taking it, or EndOfInput. When no input
// is buffered, flushes the output and then blocks until input is there; a
// read failure is a run-time error.
int PeekInputByte();

// Returns how many reads from standard input have been made. While it stays
// the same, the program has not waited for input at all.
uint64_t InputReadCount();

// Takes the byte that PeekInputByte returned.
void SkipInputByte();

#endif  // QUILLON_SYSTEM_CONSOLE_H_
