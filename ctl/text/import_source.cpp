// Parsing an import's source: RFC 4180 CSV by hand (JSON Lines are read in
// json_source.cpp), and the words of a row's problem.
#include "ctl/text/import_source.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ctl/text/code_page.h"
#include "ctl/text/source_parts.h"

namespace {

// A field of a CSV record, as it lies in the source: its bytes from At, and
// whether it was quoted with quotes doubled inside, which then stand for
// one each.
struct CsvField {
  size_t At = 0;
  size_t Length = 0;
  bool Doubled = false;
};

// One CSV record: its fields and the line it began on. The fields are kept
// from record to record, so that reading a source allocates nothing a row.
struct CsvRecord {
  size_t Line = 0;
  std::vector<CsvField> Fields;  // the first Count are the record's
  size_t Count = 0;
  size_t Bytes = 0;      // how long it was in the source
  bool HasText = false;  // anything but separators, even past RowLimit
  RowFault Problem = RowFault::None;  // a quote out of place
};

// Begins a new field of record, empty, at.
CsvField* NewField(CsvRecord* record, size_t at) {
  if (record->Count == record->Fields.size()) record->Fields.emplace_back();
  CsvField* field = &record->Fields[record->Count++];
  *field = CsvField();
  field->At = at;
  return field;
}

// The text of a field, its doubled quotes made one.
void FieldText(const std::string& source, const CsvField& field,
               std::string* text) {
  text->assign(source, field.At, field.Length);
  if (!field.Doubled) return;
  size_t kept = 0;
  for (size_t i = 0; i < text->size(); ++i, ++kept) {
    (*text)[kept] = (*text)[i];
    if ((*text)[i] == '"') ++i;
  }
  text->resize(kept);
}

// The bytes that end a plain run of a field's bytes: its separator, a
// quote and the line ends; a table, as a field's bytes are looked at one
// by one.
struct CsvSyntax {
  explicit CsvSyntax(char separator) : Separator(separator) {
    Ends.fill(false);
    for (const char c : {separator, '"', '\n', '\r'}) {
      Ends[static_cast<unsigned char>(c)] = true;
    }
  }
  char Separator;
  std::array<bool, 256> Ends;
};

// Where a field stands in its reading.
enum class FieldState : uint8_t { Start, Plain, Quoted, Closed };

// Passes the inside of a quoted field, from i, counting the lines it
// passes: over a doubled quote, or past the quote that closes it, or to
// the source's end.
void PassQuoted(const char* s, size_t n, size_t& i, size_t& line,
                CsvField* field, FieldState& state) {
  const char* quote = static_cast<const char*>(memchr(s + i, '"', n - i));
  const size_t end = quote == nullptr ? n : static_cast<size_t>(quote - s);
  line += static_cast<size_t>(std::count(s + i, s + end, '\n'));
  i = end;
  if (i + 1 < n && s[i + 1] == '"') {
    field->Doubled = true;
    i += 2;
  } else if (i < n) {
    field->Length = i - field->At;
    state = FieldState::Closed;
    ++i;
  }
}

// Takes the byte at i of a field not inside its quotes (nor a separator
// or a line end), with the rest of a plain field at once; i ends on the
// last byte taken.
void TakeFieldBytes(const char* s, size_t n, const CsvSyntax& syntax, size_t& i,
                    size_t line, CsvRecord* record, CsvField* field,
                    FieldState& state, size_t& quote_line) {
  const char c = s[i];
  record->HasText = true;
  if (c == '"' && state == FieldState::Start) {
    state = FieldState::Quoted;
    field->At = i + 1;
    quote_line = line;
  } else if (c == '"' && record->Problem == RowFault::None) {
    record->Problem = RowFault::QuoteInField;
  } else if (state == FieldState::Closed && record->Problem == RowFault::None) {
    record->Problem = RowFault::TextAfterQuote;
  } else if (state != FieldState::Closed && c != '"') {
    state = FieldState::Plain;
    while (i + 1 < n && !syntax.Ends[static_cast<unsigned char>(s[i + 1])]) {
      ++i;
    }
  }
}

// Reads the CSV record that begins at *at, fields parted by separator, and
// moves *at and *line past it. A field is plain, with no quote in it, or
// quoted from its first byte to a closing quote, quotes inside it doubled;
// a quote anywhere else is the record's problem, not the start of a field
// that would run on into the next lines. A record longer than RowLimit is
// no longer split. False when a quote opened is never closed, at
// open_line.
bool NextCsvRecord(const std::string& source, const CsvSyntax& syntax,
                   size_t* at, size_t* line, CsvRecord* record,
                   size_t* open_line) {
  record->Line = *line;
  record->Count = 0;
  record->HasText = false;
  record->Problem = RowFault::None;
  const char* const s = source.data();
  const size_t n = source.size();
  size_t i = *at;
  const size_t start = i;
  CsvField* field = NewField(record, i);
  FieldState state = FieldState::Start;
  size_t quote_line = *line;
  while (i < n) {
    const char c = s[i];
    if (state == FieldState::Quoted) {
      PassQuoted(s, n, i, *line, field, state);
    } else if (c == '\n' || c == '\r') {
      // A line ends at LF, CR LF or CR.
      if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
      ++i;
      ++*line;
      break;
    } else if (c == syntax.Separator) {
      if (state != FieldState::Closed) field->Length = i - field->At;
      ++i;
      if (i - start <= RowLimit + 1) field = NewField(record, i);
      state = FieldState::Start;
    } else {
      TakeFieldBytes(s, n, syntax, i, *line, record, field, state, quote_line);
      ++i;
    }
  }
  if (state == FieldState::Quoted) {
    *open_line = quote_line;
    return false;
  }
  if (state != FieldState::Closed) {
    // The field ends before the line's end, or at the source's end.
    size_t end = i;
    while (end > field->At && end > start &&
           (s[end - 1] == '\n' || s[end - 1] == '\r')) {
      --end;
    }
    field->Length = end - field->At;
  }
  record->Bytes = i - start;
  *at = i;
  return true;
}

// A record of nothing but empty fields (an empty line, or the separators a
// spreadsheet writes for a formatted empty row) holds no row.
bool IsEmptyRecord(const CsvRecord& record) { return !record.HasText; }

// The separator of the header line that begins at start: of comma,
// semicolon and tab, the one that stands most often outside quotes there,
// a comma on a tie.
char FindSeparator(const std::string& source, size_t start) {
  const char separators[] = {',', ';', '\t'};
  size_t counts[] = {0, 0, 0};
  bool quoted = false;
  for (size_t i = start; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (counts[0] + counts[1] + counts[2] > 0) break;
      continue;  // an empty line before the header
    }
    for (size_t k = 0; k < 3; ++k) {
      if (c == separators[k]) ++counts[k];
    }
  }
  size_t best = 0;
  for (size_t k = 1; k < 3; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return separators[best];
}

// The text of column at of record, or empty where there is no such
// column: the source's bytes, or, where its quotes are doubled, buffer's.
std::string_view TakeField(const std::string& source, const CsvRecord& record,
                           int at, std::string* buffer) {
  if (at < 0) return std::string_view();
  const CsvField& field = record.Fields[static_cast<size_t>(at)];
  if (!field.Doubled) return {source.data() + field.At, field.Length};
  FieldText(source, field, buffer);
  return *buffer;
}

// Finds where the known columns stand in the header; false, after saying
// why in error, for a column unknown or named twice, or a header without
// the two names.
bool FindColumns(const std::string& source, const CsvRecord& header,
                 CsvColumns* columns, std::string* error) {
  const std::string header_line = "line " + std::to_string(header.Line);
  for (size_t column = 0; column < header.Count; ++column) {
    std::string name;
    FieldText(source, header.Fields[column], &name);
    const size_t known_at = ColumnOfHeading(name);
    if (known_at == ColumnCount) {
      *error = header_line + ": unknown column '" + name +
               "'; the columns are " + ColumnList();
      return false;
    }
    int* known = &columns->At[known_at];
    if (*known >= 0) {
      *error = header_line + ": column '" + name + "' twice";
      return false;
    }
    *known = static_cast<int>(column);
  }
  for (size_t k = 0; k < FieldCount; ++k) {
    if (RecordFields[k].Required && columns->At[k] < 0) {
      *error = header_line + ": the header names no real_name or no alias " +
               "column";
      return false;
    }
  }
  return true;
}

// Makes row of record, whose header has header_count columns: its fields,
// or why it cannot be used.
void TakeCsvRow(const std::string& source, const CsvRecord& record,
                size_t header_count, const CsvColumns& columns,
                RowBuffers* buffers, ImportRow* row) {
  row->Line = record.Line;
  row->Problem = RowProblem();
  if (record.Bytes > RowLimit) {
    row->Problem.Fault = RowFault::TooLong;
  } else if (record.Problem != RowFault::None) {
    row->Problem.Fault = record.Problem;
  } else if (record.Count != header_count) {
    row->Problem.Fault = RowFault::Columns;
    row->Problem.Count = record.Count;
    row->Problem.Expected = header_count;
  } else {
    for (size_t k = 0; k < ColumnCount; ++k) {
      row->Values[k] =
          TakeField(source, record, columns.At[k], &buffers->Values[k]);
    }
  }
}

}  // namespace

// The length of a UTF-8 byte-order mark at the start of source, or 0.
size_t MarkLength(const std::string& source) {
  return source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::string InvalidUtf8(const std::string& source, size_t at) {
  return "line " + std::to_string(LineOf(source, at)) +
         ": invalid UTF-8; a source in another encoding needs "
         "--source-encoding (a spreadsheet's plain CSV is often "
         "WINDOWS-1252)";
}

size_t LineOf(const std::string& source, size_t at) {
  return static_cast<size_t>(std::count(
             source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at),
             '\n')) +
         1;
}

namespace {

// Reads the next record that is not empty from at, moving at and line
// past it; false at the source's end, or, with error set, at a quote
// never closed.
bool NextRecord(const std::string& source, const CsvSyntax& syntax, size_t* at,
                size_t* line, CsvRecord* record, std::string* error) {
  size_t open_line = 0;
  do {
    if (*at >= source.size()) return false;
    if (!NextCsvRecord(source, syntax, at, line, record, &open_line)) {
      *error =
          "line " + std::to_string(open_line) + ": a quote is never closed";
      return false;
    }
  } while (IsEmptyRecord(*record));
  return true;
}

}  // namespace

SourceRead ReadCsvHeader(const std::string& source, const CsvDialect& dialect,
                         CsvHeader* header, std::string* error) {
  size_t at = MarkLength(source);
  header->Separator =
      dialect.Separator != '\0' ? dialect.Separator : FindSeparator(source, at);
  size_t line = 1;
  CsvRecord record;
  if (!NextRecord(source, CsvSyntax(header->Separator), &at, &line, &record,
                  error)) {
    if (!error->empty()) return SourceRead::Unreadable;
    *error = "no header row: the source is empty";
    return SourceRead::NoRows;
  }
  if (record.Problem != RowFault::None) {
    *error = "line " + std::to_string(record.Line) + ": " +
             RowProblemWords(RowProblem(record.Problem));
    return SourceRead::Unreadable;
  }
  if (!FindColumns(source, record, &header->Columns, error)) {
    return SourceRead::Unreadable;
  }
  header->Count = record.Count;
  header->RowsAt = at;
  header->Line = line;
  return SourceRead::Whole;
}

SourceRead ReadCsvRows(const std::string& source, const CsvDialect& dialect,
                       const RowSink& take, std::string* error) {
  size_t bad = 0;
  if (dialect.CheckUtf8 && !IsValidUtf8(source, &bad)) {
    *error = InvalidUtf8(source, bad);
    return SourceRead::Unreadable;
  }
  CsvHeader header;
  const SourceRead read = ReadCsvHeader(source, dialect, &header, error);
  if (read != SourceRead::Whole) return read;
  const CsvSyntax syntax(header.Separator);
  size_t at = header.RowsAt;
  size_t line = header.Line;
  CsvRecord record;
  RowBuffers buffers;
  ImportRow row;
  bool any = false;
  while (NextRecord(source, syntax, &at, &line, &record, error)) {
    any = true;
    TakeCsvRow(source, record, header.Count, header.Columns, &buffers, &row);
    take(row);
  }
  if (!error->empty()) return SourceRead::Unreadable;
  if (!any) {
    *error = "no rows after the header";
    return SourceRead::NoRows;
  }
  return SourceRead::Whole;
}

std::string RowProblemWords(const RowProblem& problem) {
  switch (problem.Fault) {
    case RowFault::None:
      break;
    case RowFault::TooLong:
      return "the row is longer than " + std::to_string(RowLimit) + " bytes";
    case RowFault::QuoteInField:
      return "a quote inside a field that does not begin with one";
    case RowFault::TextAfterQuote:
      return "text after the closing quote of a field";
    case RowFault::Columns:
      return std::to_string(problem.Count) + " columns, not " +
             std::to_string(problem.Expected);
    case RowFault::NotJson:
      return "not JSON";
    case RowFault::NotObject:
      return "not a JSON object";
    case RowFault::KeyTwice:
      return "key '" + problem.Key + "' twice";
    case RowFault::UnknownKey:
      return "unknown key '" + problem.Key + "'; the keys are " + ColumnList();
    case RowFault::KeyMissing:
      return problem.Key + ": missing";
    case RowFault::NotString:
      return problem.Key + ": not a string";
    case RowFault::SecNotWhole:
      return std::string(SchemaOf(RecordField::Sec).Key) +
             ": not a whole number";
    case RowFault::Value:
      return FieldProblemWords(problem.Value);
  }
  return "";
}
