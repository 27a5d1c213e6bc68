// Name input and normalisation.
#include "dialogue/names.h"

#include "dialogue/line_input.h"
#include "system/console.h"

void ReadName(ShortString& name, const char* prompt, const char* blank_message,
              bool& blank) {
  blank = false;
  WriteText(prompt);
  ShortString typed;
  ReadLine(typed);
  // The blank test comes before normalising: a line of blanks is a name.
  if (typed.Length == 0) {
    blank = true;
    if (blank_message[0] != '\0') WriteLine(blank_message);
    return;
  }
  NormalizeName(typed);
  AssignString(name, typed);
}

void NormalizeName(ShortString& name) {
  UpperCaseName(name);
  TrimName(name);
}

void UpperCaseName(ShortString& name) {
  for (int i = 0; i < name.Length; ++i) {
    if (name.Chars[i] >= 'a' && name.Chars[i] <= 'z') {
      name.Chars[i] = static_cast<unsigned char>(name.Chars[i] - 'a' + 'A');
    }
  }
}

void TrimName(ShortString& name) {
  int length = name.Length;
  while (length > 0 && name.Chars[length - 1] == ' ') --length;
  if (length > NameLimit) length = NameLimit;
  name.Length = static_cast<uint8_t>(length);
}
