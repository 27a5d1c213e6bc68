// Name input.
#include "dialogue/names.h"

#include "dialogue/console.h"
#include "dialogue/line_input.h"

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
