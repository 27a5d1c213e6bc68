// New names and records from text.
#include "ctl/text/new_records.h"

#include <cstring>

#include "datafile/file_rules.h"

namespace {

// The words for a fault, or none; most values have none.
std::string WordsOf(ValueFault fault) {
  return fault == ValueFault::None ? std::string() : ValueFaultWords(fault);
}

}  // namespace

std::string ValueFaultWords(ValueFault fault) {
  switch (fault) {
    case ValueFault::None:
      break;
    case ValueFault::ControlCharacter:
      return "holds a control character";
    case ValueFault::TooLong:
      return "longer than " + std::to_string(NameLimit) + " characters";
    case ValueFault::Empty:
      return "empty";
    case ValueFault::NotSec:
      return "not a number from 0 to 255";
    case ValueFault::NotOneCharacter:
      return "not one character";
  }
  return "";
}

std::string MakeName(const CodePage& page, std::string_view text,
                     ShortString* name) {
  // Kept from name to name, as an import makes two a row.
  static std::string bytes;
  std::string error;
  if (!page.ToBytes(text, &bytes, &error)) return error;
  return MakeNameOfBytes(bytes, name);
}

std::string MakeNameOfBytes(const std::string& bytes, ShortString* name) {
  return WordsOf(MakeNewName(bytes.data(), bytes.size(), *name));
}

std::string MakeSearchName(const CodePage& page, std::string_view text,
                           ShortString* name, bool* uncarried) {
  std::string bytes;
  std::string error;
  if (!page.ToBytes(text, &bytes, &error)) return error;
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  *uncarried = bytes.size() > StringCapacity;
  name->Length = static_cast<uint8_t>(*uncarried ? 0 : bytes.size());
  bytes.copy(reinterpret_cast<char*>(name->Chars), name->Length);
  UpperCaseName(*name);
  return "";
}

std::string MakeSec(std::string_view text, uint8_t* sec) {
  return WordsOf(MakeNewSec(text.data(), text.size(), *sec));
}

std::string MakeExp(const CodePage& page, std::string_view text,
                    unsigned char* exp) {
  std::string bytes;
  std::string error;
  if (!page.ToBytes(text, &bytes, &error)) return error;
  return WordsOf(MakeNewExp(bytes.data(), bytes.size(), *exp));
}

std::string MakeNewUser(const CodePage& page, std::string_view real,
                        std::string_view alias, std::string_view sec,
                        std::string_view exp, NewUser* user) {
  // Made whole up to NameLimit, all that is kept of it, so not zeroed
  // first.
  ShortString name;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  name.Length = 0;
  std::string problem = MakeName(page, real, &name);
  if (!problem.empty()) return "real_name: " + problem;
  user->RealLength = name.Length;
  memcpy(user->Real, name.Chars, sizeof(user->Real));
  problem = MakeName(page, alias, &name);
  if (!problem.empty()) return "alias: " + problem;
  user->AliasLength = name.Length;
  memcpy(user->Alias, name.Chars, sizeof(user->Alias));
  problem = MakeSec(sec, &user->Sec);
  if (!problem.empty()) return "sec: " + problem;
  problem = MakeExp(page, exp, &user->Exp);
  if (!problem.empty()) return "exp: " + problem;
  user->Given = GivenOf(sec.size(), exp.size());
  return "";
}

std::string MakeNewRecord(const CodePage& page, std::string_view real,
                          std::string_view alias, std::string_view sec,
                          std::string_view exp, AliasRecord* record) {
  NewUser user = {};
  std::string problem = MakeNewUser(page, real, alias, sec, exp, &user);
  if (!problem.empty()) {
    memset(record, 0, sizeof(*record));
    return problem;
  }
  MakeRecordOf(user, record);
  return "";
}

void MakeRecordOf(const NewUser& user, AliasRecord* record) {
  memset(record, 0, sizeof(*record));
  record->RealName.Length = user.RealLength;
  memcpy(record->RealName.Chars, user.Real, user.RealLength);
  record->Alias.Length = user.AliasLength;
  memcpy(record->Alias.Chars, user.Alias, user.AliasLength);
  record->Sec = user.Sec;
  record->Exp = user.Exp;
}

namespace {

// Whether two names, each a length byte and its characters, are the same.
bool IsName(const uint8_t* length, const uint8_t* other_length) {
  return *length == *other_length &&
         memcmp(length + 1, other_length + 1, *length) == 0;
}

const uint8_t* NameOf(const NewUser& user, int field) {
  return field == 0 ? &user.RealLength : &user.AliasLength;
}

}  // namespace

bool UserCarries(const NewUser& other, const NewUser& user, int field) {
  const uint8_t* name = NameOf(user, field);
  return IsName(NameOf(other, 0), name) || IsName(NameOf(other, 1), name);
}

bool RecordCarries(const AliasRecord& record, const NewUser& user, int field) {
  const uint8_t* name = NameOf(user, field);
  return IsName(&record.RealName.Length, name) ||
         IsName(&record.Alias.Length, name);
}
