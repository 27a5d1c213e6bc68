// Records as text, CSV and JSON Lines.
#include "ctl/text/record_formats.h"

#include <nlohmann/json.hpp>

#include "datafile/decimal.h"
#include "datafile/record_line.h"
#include "system/standard_streams.h"

namespace {

// Writes bytes as one CSV field in UTF-8, quoted only when it holds a
// comma, a quote, a CR or an LF, with its quotes doubled.
char* QuoteCsvField(char* out, char* end);

char* WriteCsvField(const CodePage& page, const unsigned char* bytes,
                    size_t count, char* out) {
  bool special = false;
  char* end = page.WriteText(bytes, count, out, &special);
  return special ? QuoteCsvField(out, end) : end;
}

char* WriteCsvName(const CodePage& page, const ShortString& name, char* out) {
  return WriteCsvField(page, name.Chars, name.Length, out);
}

// Writes the field written at out again, quoted, over itself.
char* QuoteCsvField(char* out, char* end) {
  // Rare: written again, quoted, from a copy.
  const std::string text(out, static_cast<size_t>(end - out));
  *out++ = '"';
  for (char c : text) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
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

char* WriteRecordAs(RecordFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number, char* out) {
  switch (format) {
    case RecordFormat::Text: {
      // The editor's line, whose blanks pad names by characters; without
      // the CR of its line end.
      // On a terminal, control characters in caret form, as the editor
      // shows them there.
      char line[RecordLineRoom];
      AliasRecord shown;
      const bool carets =
          StandardOutputIsTerminal() && CaretForm(record, shown);
      const size_t length =
          FormatRecordLine(carets ? shown : record, number, line);
      out = page.WriteText(reinterpret_cast<const unsigned char*>(line),
                           length - 2, out);
      *out++ = '\n';
      return out;
    }
    case RecordFormat::Csv:
      out = WriteDecimal(static_cast<uint64_t>(number), out);
      *out++ = ',';
      out = WriteCsvName(page, record.RealName, out);
      *out++ = ',';
      out = WriteCsvName(page, record.Alias, out);
      *out++ = ',';
      out = WriteDecimal(record.Sec, out);
      *out++ = ',';
      out = WriteCsvField(page, &record.Exp, 1, out);
      *out++ = '\r';
      *out++ = '\n';
      return out;
    case RecordFormat::Json: {
      nlohmann::ordered_json object;
      object["record"] = number;
      object["real_name"] = TextOf(page, record.RealName);
      object["alias"] = TextOf(page, record.Alias);
      object["sec"] = record.Sec;
      object["exp"] = TextOf(page, record.Exp);
      const std::string line = object.dump();
      line.copy(out, line.size());
      out += line.size();
      *out++ = '\n';
      return out;
    }
  }
  return out;
}

void AppendRecordAs(RecordFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out) {
  char room[RecordRoom];
  char* end = WriteRecordAs(format, page, record, number, room);
  out->append(room, static_cast<size_t>(end - room));
}
