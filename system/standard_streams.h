// The standard streams of a process: made sure to be open, and standard
// input read as it comes.
#ifndef QUILLON_SYSTEM_STANDARD_STREAMS_H_
#define QUILLON_SYSTEM_STANDARD_STREAMS_H_

#include <cstddef>

// Which of descriptors 0, 1 and 2 were found closed.
struct ClosedStreams {
  bool Input;
  bool Output;
  bool Error;
};

// Makes sure descriptors 0, 1 and 2 are open before any file is opened, so
// that a data file can never take the number of a closed standard stream:
// a closed one is opened on /dev/null as a placeholder. Says which were.
ClosedStreams OpenStandardStreams();

// Reads up to count bytes of standard input as they come into bytes; *got
// receives how many, 0 at its end. Returns 0 or the system's error code;
// an interruption is made again and a non-blocking input waited on.
int ReadStandardInput(void* bytes, size_t count, size_t* got);

// Whether standard output is a terminal, asked once.
bool StandardOutputIsTerminal();

// Writes count bytes of text to standard error, as far as it takes them:
// a warning that nothing depends on.
void WriteStandardError(const char* text, size_t count);

#endif  // QUILLON_SYSTEM_STANDARD_STREAMS_H_
