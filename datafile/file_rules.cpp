// Name normalisation, and the values of a new user.
#include "datafile/file_rules.h"

#include <cstring>

namespace {

bool IsLowerCase(unsigned char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

void NormalizeName(ShortString& name) {
  UpperCaseName(name);
  TrimName(name);
}

void UpperCaseName(ShortString& name) {
  for (int i = 0; i < name.Length; ++i) {
    if (IsLowerCase(name.Chars[i])) {
      name.Chars[i] = static_cast<unsigned char>(name.Chars[i] - 'a' + 'A');
    }
  }
}

void TrimName(ShortString& name) {
  int length = name.Length;
  while (length > 0 && name.Chars[length - 1] == ' ') --length;
  // The cut comes after the trimming and is not trimmed again: 24 letters, a blank and a letter
  // become 25 characters ending in the blank, which FaultsOfName accepts.
  if (length > NameLimit) length = NameLimit;
  name.Length = static_cast<uint8_t>(length);
}

// On ControlCharacter or TooLong name is left untouched; on Empty it has been set to length 0 and
// zeros.
ValueFault MakeNewName(const char* bytes, size_t size, ShortString& name) {
  // Trailing blanks are no control characters: the rest is looked at once,
  // as it is copied and upper-cased.
  size_t kept = size;
  while (kept > 0 && bytes[kept - 1] == ' ') --kept;
  for (size_t i = 0; i < kept; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The cast to unsigned char lets bytes from 128 up pass, where a signed char would be negative
    // and fall below 32.
    if (c < 32 || c == 127) return ValueFault::ControlCharacter;
  }
  // Must precede the copy: it bounds the writes to Chars and keeps the memset's size from wrapping
  // below zero.
  if (kept > static_cast<size_t>(NameLimit)) return ValueFault::TooLong;
  name.Length = static_cast<uint8_t>(kept);
  for (size_t i = 0; i < kept; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    name.Chars[i] =
        IsLowerCase(c) ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  }
  memset(name.Chars + kept, 0, static_cast<size_t>(NameLimit) - kept);
  return kept == 0 ? ValueFault::Empty : ValueFault::None;
}

ValueFault MakeNewSec(const char* text, size_t size, uint8_t& sec) {
  if (size == 0) {
    sec = NewUserSec;
    return ValueFault::None;
  }
  // Three digits at most keep value within 999, so it cannot overflow. Leading zeros count: "007"
  // gives 7, but "0255" is refused.
  if (size > 3) return ValueFault::NotSec;
  unsigned value = 0;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] < '0' || text[i] > '9') return ValueFault::NotSec;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // Checked before the narrowing, which would turn 256 into 0.
  if (value > 255) return ValueFault::NotSec;
  sec = static_cast<uint8_t>(value);
  return ValueFault::None;
}

ValueFault MakeNewExp(const char* bytes, size_t size, unsigned char& exp) {
  if (size > 1) return ValueFault::NotOneCharacter;
  exp = size == 0 ? NewUserExp : static_cast<unsigned char>(bytes[0]);
  return ValueFault::None;
}
