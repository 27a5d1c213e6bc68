// The rules of the data file that every program writing it keeps: how a
// name is stored (upper case, no trailing blanks, at most NameLimit
// characters), what a new user's Sec and Exp are, and how many records a
// file may hold.
#ifndef QUILLON_DATAFILE_FILE_RULES_H_
#define QUILLON_DATAFILE_FILE_RULES_H_

#include <cstddef>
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
  bool LowerCase;      // letters a to z
  bool TrailingBlank;  // a blank at the end of a name shorter than the limit
  bool TooLong;        // more than NameLimit characters
  bool LineBreak;      // a CR, an LF or a Ctrl-Z, which end a typed line
  bool any() const {
    return LowerCase || TrailingBlank || TooLong || LineBreak;
  }
};

// Tells what of the rule a stored name breaks: a name the editor can store
// breaks none. That is a typed line upper-cased, its trailing blanks
// removed and then cut to NameLimit characters, so a blank may end a name
// of NameLimit characters, and a name may be empty. Inline, since a check
// asks it of every name of a file.
inline NameFaults FaultsOfName(const ShortString& name) {
  NameFaults faults = {false, false, name.Length > NameLimit, false};
  // Counted rather than tested one by one, so that the loop runs through
  // the characters without a branch.
  unsigned lower = 0;
  unsigned breaks = 0;
  for (size_t i = 0; i < name.Length; ++i) {
    const unsigned char c = name.Chars[i];
    lower += static_cast<unsigned>(c >= 'a' && c <= 'z');
    breaks += static_cast<unsigned>(c == '\r' || c == '\n' || c == 0x1A);
  }
  faults.LowerCase = lower > 0;
  faults.LineBreak = breaks > 0;
  faults.TrailingBlank = name.Length > 0 && name.Length < NameLimit &&
                         name.Chars[name.Length - 1] == ' ';
  return faults;
}

// A new user's Sec and Exp where none are given, as the editor's Add
// stores them.
constexpr uint8_t NewUserSec = 0;
constexpr unsigned char NewUserExp = 'N';

// Why given bytes cannot be a new user's value.
enum class ValueFault {
  None,
  ControlCharacter,  // a name: a byte below 32, or 127
  TooLong,           // a name: more than NameLimit once trailing blanks go
  Empty,             // a name: nothing but blanks
  NotSec,            // Sec: not a decimal number from 0 to 255
  NotOneCharacter,   // Exp: more than one byte
};

// Makes a new name of bytes in the file's code page: upper case, its
// trailing blanks gone, zeros after it up to NameLimit (what lies beyond
// stays as it was: no name reaches there). Unlike a typed line, a name too long
// is refused rather than cut (cut, it would be another name), and so is a
// control character, which would show as something else on a screen or split a
// listing's line.
ValueFault MakeNewName(const char* bytes, size_t size, ShortString& name);

// Makes Sec of decimal text; none is NewUserSec.
ValueFault MakeNewSec(const char* text, size_t size, uint8_t& sec);

// Makes Exp of one byte; none is NewUserExp.
ValueFault MakeNewExp(const char* bytes, size_t size, unsigned char& exp);

// Tells whether a file of count records has room for more new ones.
inline bool HasRoomFor(int64_t count, int64_t more) {
  return count + more <= MaxRecordCount;
}

#endif  // QUILLON_DATAFILE_FILE_RULES_H_
