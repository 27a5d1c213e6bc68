// Parsing an import's source: RFC 4180 CSV by hand, JSON Lines with
// nlohmann/json.
#include "ctl/import_source.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "ctl/code_page.h"

namespace {

// One CSV record: its fields and the line it began on.
struct CsvRecord {
  size_t Line;
  std::vector<std::string> Fields;
  size_t Bytes;  // how long it was in the source
};

// Splits source into CSV records; false when a quote is left open.
bool SplitCsv(const std::string& source, std::vector<CsvRecord>* records,
              size_t* open_line) {
  size_t line = 1;
  size_t i = 0;
  records->reserve(
      static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1);
  while (i < source.size()) {
    CsvRecord record = {line, {}, 0};
    record.Fields.reserve(5);
    const size_t start = i;
    std::string field;
    bool quoted = false;
    bool ended = false;
    size_t quote_line = line;
    while (i < source.size() && !ended) {
      const char c = source[i];
      if (quoted) {
        if (c == '"' && i + 1 < source.size() && source[i + 1] == '"') {
          field.push_back('"');
          i += 2;
          continue;
        }
        if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line;
          field.push_back(c);
        }
        ++i;
        continue;
      }
      if (c == '"') {
        quoted = true;
        quote_line = line;
      } else if (c == ',') {
        record.Fields.push_back(std::move(field));
        field.clear();
      } else if (c == '\n' || c == '\r') {
        // A line ends at LF, CR LF or CR.
        if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
        ++line;
        ended = true;
      } else {
        field.push_back(c);
      }
      ++i;
    }
    if (quoted) {
      *open_line = quote_line;
      return false;
    }
    record.Fields.push_back(std::move(field));
    record.Bytes = i - start;
    // An empty line holds no record.
    if (!(record.Fields.size() == 1 && record.Fields[0].empty())) {
      records->push_back(std::move(record));
    }
  }
  return true;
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

std::string TakeField(std::vector<std::string>* fields, int at) {
  return at >= 0 ? std::move((*fields)[static_cast<size_t>(at)])
                 : std::string();
}

}  // namespace

bool ReadCsvRows(const std::string& source, bool check_utf8,
                 std::vector<ImportRow>* rows, std::string* error) {
  size_t bad = 0;
  if (check_utf8 && !IsValidUtf8(source, &bad)) {
    const size_t line = LineOf(source, bad);
    *error = "line " + std::to_string(line) + ": invalid UTF-8";
    return false;
  }
  std::vector<CsvRecord> records;
  size_t open_line = 0;
  if (!SplitCsv(source, &records, &open_line)) {
    *error = "line " + std::to_string(open_line) + ": a quote is never closed";
    return false;
  }
  if (records.empty()) {
    *error = "no header row: the source is empty";
    return false;
  }
  Columns columns;
  const std::vector<std::string>& header = records[0].Fields;
  for (size_t at = 0; at < header.size(); ++at) {
    const std::string& name = header[at];
    int* column = name == "real_name" ? &columns.Real
                  : name == "alias"   ? &columns.Alias
                  : name == "sec"     ? &columns.Sec
                  : name == "exp"     ? &columns.Exp
                                      : nullptr;
    if (name == "record") continue;
    if (column == nullptr) {
      *error = "line 1: unknown column '" + name + "'";
      return false;
    }
    if (*column >= 0) {
      *error = "line 1: column '" + name + "' twice";
      return false;
    }
    *column = static_cast<int>(at);
  }
  if (columns.Real < 0 || columns.Alias < 0) {
    *error = "line 1: the header names no real_name or no alias column";
    return false;
  }
  if (records.size() == 1) {
    *error = "no rows after the header";
    return false;
  }
  rows->reserve(records.size() - 1);
  for (size_t r = 1; r < records.size(); ++r) {
    CsvRecord& record = records[r];
    ImportRow row;
    row.Line = record.Line;
    if (record.Bytes > RowLimit) {
      row.Problem =
          "the row is longer than " + std::to_string(RowLimit) + " bytes";
    } else if (record.Fields.size() != header.size()) {
      row.Problem = std::to_string(record.Fields.size()) + " columns, not " +
                    std::to_string(header.size());
    } else {
      row.Real = TakeField(&record.Fields, columns.Real);
      row.Alias = TakeField(&record.Fields, columns.Alias);
      row.Sec = TakeField(&record.Fields, columns.Sec);
      row.Exp = TakeField(&record.Fields, columns.Exp);
    }
    rows->push_back(row);
  }
  return true;
}

bool ReadJsonRows(const std::string& source, std::vector<ImportRow>* rows,
                  std::string* error) {
  size_t bad = 0;
  if (!IsValidUtf8(source, &bad)) {
    const size_t line = LineOf(source, bad);
    *error = "line " + std::to_string(line) + ": invalid UTF-8";
    return false;
  }
  size_t line = 0;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(at, end - at);
    at = end + 1;
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    ImportRow row;
    row.Line = line;
    if (text.size() > RowLimit) {
      row.Problem =
          "the line is longer than " + std::to_string(RowLimit) + " bytes";
      rows->push_back(row);
      continue;
    }
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
      row.Problem = "not JSON";
    } else if (!value.is_object()) {
      row.Problem = "not a JSON object";
    }
    const char* const names[] = {"real_name", "alias", "exp"};
    std::string* const fields[] = {&row.Real, &row.Alias, &row.Exp};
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
        if (!sec->is_number_integer()) {
          row.Problem = "sec: not a whole number";
        } else {
          row.Sec = std::to_string(sec->get<long long>());
        }
      }
    }
    rows->push_back(row);
  }
  if (rows->empty()) {
    *error = "no rows: the source is empty";
    return false;
  }
  return true;
}
