// Arbitrary bytes as the text of an edit, in the form and code page its
// first byte picks, read against a few records, one of them of bytes no
// line shows as they are. Whatever the text, reading it ends in errors or
// in records that keep the file's rules (those of lines left as they were
// shown kept as they are); it reads the same whether the lines the records
// were shown with are known or not; and those records, shown as a text
// again, read back as they are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/edit/edit_text.h"
#include "ctl/text/code_page.h"
#include "datafile/file_rules.h"
#include "tests/fuzz/fuzz_session.h"

namespace {

AliasRecord Record(const char* real, const char* alias, uint8_t sec,
                   unsigned char exp) {
  AliasRecord record;
  memset(&record, 'x', sizeof(record));
  record.RealName.Length = static_cast<uint8_t>(strlen(real));
  memcpy(record.RealName.Chars, real, record.RealName.Length);
  record.Alias.Length = static_cast<uint8_t>(strlen(alias));
  memcpy(record.Alias.Chars, alias, record.Alias.Length);
  record.Sec = sec;
  record.Exp = exp;
  return record;
}

std::vector<AliasRecord> Fixture() {
  return {Record("ANN", "A1", 0, 'N'),
          Record("B|\"\\ \x01\x81", " C ", 255, '|'), Record("CY", "", 7, 0)};
}

// Whether two readings of one text are the same: their errors, and the
// records they make, line by line.
bool SameResult(const EditResult& a, const EditResult& b,
                const AliasRecord* read) {
  if (a.Unchanged != b.Unchanged || a.Errors.size() != b.Errors.size() ||
      a.Lines.size() != b.Lines.size()) {
    return false;
  }
  for (size_t i = 0; i < a.Errors.size(); ++i) {
    if (a.Errors[i].Line != b.Errors[i].Line ||
        EditErrorWords(a.Errors[i]) != EditErrorWords(b.Errors[i])) {
      return false;
    }
  }
  for (size_t i = 0; i < a.Lines.size(); ++i) {
    if (a.Lines[i].From != b.Lines[i].From ||
        a.Lines[i].Line != b.Lines[i].Line) {
      return false;
    }
    // A line whose record is not made has none to compare.
    const bool made = a.Lines[i].From > 0 || a.Lines[i].Made >= 0;
    if (made != (b.Lines[i].From > 0 || b.Lines[i].Made >= 0)) return false;
    if (made && memcmp(&a.RecordAt(i, read), &b.RecordAt(i, read),
                       sizeof(AliasRecord)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const EditFormat format =
      (data[0] & 1) != 0 ? EditFormat::Csv : EditFormat::Text;
  const char* const pages[] = {"CP437", "raw", "UTF-8", "CP437"};
  CodePage page;
  std::string error;
  Require(page.Open(pages[(data[0] >> 1) & 3], &error), "the code page opens");
  const std::vector<AliasRecord> records = Fixture();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const EditResult result =
      ParseEditText(format, page, text, records.data(), records.size(), {});
  std::string shown_text;
  ShownLines shown;
  AppendEditText(format, page, "fuzz", records.data(), records.size(), {},
                 &shown_text, &shown);
  shown.Text = shown_text;
  const EditResult known = ParseEditText(format, page, text, records.data(),
                                         records.size(), {}, &shown);
  Require(SameResult(known, result, records.data()),
          "a line as it was shown reads as its record");
  MarkErrors(text, result.Errors);
  if (!result.Errors.empty() || result.Unchanged) return 0;
  std::vector<AliasRecord> made;
  for (size_t i = 0; i < result.Lines.size(); ++i) {
    const AliasRecord& record = result.RecordAt(i, records.data());
    // A line left as it was shown keeps its record, faults and all.
    Require(result.Lines[i].Made < 0 || (!FaultsOfName(record.RealName).any() &&
                                         !FaultsOfName(record.Alias).any()),
            "every name the text makes is as the editor stores it");
    made.push_back(record);
  }
  Require(made.size() <= static_cast<size_t>(MaxRecordCount),
          "at most the records a file holds");
  std::string again;
  AppendEditText(format, page, "fuzz", made.data(), made.size(), {}, &again);
  const EditResult back =
      ParseEditText(format, page, again, made.data(), made.size(), {});
  Require(back.Errors.empty() && back.Unchanged,
          "the records shown read back as they are");
  return 0;
}
