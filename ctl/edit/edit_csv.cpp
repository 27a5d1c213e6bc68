// The CSV form of an edit's text read back: the export's columns, record
// first, each row's fields taken into the result.
#include <string>
#include <string_view>

#include "ctl/edit/edit_result.h"
#include "ctl/text/import_source.h"

namespace {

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
    EditError why;
    if (!row.Problem.ok()) {
      why.Fault = EditFault::Row;
      why.Row = row.Problem;
      maker_->Error(row.Line, std::move(why));
      return;
    }
    RecordNo from = 0;
    const std::string_view number = row.Record();
    if (!ReadNumber({number.data(), number.size()}, count_, &from, &why)) {
      why.InRecordColumn = true;
      maker_->Error(row.Line, std::move(why));
      return;
    }
    const AliasRecord* stored = from > 0 ? &records_[from - 1] : nullptr;
    const bool good =
        FieldOf(row.Value(RecordField::RealName),
                stored ? stored->RealName.Chars : nullptr,
                stored ? stored->RealName.Length : 0, &buffers_[0], &why) &&
        FieldOf(row.Value(RecordField::Alias),
                stored ? stored->Alias.Chars : nullptr,
                stored ? stored->Alias.Length : 0, &buffers_[1], &why) &&
        FieldOf(row.Value(RecordField::Exp), stored ? &stored->Exp : nullptr, 1,
                &buffers_[2], &why);
    if (!good) {
      maker_->Error(row.Line, std::move(why));
      return;
    }
    const std::string_view sec = row.Value(RecordField::Sec);
    const LineFields decoded = {{buffers_[0].data(), buffers_[0].size()},
                                {buffers_[1].data(), buffers_[1].size()},
                                {sec.data(), sec.size()},
                                {buffers_[2].data(), buffers_[2].size()}};
    maker_->Take(row.Line, from, decoded);
  }

 private:
  // A field the row left as the export showed it keeps the stored bytes,
  // which the export may have shown as U+FFFD.
  bool FieldOf(std::string_view field, const unsigned char* stored,
               size_t length, std::string* bytes, EditError* error) {
    if (stored != nullptr) {
      shown_.clear();
      page_.AppendText(stored, length, &shown_);
      if (field == shown_) {
        bytes->assign(reinterpret_cast<const char*>(stored), length);
        return true;
      }
    }
    if (page_.ToBytes(field, bytes, &error->Value)) return true;
    error->Fault = EditFault::Value;
    return false;
  }

  const CodePage& page_;
  const AliasRecord* const records_;
  const size_t count_;
  ResultMaker* const maker_;
  std::string shown_;
  std::string buffers_[3];
};

}  // namespace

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
  if (read != SourceRead::Whole) {
    EditError unreadable;
    unreadable.Fault = EditFault::Unreadable;
    unreadable.Detail = error;
    maker->Error(0, std::move(unreadable));
  }
}
