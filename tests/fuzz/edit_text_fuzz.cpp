// Arbitrary bytes as the text of an edit, in the form and code page its
// first byte picks, read against a few records, one of them of bytes no
// line shows as they are. Whatever the text, reading it ends in errors or
// in records that keep the file's rules (those of lines left as they were
// shown kept as they are); and those records, shown as a text again, read
// back as they are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/code_page.h"
#include "ctl/edit_text.h"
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
