// Names and records given to the companion tool as text, made into what
// the editor would store: each name converted to the file's code page and
// normalised by the editor's own routine, Sec and Exp checked.
#ifndef QUILLON_CTL_TEXT_NEW_RECORDS_H_
#define QUILLON_CTL_TEXT_NEW_RECORDS_H_

#include <string>
#include <string_view>

#include "ctl/text/code_page.h"
#include "ctl/text/name_table.h"
#include "datafile/alias_record.h"
#include "datafile/file_rules.h"

// The words for why a value cannot be a new user's; empty for None.
std::string ValueFaultWords(ValueFault fault);

// Makes text a new name by the file's rule (MakeNewName); returns why it
// cannot be (not representable, or the rule's fault in words), or an
// empty string.
std::string MakeName(const CodePage& page, std::string_view text,
                     ShortString* name);

// As MakeName, for a name given as bytes of the code page already.
std::string MakeNameOfBytes(const std::string& bytes, ShortString* name);

// Makes text the name a search looks for, whole: upper case, its trailing
// blanks removed, never cut (a record written by other means may carry a
// name longer than a typed one). uncarried tells that it is longer than
// any record holds, so that no record carries it. Returns why it cannot be
// (not representable in the code page), or an empty string.
std::string MakeSearchName(const CodePage& page, std::string_view text,
                           ShortString* name, bool* uncarried);

// Makes Sec from decimal text (empty: 0); returns why not, or "".
std::string MakeSec(std::string_view text, uint8_t* sec);

// Makes Exp from text of one character (empty: N); returns why not, or "".
std::string MakeExp(const CodePage& page, std::string_view text,
                    unsigned char* exp);

// A new user, kept in little room until it is written: the names
// MakeName makes are at most NameLimit characters.
struct NewUser {
  uint8_t RealLength;
  unsigned char Real[NameLimit];
  uint8_t AliasLength;
  unsigned char Alias[NameLimit];
  uint8_t Sec;
  unsigned char Exp;
  uint8_t Given;  // which of Sec and Exp the source gave (GivenSec,
                  // GivenExp): the others are add's defaults
};

// The values a source row gave, as NewUser::Given says: a column that is
// absent, or a cell that is empty, gives none.
constexpr uint8_t GivenSec = 1;
constexpr uint8_t GivenExp = 2;

// What a source gives of values, from their text.
inline uint8_t GivenOf(size_t sec_length, size_t exp_length) {
  return static_cast<uint8_t>((sec_length > 0 ? GivenSec : 0) |
                              (exp_length > 0 ? GivenExp : 0));
}

// Makes a new user of its fields' text; returns the first problem, naming
// its field.
std::string MakeNewUser(const CodePage& page, std::string_view real,
                        std::string_view alias, std::string_view sec,
                        std::string_view exp, NewUser* user);

// Makes a whole new record, as MakeNewUser its user.
std::string MakeNewRecord(const CodePage& page, std::string_view real,
                          std::string_view alias, std::string_view sec,
                          std::string_view exp, AliasRecord* record);

// The hash of the real name (field 0) or the alias (1) of user, as
// HashName gives it of the stored name: of its length byte and characters,
// which lie so in a NewUser too.
inline NameHash HashUserName(const NewUser& user, int field) {
  const uint8_t* length = field == 0 ? &user.RealLength : &user.AliasLength;
  return static_cast<NameHash>(
      XXH3_64bits(length, 1 + static_cast<size_t>(*length)));
}

// Makes the record user stands for.
void MakeRecordOf(const NewUser& user, AliasRecord* record);

// Tells whether the real name (field 0) or the alias (1) of user is the
// real name or the alias of other.
bool UserCarries(const NewUser& other, const NewUser& user, int field);

// Tells whether the real name (field 0) or the alias (1) of user is the
// real name or the alias of record.
bool RecordCarries(const AliasRecord& record, const NewUser& user, int field);

#endif  // QUILLON_CTL_TEXT_NEW_RECORDS_H_
