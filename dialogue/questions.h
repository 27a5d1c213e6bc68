// Yes/no questions. Each is asked again, whole, until the first character of
// the answer is Y, y, N or n; an empty line has no first character and so
// never answers.
#ifndef QUILLON_DIALOGUE_QUESTIONS_H_
#define QUILLON_DIALOGUE_QUESTIONS_H_

#include "datafile/alias_record.h"

// Tells whether an accepted answer means yes.
bool AnswerIsYes(const ShortString& answer);

// Shows the record's names ("Realname: ...     Alias: ...") after two empty
// lines, then asks question after one more, until it is answered.
void ShowRecordAndAsk(ShortString& answer, AliasRecord record,
                      const char* question);

// Asks question after an empty line, until it is answered; returns true for
// yes. Used for the question that ends each pass of a command.
bool AskYesNo(ShortString& answer, const char* question);

#endif  // QUILLON_DIALOGUE_QUESTIONS_H_
