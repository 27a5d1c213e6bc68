// A line the operator types at the terminal in answer to a question, read
// with Ctrl-C, a hangup and a request to end caught rather than ending the
// program, so that a break at a question loses nothing the operator made.
#ifndef QUILLON_SYSTEM_OPERATOR_LINE_H_
#define QUILLON_SYSTEM_OPERATOR_LINE_H_

#include <cstddef>

enum class OperatorAnswer {
  Line,         // a line was typed
  End,          // the input ended
  Interrupted,  // Ctrl-C, a hangup or SIGTERM came
};

// Reads up to size - 1 bytes of one line of standard input into line,
// ended by a zero byte, without its line end; the rest of a longer line is
// passed over.
OperatorAnswer ReadOperatorLine(char* line, size_t size);

#endif  // QUILLON_SYSTEM_OPERATOR_LINE_H_
