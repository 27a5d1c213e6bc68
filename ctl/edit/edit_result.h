// The result an edit's text makes, taken a line at a time from either
// form's codec: each line's record checked, kept as read where the line
// left it so, and the checks of the whole (a record on two lines, a name on
// two records, too many records) once every line is taken.
#ifndef QUILLON_CTL_EDIT_EDIT_RESULT_H_
#define QUILLON_CTL_EDIT_EDIT_RESULT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "ctl/edit/edit_lines.h"
#include "ctl/edit/edit_text.h"
#include "ctl/file_check.h"

// Takes the lines of the text one by one and makes the result: each
// line's record checked, kept as read where the line left it so.
class ResultMaker {
 public:
  ResultMaker(const AliasRecord* records, size_t count,
              const std::vector<Finding>& findings, const ShownLines* shown,
              EditResult* result);

  // An error of line (0: of the text as a whole).
  void Error(size_t line, EditError error);

  // Takes the record of line, numbered from (0: a new one), as its fields
  // say.
  void Take(size_t line, RecordNo from, const LineFields& fields);

  // Takes a line that is, byte for byte, the one record from was shown
  // with.
  void TakeAsShown(size_t line, RecordNo from);

  // The checks of the result as a whole, once every line is taken.
  void Finish(const CodePage& page);

 private:
  // Takes record from (0: a new one) for line, unless a line before it
  // has it.
  bool Claim(size_t line, RecordNo from);

  // Keeps record from as it was read, on line.
  void Keep(size_t line, RecordNo from);

  static bool MakeRecord(const LineFields& line, const AliasRecord* stored,
                         AliasRecord* record, EditError* error);

  const AliasRecord* records_;
  size_t count_;
  const ShownLines* shown_;  // when it is of the records read
  EditResult* result_;
  std::vector<bool> twice_;      // of each record read: the check found one of
                                 // its names on another record
  std::vector<size_t> line_of_;  // of each record read, the line with it
  std::vector<EditError> faults_;
  std::vector<bool> failed_;  // of each line taken: its record is not made
};

// The CSV form's lines, taken into maker (edit_csv.cpp).
void ParseCsvLines(const CodePage& page, const std::string& text,
                   const AliasRecord* records, size_t count,
                   ResultMaker* maker);

#endif  // QUILLON_CTL_EDIT_EDIT_RESULT_H_
