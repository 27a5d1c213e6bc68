// The confirmation question with its record, and the plain yes/no question.
#include "dialogue/questions.h"

#include "dialogue/console.h"
#include "dialogue/line_input.h"

namespace {

// The length is tested first because ReadLine resets only Length, so Chars[0] may still hold a
// character of an earlier answer.
bool IsYesOrNo(const ShortString& answer) {
  if (answer.Length == 0) return false;
  unsigned char first = answer.Chars[0];
  return first == 'Y' || first == 'y' || first == 'N' || first == 'n';
}

}  // namespace

bool AnswerIsYes(const ShortString& answer) {
  return answer.Length > 0 &&
         (answer.Chars[0] == 'Y' || answer.Chars[0] == 'y');
}

void ShowRecordAndAsk(ShortString& answer, AliasRecord record,
                      const char* question) {
  do {
    answer.Length = 0;
    WriteLineEnd();
    WriteLineEnd();
    WriteText("Realname: ");
    WriteString(record.RealName);
    WriteText("     Alias: ");
    WriteString(record.Alias);
    WriteLineEnd();
    WriteLineEnd();
    WriteText(question);
    // The loop cannot spin once input is over: ReadLine then ends the program instead of returning
    // an empty line.
    ReadLine(answer);
  } while (!IsYesOrNo(answer));
}

// "Yes" returns true and "nope" false, while "maybe" brings the question again, so false always
// means a typed N or n.
bool AskYesNo(ShortString& answer, const char* question) {
  do {
    WriteLineEnd();
    WriteText(question);
    ReadLine(answer);
  } while (!IsYesOrNo(answer));
  return AnswerIsYes(answer);
}
