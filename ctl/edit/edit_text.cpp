// The text form of an edit: the records shown as lines, the state and
// header lines, errors marked, and the text form's lines read back into
// the result (edit_result.h); the CSV form is read in edit_csv.cpp.
#include "ctl/edit/edit_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctl/edit/edit_lines.h"
#include "ctl/edit/edit_result.h"
#include "ctl/text/import_source.h"
#include "ctl/text/name_table.h"
#include "ctl/text/new_records.h"
#include "ctl/text/record_formats.h"
#include "datafile/file_rules.h"
namespace {

// The path as a # line can hold it: no line breaks, no control bytes.
std::string PathForComment(const std::string& path) {
  // Bytes of 128 and up stay as they are. The cast matters for them: where char is signed they
  // would be negative, compare as less than 32 and be lost to ?.
  std::string shown = path;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

// The -1 for a character that is no digit is also what DecodeEscapes uses for a digit past the end
// of the text, so one test there covers both.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool DecodeEscapes(const CodePage& page, Span text, std::string* bytes,
                   std::string* run, EditError* error);

// Turns a field's text, without its quotes, into the code page's bytes:
// the text converted, each escape the byte or character it stands for.
// *field receives them: the text itself, when it is printable ASCII that
// the code page keeps, else what is made in *bytes.
bool DecodeField(const CodePage& page, Span text, Span* field,
                 std::string* bytes, std::string* run, EditError* error) {
  // The plain case copies nothing: *field then points into the edit's text, which must outlive it.
  // A backslash is printable but begins an escape, so it sends the field to DecodeEscapes.
  bool plain = page.KeepsPrintableAscii();
  for (size_t i = 0; i < text.Length && plain; ++i) {
    const char c = text.At[i];
    plain = c >= ' ' && c <= '~' && c != '\\';
  }
  if (plain) {
    *field = text;
    return true;
  }
  // On this way *field points into *bytes, so the buffer must stay untouched until the field has
  // been used.
  if (!DecodeEscapes(page, text, bytes, run, error)) return false;
  *field = {bytes->data(), bytes->size()};
  return true;
}

// DecodeField of text that is not plain.
bool DecodeEscapes(const CodePage& page, Span text, std::string* bytes,
                   std::string* run, EditError* error) {
  bytes->clear();
  run->clear();
  std::string converted;
  // Ordinary characters gather in run and are converted together, so that a character of several
  // bytes reaches ToBytes whole. An \xNN byte goes past the conversion, so run must be flushed
  // before it to keep the order: A\x80B converts A, appends the byte 0x80, then converts B at the
  // end.
  const auto flush = [&]() {
    if (run->empty()) return true;
    if (!page.ToBytes(*run, &converted, &error->Value)) {
      error->Fault = EditFault::Value;
      return false;
    }
    bytes->append(converted);
    run->clear();
    return true;
  };
  for (size_t i = 0; i < text.Length; ++i) {
    const char c = text.At[i];
    if (c != '\\') {
      run->push_back(c);
      continue;
    }
    // A backslash that ends the field gives '\0' here, which matches no escape and so ends as
    // BadEscape.
    const char next = i + 1 < text.Length ? text.At[i + 1] : '\0';
    if (next == '\\' || next == '"') {
      run->push_back(next);
      ++i;
      continue;
    }
    const int high = i + 2 < text.Length ? HexDigit(text.At[i + 2]) : -1;
    const int low = i + 3 < text.Length ? HexDigit(text.At[i + 3]) : -1;
    if (next != 'x' || high < 0 || low < 0) {
      error->Fault = EditFault::BadEscape;
      return false;
    }
    if (!flush()) return false;
    // For \x9C this is 9 * 16 + 12 = 156. With the loop's own step, i moves past all four
    // characters.
    bytes->push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return flush();
}

// A line of the text split into its fields' text, unquoted, escapes kept;
// false, with why in error, when it cannot be; fields receives how many
// there are, of which the first 5 are kept.
bool SplitLine(Span line, Span (&fields)[5], size_t* count, EditError* error) {
  *count = 0;
  const char* s = line.At;
  const size_t n = line.Length;
  size_t i = 0;
  // Each pass takes one field and the | after it. A | that ends the line therefore leaves one
  // more, empty field: "a|" counts as two.
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    Span field = {s + i, 0};
    if (i < n && s[i] == '"') {
      // A backslash is skipped together with the character after it, so \" does not close the
      // quotes. When the backslash is the line's last character j becomes n + 1, which is why the
      // test below is j >= n.
      size_t j = i + 1;
      while (j < n && s[j] != '"') j += s[j] == '\\' ? 2U : 1U;
      if (j >= n) {
        error->Fault = EditFault::QuoteOpen;
        return false;
      }
      // Blanks inside the quotes belong to the field; only those outside are passed over.
      field = {s + i + 1, j - i - 1};
      i = j + 1;
      while (i < n && IsBlank(s[i])) ++i;
      if (i < n && s[i] != '|') {
        error->Fault = EditFault::TextAfterQuote;
        return false;
      }
    } else {
      // An unquoted field runs to the next | whatever stands before it, so a backslash does not
      // keep a | in the field. A quote that is not the field's first character is an ordinary
      // character here.
      const void* bar = memchr(s + i, '|', n - i);
      const size_t j =
          bar == nullptr
              ? n
              : static_cast<size_t>(static_cast<const char*>(bar) - s);
      // This takes off the blanks AppendPadded filled the column with, so that a padded name reads
      // back as the name alone.
      size_t end = j;
      while (end > i && IsBlank(s[end - 1])) --end;
      field = {s + i, end - i};
      i = j;
    }
    // Fields past the fifth are counted but not stored, so that the FieldsNotFive error can say
    // how many were found.
    if (*count < 5) fields[*count] = field;
    ++*count;
    if (i >= n) return true;
    ++i;  // the |
  }
}

// The record whose line, as it was shown, line is, or 0.
RecordNo ShownRecord(Span line, size_t count, const ShownLines& shown) {
  // Only spaces are skipped, since those are what right-aligns the number in a shown line.
  size_t i = 0;
  while (i < line.Length && line.At[i] == ' ') ++i;
  size_t number = 0;
  for (; i < line.Length && line.At[i] >= '0' && line.At[i] <= '9'; ++i) {
    number = number * 10 + static_cast<size_t>(line.At[i] - '0');
    // Stopping here keeps number within count, so it can index the shown lines, and a long row of
    // digits cannot overflow it.
    if (number > count) return 0;
  }
  // number is 0 for a line with + or no number at its start. The second test turns down shown
  // lines of another set of records, and those of a CSV edit, for which AppendEditText records no
  // lines.
  if (number == 0 || shown.At.size() != count) return 0;
  // The lengths are compared first and the range is checked against Text, so memcmp reads only
  // bytes that both sides have.
  const size_t start = shown.At[number - 1];
  const size_t length = shown.Lengths[number - 1];
  return length == line.Length && start + length <= shown.Text.size() &&
                 memcmp(shown.Text.data() + start, line.At, length) == 0
             ? static_cast<RecordNo>(number)
             : 0;
}

// Parses the lines of the text form.
void ParseTextLines(const CodePage& page, const std::string& text, size_t count,
                    const ShownLines* shown, ResultMaker* maker) {
  Span fields[5];
  LineFields decoded;
  // One buffer for each field: the spans in decoded may point into them until Take has read all
  // four. run is only working space and can be shared.
  std::string buffers[4];
  std::string run;
  // Every line counts, blank and # lines too. MarkErrors counts the same way, so an error's number
  // leads it back to the same line.
  size_t number = 0;
  // In the order of the text's columns after NUM: fields[k + 1] is decoded into into[k], and
  // FieldAt(k) names that field in an error.
  Span* const into[] = {&decoded.Real, &decoded.Alias, &decoded.Sec,
                        &decoded.Exp};
  size_t at = TextStart(text);
  TextLine each = {};
  while (NextLine(text, &at, &each)) {
    const Span line = {text.data() + each.At, each.Length};
    ++number;
    size_t first = 0;
    while (first < line.Length && IsBlank(line.At[first])) ++first;
    if (first == line.Length || line.At[first] == '#') continue;
    // An untouched line is known by its bytes and is neither split nor decoded. A line whose
    // blanks alone were changed misses this and goes the long way, where Take can still find its
    // record the same.
    const RecordNo as_shown =
        shown != nullptr ? ShownRecord(line, count, *shown) : 0;
    if (as_shown > 0) {
      maker->TakeAsShown(number, as_shown);
      continue;
    }
    size_t found = 0;
    EditError error;
    // From here good stops each later step at the first fault, so a line yields at most one error
    // from its parsing.
    bool good = SplitLine(line, fields, &found, &error);
    if (good && found != 5) {
      error.Fault = EditFault::FieldsNotFive;
      error.Count = found;
      good = false;
    }
    RecordNo from = 0;
    good = good && ReadNumber(fields[0], count, &from, &error);
    for (size_t k = 0; k < 4 && good; ++k) {
      good =
          DecodeField(page, fields[k + 1], into[k], &buffers[k], &run, &error);
      if (!good) {
        error.Field = FieldAt(k);
        error.Value.Field = error.Field;
        error.InField = true;
      }
    }
    // The line gives no record, but the loop goes on, so that one round reports the faults of the
    // other lines as well.
    if (!good) {
      maker->Error(number, error);
      continue;
    }
    maker->Take(number, from, decoded);
  }
}

}  // namespace

void AppendEditLine(EditFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out) {
  if (format == EditFormat::Csv) {
    std::string line;
    // A new record is written as number 1 because that is a single digit, which the replace below
    // turns into the +.
    AppendRecordAs(RecordFormat::Csv, page, record, number > 0 ? number : 1,
                   &line);
    if (number == 0) line.replace(0, 1, "+");
    out->append(line);
    return;
  }
  if (number > 0) {
    AppendDecimal(static_cast<uint64_t>(number), 5, out);
  } else {
    // Five characters wide, like the numbers, so the columns stay in line.
    out->append("    +");
  }
  out->append(" | ");
  AppendPadded(page, record.RealName.Chars, record.RealName.Length, NameColumn,
               out);
  out->append(" | ");
  AppendPadded(page, record.Alias.Chars, record.Alias.Length, NameColumn, out);
  out->append(" | ");
  AppendDecimal(record.Sec, 3, out);
  out->append(" | ");
  AppendShownField(page, &record.Exp, 1, out);
  out->push_back('\n');
}

void AppendEditText(EditFormat format, const CodePage& page,
                    const std::string& file, const AliasRecord* records,
                    size_t count, const std::vector<Finding>& findings,
                    std::string* out, ShownLines* shown) {
  out->reserve(out->size() + (count + 10) * 72);
  if (shown != nullptr) {
    *shown = ShownLines();
    // For CSV the lists stay empty, so a later parse finds no line in them to match.
    if (format == EditFormat::Text) {
      shown->At.reserve(count);
      shown->Lengths.reserve(count);
      shown->Names.reserve(count * 2);
    }
  }
  // Each finding above the record it begins with, in the file's order.
  std::vector<const Finding*> notes;
  notes.reserve(findings.size());
  for (const Finding& finding : findings) notes.push_back(&finding);
  // A stable sort, so that findings on one record stay in the order the check gave them.
  std::stable_sort(
      notes.begin(), notes.end(),
      [](const Finding* a, const Finding* b) { return a->Record < b->Record; });
  size_t next_finding = 0;
  // next_finding only moves forward over the sorted notes, so each is written once. The call with
  // 0 puts findings that belong to no record above the header, and the one with INT64_MAX writes
  // what is left after the last record.
  const auto notes_up_to = [&](RecordNo number) {
    while (next_finding < notes.size() &&
           notes[next_finding]->Record <= number) {
      out->append("#! " + FindingLine(*notes[next_finding]) + "\n");
      ++next_finding;
    }
  };
  notes_up_to(0);
  AppendEditHeader(format, file, count, out);
  for (size_t i = 0; i < count; ++i) {
    notes_up_to(static_cast<RecordNo>(i + 1));
    // An offset into the whole of out, including what it held before this call; ShownRecord
    // applies it to ShownLines::Text, which must begin where out does.
    const size_t start = out->size();
    AppendEditLine(format, page, records[i], static_cast<RecordNo>(i + 1), out);
    if (shown != nullptr && format == EditFormat::Text) {
      shown->At.push_back(start);
      // Without its line end.
      shown->Lengths.push_back(static_cast<uint32_t>(out->size() - start - 1));
      const ShortString& real = records[i].RealName;
      const ShortString& alias = records[i].Alias;
      // Two entries a record, real name then alias, which is how NamesTwiceFinder indexes them.
      // The last value follows its EachName: an empty name, or an alias equal to the real name, is
      // not looked up.
      shown->Names.push_back({HashName(real), real.Length, real.Length > 0});
      shown->Names.push_back({HashName(alias), alias.Length,
                              alias.Length > 0 && !StringsEqual(alias, real)});
    }
  }
  notes_up_to(INT64_MAX);
}

void AppendEditHeader(EditFormat format, const std::string& file, size_t count,
                      std::string* out) {
  if (format == EditFormat::Csv) {
    AppendHeader(RecordFormat::Csv, out);
  } else {
    // Each header line begins with #, so ParseTextLines passes over it when the text comes back.
    out->append("# " + PathForComment(file) + ": " + std::to_string(count) +
                (count == 1 ? " record\n" : " records\n"));
    out->append(
        "# NUM | REAL NAME | ALIAS | SEC | EXP. Keep NUM to change the "
        "record,\n"
        "# write + for a new one, delete a line to delete its record; the "
        "order\n"
        "# of the lines is the order of the records. Names are made upper "
        "case;\n"
        "# one longer than " +
        std::to_string(NameLimit) +
        " characters is refused. \"...\" quotes a name "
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
                         size_t count, const std::vector<Finding>& findings,
                         const ShownLines* shown) {
  EditResult result;
  ResultMaker maker(records, count, findings, shown, &result);
  // A conflict stays marked until the operator has settled it.
  size_t at = text.find(ConflictMark) == std::string::npos ? text.size()
                                                           : TextStart(text);
  // With no mark anywhere in the text, at already stands at its end and this loop does not run.
  size_t number = 0;
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    ++number;
    // Only a mark at the beginning of a line counts. The text form would pass over such a line as
    // a # line, so it has to be made an error here. sizeof includes the closing zero, hence the -
    // 1.
    if (text.compare(line.At, sizeof(ConflictMark) - 1, ConflictMark) == 0) {
      EditError marked;
      marked.Fault = EditFault::ConflictMarked;
      maker.Error(number, marked);
    }
  }
  if (format == EditFormat::Csv) {
    ParseCsvLines(page, text, records, count, &maker);
  } else {
    ParseTextLines(page, text, count, shown, &maker);
  }
  // Must come after the last line: it looks for names carried twice across all the records, and
  // sorts the errors by line, which puts the conflict errors entered first among the others.
  maker.Finish(page);
  return result;
}

std::string LineWords(const std::string& text, size_t line) {
  size_t at = 0;
  for (size_t n = 1; n < line && at != std::string::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  std::string words = "line " + std::to_string(line);
  // The text has fewer lines than that, so there is no record to name.
  if (at == std::string::npos) return words;
  // The record's number, or +, before the first | (or , of CSV).
  while (at < text.size() && text[at] == ' ') ++at;
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const bool plus = end == at && at < text.size() && text[at] == '+';
  if (plus) ++end;
  while (end < text.size() && text[end] == ' ') ++end;
  if (end == at || end >= text.size() ||
      (text[end] != '|' && text[end] != ',')) {
    return words;
  }
  if (plus) return words + " (new record)";
  // Cut again at the first character that is no digit, since end has moved past the blanks after
  // the number.
  const std::string number =
      text.substr(at, text.find_first_not_of("0123456789", at) - at);
  return words + " (record " + number + ")";
}

std::string MarkErrors(const std::string& text,
                       const std::vector<EditError>& errors) {
  // Indexed by line number, with 0 for errors of the text as a whole. It holds pointers into
  // errors, which must not change meanwhile.
  std::vector<std::vector<const EditError*>> at_line;
  for (const EditError& error : errors) {
    if (error.Line >= at_line.size()) at_line.resize(error.Line + 1);
    at_line[error.Line].push_back(&error);
  }
  const std::string end = LineEndOf(text);
  std::string marked;
  const auto notes = [&](size_t line) {
    if (line >= at_line.size()) return;
    for (const EditError* error : at_line[line]) {
      marked += "#! error: " + EditErrorWords(*error) + end;
    }
  };
  notes(0);
  size_t number = 0;
  size_t at = TextStart(text);
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    // Counted before an old error line is dropped, because the errors' numbers were given with
    // those lines still in the text.
    ++number;
    // The errors of the round before go; every other note stays.
    if (text.compare(line.At, 10, "#! error: ") == 0) continue;
    notes(number);
    marked.append(text, line.At, line.Length);
    // Each line keeps its own end, even in a text that mixes them; a last line without one is
    // given the end the text uses.
    marked +=
        line.Ending > 0 ? text.substr(line.At + line.Length, line.Ending) : end;
  }
  return marked;
}

std::string StateLine(EditFormat format, const TextState& state) {
  char checksum[20];
  // Padded with zeros to 16 digits, the length ReadTextState insists on.
  snprintf(checksum, sizeof(checksum), "%016llx",
           static_cast<unsigned long long>(state.Checksum));
  // A path with control bytes reads back with ? in their place. The word is "records" even for
  // one, since ReadTextState searches for it.
  return StatePrefix + PathForComment(state.Path) + ", " +
         std::to_string(state.Records) + " records, xxh3 " + checksum +
         (format == EditFormat::Csv ? "\r\n" : "\n");
}

// Read from its end: a path may hold ", ".
bool ReadTextState(const std::string& text, TextState* state) {
  size_t at = TextStart(text);
  TextLine each = {};
  while (NextLine(text, &at, &each)) {
    // The first state line decides: if it is malformed the result is false, and no later one is
    // tried.
    if (!IsStateLine(text, each)) continue;
    const std::string line = text.substr(each.At, each.Length);
    const size_t sum = line.rfind(", xxh3 ");
    const size_t records = line.rfind(" records, xxh3 ");
    // The last ", " before the count ends the path. In "#! state: /a, b/x, 12 records, xxh3 ..."
    // the path is "/a, b/x" and the count "12".
    const size_t comma = line.rfind(", ", records);
    // The comma must lie past the prefix, or the length of the path below would wrap around.
    if (sum == std::string::npos || records == std::string::npos ||
        comma == std::string::npos || comma < sizeof(StatePrefix) - 1) {
      return false;
    }
    // Written before the count and checksum are checked, so after false *state may be partly
    // filled and must not be used.
    state->Path =
        line.substr(sizeof(StatePrefix) - 1, comma - (sizeof(StatePrefix) - 1));
    char* stop = nullptr;
    const std::string count = line.substr(comma + 2, records - comma - 2);
    state->Records = strtoull(count.c_str(), &stop, 10);
    // strtoull accepts an empty string as 0 with stop at its end, so emptiness is tested apart.
    if (count.empty() || *stop != '\0') return false;
    // 7 is the length of ", xxh3 ".
    const std::string hex = line.substr(sum + 7);
    state->Checksum = strtoull(hex.c_str(), &stop, 16);
    return hex.size() == 16 && *stop == '\0';
  }
  return false;
}

std::string WithoutStateLines(const std::string& text) {
  std::string kept;
  AppendWithoutStateLines(text, &kept);
  return kept;
}

void AppendWithoutStateLines(const std::string& text, std::string* out) {
  out->reserve(out->size() + text.size());
  // Most texts hold none: they are appended whole.
  if (text.find(StatePrefix) == std::string::npos) {
    out->append(text);
    return;
  }
  size_t at = 0;
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    if (!IsStateLine(text, line)) {
      // Copied with its own line end, so the lines kept are byte for byte as they were.
      out->append(text, line.At, line.Length + line.Ending);
    }
  }
}
