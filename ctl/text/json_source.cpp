// Reading an import's source of JSON Lines, one object a line, with
// nlohmann/json.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "ctl/text/code_page.h"
#include "ctl/text/import_source.h"
#include "ctl/text/source_parts.h"

namespace {

bool IsJsonBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the JSON string whose opening quote is at i, past its closing
// quote, or npos.
size_t StringEnd(const std::string& s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return std::string::npos;
}

// The end of the JSON value that begins at i: an object or an array to its
// matching bracket, a string to its quote, anything else to the next
// separator or blank; npos when a bracket or a quote is never closed.
size_t ValueEnd(const std::string& s, size_t i) {
  if (s[i] == '"') return StringEnd(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && !IsJsonBlank(s[i]) && s[i] != ',' && s[i] != ']' &&
           s[i] != '}') {
      ++i;
    }
    return i;
  }
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '"') {
      i = StringEnd(s, i);
      if (i == std::string::npos) return i;
      --i;
    } else if (s[i] == '{' || s[i] == '[') {
      ++depth;
    } else if ((s[i] == '}' || s[i] == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Parses the JSON text of one value, noting the keys of its object as the
// parser meets them: a key given twice is lost in the value it makes, so
// the first such key goes to twice.
nlohmann::json ParseNotingKeys(const std::string& text,
                               std::vector<std::string>* keys,
                               std::string* twice) {
  const nlohmann::json::parser_callback_t note =
      [&](int depth, nlohmann::json::parse_event_t event,
          nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1) {
          const std::string key = parsed.get<std::string>();
          if (std::find(keys->begin(), keys->end(), key) != keys->end() &&
              twice->empty()) {
            *twice = key;
          }
          keys->push_back(key);
        }
        return true;
      };
  return nlohmann::json::parse(text, note, false);
}

// Takes the fields of a row from object: the strings first, then Sec as a
// whole number; what is missing or of another type is the row's problem.
void TakeJsonFields(const nlohmann::json& object, RowBuffers* buffers,
                    ImportRow* row) {
  for (const bool numbers : {false, true}) {
    for (size_t k = 0; k < FieldCount; ++k) {
      const FieldSchema& schema = RecordFields[k];
      const bool number = schema.Field == RecordField::Sec;
      if (number != numbers) continue;
      const auto found = object.find(schema.Key);
      if (found == object.end()) {
        if (!schema.Required) continue;
        row->Problem = RowProblem(RowFault::KeyMissing, schema.Key);
        return;
      }
      if (number && !found->is_number_integer()) {
        row->Problem.Fault = RowFault::SecNotWhole;
        return;
      }
      if (!number && !found->is_string()) {
        row->Problem = RowProblem(RowFault::NotString, schema.Key);
        return;
      }
      buffers->Values[k] = number ? std::to_string(found->get<long long>())
                                  : found->get<std::string>();
      row->Values[k] = buffers->Values[k];
    }
  }
}

// Makes row of the JSON text of one value: an object with the known keys,
// each once. False when the text is not JSON at all.
bool TakeJsonRow(const std::string& text, RowBuffers* buffers, ImportRow* row) {
  for (std::string_view& value : row->Values) value = {};
  if (text.size() > RowLimit) {
    row->Problem.Fault = RowFault::TooLong;
    return true;
  }
  std::vector<std::string> keys;
  std::string twice;
  const nlohmann::json value = ParseNotingKeys(text, &keys, &twice);
  if (value.is_discarded()) {
    row->Problem.Fault = RowFault::NotJson;
    return false;
  }
  if (!value.is_object()) {
    row->Problem.Fault = RowFault::NotObject;
  } else if (!twice.empty()) {
    row->Problem = RowProblem(RowFault::KeyTwice, twice);
  } else {
    for (const std::string& key : keys) {
      if (ColumnOfKey(key) == ColumnCount) {
        row->Problem = RowProblem(RowFault::UnknownKey, key);
        return true;
      }
    }
    TakeJsonFields(value, buffers, row);
  }
  return true;
}

// Makes row of the JSON value at at, and returns where the next one may
// begin. What does not parse is a bad row to the end of its line (a value
// never closed, its first line), and the rows go on after it.
size_t TakeJsonValue(const std::string& source, size_t at, RowBuffers* buffers,
                     ImportRow* row) {
  const size_t end = ValueEnd(source, at);
  if (end != std::string::npos) {
    row->Problem = RowProblem();
    if (TakeJsonRow(source.substr(at, end - at), buffers, row)) return end;
  } else {
    row->Problem.Fault = RowFault::NotJson;
  }
  const size_t line_end = source.find('\n', at);
  return line_end == std::string::npos ? source.size() : line_end;
}

}  // namespace

SourceRead ReadJsonRows(const std::string& source, const RowSink& take,
                        std::string* error) {
  size_t bad = 0;
  if (!IsValidUtf8(source, &bad)) {
    *error = InvalidUtf8(source, bad);
    return SourceRead::Unreadable;
  }
  size_t at = MarkLength(source);
  // The line of at, kept as at moves on.
  size_t line = 1;
  size_t line_at = 0;
  const auto line_of = [&](size_t to) {
    line += static_cast<size_t>(
        std::count(source.begin() + static_cast<std::ptrdiff_t>(line_at),
                   source.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    line_at = to;
    return line;
  };
  const auto skip_blanks = [&] {
    while (at < source.size() && IsJsonBlank(source[at])) ++at;
  };
  bool any = false;
  RowBuffers buffers;
  ImportRow row;
  // One JSON array of the rows, or the rows one after another (JSON Lines,
  // or objects over many lines each, as jq writes them).
  skip_blanks();
  bool in_array = at < source.size() && source[at] == '[';
  if (in_array) ++at;
  for (;;) {
    skip_blanks();
    if (at >= source.size()) break;
    if (in_array && source[at] == ']') {
      ++at;
      in_array = false;
      continue;
    }
    if (in_array && source[at] == ',' && any) {
      ++at;
      continue;
    }
    any = true;
    row.Line = line_of(at);
    at = TakeJsonValue(source, at, &buffers, &row);
    take(row);
  }
  if (!any) {
    *error = "no rows: the source is empty";
    return SourceRead::NoRows;
  }
  return SourceRead::Whole;
}
