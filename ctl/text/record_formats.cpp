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

// The bytes of a field that is text (a name, or Exp): where they lie and
// how many there are.
const unsigned char* TextBytes(const AliasRecord& record, RecordField field,
                               size_t* count) {
  switch (field) {
    case RecordField::RealName:
      *count = record.RealName.Length;
      return record.RealName.Chars;
    case RecordField::Alias:
      *count = record.Alias.Length;
      return record.Alias.Chars;
    case RecordField::Sec:
      break;
    case RecordField::Exp:
      *count = 1;
      return &record.Exp;
  }
  *count = 0;
  return nullptr;
}

// A field's text, in UTF-8.
std::string FieldText(const CodePage& page, const AliasRecord& record,
                      RecordField field) {
  size_t count = 0;
  const unsigned char* bytes = TextBytes(record, field, &count);
  std::string text;
  page.AppendText(bytes, count, &text);
  return text;
}

// Writes a field as a CSV field: Sec in decimal, the others as text.
char* WriteCsvValue(const CodePage& page, const AliasRecord& record,
                    RecordField field, char* out) {
  if (field == RecordField::Sec) return WriteDecimal(record.Sec, out);
  size_t count = 0;
  const unsigned char* bytes = TextBytes(record, field, &count);
  return WriteCsvField(page, bytes, count, out);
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
  if (format == RecordFormat::Csv) out->append(CsvHeading() + "\r\n");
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
      for (const FieldSchema& field : RecordFields) {
        *out++ = ',';
        out = WriteCsvValue(page, record, field.Field, out);
      }
      *out++ = '\r';
      *out++ = '\n';
      return out;
    case RecordFormat::Json: {
      nlohmann::ordered_json object;
      object[ColumnKey(RecordColumn)] = number;
      for (const FieldSchema& field : RecordFields) {
        if (field.Field == RecordField::Sec) {
          object[field.Key] = record.Sec;
        } else {
          object[field.Key] = FieldText(page, record, field.Field);
        }
      }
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
