// The record line. Its pieces are put together straight in the output
// buffer: the full listing writes tens of thousands of lines, and building
// each in place keeps the listing close to the cost of reading the file.
#include "commands/record_line.h"

#include <cstring>

#include "system/console.h"

namespace {

// The longest line: "#", a number of up to 10 digits, the labels, two names
// of up to 255 characters, Sec, Exp and the line end.
constexpr size_t LineCapacity = 1 + 10 + 4 + 256 + 4 + 256 + 5 + 3 + 5 + 1 + 2;

// Fixed-size blocks are copied whole, past the end of what a piece needs,
// since a copy of constant size is far cheaper than one of exact length;
// the room reserved for the line leaves space for the overshoot.
constexpr size_t CopyBlock = 32;

// 32 blanks and the terminator the literal brings.
const char Blanks[CopyBlock + 1] = "                                ";

// The record line being built, in the output buffer; PadRight adds to it.
unsigned char* line = nullptr;
size_t line_length = 0;

// Adds count bytes from bytes, which must have at least CopyBlock readable.
void AppendBlock(const unsigned char* bytes, size_t count) {
  if (count <= CopyBlock) {
    memcpy(line + line_length, bytes, CopyBlock);
  } else {
    memcpy(line + line_length, bytes, count);
  }
  line_length += count;
}

template <size_t N>
void AppendLabel(const char (&label)[N]) {
  memcpy(line + line_length, label, N - 1);
  line_length += N - 1;
}

void AppendBlanks(size_t fill) {
  for (;;) {
    memcpy(line + line_length, Blanks, CopyBlock);
    if (fill <= CopyBlock) break;
    line_length += CopyBlock;
    fill -= CopyBlock;
  }
  line_length += fill;
}

// Pads the decimal digits of value like PadRight pads a text.
void PadNumber(uint32_t value, int width) {
  unsigned char digits[CopyBlock];
  unsigned char* first = digits + 10;
  do {
    *--first = static_cast<unsigned char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  size_t count = static_cast<size_t>(digits + 10 - first);
  memcpy(line + line_length, first, 10);
  line_length += count;
  if (count <= static_cast<size_t>(width)) {
    AppendBlanks(static_cast<size_t>(width) - count + 1);
  }
}

}  // namespace

void PadRight(const ShortString& text, int width) {
  // Chars always holds 255 bytes, so a whole block can be read from it.
  static_assert(sizeof(text.Chars) >= CopyBlock, "names hold a whole block");
  AppendBlock(text.Chars, text.Length);
  if (text.Length <= width) {
    AppendBlanks(static_cast<size_t>(width) - text.Length + 1);
  }
}

void WriteRecordLine(const AliasRecord& record, RecordNo number) {
  line = ReserveOutput(LineCapacity + CopyBlock);
  line_length = 0;
  AppendLabel("#");
  PadNumber(static_cast<uint32_t>(number), 3);
  AppendLabel(" R: ");
  PadRight(record.RealName, 25);
  AppendLabel(" A: ");
  PadRight(record.Alias, 25);
  AppendLabel(" Sec:");
  PadNumber(record.Sec, 2);
  AppendLabel(" Exp:");
  line[line_length++] = record.Exp;
  AppendLabel("\r\n");
  CommitOutput(line_length);
}
