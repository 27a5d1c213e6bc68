// Typed names: every name any command reads comes in through ReadName and
// leaves it normalised (datafile/file_rules.h), so that it compares exactly
// with names stored the same way.
#ifndef QUILLON_DIALOGUE_NAMES_H_
#define QUILLON_DIALOGUE_NAMES_H_

#include "datafile/file_rules.h"
#include "datafile/short_string.h"

// Writes prompt, reads a line and stores it normalised in name. An empty line
// is a blank entry: blank is set, blank_message (unless empty) is written as
// a line, and name is left as it was.
void ReadName(ShortString& name, const char* prompt, const char* blank_message,
              bool& blank);

#endif  // QUILLON_DIALOGUE_NAMES_H_
