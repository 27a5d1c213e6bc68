// Parsing an import's source: RFC 4180 CSV by hand, JSON Lines with
// nlohmann/json.
#include "ctl/import_source.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "ctl/code_page.h"

namespace {

// One CSV record: its fields and the line it began on. The fields are kept
// from record to record, so that reading a source allocates nothing a row.
struct CsvRecord {
  size_t Line = 0;
  std::vector<std::string> Fields;  // the first Count are the record's
  size_t Count = 0;
  size_t Bytes = 0;  // how long it was in the source
};

// Begins a new field of record, empty.
std::string* NewField(CsvRecord* record) {
  // The vector grows only for a record wider than those before it; otherwise an old string is
  // reused. Growing may move the strings, so a pointer from an earlier call must not be used after
  // this one.
  if (record->Count == record->Fields.size()) record->Fields.emplace_back();
  std::string* field = &record->Fields[record->Count++];
  field->clear();
  return field;
}

// Reads the CSV record that begins at *at, and moves *at and *line past
// it; false when a quote opened in it is never closed, at open_line.
bool NextCsvRecord(const std::string& source, size_t* at, size_t* line,
                   CsvRecord* record, size_t* open_line) {
  record->Line = *line;
  record->Count = 0;
  size_t i = *at;
  const size_t start = i;
  std::string* field = NewField(record);
  bool quoted = false;
  bool ended = false;
  size_t quote_line = *line;
  while (i < source.size() && !ended) {
    const char c = source[i];
    if (quoted) {
      // A doubled quote stands for one quote: "a""b" gives a"b. It must be tested before the lone
      // quote below, which would end the quoted part.
      if (c == '"' && i + 1 < source.size() && source[i + 1] == '"') {
        field->push_back('"');
        i += 2;
        continue;
      }
      if (c == '"') {
        quoted = false;
      } else {
        // An LF within quotes is data and does not end the record, but it still moves the line
        // count on for the records after it.
        if (c == '\n') ++*line;
        field->push_back(c);
      }
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = true;
      // An unclosed quote swallows the rest of the source, so the line it opened on is kept for
      // the message.
      quote_line = *line;
    } else if (c == ',') {
      field = NewField(record);
    } else if (c == '\n' || c == '\r') {
      // A line ends at LF, CR LF or CR.
      if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
      ++*line;
      ended = true;
    } else {
      field->push_back(c);
    }
    ++i;
  }
  if (quoted) {
    *open_line = quote_line;
    return false;
  }
  // Counts source bytes, with quotes, commas and the line end, so it can exceed the total length
  // of the fields.
  record->Bytes = i - start;
  *at = i;
  return true;
}

// An empty line holds no record.
bool IsEmptyLine(const CsvRecord& record) {
  // A line of just "" looks the same here and is skipped too. No good row is lost by that, since
  // the header must name at least two columns.
  return record.Count == 1 && record.Fields[0].empty();
}

// The line, from 1, that byte at of source stands on.
size_t LineOf(const std::string& source, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (source[i] == '\n') ++line;
  }
  return line;
}

// Where each known column stands in the header, or -1.
struct Columns {
  int Real = -1;
  int Alias = -1;
  int Sec = -1;
  int Exp = -1;
};

// The caller must have found record.Count equal to the header's: strings past Count are left from
// earlier records. A column the header lacks, at -1, gives an empty field.
void TakeField(const CsvRecord& record, int at, std::string* field) {
  if (at >= 0) {
    field->assign(record.Fields[static_cast<size_t>(at)]);
  } else {
    field->clear();
  }
}

}  // namespace

// A fault of one row goes into its Problem and reading continues; a fault of the source ends it
// with false and *error. Rows may have reached take before that, so the caller must wait for true
// before using them. *error must be empty on entry, since it is tested below to tell a failure
// from the end.
bool ReadCsvRows(const std::string& source, bool check_utf8,
                 const RowSink& take, std::string* error) {
  size_t bad = 0;
  if (check_utf8 && !IsValidUtf8(source, &bad)) {
    const size_t line = LineOf(source, bad);
    *error = "line " + std::to_string(line) + ": invalid UTF-8";
    return false;
  }
  size_t at = 0;
  size_t line = 1;
  size_t open_line = 0;
  // False means either the end of the source or an unclosed quote; only the latter sets *error.
  const auto next = [&](CsvRecord* record) {
    do {
      if (at >= source.size()) return false;
      if (!NextCsvRecord(source, &at, &line, record, &open_line)) {
        *error =
            "line " + std::to_string(open_line) + ": a quote is never closed";
        return false;
      }
    } while (IsEmptyLine(*record));
    return true;
  };
  CsvRecord header;
  if (!next(&header)) {
    if (error->empty()) *error = "no header row: the source is empty";
    return false;
  }
  Columns columns;
  for (size_t column = 0; column < header.Count; ++column) {
    const std::string& name = header.Fields[column];
    int* known = name == "real_name" ? &columns.Real
                 : name == "alias"   ? &columns.Alias
                 : name == "sec"     ? &columns.Sec
                 : name == "exp"     ? &columns.Exp
                                     : nullptr;
    // A record column is accepted and its values ignored, but it still counts towards the columns
    // each row must have.
    if (name == "record") continue;
    if (known == nullptr) {
      *error = "line 1: unknown column '" + name + "'";
      return false;
    }
    if (*known >= 0) {
      *error = "line 1: column '" + name + "' twice";
      return false;
    }
    *known = static_cast<int>(column);
  }
  if (columns.Real < 0 || columns.Alias < 0) {
    *error = "line 1: the header names no real_name or no alias column";
    return false;
  }
  CsvRecord record;
  // One row serves the whole loop. When Problem is set, the other fields may still hold an earlier
  // row's values, so take must look at Problem first.
  ImportRow row;
  bool any = false;
  while (next(&record)) {
    any = true;
    row.Line = record.Line;
    row.Problem.clear();
    if (record.Bytes > RowLimit) {
      row.Problem =
          "the row is longer than " + std::to_string(RowLimit) + " bytes";
    } else if (record.Count != header.Count) {
      row.Problem = std::to_string(record.Count) + " columns, not " +
                    std::to_string(header.Count);
    } else {
      TakeField(record, columns.Real, &row.Real);
      TakeField(record, columns.Alias, &row.Alias);
      TakeField(record, columns.Sec, &row.Sec);
      TakeField(record, columns.Exp, &row.Exp);
    }
    take(row);
  }
  // An unclosed quote ends the loop just as the end of the source does, so it is told apart here,
  // before the test for no rows.
  if (!error->empty()) return false;
  if (!any) {
    *error = "no rows after the header";
    return false;
  }
  return true;
}

bool ReadJsonRows(const std::string& source, const RowSink& take,
                  std::string* error) {
  size_t bad = 0;
  if (!IsValidUtf8(source, &bad)) {
    const size_t line = LineOf(source, bad);
    *error = "line " + std::to_string(line) + ": invalid UTF-8";
    return false;
  }
  size_t line = 0;
  bool any = false;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(at, end - at);
    // Steps over the LF; after a last line without one this passes the size, which ends the loop.
    at = end + 1;
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // Blank lines are skipped only after being counted, so later rows keep their true line
    // numbers.
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    any = true;
    ImportRow row;
    row.Line = line;
    if (text.size() > RowLimit) {
      row.Problem =
          "the line is longer than " + std::to_string(RowLimit) + " bytes";
      take(row);
      continue;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, and so spoils one row
    // instead of ending the import.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
      row.Problem = "not JSON";
    } else if (!value.is_object()) {
      row.Problem = "not a JSON object";
    }
    const char* const names[] = {"real_name", "alias", "exp"};
    std::string* const fields[] = {&row.Real, &row.Alias, &row.Exp};
    // Stops at the first problem, so a row reports just one. The first two names are required;
    // exp, at k = 2, may be missing.
    for (int k = 0; k < 3 && row.Problem.empty(); ++k) {
      const auto found = value.find(names[k]);
      if (found == value.end()) {
        if (k < 2) row.Problem = std::string(names[k]) + ": missing";
      } else if (!found->is_string()) {
        row.Problem = std::string(names[k]) + ": not a string";
      } else {
        *fields[k] = found->get<std::string>();
      }
    }
    if (row.Problem.empty()) {
      const auto sec = value.find("sec");
      if (sec != value.end()) {
        // 7 passes, but 7.0 is parsed as floating point and "7" as a string, so both are refused.
        if (!sec->is_number_integer()) {
          row.Problem = "sec: not a whole number";
        } else {
          row.Sec = std::to_string(sec->get<long long>());
        }
      }
    }
    take(row);
  }
  if (!any) {
    *error = "no rows: the source is empty";
    return false;
  }
  return true;
}
