// The program's one string type: a length byte and a fixed area of 255
// bytes, exactly as a name is stored in the data file, so a name read from
// the file or typed at a prompt is the record's own bytes and never needs
// converting. Bytes of the area past the length carry no meaning.
#ifndef QUILLON_DATAFILE_SHORT_STRING_H_
#define QUILLON_DATAFILE_SHORT_STRING_H_

#include <cstdint>
#include <cstring>

// Most characters a string holds.
constexpr int StringCapacity = 255;

struct ShortString {
  uint8_t Length;                       // characters in use, 0 to 255
  unsigned char Chars[StringCapacity];  // the characters, then unused bytes
};

static_assert(sizeof(ShortString) == 256, "a string is 256 bytes on disk");

// Tells whether two strings hold the same characters: equal lengths, equal
// bytes, case counted; the unused bytes take no part.
inline bool StringsEqual(const ShortString& a, const ShortString& b) {
  return a.Length == b.Length && memcmp(a.Chars, b.Chars, a.Length) == 0;
}

// Sets the value of target to the value of source; the unused bytes of
// target stay as they were, as when a name is assigned in a record buffer.
inline void AssignString(ShortString& target, const ShortString& source) {
  target.Length = source.Length;
  memmove(target.Chars, source.Chars, source.Length);
}

#endif  // QUILLON_DATAFILE_SHORT_STRING_H_
