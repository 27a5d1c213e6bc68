// New names and records from text.
#include "ctl/text/new_records.h"

#include <cstring>

#include "datafile/file_rules.h"

namespace {

// A problem of field, made of the rules' fault.
FieldProblem ProblemOf(RecordField field, ValueFault fault) {
  FieldProblem problem;
  problem.Field = field;
  // FaultOfValue maps ValueFault::None to FieldFault::None, so a value made well comes back as a
  // problem whose ok() is true, and one return serves success and failure alike.
  problem.Fault = FaultOfValue(fault);
  return problem;
}

// The bytes of text in the code page, kept from name to name (an import
// makes two a row); false with problem set when it cannot be written so.
bool BytesOf(const CodePage& page, RecordField field, std::string_view text,
             std::string* bytes, FieldProblem* problem) {
  // Field is set before the conversion because ToBytes is not told which field it works on; a
  // failure then already names its field.
  problem->Field = field;
  return page.ToBytes(text, bytes, problem);
}

}  // namespace

// The text is converted first and the file's rule judges the converted bytes, so the length limit
// counts bytes of the code page, not of UTF-8. When the conversion fails, name is left as it was.
FieldProblem MakeName(const CodePage& page, RecordField field,
                      std::string_view text, ShortString* name) {
  static std::string bytes;
  FieldProblem problem;
  if (!BytesOf(page, field, text, &bytes, &problem)) return problem;
  return MakeNameOfBytes(field, bytes, name);
}

FieldProblem MakeNameOfBytes(RecordField field, const std::string& bytes,
                             ShortString* name) {
  return ProblemOf(field, MakeNewName(bytes.data(), bytes.size(), *name));
}

// MakeNewName is not asked here, so a control character is no problem, and a text of nothing but
// blanks gives a name of length 0.
FieldProblem MakeSearchName(const CodePage& page, std::string_view text,
                            ShortString* name, bool* uncarried) {
  std::string bytes;
  FieldProblem problem;
  if (!BytesOf(page, RecordField::RealName, text, &bytes, &problem)) {
    return problem;
  }
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  *uncarried = bytes.size() > StringCapacity;
  // Length is a single byte, so a size too large must not reach the cast: 300 would become 44. An
  // uncarried name gets length 0 instead, and the copy below, which takes its count from Length,
  // then copies nothing.
  name->Length = static_cast<uint8_t>(*uncarried ? 0 : bytes.size());
  bytes.copy(reinterpret_cast<char*>(name->Chars), name->Length);
  UpperCaseName(*name);
  return problem;
}

FieldProblem MakeSec(std::string_view text, uint8_t* sec) {
  return ProblemOf(RecordField::Sec,
                   MakeNewSec(text.data(), text.size(), *sec));
}

// Exp is counted in bytes after the conversion, so a character that UTF-8 writes in several bytes
// is judged by what the code page makes of it.
FieldProblem MakeExp(const CodePage& page, std::string_view text,
                     unsigned char* exp) {
  std::string bytes;
  FieldProblem problem;
  if (!BytesOf(page, RecordField::Exp, text, &bytes, &problem)) return problem;
  return ProblemOf(RecordField::Exp,
                   MakeNewExp(bytes.data(), bytes.size(), *exp));
}

// Bit k stands for field k. With a real name, an alias and an exp but no sec, the bits are 1, 2
// and 8, so the result is 11.
uint8_t GivenOf(const FieldTexts& texts) {
  uint8_t given = 0;
  for (size_t k = 0; k < FieldCount; ++k) {
    if (!texts[k].empty()) given |= FieldBit(FieldAt(k));
  }
  return given;
}

// Fields are made in RecordField's order and the first problem ends the work. user then holds what
// was made before it, and Given is not set.
FieldProblem MakeNewUser(const CodePage& page, const FieldTexts& texts,
                         NewUser* user) {
  // Made whole up to NameLimit, all that is kept of it, so not zeroed
  // first.
  ShortString name;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  for (size_t k = 0; k < FieldCount; ++k) {
    const RecordField field = FieldAt(k);
    FieldProblem problem;
    switch (field) {
      case RecordField::RealName:
      case RecordField::Alias: {
        // MakeName can return before it touches name, and the length is read below before the
        // problem is looked at, so it must have a value by then.
        name.Length = 0;
        problem = MakeName(page, field, texts[k], &name);
        const bool real = field == RecordField::RealName;
        (real ? user->RealLength : user->AliasLength) = name.Length;
        // The whole fixed array is copied whatever the length; only the first Length characters
        // count.
        memcpy(real ? user->Real : user->Alias, name.Chars, NameLimit);
        break;
      }
      case RecordField::Sec:
        problem = MakeSec(texts[k], &user->Sec);
        break;
      case RecordField::Exp:
        problem = MakeExp(page, texts[k], &user->Exp);
        break;
    }
    if (!problem.ok()) return problem;
  }
  user->Given = GivenOf(texts);
  return FieldProblem();
}

FieldProblem MakeNewRecord(const CodePage& page, const FieldTexts& texts,
                           AliasRecord* record) {
  NewUser user = {};
  FieldProblem problem = MakeNewUser(page, texts, &user);
  if (!problem.ok()) {
    // A failed record is left all zero, so the caller finds neither its earlier content nor half
    // of a new one.
    memset(record, 0, sizeof(*record));
    return problem;
  }
  MakeRecordOf(user, record);
  return problem;
}

namespace {

// The byte of a value field of a record.
unsigned char& ValueOf(AliasRecord& record, RecordField field) {
  // Every field but Sec ends at Exp, names included, so callers must branch the names off first.
  return field == RecordField::Sec ? record.Sec : record.Exp;
}
unsigned char ValueOf(const AliasRecord& record, RecordField field) {
  return field == RecordField::Sec ? record.Sec : record.Exp;
}
unsigned char ValueOf(const NewUser& user, RecordField field) {
  return field == RecordField::Sec ? user.Sec : user.Exp;
}

}  // namespace

void TakeFields(const AliasRecord& wanted, uint8_t fields,
                AliasRecord* record) {
  for (size_t k = 0; k < FieldCount; ++k) {
    const RecordField field = FieldAt(k);
    if ((fields & FieldBit(field)) == 0) continue;
    if (field == RecordField::RealName) {
      AssignString(record->RealName, wanted.RealName);
    } else if (field == RecordField::Alias) {
      AssignString(record->Alias, wanted.Alias);
    } else {
      ValueOf(*record, field) = ValueOf(wanted, field);
    }
  }
}

bool FieldsDiffer(const AliasRecord& wanted, uint8_t fields,
                  const AliasRecord& record) {
  // The fields are taken into a copy and the whole records compared, which answers whether
  // TakeFields would change record. Fields not named are the same on both sides.
  AliasRecord taken = record;
  TakeFields(wanted, fields, &taken);
  return memcmp(&taken, &record, sizeof(record)) != 0;
}

void MakeRecordOf(const NewUser& user, AliasRecord* record) {
  // Zeroing first leaves zeros behind each name, so leftovers past the length in user never reach
  // the record, and equal users make records equal byte for byte.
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
  // The lengths are compared first, so memcmp runs only over characters both names have. The
  // characters must follow the length byte directly, as they do in NewUser.
  return *length == *other_length &&
         memcmp(length + 1, other_length + 1, *length) == 0;
}

const uint8_t* NameOf(const NewUser& user, int field) {
  return field == 0 ? &user.RealLength : &user.AliasLength;
}

}  // namespace

// One name of user is held against both names of other, so an alias that equals another user's
// real name counts too. The comparison is exact, case included.
bool UserCarries(const NewUser& other, const NewUser& user, int field) {
  const uint8_t* name = NameOf(user, field);
  return IsName(NameOf(other, 0), name) || IsName(NameOf(other, 1), name);
}

bool RecordCarries(const AliasRecord& record, const NewUser& user, int field) {
  const uint8_t* name = NameOf(user, field);
  return IsName(&record.RealName.Length, name) ||
         IsName(&record.Alias.Length, name);
}

void TakeFields(const NewUser& wanted, uint8_t fields, AliasRecord* record) {
  for (size_t k = 0; k < FieldCount; ++k) {
    const RecordField field = FieldAt(k);
    if ((fields & FieldBit(field)) == 0) continue;
    // The reference is bound for every field, to the alias even for Sec and Exp, but is used only
    // when the schema says the field is a name.
    ShortString& name =
        field == RecordField::RealName ? record->RealName : record->Alias;
    if (SchemaOf(field).IsName) {
      const bool real = field == RecordField::RealName;
      name.Length = real ? wanted.RealLength : wanted.AliasLength;
      // Only Length characters are copied, so the length must be set first; older characters
      // behind a shorter name stay in record.
      memcpy(name.Chars, real ? wanted.Real : wanted.Alias, name.Length);
    } else {
      ValueOf(*record, field) = ValueOf(wanted, field);
    }
  }
}

// Here names are compared by length and characters alone, so leftovers behind a name in record
// make no difference. With no field named the answer is false.
bool FieldsDiffer(const NewUser& wanted, uint8_t fields,
                  const AliasRecord& record) {
  for (size_t k = 0; k < FieldCount; ++k) {
    const RecordField field = FieldAt(k);
    if ((fields & FieldBit(field)) == 0) continue;
    if (SchemaOf(field).IsName) {
      const ShortString& name =
          field == RecordField::RealName ? record.RealName : record.Alias;
      // k serves as NameOf's field number because RealName is 0 and Alias is 1 in RecordField.
      if (!IsName(NameOf(wanted, static_cast<int>(k)), &name.Length)) {
        return true;
      }
    } else if (ValueOf(wanted, field) != ValueOf(record, field)) {
      return true;
    }
  }
  return false;
}
