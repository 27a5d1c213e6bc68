// The lines and fields of an edit's text, shared by its codecs.
#include "ctl/edit/edit_lines.h"

#include <cstring>

#include "ctl/edit/edit_text.h"

// Quotes go around a field that begins or ends with a space or holds | or ", so that its edges and
// the column separator stay distinct.
void AppendShownField(const CodePage& page, const unsigned char* bytes,
                      size_t count, std::string* out) {
  bool quoted = count > 0 && (bytes[0] == ' ' || bytes[count - 1] == ' ');
  // Printable ASCII that the code page keeps, with nothing to quote or
  // escape, is shown as it is.
  bool plain = !quoted && page.KeepsPrintableAscii();
  // The loop stops at the first byte that needs quotes, so plain may not cover the rest; it counts
  // only while quoted is false.
  for (size_t i = 0; i < count && !quoted; ++i) {
    quoted = bytes[i] == '|' || bytes[i] == '"';
    plain = plain && bytes[i] >= ' ' && bytes[i] < 127 && bytes[i] != '\\';
  }
  if (plain && !quoted) {
    out->append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  if (quoted) *out += '"';
  for (size_t i = 0; i < count;) {
    // The page tells how many bytes form the next character, 0 when they cannot be shown. A
    // backslash byte inside a longer character is therefore not escaped.
    const size_t length = page.ShownLength(bytes + i, count - i);
    if (length == 1 && (bytes[i] == '\\' || bytes[i] == '"')) {
      *out += '\\';
      *out += static_cast<char>(bytes[i]);
    } else if (length > 0) {
      page.AppendText(bytes + i, length, out);
    } else {
      // Four characters and the closing NUL: byte 0x81 becomes \x81.
      char escape[5];
      snprintf(escape, sizeof(escape), "\\x%02X", bytes[i]);
      *out += escape;
    }
    // An escaped byte still advances by one, or the loop would not end.
    i += length > 0 ? length : 1;
  }
  if (quoted) *out += '"';
}

std::string ShownField(const CodePage& page, const unsigned char* bytes,
                       size_t count) {
  std::string text;
  AppendShownField(page, bytes, count, &text);
  return text;
}

void AppendPadded(const CodePage& page, const unsigned char* bytes,
                  size_t count, size_t width, std::string* out) {
  const size_t start = out->size();
  AppendShownField(page, bytes, count, out);
  // Width counts UTF-8 characters, leaving out continuation bytes (10xxxxxx): é is two bytes but
  // one column. A longer field is not cut.
  size_t characters = 0;
  for (size_t i = start; i < out->size(); ++i) {
    characters += (static_cast<unsigned char>((*out)[i]) & 0xC0) != 0x80;
  }
  if (characters < width) out->append(width - characters, ' ');
}

void AppendDecimal(uint64_t value, size_t width, std::string* out) {
  // Digits are collected last first and written back reversed; a uint64_t needs at most 20. The do
  // loop makes 0 give one digit.
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (count < width) out->append(width - count, ' ');
  while (count > 0) out->push_back(digits[--count]);
}

std::string TextOf(Span span) { return std::string(span.At, span.Length); }

bool NextLine(const std::string& text, size_t* at, TextLine* line) {
  // A text ending in a line end yields no empty line after it.
  if (*at >= text.size()) return false;
  // The first LF, then a CR before it, each found by memchr.
  const char* const from = text.data() + *at;
  const size_t left = text.size() - *at;
  const char* const lf = static_cast<const char*>(memchr(from, '\n', left));
  const size_t span = lf != nullptr ? static_cast<size_t>(lf - from) : left;
  // Searching only up to the LF keeps the scan within this line. In "a\r\nb" the first line has
  // Length 1 and Ending 2, and the next starts at 3.
  const char* const cr = static_cast<const char*>(memchr(from, '\r', span));
  const char* const first = cr != nullptr ? cr : lf;
  const size_t end = first != nullptr ? static_cast<size_t>(first - text.data())
                                      : std::string::npos;
  line->At = *at;
  if (end == std::string::npos) {
    line->Length = text.size() - *at;
    line->Ending = 0;
  } else {
    line->Length = end - *at;
    line->Ending =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2
                                                                            : 1;
  }
  *at = line->At + line->Length + line->Ending;
  return true;
}

size_t TextStart(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::string LineEndOf(const std::string& text) {
  size_t at = TextStart(text);
  TextLine line = {};
  if (!NextLine(text, &at, &line) || line.Ending == 0) return "\n";
  return text.substr(line.At + line.Length, line.Ending);
}

bool IsStateLine(const std::string& text, const TextLine& line) {
  return text.compare(line.At, sizeof(StatePrefix) - 1, StatePrefix) == 0;
}

// The number stays 1-based and is at most count, so callers may index with from - 1; 0 is left for
// +, a new record. On failure from is untouched.
bool ReadNumber(Span text, size_t count, RecordNo* from, EditError* error) {
  if (text.Length == 1 && text.At[0] == '+') {
    *from = 0;
    return true;
  }
  RecordNo number = 0;
  // The limit of nine digits keeps number at 999999999 or less before it is compared with count.
  bool digits = text.Length > 0 && text.Length <= 9;
  for (size_t i = 0; i < text.Length && digits; ++i) {
    digits = text.At[i] >= '0' && text.At[i] <= '9';
    number = number * 10 + (text.At[i] - '0');
  }
  if (!digits) {
    error->Fault = EditFault::NotNumber;
    return false;
  }
  // A typed 0 is refused here, so it cannot pass for a new record.
  if (number < 1 || static_cast<size_t>(number) > count) {
    error->Fault = EditFault::NoSuchRecord;
    error->Detail = TextOf(text);
    error->Count = count;
    return false;
  }
  *from = number;
  return true;
}
