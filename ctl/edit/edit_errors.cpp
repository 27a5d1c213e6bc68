// The words of the edit's errors (edit_text.h), in one place.
#include <string>

#include "ctl/edit/edit_text.h"

namespace {

// The words of the fault alone, without the field or column before them.
std::string FaultWords(const EditError& error) {
  // Each case reads the members of the error for its own use: Count is a number of fields in one
  // case and of records in others, and Number is a record's number or the old SEC.
  switch (error.Fault) {
    case EditFault::ConflictMarked:
      return "a conflict is marked here: keep the line you want, delete the "
             "others and this #! CONFLICT line";
    case EditFault::Unreadable:
      // The words come whole from the reader that failed; ParseCsvLines puts the message of
      // ReadCsvRows here.
      return error.Detail;
    case EditFault::Row:
      return RowProblemWords(error.Row);
    case EditFault::FieldsNotFive:
      return std::to_string(error.Count) +
             " fields, not 5: NUM | REAL NAME | ALIAS | SEC | EXP";
    case EditFault::QuoteOpen:
      return "a quote is never closed";
    case EditFault::TextAfterQuote:
      return "text after the closing quote of a name";
    case EditFault::BadEscape:
      // Unescaped, the operator reads that a backslash begins \\, \" or \xNN.
      return "a backslash begins \\\\, \\\" or \\xNN, with two hex digits";
    case EditFault::Value:
      return FieldFaultWords(error.Value);
    case EditFault::NotNumber:
      return "NUM must be a record's number, or + for a new record";
    case EditFault::NoSuchRecord:
      // Detail is the number as typed, kept by ReadNumber, so 007 against 5 records is named as
      // 007.
      return "there is no record " + error.Detail + " (" +
             std::to_string(error.Count) +
             " records were read); + makes a new one";
    case EditFault::RecordTwice:
      return "record " + std::to_string(error.Number) + " is on line " +
             std::to_string(error.Other) + " already";
    case EditFault::SecEmptied:
      return "empty; it was " + std::to_string(error.Number) +
             " (write a number from 0 to 255)";
    case EditFault::ExpEmptied:
      return "empty; write one character";
    case EditFault::NameTwice:
      return std::string(SchemaOf(error.Field).Words) + " " + error.Detail +
             " is carried by line " + std::to_string(error.Other) + " too";
    case EditFault::TooManyRecords:
      return std::to_string(error.Count) + " records, more than the " +
             std::to_string(MaxRecordCount) + " a file may hold";
  }
  // A fault outside the cases yields no words, which leaves only the prefixes of EditErrorWords.
  return "";
}

}  // namespace

// The prefixes go from the column to the field, before the fault. The line is not named here:
// callers such as MergeFromCopy say it themselves.
std::string EditErrorWords(const EditError& error) {
  std::string words;
  if (error.InRecordColumn) words = "record: ";
  if (error.InField) {
    words += std::string(SchemaOf(error.Field).Words) + ": ";
  }
  return words + FaultWords(error);
}
