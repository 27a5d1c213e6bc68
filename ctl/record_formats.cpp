// Records as text, CSV and JSON Lines.
#include "ctl/record_formats.h"

#include <nlohmann/json.hpp>

#include "dialogue/record_line.h"

namespace {

// Appends text as one CSV field, quoted only when it holds a comma, a
// quote, a CR or an LF, with its quotes doubled.
void AppendCsvField(const std::string& text, std::string* out) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string TextOf(const CodePage& page, const ShortString& name) {
  std::string text;
  page.AppendText(name.Chars, name.Length, &text);
  return text;
}

std::string TextOf(const CodePage& page, unsigned char byte) {
  std::string text;
  page.AppendText(&byte, 1, &text);
  return text;
}

}  // namespace

bool ParseRecordFormat(const std::string& name, RecordFormat* format) {
  if (name == "text") {
    *format = RecordFormat::Text;
  } else if (name == "csv") {
    *format = RecordFormat::Csv;
  } else if (name == "json") {
    *format = RecordFormat::Json;
  } else {
    return false;
  }
  return true;
}

void AppendHeader(RecordFormat format, std::string* out) {
  if (format == RecordFormat::Csv)
    out->append("record,real_name,alias,sec,exp\r\n");
}

void AppendRecordAs(RecordFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out) {
  switch (format) {
    case RecordFormat::Text: {
      // The editor's line, whose blanks pad names by characters; without
      // the CR of its line end.
      unsigned char line[RecordLineRoom];
      const size_t length = FormatRecordLine(record, number, line);
      page.AppendText(line, length - 2, out);
      out->push_back('\n');
      break;
    }
    case RecordFormat::Csv:
      out->append(std::to_string(number));
      out->push_back(',');
      AppendCsvField(TextOf(page, record.RealName), out);
      out->push_back(',');
      AppendCsvField(TextOf(page, record.Alias), out);
      out->push_back(',');
      out->append(std::to_string(record.Sec));
      out->push_back(',');
      AppendCsvField(TextOf(page, record.Exp), out);
      out->append("\r\n");
      break;
    case RecordFormat::Json: {
      nlohmann::ordered_json object;
      object["record"] = number;
      object["real_name"] = TextOf(page, record.RealName);
      object["alias"] = TextOf(page, record.Alias);
      object["sec"] = record.Sec;
      object["exp"] = TextOf(page, record.Exp);
      out->append(object.dump());
      out->push_back('\n');
      break;
    }
  }
}
