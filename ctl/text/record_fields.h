// The fields of a record as quillonctl's texts carry them, each described
// once: its key (the CSV column and the JSON key), the words the edit's
// text and the check use, the option that sets it, whether it is a name,
// and how its text is made a value. The readers, the writers, the edit's
// text, the options, update, ensure, apply and check go through this
// table, so that a field is added or changed here and in the record.
//
// Why a value cannot be made is a FieldProblem: a field and a fault,
// worded by FieldProblemWords alone, where a command says it.
#ifndef QUILLON_CTL_TEXT_RECORD_FIELDS_H_
#define QUILLON_CTL_TEXT_RECORD_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/alias_record.h"
#include "datafile/file_rules.h"

// The fields, in the order every text writes them.
enum class RecordField : uint8_t { RealName, Alias, Sec, Exp };
constexpr size_t FieldCount = 4;

// The columns a CSV source may have: the fields, in their order, then the
// record number an export writes, which the readers pass over (and the
// edit reads).
constexpr size_t RecordColumn = FieldCount;
constexpr size_t ColumnCount = FieldCount + 1;

struct FieldSchema {
  const char* Key;     // "real_name": its CSV column and JSON key
  const char* Words;   // "real name": as the edit's text and check name it
  const char* Option;  // "--real": update's option that sets it
  RecordField Field;
  bool IsName;    // a name, unique in the file, compared whole
  bool Required;  // every source row gives it
};

// The fields' descriptions, in RecordField's order.
extern const FieldSchema RecordFields[FieldCount];

inline const FieldSchema& SchemaOf(RecordField field) {
  return RecordFields[static_cast<size_t>(field)];
}

inline RecordField FieldAt(size_t index) {
  return static_cast<RecordField>(index);
}

// The key of column (a field's, or "record").
const char* ColumnKey(size_t column);

// The column a CSV heading names, matched in lower case without blanks
// and underscores ("Real Name", "REAL_NAME" and "realname" are one), or
// ColumnCount for none.
size_t ColumnOfHeading(std::string_view heading);

// The column a JSON key is, matched exactly, or ColumnCount for none.
size_t ColumnOfKey(std::string_view key);

// The header row of a CSV export: "record,real_name,alias,sec,exp".
std::string CsvHeading();

// "real_name, alias, sec and exp (and record, which is passed over)".
std::string ColumnList();

// Why text cannot be a field's value.
enum class FieldFault : uint8_t {
  None,
  InvalidUtf8,       // not UTF-8, from byte At (counted from 1)
  NotInCodePage,     // Characters cannot be written in the file's code page
  ControlCharacter,  // a name: a byte below 32, or 127
  TooLong,           // a name: more than NameLimit once trailing blanks go
  Empty,             // a name: nothing but blanks
  NotSec,            // Sec: not a decimal number from 0 to 255
  NotOneCharacter,   // Exp: more than one character
};

// A value's problem. Characters and Page are set only for NotInCodePage,
// so that a value made well costs no string.
struct FieldProblem {
  RecordField Field = RecordField::RealName;
  FieldFault Fault = FieldFault::None;
  size_t At = 0;           // InvalidUtf8: the first bad byte, from 1
  std::string Characters;  // NotInCodePage: each, quoted, once
  std::string Page;        // NotInCodePage: the code page's name
  bool ok() const { return Fault == FieldFault::None; }
};

// The fault of the file's rules (file_rules.h) as a field's.
FieldFault FaultOfValue(ValueFault fault);

// The words for a problem, after its field's key: "sec: not a number from
// 0 to 255". prefix replaces the key where it is given ("--sec").
std::string FieldProblemWords(const FieldProblem& problem,
                              const char* prefix = nullptr);

// The words for the fault alone: "not a number from 0 to 255".
std::string FieldFaultWords(const FieldProblem& problem);

#endif  // QUILLON_CTL_TEXT_RECORD_FIELDS_H_
