// Names and records given to the companion tool as text, made into what
// the editor would store: each name converted to the file's code page and
// normalised by the editor's own routine, Sec and Exp checked.
#ifndef QUILLON_CTL_TEXT_NEW_RECORDS_H_
#define QUILLON_CTL_TEXT_NEW_RECORDS_H_

#include <string>
#include <string_view>

#include "ctl/text/code_page.h"
#include "ctl/text/name_table.h"
#include "ctl/text/record_fields.h"
#include "datafile/alias_record.h"
#include "datafile/file_rules.h"

// Makes text a new name, the real name or the alias field, by the file's
// rule (MakeNewName): in the code page, upper case, no control character,
// not too long, not empty.
FieldProblem MakeName(const CodePage& page, RecordField field,
                      std::string_view text, ShortString* name);

// As MakeName, for a name given as bytes of the code page already.
FieldProblem MakeNameOfBytes(RecordField field, const std::string& bytes,
                             ShortString* name);

// Makes text the name a search looks for, whole: upper case, its trailing
// blanks removed, never cut (a record written by other means may carry a
// name longer than a typed one). uncarried tells that it is longer than
// any record holds, so that no record carries it. Its problem is only one
// of the code page's.
FieldProblem MakeSearchName(const CodePage& page, std::string_view text,
                            ShortString* name, bool* uncarried);

// Makes Sec from decimal text (empty: 0).
FieldProblem MakeSec(std::string_view text, uint8_t* sec);

// Makes Exp from text of one character (empty: N).
FieldProblem MakeExp(const CodePage& page, std::string_view text,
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
  uint8_t Given;  // the fields the source gave (FieldBit): the values
                  // not given are add's defaults
};

// A set of fields, as NewUser::Given says them.
constexpr uint8_t FieldBit(RecordField field) {
  return static_cast<uint8_t>(1U << static_cast<unsigned>(field));
}

// The text of each field, in RecordField's order; an empty one gives no
// value (a name's is then its problem).
using FieldTexts = std::string_view[FieldCount];

// The fields texts gives: those not empty.
uint8_t GivenOf(const FieldTexts& texts);

// Makes a new user of its fields' texts; returns the first problem.
FieldProblem MakeNewUser(const CodePage& page, const FieldTexts& texts,
                         NewUser* user);

// Makes a whole new record, as MakeNewUser its user.
FieldProblem MakeNewRecord(const CodePage& page, const FieldTexts& texts,
                           AliasRecord* record);

// Sets the fields of record that fields (FieldBit) names to wanted's.
void TakeFields(const AliasRecord& wanted, uint8_t fields, AliasRecord* record);

// Whether record differs from wanted in one of the fields named.
bool FieldsDiffer(const AliasRecord& wanted, uint8_t fields,
                  const AliasRecord& record);

// The same of a new user's fields.
void TakeFields(const NewUser& wanted, uint8_t fields, AliasRecord* record);
bool FieldsDiffer(const NewUser& wanted, uint8_t fields,
                  const AliasRecord& record);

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
