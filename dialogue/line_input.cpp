// The line reader. The LF that may follow a CR is skipped by the next read
// rather than looked for at once: a CR typed alone then ends its line
// without the program waiting for another keystroke, and a CR LF split
// between two pieces of input still counts as one line end.
#include "dialogue/line_input.h"

#include "dialogue/console.h"
#include "dialogue/runtime_error.h"

namespace {

constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr int CtrlZ = 26;

// True when the last line ended at a CR, whose LF, if one follows, belongs
// to that line; kept between reads because the next read skips it.
bool line_feed_pending = false;

}  // namespace

void StartLineInput() { line_feed_pending = false; }

void ReadLine(ShortString& line) {
  line.Length = 0;
  if (line_feed_pending && PeekInputByte() == LineFeed) SkipInputByte();
  line_feed_pending = false;
  int next = PeekInputByte();
  if (next == EndOfInput || next == CtrlZ) EndProgram(0);
  while (next != EndOfInput && next != CtrlZ) {
    SkipInputByte();
    if (next == CarriageReturn) {
      line_feed_pending = true;
      return;
    }
    if (next == LineFeed) return;
    if (line.Length < StringCapacity) {
      line.Chars[line.Length++] = static_cast<unsigned char>(next);
    }
    next = PeekInputByte();
  }
}
