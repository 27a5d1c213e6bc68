// Typed names: every name any command reads comes in through ReadName and
// leaves it normalised (upper case, no trailing blanks, at most 25
// characters), so that it compares exactly with names stored the same way.
#ifndef QUILLON_DIALOGUE_NAMES_H_
#define QUILLON_DIALOGUE_NAMES_H_

#include "datafile/short_string.h"

// Longest name kept.
constexpr int NameLimit = 25;

// Writes prompt, reads a line and stores it normalised in name. An empty line
// is a blank entry: blank is set, blank_message (unless empty) is written as
// a line, and name is left as it was.
void ReadName(ShortString& name, const char* prompt, const char* blank_message,
              bool& blank);

// Normalises a name as every typed name is: UpperCaseName, then TrimName.
void NormalizeName(ShortString& name);

// Turns the letters a to z into A to Z; every other byte stays.
void UpperCaseName(ShortString& name);

// Removes trailing blanks, then cuts the name to NameLimit characters.
void TrimName(ShortString& name);

#endif  // QUILLON_DIALOGUE_NAMES_H_
