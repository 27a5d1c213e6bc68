// Text from outside the programs (a name, a path, a column, a key, an
// option's value, an editor's command) as a message shows it on a
// terminal: each character that shows as itself kept, every other byte
// written \xNN, so that no input can move the cursor, colour the screen,
// retitle the window or split a message's line. A character shows as
// itself when it is printable ASCII or a whole UTF-8 sequence of a
// character from U+00A0 up (not the C1 controls, which some terminals
// obey, nor a lone byte of no sequence, which a terminal of another code
// page may take for one). Both programs' messages go through here; no
// memory is taken, as the editor takes none.
#ifndef QUILLON_DATAFILE_SHOWN_TEXT_H_
#define QUILLON_DATAFILE_SHOWN_TEXT_H_

#include <cstddef>
#include <cstdint>

// How many of the count bytes at s make the first character, when it
// shows as itself; 0 when its first byte is to be written \xNN.
inline size_t ShownLength(const unsigned char* s, size_t count) {
  if (count == 0) return 0;
  const unsigned char c = s[0];
  if (c >= 0x20 && c < 0x7F) return 1;
  size_t length = 0;
  uint32_t point = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    point = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    point = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    point = c & 0x07u;
  } else {
    return 0;
  }
  if (count < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    point = (point << 6) | (s[i] & 0x3Fu);
  }
  // Overlong forms, surrogates and points past Unicode are no characters.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) ||
      point > 0x10FFFF || point < 0xA0) {
    return 0;
  }
  return length;
}

// Writes the count bytes at text, shown, at out, which has room bytes;
// returns how many it wrote. What does not fit is left out whole: a
// character or an escape is never cut.
inline size_t WriteShown(const char* text, size_t count, char* out,
                         size_t room) {
  static const char Digits[] = "0123456789ABCDEF";
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t made = 0;
  for (size_t i = 0; i < count;) {
    const size_t length = ShownLength(s + i, count - i);
    if (length > 0) {
      if (made + length > room) break;
      for (size_t k = 0; k < length; ++k) out[made++] = text[i + k];
      i += length;
    } else {
      if (made + 4 > room) break;
      out[made++] = '\\';
      out[made++] = 'x';
      out[made++] = Digits[s[i] >> 4];
      out[made++] = Digits[s[i] & 15];
      ++i;
    }
  }
  return made;
}

#endif  // QUILLON_DATAFILE_SHOWN_TEXT_H_
