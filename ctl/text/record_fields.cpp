// The fields' table, the lookup of a column by its heading or key, and
// the words for a value's problem.
#include "ctl/text/record_fields.h"

// Describes the four fields of a record in one table, from which the column lookups, the CSV
// heading and the column list are worked out. SchemaOf indexes the table by the enumerator's
// value, so its rows must stay in RecordField's order. A column number below FieldCount is a row
// here, and the next one is the record column, which has no row. The rest turns a fault of the
// file's rules into a FieldFault and then into words.
const FieldSchema RecordFields[FieldCount] = {
    {"real_name", "real name", "--real", RecordField::RealName, true, true},
    {"alias", "alias", "--alias", RecordField::Alias, true, true},
    {"sec", "sec", "--sec", RecordField::Sec, false, false},
    {"exp", "exp", "--exp", RecordField::Exp, false, false},
};

namespace {

constexpr char RecordKey[] = "record";

// A heading as it is matched: lower case, without blanks and underscores.
std::string HeadingKey(std::string_view heading) {
  std::string key;
  for (const char c : heading) {
    if (c == ' ' || c == '_') continue;
    // Only A to Z are folded, by arithmetic and without the locale; other bytes pass unchanged.
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

}  // namespace

const char* ColumnKey(size_t column) {
  // Every number from FieldCount up gives "record", so callers must stay below ColumnCount.
  return column < FieldCount ? RecordFields[column].Key : RecordKey;
}

size_t ColumnOfHeading(std::string_view heading) {
  const std::string key = HeadingKey(heading);
  for (size_t column = 0; column < ColumnCount; ++column) {
    // The key is folded as well, since "real_name" would otherwise keep an underscore that the
    // heading has lost.
    if (key == HeadingKey(ColumnKey(column))) return column;
  }
  return ColumnCount;
}

size_t ColumnOfKey(std::string_view key) {
  for (size_t column = 0; column < ColumnCount; ++column) {
    if (key == ColumnKey(column)) return column;
  }
  return ColumnCount;
}

std::string CsvHeading() {
  std::string heading = RecordKey;
  for (const FieldSchema& field : RecordFields) {
    heading += ',';
    heading += field.Key;
  }
  return heading;
}

std::string ColumnList() {
  std::string list;
  for (size_t k = 0; k < FieldCount; ++k) {
    // The separator goes before each key: nothing for the first, " and " for the last (k is 3), a
    // comma for those between.
    list += k == 0 ? "" : k + 1 == FieldCount ? " and " : ", ";
    list += RecordFields[k].Key;
  }
  return list + " (and " + RecordKey + ", which is passed over)";
}

FieldFault FaultOfValue(ValueFault fault) {
  switch (fault) {
    case ValueFault::None:
      // None leaves the switch for the return at the end.
      break;
    case ValueFault::ControlCharacter:
      return FieldFault::ControlCharacter;
    case ValueFault::TooLong:
      return FieldFault::TooLong;
    case ValueFault::Empty:
      return FieldFault::Empty;
    case ValueFault::NotSec:
      return FieldFault::NotSec;
    case ValueFault::NotOneCharacter:
      return FieldFault::NotOneCharacter;
  }
  return FieldFault::None;
}

std::string FieldFaultWords(const FieldProblem& problem) {
  // The fixed words, from a table: kept whole in the program, as its
  // readers (and lintian's spelling check) find them.
  static const char* const Words[] = {
      "",                            // None
      "",                            // InvalidUtf8
      "",                            // NotInCodePage
      "holds a control character",   // ControlCharacter
      "",                            // TooLong
      "empty",                       // Empty
      "not a number from 0 to 255",  // NotSec
      "not one character",           // NotOneCharacter
  };
  switch (problem.Fault) {
    case FieldFault::InvalidUtf8:
      return "invalid UTF-8 at byte " + std::to_string(problem.At);
    case FieldFault::NotInCodePage:
      return problem.Characters + " cannot be written in " + problem.Page;
    case FieldFault::TooLong:
      return "longer than " + std::to_string(NameLimit) + " characters";
    default:
      // The fault's value is the index, so Words must follow FieldFault's order, and the empty
      // entries hold the places of None and of the faults worded above. NotSec is 6 and finds "not
      // a number from 0 to 255".
      return Words[static_cast<size_t>(problem.Fault)];
  }
}

std::string FieldProblemWords(const FieldProblem& problem, const char* prefix) {
  // A null prefix means the field's key; an empty one is used as given.
  return std::string(prefix != nullptr ? prefix : SchemaOf(problem.Field).Key) +
         ": " + FieldFaultWords(problem);
}
