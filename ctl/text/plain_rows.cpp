// Reading a source of plain rows in one pass.
#include "ctl/text/plain_rows.h"

#include <cstring>

#include "datafile/file_rules.h"

namespace {

// A field of a plain row: its bytes in the source.
struct PlainField {
  const char* At = nullptr;
  size_t Length = 0;
};

// The most columns a header names: each known column once.
constexpr size_t MostColumns = 5;

// A plain row as it was split, or why it is none.
enum class Split : uint8_t { Row, Empty, NotPlain };

// What each byte is to a plain row, looked up as the row is split.
enum class ByteKind : uint8_t { Text, Separator, LineEnd, NotPlain };

struct PlainBytes {
  explicit PlainBytes(char separator) {
    for (size_t c = 0; c < 256; ++c) {
      Kinds[c] = c >= ' ' && c <= '~' && c != '"' ? ByteKind::Text
                                                  : ByteKind::NotPlain;
    }
    Kinds[static_cast<unsigned char>('\n')] = ByteKind::LineEnd;
    Kinds[static_cast<unsigned char>('\r')] = ByteKind::LineEnd;
    Kinds[static_cast<unsigned char>(separator)] = ByteKind::Separator;
  }
  ByteKind Kinds[256];
};

// Splits the row that begins at *at into fields, moving *at and *line past
// it: Empty for a row of nothing but separators, NotPlain for a quote, a
// byte that is no printable ASCII (a tab that parts the fields aside),
// more columns than a header has or a row longer than RowLimit.
Split SplitPlainRow(const std::string& source, const PlainBytes& bytes,
                    size_t* at, size_t* line, PlainField* fields,
                    size_t* count) {
  const char* const s = source.data();
  const size_t n = source.size();
  const size_t start = *at;
  size_t i = start;
  size_t field = 0;
  size_t field_at = i;
  bool text = false;
  for (; i < n; ++i) {
    const ByteKind kind = bytes.Kinds[static_cast<unsigned char>(s[i])];
    if (kind == ByteKind::Text) {
      text = true;
    } else if (kind == ByteKind::Separator) {
      if (field + 1 == MostColumns) return Split::NotPlain;
      fields[field++] = {s + field_at, i - field_at};
      field_at = i + 1;
    } else if (kind == ByteKind::LineEnd) {
      break;
    } else {
      return Split::NotPlain;
    }
  }
  fields[field++] = {s + field_at, i - field_at};
  *count = field;
  // A line ends at LF, CR LF or CR.
  if (i < n) {
    ++*line;
    i += s[i] == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
  }
  *at = i;
  if (i - start > RowLimit) return Split::NotPlain;
  return text ? Split::Row : Split::Empty;
}

// The field of column at, or none.
PlainField FieldOf(const PlainField* fields, int at) {
  return at < 0 ? PlainField() : fields[at];
}

// Makes a name of a field by the file's rule; false when the rule refuses
// it. The field's bytes are the code page's: printable ASCII, which the
// code page keeps as it is.
bool MakePlainName(const PlainField& field, uint8_t* length,
                   unsigned char* chars) {
  ShortString name;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  if (MakeNewName(field.At, field.Length, name) != ValueFault::None) {
    return false;
  }
  *length = name.Length;
  memcpy(chars, name.Chars, NameLimit);
  return true;
}

// Makes the user of a plain row; false when a value is refused.
bool MakePlainUser(const PlainField* fields, const CsvColumns& columns,
                   NewUser* user) {
  const PlainField sec = FieldOf(fields, columns.Sec);
  const PlainField exp = FieldOf(fields, columns.Exp);
  user->Given = GivenOf(sec.Length, exp.Length);
  return MakePlainName(FieldOf(fields, columns.Real), &user->RealLength,
                       user->Real) &&
         MakePlainName(FieldOf(fields, columns.Alias), &user->AliasLength,
                       user->Alias) &&
         MakeNewSec(sec.At, sec.Length, user->Sec) == ValueFault::None &&
         MakeNewExp(exp.At, exp.Length, user->Exp) == ValueFault::None;
}

}  // namespace

bool ReadPlainCsvUsers(const std::string& source, const CsvDialect& dialect,
                       const CodePage& page, const PlainSink& take) {
  if (!page.KeepsPrintableAscii()) return false;
  CsvHeader header;
  std::string error;
  if (ReadCsvHeader(source, dialect, &header, &error) != SourceRead::Whole) {
    return false;
  }
  size_t at = header.RowsAt;
  size_t line = header.Line;
  bool any = false;
  const PlainBytes bytes(header.Separator);
  PlainField fields[MostColumns];
  NewUser user = {};
  while (at < source.size()) {
    const size_t row_line = line;
    size_t count = 0;
    const Split split =
        SplitPlainRow(source, bytes, &at, &line, fields, &count);
    if (split == Split::NotPlain) return false;
    if (split == Split::Empty) continue;
    if (count != header.Count ||
        !MakePlainUser(fields, header.Columns, &user)) {
      return false;
    }
    take(row_line, user);
    any = true;
  }
  return any;
}
