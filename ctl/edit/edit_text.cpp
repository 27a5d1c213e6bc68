// Showing the records as the text of an edit, and reading them back.
#include "ctl/edit/edit_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctl/text/import_source.h"
#include "ctl/text/name_table.h"
#include "ctl/text/new_records.h"
#include "ctl/text/record_formats.h"
#include "datafile/file_rules.h"

namespace {

// Names are padded to the limit, so that a name of NameLimit characters fills
// its column and a longer one shows at once.
constexpr size_t NameColumn = NameLimit;

// Appends the field's form in the text: quoted when the field would not
// read back as itself unquoted, \xNN for what does not show as itself.
void AppendShownField(const CodePage& page, const unsigned char* bytes,
                      size_t count, std::string* out) {
  bool quoted = count > 0 && (bytes[0] == ' ' || bytes[count - 1] == ' ');
  // Printable ASCII that the code page keeps, with nothing to quote or
  // escape, is shown as it is.
  bool plain = !quoted && page.KeepsPrintableAscii();
  for (size_t i = 0; i < count && !quoted; ++i) {
    quoted = bytes[i] == '|' || bytes[i] == '"';
    plain = plain && bytes[i] >= ' ' && bytes[i] < 127 && bytes[i] != '\\';
  }
  if (plain && !quoted) {
    out->append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  if (quoted) *out += '"';
  for (size_t i = 0; i < count;) {
    const size_t length = page.ShownLength(bytes + i, count - i);
    if (length == 1 && (bytes[i] == '\\' || bytes[i] == '"')) {
      *out += '\\';
      *out += static_cast<char>(bytes[i]);
    } else if (length > 0) {
      page.AppendText(bytes + i, length, out);
    } else {
      char escape[5];
      snprintf(escape, sizeof(escape), "\\x%02X", bytes[i]);
      *out += escape;
    }
    i += length > 0 ? length : 1;
  }
  if (quoted) *out += '"';
}

std::string ShownField(const CodePage& page, const unsigned char* bytes,
                       size_t count) {
  std::string text;
  AppendShownField(page, bytes, count, &text);
  return text;
}

// Appends the field's form padded with blanks to width characters.
void AppendPadded(const CodePage& page, const unsigned char* bytes,
                  size_t count, size_t width, std::string* out) {
  const size_t start = out->size();
  AppendShownField(page, bytes, count, out);
  size_t characters = 0;
  for (size_t i = start; i < out->size(); ++i) {
    characters += (static_cast<unsigned char>((*out)[i]) & 0xC0) != 0x80;
  }
  if (characters < width) out->append(width - characters, ' ');
}

// Appends value in decimal, right-aligned in width characters.
void AppendDecimal(uint64_t value, size_t width, std::string* out) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (count < width) out->append(width - count, ' ');
  while (count > 0) out->push_back(digits[--count]);
}

// The path as a # line can hold it: no line breaks, no control bytes.
std::string PathForComment(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A part of a line: where it starts, how long it is.
struct Span {
  const char* At;
  size_t Length;
};

bool DecodeEscapes(const CodePage& page, Span text, std::string* bytes,
                   std::string* run, std::string* error);

// Turns a field's text, without its quotes, into the code page's bytes:
// the text converted, each escape the byte or character it stands for.
// *field receives them: the text itself, when it is printable ASCII that
// the code page keeps, else what is made in *bytes.
bool DecodeField(const CodePage& page, Span text, Span* field,
                 std::string* bytes, std::string* run, std::string* error) {
  bool plain = page.KeepsPrintableAscii();
  for (size_t i = 0; i < text.Length && plain; ++i) {
    const char c = text.At[i];
    plain = c >= ' ' && c <= '~' && c != '\\';
  }
  if (plain) {
    *field = text;
    return true;
  }
  if (!DecodeEscapes(page, text, bytes, run, error)) return false;
  *field = {bytes->data(), bytes->size()};
  return true;
}

// DecodeField of text that is not plain.
bool DecodeEscapes(const CodePage& page, Span text, std::string* bytes,
                   std::string* run, std::string* error) {
  bytes->clear();
  run->clear();
  std::string converted;
  const auto flush = [&]() {
    if (run->empty()) return true;
    if (!page.ToBytes(*run, &converted, error)) return false;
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
    const char next = i + 1 < text.Length ? text.At[i + 1] : '\0';
    if (next == '\\' || next == '"') {
      run->push_back(next);
      ++i;
      continue;
    }
    const int high = i + 2 < text.Length ? HexDigit(text.At[i + 2]) : -1;
    const int low = i + 3 < text.Length ? HexDigit(text.At[i + 3]) : -1;
    if (next != 'x' || high < 0 || low < 0) {
      *error = "a backslash begins \\\\, \\\" or \\xNN, with two hex digits";
      return false;
    }
    if (!flush()) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return flush();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Lines end in LF, CR LF or CR alone: editors write all three.
struct TextLine {
  size_t At;      // where the line begins
  size_t Length;  // its length, without its end
  size_t Ending;  // the length of its end: 0 (the last line), 1 or 2
};

// Takes the line that begins at *at and moves *at past it; false at the
// end of text.
bool NextLine(const std::string& text, size_t* at, TextLine* line) {
  if (*at >= text.size()) return false;
  // The first LF, then a CR before it, each found by memchr.
  const char* const from = text.data() + *at;
  const size_t left = text.size() - *at;
  const char* const lf = static_cast<const char*>(memchr(from, '\n', left));
  const size_t span = lf != nullptr ? static_cast<size_t>(lf - from) : left;
  const char* const cr = static_cast<const char*>(memchr(from, '\r', span));
  const char* const first = cr != nullptr ? cr : lf;
  const size_t end = first != nullptr ? static_cast<size_t>(first - text.data())
                                      : std::string::npos;
  line->At = *at;
  if (end == std::string::npos) {
    line->Length = text.size() - *at;
    line->Ending = 0;
  } else {
    line->Length = end - *at;
    line->Ending =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2
                                                                            : 1;
  }
  *at = line->At + line->Length + line->Ending;
  return true;
}

// Where the text begins, past a UTF-8 byte-order mark an editor wrote.
size_t TextStart(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// The line end the text uses: that of its first line, LF when it has none.
std::string LineEndOf(const std::string& text) {
  size_t at = TextStart(text);
  TextLine line = {};
  if (!NextLine(text, &at, &line) || line.Ending == 0) return "\n";
  return text.substr(line.At + line.Length, line.Ending);
}

constexpr char ConflictMark[] = "#! CONFLICT";
constexpr char StatePrefix[] = "#! state: ";

bool IsStateLine(const std::string& text, const TextLine& line) {
  return text.compare(line.At, sizeof(StatePrefix) - 1, StatePrefix) == 0;
}

// A line of the text split into its fields' text, unquoted, escapes kept;
// false, with why in error, when it cannot be; fields receives how many
// there are, of which the first 5 are kept.
bool SplitLine(Span line, Span (&fields)[5], size_t* count,
               std::string* error) {
  *count = 0;
  const char* s = line.At;
  const size_t n = line.Length;
  size_t i = 0;
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    Span field = {s + i, 0};
    if (i < n && s[i] == '"') {
      size_t j = i + 1;
      while (j < n && s[j] != '"') j += s[j] == '\\' ? 2U : 1U;
      if (j >= n) {
        *error = "a quote is never closed";
        return false;
      }
      field = {s + i + 1, j - i - 1};
      i = j + 1;
      while (i < n && IsBlank(s[i])) ++i;
      if (i < n && s[i] != '|') {
        *error = "text after the closing quote of a name";
        return false;
      }
    } else {
      const void* bar = memchr(s + i, '|', n - i);
      const size_t j =
          bar == nullptr
              ? n
              : static_cast<size_t>(static_cast<const char*>(bar) - s);
      size_t end = j;
      while (end > i && IsBlank(s[end - 1])) --end;
      field = {s + i, end - i};
      i = j;
    }
    if (*count < 5) fields[*count] = field;
    ++*count;
    if (i >= n) return true;
    ++i;  // the |
  }
}

// A line's fields as bytes of the code page.
struct LineFields {
  Span Real;
  Span Alias;
  Span Sec;  // decimal text
  Span Exp;
};

std::string TextOf(Span span) { return std::string(span.At, span.Length); }

bool SameBytes(Span bytes, const ShortString& name) {
  return bytes.Length == name.Length &&
         memcmp(bytes.At, name.Chars, name.Length) == 0;
}

// Whether text is sec written in decimal, as the text shows it.
bool SameSec(Span text, uint8_t sec) {
  char digits[3];
  size_t count = 0;
  if (sec >= 100) digits[count++] = static_cast<char>('0' + sec / 100);
  if (sec >= 10) digits[count++] = static_cast<char>('0' + sec / 10 % 10);
  digits[count++] = static_cast<char>('0' + sec % 10);
  return text.Length == count && memcmp(text.At, digits, count) == 0;
}

// Reads the NUM field: a record read, or + for a new one.
bool ReadNumber(Span text, size_t count, RecordNo* from, std::string* error) {
  if (text.Length == 1 && text.At[0] == '+') {
    *from = 0;
    return true;
  }
  RecordNo number = 0;
  bool digits = text.Length > 0 && text.Length <= 9;
  for (size_t i = 0; i < text.Length && digits; ++i) {
    digits = text.At[i] >= '0' && text.At[i] <= '9';
    number = number * 10 + (text.At[i] - '0');
  }
  if (!digits) {
    *error = "NUM must be a record's number, or + for a new record";
    return false;
  }
  if (number < 1 || static_cast<size_t>(number) > count) {
    *error = "there is no record " + TextOf(text) + " (" +
             std::to_string(count) + " records were read); + makes a new one";
    return false;
  }
  *from = number;
  return true;
}

// Makes a name of a line: kept as stored when the line left it as it was
// and the editor could have stored it; else by the rules of a new name.
bool MakeLineName(Span bytes, const ShortString* stored, ShortString* name,
                  std::string* error) {
  if (stored != nullptr && SameBytes(bytes, *stored) &&
      !FaultsOfName(*stored).any()) {
    return true;
  }
  ShortString made;
  *error = MakeNameOfBytes(TextOf(bytes), &made);
  if (!error->empty()) return false;
  AssignString(*name, made);
  return true;
}

// The names carried twice among the records an edit makes. A name on two
// records of the result involves a record the text made, or two records
// that the check of the file found carrying one name already: only their
// names (the suspects') are entered in a table, and every other record's
// names looked up in it.
class NamesTwiceFinder {
 public:
  NamesTwiceFinder(const CodePage& page, const AliasRecord* records,
                   const ShownLines* shown, const std::vector<bool>& twice,
                   const std::vector<bool>& failed, EditResult* result)
      : page_(page),
        records_(records),
        shown_(shown),
        twice_(twice),
        failed_(failed),
        result_(result),
        lines_(result->Lines),
        // The lengths of the names entered: a name of any other length
        // cannot be one of them, and is not looked up.
        entered_length_(StringCapacity + 1, false) {}

  void Find() {
    const size_t suspects = MarkSuspects();
    if (suspects == 0) return;
    NamePlaces places(suspects * 2);
    EnterSuspects(places);
    LookUpOthers(places);
  }

 private:
  size_t MarkSuspects() {
    suspect_.assign(lines_.size(), false);
    size_t suspects = 0;
    for (size_t k = 0; k < lines_.size(); ++k) {
      suspect_[k] =
          !failed_[k] &&
          (lines_[k].Made >= 0 ||
           (lines_[k].From > 0 && twice_[static_cast<size_t>(lines_[k].From)]));
      suspects += suspect_[k] ? 1U : 0U;
    }
    return suspects;
  }

  // Enters the names of each suspect, saying those met before.
  void EnterSuspects(NamePlaces& places) {
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (!suspect_[k]) continue;
      const uint32_t place = static_cast<uint32_t>(k + 1);
      EachName(k, [&](int field, const ShortString& name) {
        entered_length_[name.Length] = true;
        const uint32_t found =
            places.FindOrEnter(HashName(name), place, [&](uint32_t other) {
              return other != place && Carries(other, name);
            });
        if (found != 0) SayTwice(k, field, found);
      });
    }
  }

  // Looks up the names of every other line among the suspects'.
  void LookUpOthers(const NamePlaces& places) {
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (suspect_[k] || failed_[k]) continue;
      if (shown_ != nullptr && lines_[k].Made < 0) {
        LookUpAsShown(places, k);
        continue;
      }
      EachName(k, [&](int field, const ShortString& name) {
        if (!entered_length_[name.Length]) return;
        const uint32_t found = places.Find(HashName(name), [&](uint32_t other) {
          return Carries(other, name);
        });
        if (found != 0) SayTwice(k, field, found);
      });
    }
  }

  // A line kept as read: its names as they were shown, the record itself
  // read only where a hash meets.
  void LookUpAsShown(const NamePlaces& places, size_t k) {
    const size_t first = 2 * static_cast<size_t>(lines_[k].From - 1);
    for (int field = 0; field < 2; ++field) {
      const ShownLines::Name& shown =
          shown_->Names[first + static_cast<size_t>(field)];
      if (!shown.Looked || !entered_length_[shown.Length]) continue;
      const uint32_t found = places.Find(shown.Hash, [&](uint32_t other) {
        const AliasRecord& record = result_->RecordAt(k, records_);
        return Carries(other, field == 0 ? record.RealName : record.Alias);
      });
      if (found != 0) SayTwice(k, field, found);
    }
  }

  bool Carries(uint32_t place, const ShortString& name) const {
    const AliasRecord& r = result_->RecordAt(place - 1, records_);
    return StringsEqual(r.RealName, name) || StringsEqual(r.Alias, name);
  }

  // The editor stores empty names, and the same name as real name and
  // alias of one record.
  template <typename Take>
  void EachName(size_t k, const Take& take) const {
    const AliasRecord& record = result_->RecordAt(k, records_);
    if (record.RealName.Length > 0) take(0, record.RealName);
    if (record.Alias.Length > 0 &&
        !StringsEqual(record.Alias, record.RealName)) {
      take(1, record.Alias);
    }
  }

  // Said on the line the text changed, naming the other.
  void SayTwice(size_t k, int field, uint32_t other) {
    const AliasRecord& record = result_->RecordAt(k, records_);
    const ShortString& name = field == 0 ? record.RealName : record.Alias;
    const size_t at = suspect_[k] ? k : other - 1;
    const size_t with = suspect_[k] ? other - 1 : k;
    result_->Errors.push_back(
        {lines_[at].Line, std::string(field == 0 ? "real name " : "alias ") +
                              ShownField(page_, name.Chars, name.Length) +
                              " is carried by line " +
                              std::to_string(lines_[with].Line) + " too"});
  }

  const CodePage& page_;
  const AliasRecord* const records_;
  const ShownLines* const shown_;
  const std::vector<bool>& twice_;
  const std::vector<bool>& failed_;
  EditResult* const result_;
  const std::vector<EditedLine>& lines_;
  std::vector<bool> entered_length_;
  std::vector<bool> suspect_;
};

// Takes the lines of the text one by one and makes the result: each
// line's record checked, kept as read where the line left it so.
class ResultMaker {
 public:
  ResultMaker(const AliasRecord* records, size_t count,
              const std::vector<Finding>& findings, const ShownLines* shown,
              EditResult* result)
      : records_(records),
        count_(count),
        shown_(shown != nullptr && shown->Names.size() == count * 2 ? shown
                                                                    : nullptr),
        result_(result),
        twice_(count + 1, false),
        line_of_(count + 1, 0) {
    for (const Finding& finding : findings) {
      for (const RecordNo carrier : finding.Carriers) {
        if (carrier >= 1 && static_cast<size_t>(carrier) <= count) {
          twice_[static_cast<size_t>(carrier)] = true;
        }
      }
    }
    result_->Lines.reserve(count);
    result_->Unchanged = true;
  }

  void Error(size_t line, std::string text) {
    result_->Unchanged = false;
    result_->Errors.push_back({line, std::move(text)});
  }

  void Take(size_t line, RecordNo from, const LineFields& fields) {
    if (!Claim(line, from)) return;
    const AliasRecord* stored = from > 0 ? &records_[from - 1] : nullptr;
    const bool same =
        stored != nullptr && SameBytes(fields.Real, stored->RealName) &&
        SameBytes(fields.Alias, stored->Alias) &&
        SameSec(fields.Sec, stored->Sec) && fields.Exp.Length == 1 &&
        static_cast<unsigned char>(fields.Exp.At[0]) == stored->Exp;
    // A line left as it was shown leaves its record as it is, faults and
    // all: only what the operator changed is made by the rules.
    if (same) {
      Keep(line, from);
      return;
    }
    result_->Unchanged = false;
    EditedLine edited = {from, line, -1};
    AliasRecord record;
    std::string error;
    if (!MakeRecord(fields, stored, &record, &error)) {
      // Unless nothing changed at all: then nothing is applied.
      faults_.push_back({line, error});
      result_->Lines.push_back(edited);
      failed_.push_back(true);
      return;
    }
    edited.Made = static_cast<int64_t>(result_->Made.size());
    result_->Made.push_back(record);
    result_->Lines.push_back(edited);
    failed_.push_back(false);
  }

  // Takes a line that is, byte for byte, the one record from was shown
  // with.
  void TakeAsShown(size_t line, RecordNo from) {
    if (Claim(line, from)) Keep(line, from);
  }

  // The checks of the result as a whole, once every line is taken.
  void Finish(const CodePage& page) {
    if (result_->Unchanged && result_->Lines.size() == count_) return;
    result_->Unchanged = false;
    for (EditError& fault : faults_)
      result_->Errors.push_back(std::move(fault));
    if (result_->Lines.size() > static_cast<size_t>(MaxRecordCount)) {
      result_->Errors.push_back({0, std::to_string(result_->Lines.size()) +
                                        " records, more than the " +
                                        std::to_string(MaxRecordCount) +
                                        " a file may hold"});
    }
    // Names twice are looked for among the records made whole, so that one
    // round names every error the text has.
    NamesTwiceFinder(page, records_, shown_, twice_, failed_, result_).Find();
    std::stable_sort(
        result_->Errors.begin(), result_->Errors.end(),
        [](const EditError& a, const EditError& b) { return a.Line < b.Line; });
  }

 private:
  // Takes record from (0: a new one) for line, unless a line before it
  // has it.
  bool Claim(size_t line, RecordNo from) {
    if (from == 0) return true;
    size_t& first = line_of_[static_cast<size_t>(from)];
    if (first != 0) {
      Error(line, "record " + std::to_string(from) + " is on line " +
                      std::to_string(first) + " already");
      return false;
    }
    first = line;
    return true;
  }

  // Keeps record from as it was read, on line.
  void Keep(size_t line, RecordNo from) {
    const size_t index = result_->Lines.size();
    result_->Unchanged =
        result_->Unchanged && from == static_cast<RecordNo>(index + 1);
    result_->Lines.push_back({from, line, -1});
    failed_.push_back(false);
  }

  static bool MakeRecord(const LineFields& line, const AliasRecord* stored,
                         AliasRecord* record, std::string* error) {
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
    // An emptied field of a record read is no value: a new record takes
    // add's, Sec 0 and Exp N.
    if (stored != nullptr && line.Sec.Length == 0) {
      *error = "sec: empty; it was " + std::to_string(stored->Sec) +
               " (write a number from 0 to 255)";
      return false;
    }
    if (stored != nullptr && line.Exp.Length == 0) {
      *error = "exp: empty; write one character";
      return false;
    }
    if (stored == nullptr || !SameSec(line.Sec, stored->Sec)) {
      *error = MakeSec(TextOf(line.Sec), &record->Sec);
      if (!error->empty()) {
        *error = "sec: " + *error;
        return false;
      }
    }
    if (stored == nullptr || line.Exp.Length != 1 ||
        static_cast<unsigned char>(line.Exp.At[0]) != stored->Exp) {
      const ValueFault fault =
          MakeNewExp(line.Exp.At, line.Exp.Length, record->Exp);
      if (fault != ValueFault::None) {
        *error = "exp: " + ValueFaultWords(fault);
        return false;
      }
    }
    return true;
  }

  const AliasRecord* records_;
  size_t count_;
  const ShownLines* shown_;  // when it is of the records read
  EditResult* result_;
  std::vector<bool> twice_;      // of each record read: the check found one of
                                 // its names on another record
  std::vector<size_t> line_of_;  // of each record read, the line with it
  std::vector<EditError> faults_;
  std::vector<bool> failed_;  // of each line taken: its record is not made
};

// The record whose line, as it was shown, line is, or 0.
RecordNo ShownRecord(Span line, size_t count, const ShownLines& shown) {
  size_t i = 0;
  while (i < line.Length && line.At[i] == ' ') ++i;
  size_t number = 0;
  for (; i < line.Length && line.At[i] >= '0' && line.At[i] <= '9'; ++i) {
    number = number * 10 + static_cast<size_t>(line.At[i] - '0');
    if (number > count) return 0;
  }
  if (number == 0 || shown.At.size() != count) return 0;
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
  std::string buffers[4];
  std::string run;
  std::string error;
  size_t number = 0;
  const char* const names[] = {"real name", "alias", "sec", "exp"};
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
    const RecordNo as_shown =
        shown != nullptr ? ShownRecord(line, count, *shown) : 0;
    if (as_shown > 0) {
      maker->TakeAsShown(number, as_shown);
      continue;
    }
    size_t found = 0;
    bool good = SplitLine(line, fields, &found, &error);
    if (good && found != 5) {
      error = std::to_string(found) +
              " fields, not 5: NUM | REAL NAME | ALIAS | SEC | EXP";
      good = false;
    }
    RecordNo from = 0;
    good = good && ReadNumber(fields[0], count, &from, &error);
    for (size_t k = 0; k < 4 && good; ++k) {
      good =
          DecodeField(page, fields[k + 1], into[k], &buffers[k], &run, &error);
      if (!good) error = std::string(names[k]) + ": " + error;
    }
    if (!good) {
      maker->Error(number, error);
      continue;
    }
    maker->Take(number, from, decoded);
  }
}

// Parses the lines of the CSV form: the export's columns, record first.
// The CSV text without its #! lines, which are notes for the operator;
// blank, they keep the lines' numbers. A CR alone ends a line as LF does.
std::string WithoutNotes(const std::string& text) {
  std::string source;
  source.reserve(text.size());
  size_t at = TextStart(text);
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    if (text.compare(line.At, 2, "#!") != 0) {
      source.append(text, line.At, line.Length);
    }
    source.append(line.Ending == 2 ? "\r\n" : "\n");
  }
  return source;
}

// Turns the CSV rows of an edit into lines of fields of the code page's
// bytes for the maker.
class CsvLineTaker {
 public:
  CsvLineTaker(const CodePage& page, const AliasRecord* records, size_t count,
               ResultMaker* maker)
      : page_(page), records_(records), count_(count), maker_(maker) {}

  void Take(const ImportRow& row) {
    if (!row.Problem.ok()) {
      maker_->Error(row.Line, RowProblemWords(row.Problem));
      return;
    }
    RecordNo from = 0;
    std::string why;
    if (!ReadNumber({row.Record.data(), row.Record.size()}, count_, &from,
                    &why)) {
      maker_->Error(row.Line, "record: " + why);
      return;
    }
    const AliasRecord* stored = from > 0 ? &records_[from - 1] : nullptr;
    const bool good =
        FieldOf(row.Real, stored ? stored->RealName.Chars : nullptr,
                stored ? stored->RealName.Length : 0, &buffers_[0], &why) &&
        FieldOf(row.Alias, stored ? stored->Alias.Chars : nullptr,
                stored ? stored->Alias.Length : 0, &buffers_[1], &why) &&
        FieldOf(row.Exp, stored ? &stored->Exp : nullptr, 1, &buffers_[2],
                &why);
    if (!good) {
      maker_->Error(row.Line, why);
      return;
    }
    const LineFields decoded = {{buffers_[0].data(), buffers_[0].size()},
                                {buffers_[1].data(), buffers_[1].size()},
                                {row.Sec.data(), row.Sec.size()},
                                {buffers_[2].data(), buffers_[2].size()}};
    maker_->Take(row.Line, from, decoded);
  }

 private:
  // A field the row left as the export showed it keeps the stored bytes,
  // which the export may have shown as U+FFFD.
  bool FieldOf(std::string_view field, const unsigned char* stored,
               size_t length, std::string* bytes, std::string* error) {
    if (stored != nullptr) {
      shown_.clear();
      page_.AppendText(stored, length, &shown_);
      if (field == shown_) {
        bytes->assign(reinterpret_cast<const char*>(stored), length);
        return true;
      }
    }
    return page_.ToBytes(field, bytes, error);
  }

  const CodePage& page_;
  const AliasRecord* const records_;
  const size_t count_;
  ResultMaker* const maker_;
  std::string shown_;
  std::string buffers_[3];
};

void ParseCsvLines(const CodePage& page, const std::string& text,
                   const AliasRecord* records, size_t count,
                   ResultMaker* maker) {
  CsvLineTaker taker(page, records, count, maker);
  std::string error;
  const CsvDialect dialect = {!page.raw(), ','};
  const SourceRead read = ReadCsvRows(
      WithoutNotes(text), dialect,
      [&](const ImportRow& row) { taker.Take(row); }, &error);
  // A text emptied of its rows is a cancelled edit, not a wrong one.
  if (read == SourceRead::NoRows) return;
  if (read != SourceRead::Whole) maker->Error(0, error);
}

}  // namespace

void AppendEditLine(EditFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out) {
  if (format == EditFormat::Csv) {
    std::string line;
    AppendRecordAs(RecordFormat::Csv, page, record, number > 0 ? number : 1,
                   &line);
    if (number == 0) line.replace(0, 1, "+");
    out->append(line);
    return;
  }
  if (number > 0) {
    AppendDecimal(static_cast<uint64_t>(number), 5, out);
  } else {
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
  std::stable_sort(
      notes.begin(), notes.end(),
      [](const Finding* a, const Finding* b) { return a->Record < b->Record; });
  size_t next_finding = 0;
  const auto notes_up_to = [&](RecordNo number) {
    while (next_finding < notes.size() &&
           notes[next_finding]->Record <= number) {
      out->append("#! " + notes[next_finding]->Text + "\n");
      ++next_finding;
    }
  };
  notes_up_to(0);
  AppendEditHeader(format, file, count, out);
  for (size_t i = 0; i < count; ++i) {
    notes_up_to(static_cast<RecordNo>(i + 1));
    const size_t start = out->size();
    AppendEditLine(format, page, records[i], static_cast<RecordNo>(i + 1), out);
    if (shown != nullptr && format == EditFormat::Text) {
      shown->At.push_back(start);
      // Without its line end.
      shown->Lengths.push_back(static_cast<uint32_t>(out->size() - start - 1));
      const ShortString& real = records[i].RealName;
      const ShortString& alias = records[i].Alias;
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
  size_t number = 0;
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    ++number;
    if (text.compare(line.At, sizeof(ConflictMark) - 1, ConflictMark) == 0) {
      maker.Error(number,
                  "a conflict is marked here: keep the line you want, delete "
                  "the others and this #! CONFLICT line");
    }
  }
  if (format == EditFormat::Csv) {
    ParseCsvLines(page, text, records, count, &maker);
  } else {
    ParseTextLines(page, text, count, shown, &maker);
  }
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
  const std::string number =
      text.substr(at, text.find_first_not_of("0123456789", at) - at);
  return words + " (record " + number + ")";
}

std::string MarkErrors(const std::string& text,
                       const std::vector<EditError>& errors) {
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
      marked += "#! error: " + error->Text + end;
    }
  };
  notes(0);
  size_t number = 0;
  size_t at = TextStart(text);
  TextLine line = {};
  while (NextLine(text, &at, &line)) {
    ++number;
    // The errors of the round before go; every other note stays.
    if (text.compare(line.At, 10, "#! error: ") == 0) continue;
    notes(number);
    marked.append(text, line.At, line.Length);
    marked +=
        line.Ending > 0 ? text.substr(line.At + line.Length, line.Ending) : end;
  }
  return marked;
}

std::string StateLine(EditFormat format, const TextState& state) {
  char checksum[20];
  snprintf(checksum, sizeof(checksum), "%016llx",
           static_cast<unsigned long long>(state.Checksum));
  return StatePrefix + PathForComment(state.Path) + ", " +
         std::to_string(state.Records) + " records, xxh3 " + checksum +
         (format == EditFormat::Csv ? "\r\n" : "\n");
}

// Read from its end: a path may hold ", ".
bool ReadTextState(const std::string& text, TextState* state) {
  size_t at = TextStart(text);
  TextLine each = {};
  while (NextLine(text, &at, &each)) {
    if (!IsStateLine(text, each)) continue;
    const std::string line = text.substr(each.At, each.Length);
    const size_t sum = line.rfind(", xxh3 ");
    const size_t records = line.rfind(" records, xxh3 ");
    const size_t comma = line.rfind(", ", records);
    if (sum == std::string::npos || records == std::string::npos ||
        comma == std::string::npos || comma < sizeof(StatePrefix) - 1) {
      return false;
    }
    state->Path =
        line.substr(sizeof(StatePrefix) - 1, comma - (sizeof(StatePrefix) - 1));
    char* stop = nullptr;
    const std::string count = line.substr(comma + 2, records - comma - 2);
    state->Records = strtoull(count.c_str(), &stop, 10);
    if (count.empty() || *stop != '\0') return false;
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
      out->append(text, line.At, line.Length + line.Ending);
    }
  }
}
