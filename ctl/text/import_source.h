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

// One row as the source gives it, before it is checked against the file.
struct ImportRow {
  size_t Line = 0;   // the line it begins on, from 1
  std::string Real;  // UTF-8 text (or bytes, with --encoding raw)
  std::string Alias;
  std::string Sec;      // decimal text; empty means 0
  std::string Exp;      // one character; empty means N
  std::string Record;   // CSV: the record column, which an import passes
                        // over and an edit reads
  std::string Problem;  // why the row cannot be used, or empty
};

// Longest row taken: a longer one is a bad row.
constexpr size_t RowLimit = 4096;

// The line, from 1, that byte at of source stands on.
size_t LineOf(const std::string& source, size_t at);

// Takes one row; its strings are the reader's, reused for the next row.
using RowSink = std::function<void(const ImportRow&)>;

// How a CSV source is read.
struct CsvDialect {
  bool CheckUtf8;  // refuse a source that is not UTF-8
  char Separator;  // of the fields, or 0 to find it from the header line
};

// How a source was read: whole, or with no rows at all, or not as a whole
// (error then says why, as it does for no rows).
enum class SourceRead : uint8_t { Whole, NoRows, Unreadable };

// Reads CSV source (RFC 4180, with a header row; a UTF-8 byte-order mark
// at its start is passed over), handing each row to take.
SourceRead ReadCsvRows(const std::string& source, const CsvDialect& dialect,
                       const RowSink& take, std::string* error);

// Reads JSON source, handing each row to take.
SourceRead ReadJsonRows(const std::string& source, const RowSink& take,
                        std::string* error);

#endif  // QUILLON_CTL_TEXT_IMPORT_SOURCE_H_
