// The record line, built piece by piece.
#include "datafile/record_line.h"

#include <cstring>

#include "datafile/decimal.h"
#include "datafile/file_rules.h"

namespace {

template <size_t N>
char* PutLabel(const char (&label)[N], char* out) {
  memcpy(out, label, N - 1);
  return out + N - 1;
}

// Writes length bytes of text, then blanks up to width + 1 characters
// (none when the text is longer than width). The blanks go first, all of
// them, and the text over them byte by byte: for a name of a few
// characters that is cheaper than the string instruction a copy of
// variable length becomes.
inline char* PutPadded(const void* text, size_t length, size_t width,
                       char* out) {
  if (length > width) {
    memcpy(out, text, length);
    return out + length;
  }
  memset(out, ' ', width + 1);
  const char* from = static_cast<const char*>(text);
  for (size_t i = 0; i < length; ++i) out[i] = from[i];
  return out + width + 1;
}

inline char* PutName(const ShortString& name, size_t width, char* out) {
  return PutPadded(name.Chars, name.Length, width, out);
}

inline char* PutNumber(uint64_t value, size_t width, char* out) {
  char digits[DecimalRoom];
  const char* end = WriteDecimal(value, digits);
  return PutPadded(digits, static_cast<size_t>(end - digits), width, out);
}

}  // namespace

size_t FormatRecordLine(const AliasRecord& record, RecordNo number, char* out) {
  char* at = PutLabel("#", out);
  at = PutNumber(static_cast<uint64_t>(number), 3, at);
  at = PutLabel(" R: ", at);
  at = PutName(record.RealName, NameLimit, at);
  at = PutLabel(" A: ", at);
  at = PutName(record.Alias, NameLimit, at);
  at = PutLabel(" Sec:", at);
  at = PutNumber(record.Sec, 2, at);
  at = PutLabel(" Exp:", at);
  *at++ = static_cast<char>(record.Exp);
  at = PutLabel("\r\n", at);
  return static_cast<size_t>(at - out);
}

bool CaretName(const ShortString& name, ShortString& shown) {
  bool any = false;
  size_t length = 0;
  for (size_t i = 0; i < name.Length && length < StringCapacity; ++i) {
    const unsigned char c = name.Chars[i];
    if (c < 32 || c == 127) {
      any = true;
      shown.Chars[length++] = '^';
      if (length == StringCapacity) break;
      shown.Chars[length++] =
          static_cast<unsigned char>(c == 127 ? '?' : c + '@');
    } else {
      shown.Chars[length++] = c;
    }
  }
  shown.Length = static_cast<uint8_t>(length);
  return any;
}

bool CaretForm(const AliasRecord& record, AliasRecord& shown) {
  shown = record;
  const bool real = CaretName(record.RealName, shown.RealName);
  const bool alias = CaretName(record.Alias, shown.Alias);
  return real || alias;
}
