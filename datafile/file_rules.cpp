// Name normalisation and its check.
#include "datafile/file_rules.h"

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
  // Cutting comes after trimming: 24 letters, a blank and a letter lose no blank, then go from 26
  // to 25 characters and end in that blank. A name of blanks alone becomes empty.
  if (length > NameLimit) length = NameLimit;
  name.Length = static_cast<uint8_t>(length);
}
