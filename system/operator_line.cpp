// The answer read a byte at a time straight from the descriptor, so that a
// caught signal interrupts the read (no SA_RESTART) and nothing is left in
// a buffer for a later read.
#include "system/operator_line.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t interrupted = 0;

void NoteInterrupt(int) { interrupted = 1; }

constexpr int Caught[] = {SIGINT, SIGHUP, SIGTERM};

}  // namespace

OperatorAnswer ReadOperatorLine(char* line, size_t size) {
  interrupted = 0;
  struct sigaction note = {};
  note.sa_handler = NoteInterrupt;
  sigemptyset(&note.sa_mask);
  struct sigaction before[3];
  for (int i = 0; i < 3; ++i) sigaction(Caught[i], &note, &before[i]);
  size_t length = 0;
  OperatorAnswer answer = OperatorAnswer::Line;
  for (;;) {
    char byte = 0;
    const ssize_t got = read(0, &byte, 1);
    if (interrupted != 0) {
      answer = OperatorAnswer::Interrupted;
      break;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      answer = length == 0 ? OperatorAnswer::End : OperatorAnswer::Line;
      break;
    }
    if (byte == '\n') break;
    if (length + 1 < size) line[length++] = byte;
  }
  if (size > 0) line[length < size ? length : size - 1] = '\0';
  for (int i = 0; i < 3; ++i) sigaction(Caught[i], &before[i], nullptr);
  return answer;
}
