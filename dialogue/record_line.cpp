// The record line. Its pieces are put together straight in the output
// buffer: the full listing writes tens of thousands of lines, and building
// each in place keeps the listing close to the cost of reading the file.
#include "dialogue/record_line.h"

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

// "00" to "99", so that a number is converted two digits at a time: the
// listing converts two numbers per line, and this halves the divisions.
const char DigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of value so that the last one is just before
// end; returns how many there are.
size_t PutDigits(uint32_t value, unsigned char* end) {
  unsigned char* first = end;
  while (value >= 100) {
    const char* pair = DigitPairs + 2 * (value % 100);
    value /= 100;
    *--first = static_cast<unsigned char>(pair[1]);
    *--first = static_cast<unsigned char>(pair[0]);
  }
  if (value >= 10) {
    const char* pair = DigitPairs + 2 * value;
    *--first = static_cast<unsigned char>(pair[1]);
    *--first = static_cast<unsigned char>(pair[0]);
  } else {
    *--first = static_cast<unsigned char>('0' + value);
  }
  return static_cast<size_t>(end - first);
}

size_t DigitCount(uint32_t value) {
  size_t count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

// Pads the decimal digits of value like PadRight pads a text.
void PadNumber(uint32_t value, int width) {
  size_t count = DigitCount(value);
  PutDigits(value, line + line_length + count);
  line_length += count;
  if (count <= static_cast<size_t>(width)) {
    AppendBlanks(static_cast<size_t>(width) - count + 1);
  }
}

// With names of up to 25 characters, the common case, everything after the
// number has fixed columns: it is this tail with the values laid over its
// blanks, which costs a fraction of building it piece by piece.
constexpr char BlankTail[] =
    " R:                            A:                            "
    "Sec:    Exp: \r\n";
constexpr size_t BlankTailLength = sizeof(BlankTail) - 1;
constexpr size_t RealNameColumn = 4;
constexpr size_t AliasColumn = 34;
constexpr size_t SecColumn = 65;
constexpr size_t ExpColumn = 73;
constexpr int CommonNameWidth = 25;
constexpr size_t NumberWidth = 4;  // up to 3 digits and a blank, or 4 digits

void LayOverBlankTail(const AliasRecord& record, RecordNo number) {
  const uint32_t value = static_cast<uint32_t>(number);
  const size_t digits = DigitCount(value);
  line[0] = '#';
  memcpy(line + 1, Blanks, NumberWidth);
  PutDigits(value, line + 1 + digits);
  unsigned char* tail =
      line + 1 + (digits > NumberWidth ? digits : NumberWidth);
  memcpy(tail, BlankTail, BlankTailLength);
  memcpy(tail + RealNameColumn, record.RealName.Chars, record.RealName.Length);
  memcpy(tail + AliasColumn, record.Alias.Chars, record.Alias.Length);
  PutDigits(record.Sec, tail + SecColumn + DigitCount(record.Sec));
  tail[ExpColumn] = record.Exp;
  line_length = static_cast<size_t>(tail - line) + BlankTailLength;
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

static_assert(RecordLineRoom >= LineCapacity + CopyBlock,
              "room for the longest line and the overshoot");

size_t FormatRecordLine(const AliasRecord& record, RecordNo number,
                        unsigned char* out) {
  line = out;
  line_length = 0;
  if (record.RealName.Length <= CommonNameWidth &&
      record.Alias.Length <= CommonNameWidth) {
    LayOverBlankTail(record, number);
    return line_length;
  }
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
  return line_length;
}

void WriteRecordLine(const AliasRecord& record, RecordNo number) {
  CommitOutput(FormatRecordLine(record, number, ReserveOutput(RecordLineRoom)));
}
