// The record line, built piece by piece.
#include "datafile/record_line.h"

#include <cstring>

#include "datafile/decimal.h"

namespace {

template <size_t N>
char* PutLabel(const char (&label)[N], char* out) {
  memcpy(out, label, N - 1);
  return out + N - 1;
}

// Blanks after a value of length characters, up to width + 1 characters.
char* PadTo(size_t length, size_t width, char* out) {
  if (length > width) return out;
  const size_t blanks = width + 1 - length;
  memset(out, ' ', blanks);
  return out + blanks;
}

char* PutName(const ShortString& name, size_t width, char* out) {
  memcpy(out, name.Chars, name.Length);
  return PadTo(name.Length, width, out + name.Length);
}

char* PutNumber(uint32_t value, size_t width, char* out) {
  char* end = WriteDecimal(value, out);
  return PadTo(static_cast<size_t>(end - out), width, end);
}

}  // namespace

size_t FormatRecordLine(const AliasRecord& record, RecordNo number, char* out) {
  char* at = PutLabel("#", out);
  at = PutNumber(static_cast<uint32_t>(number), 3, at);
  at = PutLabel(" R: ", at);
  at = PutName(record.RealName, 25, at);
  at = PutLabel(" A: ", at);
  at = PutName(record.Alias, 25, at);
  at = PutLabel(" Sec:", at);
  at = PutNumber(record.Sec, 2, at);
  at = PutLabel(" Exp:", at);
  *at++ = static_cast<char>(record.Exp);
  at = PutLabel("\r\n", at);
  return static_cast<size_t>(at - out);
}
