// The rules of the data file that every program writing it keeps: how a
// name is stored (upper case, no trailing blanks, at most NameLimit
// characters) and how many records a file may hold.
#ifndef QUILLON_DATAFILE_FILE_RULES_H_
#define QUILLON_DATAFILE_FILE_RULES_H_

#include <cstdint>

#include "datafile/alias_record.h"

// Longest name kept.
constexpr int NameLimit = 25;

// Normalises a name as every typed name is: UpperCaseName, then TrimName.
void NormalizeName(ShortString& name);

// Turns the letters a to z into A to Z; every other byte stays.
void UpperCaseName(ShortString& name);

// Removes trailing blanks, then cuts the name to NameLimit characters.
void TrimName(ShortString& name);

// What keeps a stored name from being one NormalizeName leaves.
struct NameFaults {
  bool Empty;
  bool LowerCase;
  bool TrailingBlank;
  bool TooLong;
  bool any() const { return Empty || LowerCase || TrailingBlank || TooLong; }
};

// Tells what of the rule a stored name breaks: normalised names break none.
// Inline, since a check asks it of every name of a file.
inline NameFaults FaultsOfName(const ShortString& name) {
  NameFaults faults = {name.Length == 0, false, false, name.Length > NameLimit};
  for (int i = 0; i < name.Length; ++i) {
    faults.LowerCase |= name.Chars[i] >= 'a' && name.Chars[i] <= 'z';
  }
  faults.TrailingBlank = name.Length > 0 && name.Chars[name.Length - 1] == ' ';
  return faults;
}

// Tells whether a file of count records has room for more new ones.
inline bool HasRoomFor(int64_t count, int64_t more) {
  return count + more <= MaxRecordCount;
}

#endif  // QUILLON_DATAFILE_FILE_RULES_H_
