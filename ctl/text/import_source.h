// The rows of an import: CSV with a header row naming its columns (as the
// export writes it, or as a spreadsheet does: its byte-order mark, a
// semicolon or a tab between fields, "Real Name" for real_name) or JSON
// (JSON Lines, one array of objects, or objects one after another over any
// number of lines), handed one by one, as text fields, to
// whoever takes them. A row that cannot be used says why; a source that
// cannot be read as a whole (unbalanced quotes, invalid UTF-8, no rows at
// all) refuses the import, even after some rows were taken.
#ifndef QUILLON_CTL_TEXT_IMPORT_SOURCE_H_
#define QUILLON_CTL_TEXT_IMPORT_SOURCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ctl/text/record_fields.h"

// Why a row of a source cannot be used; RowProblemWords says it.
enum class RowFault : uint8_t {
  None,
  TooLong,         // longer than RowLimit bytes
  QuoteInField,    // CSV: a quote inside a field that begins with none
  TextAfterQuote,  // CSV: text after the closing quote of a field
  Columns,         // CSV: Count columns where the header has Expected
  NotJson,
  NotObject,    // JSON: a value that is not an object
  KeyTwice,     // JSON: Key given twice
  UnknownKey,   // JSON: Key, which no column is
  KeyMissing,   // JSON: Key, which every row needs, not given
  NotString,    // JSON: the value of Key not a string
  SecNotWhole,  // JSON: sec not a whole number
  Value,        // a field's value, as Value says
};

struct RowProblem {
  RowProblem() = default;
  explicit RowProblem(RowFault fault, std::string key = std::string())
      : Fault(fault), Key(std::move(key)) {}
  RowFault Fault = RowFault::None;
  std::string Key;      // the key it names
  size_t Count = 0;     // the columns of a CSV row
  size_t Expected = 0;  // and of its header
  FieldProblem Value;   // Value: the field's problem
  bool ok() const { return Fault == RowFault::None; }
};

// The words for a row's problem; empty for none.
std::string RowProblemWords(const RowProblem& problem);

// One row as the source gives it, before it is checked against the file.
// Its fields lie in the source, or in the reader's own buffers where they
// are not as the source has them (a CSV field with doubled quotes, a JSON
// string), and hold until the next row.
struct ImportRow {
  size_t Line = 0;  // the line it begins on, from 1
  // The text of each column (record_fields.h), empty where the source has
  // none: UTF-8 (or bytes, with --encoding raw). The record column, which
  // an import passes over and an edit reads, is CSV's alone.
  std::string_view Values[ColumnCount];
  RowProblem Problem;  // why the row cannot be used

  std::string_view Value(RecordField field) const {
    return Values[static_cast<size_t>(field)];
  }
  std::string_view Record() const { return Values[RecordColumn]; }
};

// Longest row taken: a longer one is a bad row.
constexpr size_t RowLimit = 4096;

// The line, from 1, that byte at of source stands on.
size_t LineOf(const std::string& source, size_t at);

// Takes one row, whose fields hold until the next.
using RowSink = std::function<void(const ImportRow&)>;

// How a CSV source is read.
struct CsvDialect {
  bool CheckUtf8;  // refuse a source that is not UTF-8
  char Separator;  // of the fields, or 0 to find it from the header line
};

// How a source was read: whole, or with no rows at all, or not as a whole
// (error then says why, as it does for no rows).
enum class SourceRead : uint8_t { Whole, NoRows, Unreadable };

// Where each known column (record_fields.h) stands in a CSV header, from
// 0, or -1.
struct CsvColumns {
  CsvColumns() : At{} {
    for (int& at : At) at = -1;
  }
  int At[ColumnCount];
};

// The header row of a CSV source, and where the rows after it begin.
struct CsvHeader {
  char Separator = ',';
  size_t Count = 0;  // its columns
  CsvColumns Columns;
  size_t RowsAt = 0;  // the byte the rows begin at
  size_t Line = 1;    // and its line
};

// Reads the header row of CSV source, as ReadCsvRows does, its UTF-8 not
// checked: Whole, or why not in error.
SourceRead ReadCsvHeader(const std::string& source, const CsvDialect& dialect,
                         CsvHeader* header, std::string* error);

// Reads CSV source (RFC 4180, with a header row; a UTF-8 byte-order mark
// at its start is passed over), handing each row to take.
SourceRead ReadCsvRows(const std::string& source, const CsvDialect& dialect,
                       const RowSink& take, std::string* error);

// Reads JSON source, handing each row to take.
SourceRead ReadJsonRows(const std::string& source, const RowSink& take,
                        std::string* error);

#endif  // QUILLON_CTL_TEXT_IMPORT_SOURCE_H_
