// Showing the records as the text of an edit, and reading them back.
#include "ctl/edit_text.h"

#include <cstdio>
#include <cstring>

#include "ctl/import_source.h"
#include "ctl/name_table.h"
#include "ctl/new_records.h"
#include "ctl/record_formats.h"
#include "datafile/file_rules.h"

namespace {

// Names are padded to the limit, so that a name of 25 characters fills
// its column and a longer one shows at once.
constexpr size_t NameColumn = NameLimit;

// How many characters UTF-8 text holds.
size_t CharactersOf(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so é, stored as C3 A9, counts
  // once. A plain size() would make the columns of accented names too narrow.
  size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The field's form in the text: quoted when the field would not read back
// as itself unquoted, \xNN for what does not show as itself.
std::string ShownField(const CodePage& page, const unsigned char* bytes,
                       size_t count) {
  // SplitLine trims blanks around an unquoted field and ends it at |, so a field with either must
  // be quoted to come back whole. The count test comes first because an empty field has no
  // bytes[0].
  bool quoted = count > 0 && (bytes[0] == ' ' || bytes[count - 1] == ' ');
  for (size_t i = 0; i < count && !quoted; ++i) {
    quoted = bytes[i] == '|' || bytes[i] == '"';
  }
  std::string text;
  if (quoted) text += '"';
  for (size_t i = 0; i < count;) {
    const size_t length = page.ShownLength(bytes + i, count - i);
    // Backslash and quote are escaped even in an unquoted field, because DecodeField takes a
    // backslash anywhere as the start of an escape.
    if (length == 1 && (bytes[i] == '\\' || bytes[i] == '"')) {
      text += '\\';
      text += static_cast<char>(bytes[i]);
    } else if (length > 0) {
      page.AppendText(bytes + i, length, &text);
    } else {
      // Five chars hold the backslash, the x, two hex digits and the closing zero. A shown length
      // of 0 means the byte has no text form, and the loop then steps over that one byte.
      char escape[5];
      snprintf(escape, sizeof(escape), "\\x%02X", bytes[i]);
      text += escape;
    }
    i += length > 0 ? length : 1;
  }
  if (quoted) text += '"';
  return text;
}

// The width is in characters, not bytes. A field longer than the width is written whole, which
// pushes the rest of its line to the right.
void AppendPadded(const std::string& field, size_t width, std::string* out) {
  out->append(field);
  const size_t characters = CharactersOf(field);
  if (characters < width) out->append(width - characters, ' ');
}

// The path as a # line can hold it: no line breaks, no control bytes.
std::string PathForComment(const std::string& path) {
  // A line break in the path would end the comment, and the rest of the path would then be parsed
  // as a record line. Bytes of 128 and above stay, since the cast makes them compare as positive
  // numbers.
  std::string shown = path;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

// Gives -1 for what is not a hex digit, which also covers the end of the text as DecodeField calls
// it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns a field's text, without its quotes, into the code page's bytes:
// the text converted, each escape the byte or character it stands for.
bool DecodeField(const CodePage& page, const std::string& text,
                 std::string* bytes, std::string* error) {
  bytes->clear();
  // Plain characters gather in run, so that a character of several UTF-8 bytes reaches ToBytes
  // whole and not byte by byte.
  std::string run;
  std::string converted;
  const auto flush = [&]() {
    if (run.empty()) return true;
    if (!page.ToBytes(run, &converted, error)) return false;
    bytes->append(converted);
    run.clear();
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      run += text[i];
      continue;
    }
    // A backslash at the very end gives a next of zero, which matches no escape and so ends in the
    // error below.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '\\' || next == '"') {
      run += next;
      ++i;
      continue;
    }
    // Both digits are looked at only within the text, so a cut-off \x4 leaves low at -1 and is
    // refused.
    const int high = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    const int low = i + 3 < text.size() ? HexDigit(text[i + 3]) : -1;
    if (next != 'x' || high < 0 || low < 0) {
      *error = "a backslash begins \\\\, \\\" or \\xNN, with two hex digits";
      return false;
    }
    // What was gathered before the escape must be converted and appended first, or the raw byte
    // would land ahead of it. The byte itself bypasses the page: \x41 gives 4 * 16 + 1 = 65
    // whatever the code page.
    if (!flush()) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
    // Three here and one from the loop pass the four characters of \xNN.
    i += 3;
  }
  return flush();
}

// A line of the text split into its fields' text, unquoted, escapes kept.
bool SplitLine(const std::string& line, std::vector<std::string>* fields,
               std::string* error) {
  // Fields are what stands between the bars, so "a|" gives two, the second empty, and an empty
  // line gives one empty field. Escapes are left for DecodeField, which needs to tell \" from a
  // closing quote already removed.
  fields->clear();
  const size_t n = line.size();
  size_t i = 0;
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string field;
    if (i < n && line[i] == '"') {
      // A backslash takes the next character with it, so \" does not close the field. With a
      // backslash last on the line j can end one past n, which is why the test below is >= and not
      // ==.
      size_t j = i + 1;
      while (j < n && line[j] != '"') j += line[j] == '\\' ? 2U : 1U;
      if (j >= n) {
        *error = "a quote is never closed";
        return false;
      }
      field = line.substr(i + 1, j - i - 1);
      i = j + 1;
      while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < n && line[i] != '|') {
        *error = "text after the closing quote of a name";
        return false;
      }
    } else {
      // Outside quotes the next bar ends the field even after a backslash. A bar within a name
      // needs quotes, or \x7C.
      size_t j = line.find('|', i);
      if (j == std::string::npos) j = n;
      // Cutting the blanks at the end removes the padding that AppendPadded wrote, so an untouched
      // name compares equal to the stored one.
      size_t end = j;
      while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
      field = line.substr(i, end - i);
      i = j;
    }
    fields->push_back(field);
    if (i >= n) return true;
    ++i;  // the |
  }
}

// A line of the text, its fields as bytes of the code page.
struct ParsedLine {
  // Line of the edited text, used to place errors and to name the other line in messages about
  // duplicates.
  size_t Line = 0;
  // Number of the record read, counted from 1, or 0 for a new record. ReadNumber has checked it
  // against the count, so From - 1 can index the records.
  RecordNo From = 0;
  std::string Real;
  std::string Alias;
  std::string Sec;  // decimal text
  // May hold none or several bytes at this stage; MakeLineRecord decides what is accepted.
  std::string Exp;
};

bool SameBytes(const std::string& bytes, const ShortString& name) {
  return bytes.size() == name.Length &&
         memcmp(bytes.data(), name.Chars, name.Length) == 0;
}

// Sec is compared as text, so "030" for a stored 30 counts as a change and goes through MakeSec.
bool SameAsRead(const ParsedLine& line, const AliasRecord& record) {
  return SameBytes(line.Real, record.RealName) &&
         SameBytes(line.Alias, record.Alias) &&
         line.Sec == std::to_string(record.Sec) && line.Exp.size() == 1 &&
         static_cast<unsigned char>(line.Exp[0]) == record.Exp;
}

// Reads the NUM field: a record read, or + for a new one.
bool ReadNumber(const std::string& text, size_t count, RecordNo* from,
                std::string* error) {
  if (text == "+") {
    *from = 0;
    return true;
  }
  // Allowing digits alone and at most nine of them means stoll can neither throw nor overflow: the
  // largest value is 999999999. It also keeps out signs and blanks.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    *error = "NUM must be a record's number, or + for a new record";
    return false;
  }
  *from = std::stoll(text);
  // Zero is refused here because From uses it to mean a new record.
  if (*from < 1 || static_cast<size_t>(*from) > count) {
    *error = "there is no record " + text + " (" + std::to_string(count) +
             " records were read); + makes a new one";
    return false;
  }
  return true;
}

// Parses the lines of the text form.
void ParseTextLines(const CodePage& page, const std::string& text, size_t count,
                    std::vector<ParsedLine>* lines,
                    std::vector<EditError>* errors) {
  std::vector<std::string> fields;
  std::string error;
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Blank and # lines are counted too, so the number is the line's place in the text, as
    // MarkErrors counts it.
    ++number;
    // An editor may have saved the file with CRLF line ends; the \r would otherwise become part of
    // the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    // This also passes over the #! notes that AppendEditText and MarkErrors put in.
    if (first == std::string::npos || line[first] == '#') continue;
    ParsedLine parsed;
    parsed.Line = number;
    error.clear();
    bool good = SplitLine(line, &fields, &error);
    if (good && fields.size() != 5) {
      error = std::to_string(fields.size()) +
              " fields, not 5: NUM | REAL NAME | ALIAS | SEC | EXP";
      good = false;
    }
    std::string num;
    // The steps are chained so that the first failure keeps its message. A wrong line is reported
    // and left out of lines, and parsing goes on, so one pass gathers the errors of the other
    // lines as well.
    good = good && DecodeField(page, fields[0], &num, &error) &&
           ReadNumber(num, count, &parsed.From, &error);
    const char* const names[] = {"real name", "alias", "sec", "exp"};
    std::string* const into[] = {&parsed.Real, &parsed.Alias, &parsed.Sec,
                                 &parsed.Exp};
    for (size_t k = 0; k < 4 && good; ++k) {
      good = DecodeField(page, fields[k + 1], into[k], &error);
      if (!good) error = std::string(names[k]) + ": " + error;
    }
    if (!good) {
      errors->push_back({number, error});
      continue;
    }
    lines->push_back(std::move(parsed));
  }
}

// Parses the lines of the CSV form: the export's columns, record first.
void ParseCsvLines(const CodePage& page, const std::string& text,
                   const AliasRecord* records, size_t count,
                   std::vector<ParsedLine>* lines,
                   std::vector<EditError>* errors) {
  // #! lines are notes for the operator; blank, they keep the lines'
  // numbers.
  std::string source = text;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    // Blanking in place keeps the line breaks and any \r, so the line numbers in ImportRow still
    // fit the text the operator sees.
    if (source.compare(at, 2, "#!") == 0) {
      for (size_t i = at; i < end; ++i) {
        if (source[i] != '\r') source[i] = ' ';
      }
    }
    at = end + 1;
  }
  std::string shown;
  const auto field_of =
      [&](const std::string& field, const unsigned char* stored, size_t length,
          RecordNo from, std::string* bytes, std::string* error) {
        // If the field still reads as the stored bytes are shown, those bytes are taken over
        // directly. Converting the text back might fail or give other bytes, and an untouched
        // field would then look changed. For a new record stored is null, so this branch must be
        // skipped.
        if (from > 0) {
          shown.clear();
          page.AppendText(stored, length, &shown);
          if (field == shown) {
            bytes->assign(reinterpret_cast<const char*>(stored), length);
            return true;
          }
        }
        return page.ToBytes(field, bytes, error);
      };
  std::string error;
  const CsvDialect dialect = {!page.raw(), ','};
  const bool read = ReadCsvRows(
      source, dialect,
      [&](const ImportRow& row) {
        if (!row.Problem.empty()) {
          errors->push_back({row.Line, row.Problem});
          return;
        }
        ParsedLine parsed;
        parsed.Line = row.Line;
        std::string why;
        if (!ReadNumber(row.Record, count, &parsed.From, &why)) {
          errors->push_back({row.Line, "record: " + why});
          return;
        }
        // ReadNumber has limited From to 1 through count, so the index is in range.
        const AliasRecord* stored =
            parsed.From > 0 ? &records[parsed.From - 1] : nullptr;
        const bool good =
            field_of(row.Real, stored ? stored->RealName.Chars : nullptr,
                     stored ? stored->RealName.Length : 0, parsed.From,
                     &parsed.Real, &why) &&
            field_of(row.Alias, stored ? stored->Alias.Chars : nullptr,
                     stored ? stored->Alias.Length : 0, parsed.From,
                     &parsed.Alias, &why) &&
            field_of(row.Exp, stored ? &stored->Exp : nullptr, 1, parsed.From,
                     &parsed.Exp, &why);
        if (!good) {
          errors->push_back({row.Line, why});
          return;
        }
        // Sec stays text here; MakeLineRecord compares it with the stored value and converts it if
        // it differs.
        parsed.Sec = row.Sec;
        lines->push_back(std::move(parsed));
      },
      &error);
  // A text emptied of its rows is a cancelled edit, not a wrong one.
  if (!read && lines->empty() && errors->empty() &&
      (error == "no rows after the header" ||
       error == "no header row: the source is empty")) {
    // Both lists stay empty, so ParseEditText returns no records and no errors. The test above
    // matches the wording of two messages, so a change to either text must be made here too.
    return;
  }
  if (!read) errors->push_back({0, error});
}

// Makes a name of a line: kept as stored when the line left it as it was
// and the editor could have stored it; else by the rules of a new name.
bool MakeLineName(const std::string& bytes, const ShortString* stored,
                  ShortString* name, std::string* error) {
  // Returning without writing name relies on MakeLineRecord having copied the stored record first.
  // A stored name with faults goes on to MakeNameOfBytes even if the line left it alone.
  if (stored != nullptr && SameBytes(bytes, *stored) &&
      !FaultsOfName(*stored).any()) {
    return true;
  }
  // The name is made aside, so a refused one leaves the record's name as it was.
  ShortString made;
  *error = MakeNameOfBytes(bytes, &made);
  if (!error->empty()) return false;
  AssignString(*name, made);
  return true;
}

// Makes the record of a line, from the record it was, when it was one.
bool MakeLineRecord(const ParsedLine& line, const AliasRecord* records,
                    AliasRecord* record, std::string* error) {
  const AliasRecord* stored = line.From > 0 ? &records[line.From - 1] : nullptr;
  // Starting from the whole stored record keeps whatever the line does not change. A new record
  // starts from zero bytes instead.
  if (stored != nullptr) {
    *record = *stored;
  } else {
    memset(record, 0, sizeof(*record));
  }
  if (!MakeLineName(line.Real, stored ? &stored->RealName : nullptr,
                    &record->RealName, error)) {
    *error = "real name: " + *error;
    return false;
  }
  if (!MakeLineName(line.Alias, stored ? &stored->Alias : nullptr,
                    &record->Alias, error)) {
    *error = "alias: " + *error;
    return false;
  }
  // An unchanged Sec does not pass through MakeSec, so a stored value is kept without being judged
  // by the rules for new input.
  if (stored == nullptr || line.Sec != std::to_string(stored->Sec)) {
    *error = MakeSec(line.Sec, &record->Sec);
    if (!error->empty()) {
      *error = "sec: " + *error;
      return false;
    }
  }
  // Exp follows the same pattern: an unchanged byte stays, an empty field becomes N, and more than
  // one byte is refused.
  if (stored == nullptr || line.Exp.size() != 1 ||
      static_cast<unsigned char>(line.Exp[0]) != stored->Exp) {
    if (line.Exp.size() > 1) {
      *error = "exp: not one character";
      return false;
    }
    record->Exp = line.Exp.empty() ? static_cast<unsigned char>('N')
                                   : static_cast<unsigned char>(line.Exp[0]);
  }
  return true;
}

// Finds the names carried by two records of the result.
void FindNamesTwice(const CodePage& page,
                    const std::vector<EditedRecord>& edited,
                    std::vector<EditError>* errors) {
  // Room for two names a record, the real name and the alias.
  NamePlaces places(edited.size() * 2);
  for (size_t k = 0; k < edited.size(); ++k) {
    // Places count from 1 because a result of 0 from FindOrEnter means that no other record
    // carries the name.
    const uint32_t place = static_cast<uint32_t>(k + 1);
    const ShortString* const names[2] = {&edited[k].Record.RealName,
                                         &edited[k].Record.Alias};
    for (int field = 0; field < 2; ++field) {
      const ShortString& name = *names[field];
      // The editor stores empty names, and the same name as real name
      // and alias of one record.
      if (name.Length == 0) continue;
      if (field == 1 && StringsEqual(name, edited[k].Record.RealName)) continue;
      // A place stands for a record, not for one of its names, so both names of the other record
      // are compared. Records are entered in order, so the error lands on the later line and names
      // the earlier one.
      const uint32_t found =
          places.FindOrEnter(HashName(name), place, [&](uint32_t other) {
            const AliasRecord& r = edited[other - 1].Record;
            return other != place && (StringsEqual(r.RealName, name) ||
                                      StringsEqual(r.Alias, name));
          });
      if (found != 0) {
        errors->push_back(
            {edited[k].Line, std::string(field == 0 ? "real name " : "alias ") +
                                 ShownField(page, name.Chars, name.Length) +
                                 " is carried by line " +
                                 std::to_string(edited[found - 1].Line) +
                                 " too"});
      }
    }
  }
}

}  // namespace

void AppendEditLine(EditFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out) {
  if (format == EditFormat::Csv) {
    std::string line;
    // The export is given 1 for a new record so that the line starts with a single digit, which
    // can then be replaced by +.
    AppendRecordAs(RecordFormat::Csv, page, record, number > 0 ? number : 1,
                   &line);
    if (number == 0) line.replace(0, 1, "+");
    out->append(line);
    return;
  }
  char num[24];
  if (number > 0) {
    snprintf(num, sizeof(num), "%5lld", static_cast<long long>(number));
  } else {
    // The + is set to the right in five places, like a number, to keep the bars in line.
    snprintf(num, sizeof(num), "%5s", "+");
  }
  out->append(num);
  out->append(" | ");
  AppendPadded(ShownField(page, record.RealName.Chars, record.RealName.Length),
               NameColumn, out);
  out->append(" | ");
  AppendPadded(ShownField(page, record.Alias.Chars, record.Alias.Length),
               NameColumn, out);
  char sec[16];
  snprintf(sec, sizeof(sec), " | %3u | ", record.Sec);
  out->append(sec);
  // Passing Exp through ShownField lets a blank or a bar survive the reading back, in quotes.
  out->append(ShownField(page, &record.Exp, 1));
  out->push_back('\n');
}

void AppendEditText(EditFormat format, const CodePage& page,
                    const std::string& file, const AliasRecord* records,
                    size_t count, const std::vector<Finding>& findings,
                    std::string* out) {
  // A rough size that spares repeated growth; the string still grows if lines turn out longer.
  out->reserve(out->size() + (count + 10) * 72);
  size_t next_finding = 0;
  // Findings must come sorted by Record. The index moves forward and stops at the first finding
  // beyond number, so one out of order would appear late.
  const auto notes_up_to = [&](RecordNo number) {
    while (next_finding < findings.size() &&
           findings[next_finding].Record <= number) {
      out->append("#! " + findings[next_finding].Text + "\n");
      ++next_finding;
    }
  };
  // Findings with Record 0 concern no single record and go above the header. Those of a record go
  // right above its line, and what is left after the last record goes at the end.
  notes_up_to(0);
  AppendEditHeader(format, file, count, out);
  for (size_t i = 0; i < count; ++i) {
    notes_up_to(static_cast<RecordNo>(i + 1));
    AppendEditLine(format, page, records[i], static_cast<RecordNo>(i + 1), out);
  }
  notes_up_to(INT64_MAX);
}

void AppendEditHeader(EditFormat format, const std::string& file, size_t count,
                      std::string* out) {
  // The CSV form gets its column names and no # help lines, since ParseCsvLines blanks lines
  // beginning with #! but not other # lines.
  if (format == EditFormat::Csv) {
    AppendHeader(RecordFormat::Csv, out);
  } else {
    out->append("# " + PathForComment(file) + ": " + std::to_string(count) +
                (count == 1 ? " record\n" : " records\n"));
    out->append(
        "# NUM | REAL NAME | ALIAS | SEC | EXP. Keep NUM to change the "
        "record,\n"
        "# write + for a new one, delete a line to delete its record; the "
        "order\n"
        "# of the lines is the order of the records. Names are made upper "
        "case;\n"
        "# one longer than 25 characters is refused. \"...\" quotes a name "
        "with\n"
        "# | or \" or blanks at its ends; \\xNN is a byte, \\\\ a backslash. "
        "Lines\n"
        "# beginning with # are passed over. Save and quit to apply; "
        "deleting\n"
        "# every line applies nothing.\n");
  }
}

EditResult ParseEditText(EditFormat format, const CodePage& page,
                         const std::string& text, const AliasRecord* records,
                         size_t count) {
  EditResult result;
  std::vector<ParsedLine> lines;
  if (format == EditFormat::Csv) {
    ParseCsvLines(page, text, records, count, &lines, &result.Errors);
  } else {
    ParseTextLines(page, text, count, &lines, &result.Errors);
  }
  // Each record read on one line at most.
  std::vector<size_t> line_of(count + 1, 0);
  // A record number may stand on one line, since two would leave unclear which edit is meant. New
  // records have no number and are passed over. In line_of, 0 marks a record not met yet.
  for (const ParsedLine& line : lines) {
    if (line.From == 0) continue;
    size_t& first = line_of[static_cast<size_t>(line.From)];
    if (first != 0) {
      result.Errors.push_back(
          {line.Line, "record " + std::to_string(line.From) + " is on line " +
                          std::to_string(first) + " already"});
    } else {
      first = line.Line;
    }
  }
  // Unchanged asks for the same records in the same order with the same content. Swapping the
  // first two lines gives From 2 at i = 0, which is a change although no field differs.
  result.Unchanged = result.Errors.empty() && lines.size() == count;
  for (size_t i = 0; i < lines.size() && result.Unchanged; ++i) {
    result.Unchanged = lines[i].From == static_cast<RecordNo>(i + 1) &&
                       SameAsRead(lines[i], records[i]);
  }
  result.Records.resize(lines.size());
  std::string error;
  // Records keeps one entry for each parsed line, also where making it failed. Such an entry may
  // be half filled, so Errors must be looked at before Records is used.
  for (size_t i = 0; i < lines.size(); ++i) {
    EditedRecord& edited = result.Records[i];
    edited.From = lines[i].From;
    edited.Line = lines[i].Line;
    if (result.Unchanged) {
      edited.Record = records[i];
    } else if (!MakeLineRecord(lines[i], records, &edited.Record, &error)) {
      result.Errors.push_back({lines[i].Line, error});
    }
  }
  // Leaving here skips the limit and the duplicate check, so a file that already carries a name
  // twice can be opened and closed without an error.
  if (result.Unchanged) return result;
  if (result.Records.size() > static_cast<size_t>(MaxRecordCount)) {
    result.Errors.push_back(
        {0, std::to_string(result.Records.size()) + " records, more than the " +
                std::to_string(MaxRecordCount) + " a file may hold"});
  }
  // Names twice are looked for among records made whole.
  if (result.Errors.empty())
    FindNamesTwice(page, result.Records, &result.Errors);
  return result;
}

std::string MarkErrors(const std::string& text,
                       const std::vector<EditError>& errors) {
  // Indexed by line number, with entry 0 for errors of the whole text. The pointers lead into
  // errors, which must not change while the text is built.
  std::vector<std::vector<const EditError*>> at_line;
  for (const EditError& error : errors) {
    if (error.Line >= at_line.size()) at_line.resize(error.Line + 1);
    at_line[error.Line].push_back(&error);
  }
  std::string marked;
  const auto notes = [&](size_t line) {
    // The table ends at the highest line with an error, so later lines have no entry.
    if (line >= at_line.size()) return;
    for (const EditError* error : at_line[line]) {
      marked += "#! error: " + error->Text + "\n";
    }
  };
  notes(0);
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++number;
    // Old #! lines are counted but not copied. The count keeps the error numbers fitting, and
    // dropping them stops notes from piling up over repeated edits.
    if (text.compare(at, 2, "#!") != 0) {
      notes(number);
      marked.append(text, at, end - at);
      // The last line gets a line break even if it had none.
      marked += '\n';
    }
    at = end + 1;
  }
  return marked;
}
