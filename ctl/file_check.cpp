// The check of a whole file, in one reading: each record is compared with
// its neighbours as the blocks go by, and each name is entered in a table
// of names by hash; a name whose hash meets an earlier one's has the two
// records read again, to compare the names themselves.
#include "ctl/file_check.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "ctl/text/name_table.h"
#include "ctl/text/record_fields.h"
#include "datafile/file_reading.h"
#include "datafile/file_rules.h"

namespace {

std::string Quoted(const CodePage& page, const ShortString& name) {
  std::string text;
  page.AppendText(name.Chars, name.Length, &text);
  static const char hex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.push_back('\\');
      quoted.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted.push_back(hex[byte >> 4]);
      quoted.push_back(hex[byte & 15]);
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "\"";
}

std::string RecordPrefix(RecordNo number) {
  return "record " + std::to_string(number) + ": ";
}

// Lists what is not normalised in one name of a record.
void CheckName(const CodePage& page, const ShortString& name, int field,
               RecordNo number, std::vector<Finding>* out) {
  const NameFaults faults = FaultsOfName(name);
  if (!faults.any()) return;
  const auto found = [&](FindingKind kind) {
    Finding finding(number, kind);
    finding.Field = FieldAt(static_cast<size_t>(field));
    finding.Name = Quoted(page, name);
    finding.Count = name.Length;
    out->push_back(std::move(finding));
  };
  if (faults.LowerCase) found(FindingKind::LowerCase);
  if (faults.TrailingBlank) found(FindingKind::TrailingBlank);
  if (faults.LineBreak) found(FindingKind::LineBreak);
  if (faults.TooLong) found(FindingKind::TooLong);
}

// Tells whether middle is a slot where the moves of a removal stopped
// inside a write: its first bytes those of next, the rest those of before.
bool MixesNeighbours(const AliasRecord& before, const AliasRecord& middle,
                     const AliasRecord& next) {
  const unsigned char* m = reinterpret_cast<const unsigned char*>(&middle);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&before);
  const unsigned char* n = reinterpret_cast<const unsigned char*>(&next);
  size_t prefix = 0;
  while (prefix < sizeof(middle) && m[prefix] == n[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < sizeof(middle) &&
         m[sizeof(middle) - 1 - suffix] == b[sizeof(middle) - 1 - suffix]) {
    ++suffix;
  }
  return prefix < sizeof(middle) && suffix < sizeof(middle) &&
         prefix + suffix >= sizeof(middle);
}

// Where a name was seen, as a place of the table: 1 and 2 for the real
// name and alias of record 1, and so on, as the hashes are kept.
RecordNo RecordOf(uint32_t place) {
  return static_cast<RecordNo>((place + 1) / 2);
}
int FieldOf(uint32_t place) { return static_cast<int>((place - 1) & 1); }

// Makes the records of zeros from from to last, at the end of the file,
// extras each once, as what a cut-short append left, not as copies of each
// other.
void ZerosAtTheEnd(RecordNo from, RecordNo last,
                   std::vector<ExtraRecord>* extras) {
  extras->erase(std::remove_if(extras->begin(), extras->end(),
                               [from](const ExtraRecord& extra) {
                                 return extra.Number >= from;
                               }),
                extras->end());
  for (RecordNo at = from; at <= last; ++at) {
    extras->push_back({at, AliasRecord{}, "all zeros", true});
  }
}

bool IsAllZeros(const AliasRecord& record) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
  return std::all_of(bytes, bytes + sizeof(record),
                     [](unsigned char byte) { return byte == 0; });
}

const ShortString& NameAt(const AliasRecord& record, int field) {
  return field == 0 ? record.RealName : record.Alias;
}

// The check of one reading, one rule a step: each record as it goes by
// (the count, its names, its neighbours, a run of zeros at the end), then
// what needs the whole file (the zeros' one line, the names carried twice).
class FileChecker {
 public:
  FileChecker(const CodePage& page, FileReading& reading, FileReport* report,
              std::string* records)
      : page_(page), reading_(reading), report_(report), records_(records) {}

  Status Run() {
    *report_ = FileReport();
    reading_.Restart();
    int64_t length = 0;
    Status status = reading_.Length(length);
    if (!status.ok()) return status;
    report_->Length = length;
    report_->Tail = static_cast<size_t>(length % RecordSize);
    count_ = length / RecordSize;
    hashes_.reserve(static_cast<size_t>(count_) * 2);
    if (records_ != nullptr) {
      records_->reserve(records_->size() +
                        static_cast<size_t>(count_) * sizeof(AliasRecord));
    }
    status = ReadRecords();
    if (!status.ok()) return status;
    // What an interrupted change left, as a change looks for it too.
    FileReport mended;
    mends_.Finish(length, &mended);
    report_->Extras = std::move(mended.Extras);
    status = FindNamesTwice();
    if (!status.ok()) return status;
    DropWhatZerosBreak();
    return Status();
  }

 private:
  // Reads the file a block at a time and checks each record.
  Status ReadRecords() {
    while (number_ < count_) {
      const AliasRecord* block = nullptr;
      size_t got = 0;
      const Status status = reading_.NextBlock(block, got);
      if (!status.ok()) return status;
      if (got == 0) break;
      const size_t whole = std::min(got, static_cast<size_t>(count_ - number_));
      if (records_ != nullptr) {
        records_->append(reinterpret_cast<const char*>(block),
                         whole * sizeof(AliasRecord));
      }
      mends_.TakeBlock(block, whole);
      for (size_t i = 0; i < whole; ++i) CheckRecord(block[i]);
    }
    return Status();
  }

  void CheckRecord(const AliasRecord& record) {
    ++number_;
    CheckCount();
    CheckName(page_, record.RealName, 0, number_, &report_->Others);
    CheckName(page_, record.Alias, 1, number_, &report_->Others);
    hashes_.push_back(HashName(record.RealName));
    hashes_.push_back(HashName(record.Alias));
  }

  void CheckCount() {
    if (number_ != MaxRecordCount + 1) return;
    Finding finding(number_, FindingKind::TooMany);
    finding.Count = count_;
    report_->Others.push_back(std::move(finding));
  }

  // Tells whether the names at two places are the same, reading both
  // records again; a failed read ends the check. The two names of one
  // record may be the same, and so may any number of empty names: the
  // editor writes both.
  bool SameNames(uint32_t earlier, uint32_t now, Status* status) {
    if (RecordOf(earlier) == RecordOf(now)) return false;
    AliasRecord a;
    AliasRecord b;
    *status = reading_.ReadRecord(RecordOf(earlier), a);
    if (!status->ok()) return true;
    *status = reading_.ReadRecord(RecordOf(now), b);
    if (!status->ok()) return true;
    const ShortString& name = NameAt(a, FieldOf(earlier));
    return name.Length > 0 && StringsEqual(name, NameAt(b, FieldOf(now)));
  }

  // A line for each name met again, grouped by where it was first seen.
  Status FindNamesTwice() {
    Status status;
    std::vector<std::pair<uint32_t, uint32_t>> again;
    FindRepeatedNames(
        hashes_,
        [&](uint32_t earlier, uint32_t now) {
          return SameNames(earlier, now, &status);
        },
        [&](uint32_t first, uint32_t place) {
          if (!status.ok()) return false;
          again.push_back({first, place});
          return true;
        });
    if (!status.ok()) return status;
    std::map<uint32_t, std::vector<uint32_t>> carriers;
    for (const auto& pair : again) carriers[pair.first].push_back(pair.second);
    for (const auto& entry : carriers) {
      AliasRecord first;
      const RecordNo first_number = RecordOf(entry.first);
      status = reading_.ReadRecord(first_number, first);
      if (!status.ok()) return status;
      Finding finding(first_number, FindingKind::CarriedTwice);
      finding.Field = FieldAt(static_cast<size_t>(FieldOf(entry.first)));
      finding.Name = Quoted(page_, NameAt(first, FieldOf(entry.first)));
      finding.Carriers = {first_number};
      finding.Fields = {finding.Field};
      for (uint32_t place : entry.second) {
        finding.Carriers.push_back(RecordOf(place));
        finding.Fields.push_back(FieldAt(static_cast<size_t>(FieldOf(place))));
      }
      report_->Others.push_back(std::move(finding));
    }
    return Status();
  }

  // What the zeros themselves break (empty names, each carried by all of
  // them) is said by their one line.
  void DropWhatZerosBreak() {
    const RecordNo from = mends_.zeros_from();
    if (from == 0) return;
    const auto of_zeros = [from](const Finding& finding) {
      if (finding.Carriers.empty()) return finding.Record >= from;
      return std::count_if(
                 finding.Carriers.begin(), finding.Carriers.end(),
                 [from](RecordNo carrier) { return carrier < from; }) < 2;
    };
    report_->Others.erase(std::remove_if(report_->Others.begin(),
                                         report_->Others.end(), of_zeros),
                          report_->Others.end());
  }

  const CodePage& page_;
  FileReading& reading_;
  FileReport* report_;
  std::string* records_;
  int64_t count_ = 0;
  RecordNo number_ = 0;
  std::vector<NameHash> hashes_;  // the hashes of the names, by place
  MendFinder mends_;              // the records an interrupted change left
};

}  // namespace

Status CheckReading(const CodePage& page, FileReading& reading,
                    FileReport* report, std::string* records) {
  FileChecker checker(page, reading, report, records);
  return checker.Run();
}

void MendFinder::TakeBlock(const AliasRecord* records, size_t count) {
  // Within the block its neighbours are read where they lie: only the
  // last two are copied, for the next block.
  for (size_t i = 0; i < count; ++i) {
    const AliasRecord& previous = i >= 1 ? records[i - 1] : previous_;
    const AliasRecord& before =
        i >= 2 ? records[i - 2] : (i == 1 ? previous_ : before_);
    Take(before, previous, records[i]);
  }
  if (count >= 2) before_ = records[count - 2];
  if (count == 1) before_ = previous_;
  if (count >= 1) previous_ = records[count - 1];
}

void MendFinder::Take(const AliasRecord& before, const AliasRecord& previous,
                      const AliasRecord& record) {
  ++number_;
  if (number_ > 1 && memcmp(&record, &previous, sizeof(record)) == 0) {
    extras_.push_back({number_, record,
                       "a copy of record " + std::to_string(number_ - 1),
                       false});
  } else if (number_ > 2 &&
             (StringsEqual(previous.Alias, before.Alias) ||
              StringsEqual(previous.RealName, record.RealName)) &&
             MixesNeighbours(before, previous, record)) {
    extras_.push_back({number_ - 1, previous,
                       "mixes records " + std::to_string(number_ - 2) +
                           " and " + std::to_string(number_),
                       false});
  }
  if (!IsAllZeros(record)) {
    zeros_from_ = 0;
  } else if (zeros_from_ == 0) {
    zeros_from_ = number_;
  }
}

void MendFinder::Finish(int64_t length, FileReport* report) {
  *report = FileReport();
  report->Length = length;
  report->Tail = static_cast<size_t>(length % RecordSize);
  report->Extras = extras_;
  if (zeros_from_ != 0) ZerosAtTheEnd(zeros_from_, number_, &report->Extras);
}

Status FindMends(FileReading& reading, FileReport* report) {
  reading.Restart();
  int64_t length = 0;
  Status status = reading.Length(length);
  MendFinder finder;
  for (;;) {
    const AliasRecord* records = nullptr;
    size_t count = 0;
    if (status.ok()) status = reading.NextBlock(records, count);
    if (!status.ok() || count == 0) break;
    finder.TakeBlock(records, count);
  }
  finder.Finish(length, report);
  return status;
}

Status CheckWholeFile(const CodePage& page, AliasFile& file,
                      FileReport* report) {
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  Status status = reading.status();
  if (status.ok()) status = CheckReading(page, reading, report);
  if (status.ok()) status = reading.Close();
  return status;
}
std::string ExtraLine(const ExtraRecord& extra) {
  return RecordPrefix(extra.Number) + extra.Why +
         (extra.Appended ? ", left by a cut-short append"
                         : ", left by an interrupted removal");
}

std::string TailLine(const FileReport& report) {
  const int64_t whole = report.Length / RecordSize;
  return "after record " + std::to_string(whole) + ": " +
         std::to_string(report.Tail) + " bytes that are no whole record";
}

std::string RepairFirstWords(const FileReport& report) {
  if (report.Tail == 0 && report.Extras.empty()) return "";
  std::string what;
  if (!report.Extras.empty()) {
    what = std::to_string(report.Extras.size()) +
           (report.Extras.size() == 1 ? " record" : " records") +
           " left by an interrupted change";
  }
  if (report.Tail > 0) {
    if (!what.empty()) what += ", ";
    what += std::to_string(report.Tail) + " bytes after the last whole record";
  }
  return "needs a repair first (" + what +
         "): quillonctl check lists what, quillonctl repair mends it; "
         "nothing changed";
}

std::vector<Finding> FindingsLeftAfterMends(const FileReport& report) {
  auto is_extra = [&report](RecordNo number) {
    for (const ExtraRecord& extra : report.Extras) {
      if (extra.Number == number) return true;
    }
    return false;
  };
  std::vector<Finding> left;
  const int64_t records_left =
      report.Length / RecordSize - static_cast<int64_t>(report.Extras.size());
  for (const Finding& finding : report.Others) {
    if (finding.Kind == FindingKind::TooMany &&
        records_left <= MaxRecordCount) {
      continue;
    }
    if (is_extra(finding.Record) && finding.Carriers.empty()) continue;
    if (!finding.Carriers.empty()) {
      size_t staying = 0;
      for (RecordNo carrier : finding.Carriers) {
        if (!is_extra(carrier)) ++staying;
      }
      if (staying < 2) continue;
    }
    left.push_back(finding);
  }
  return left;
}

std::string FindingLine(const Finding& finding) {
  const std::string prefix = RecordPrefix(finding.Record);
  const std::string name =
      prefix + SchemaOf(finding.Field).Words + " " + finding.Name;
  switch (finding.Kind) {
    case FindingKind::LowerCase:
      return name + " has lower-case letters";
    case FindingKind::TrailingBlank:
      return name + " ends in a blank";
    case FindingKind::LineBreak:
      return name +
             " holds a CR, an LF or a Ctrl-Z, which the editor cannot take "
             "from a line";
    case FindingKind::TooLong:
      return name + " is longer than " + std::to_string(NameLimit) +
             " characters (" + std::to_string(finding.Count) + ")";
    case FindingKind::TooMany:
      return prefix + "more than " + std::to_string(MaxRecordCount) +
             " records (" + std::to_string(finding.Count) + ")";
    case FindingKind::CarriedTwice:
      break;
  }
  std::string line =
      prefix + "name " + finding.Name + " is carried by records ";
  for (size_t i = 0; i < finding.Carriers.size(); ++i) {
    line += (i == 0 ? "" : ", ") + std::to_string(finding.Carriers[i]) + " (" +
            SchemaOf(finding.Fields[i]).Words + ")";
  }
  return line;
}

std::vector<std::string> ReportLines(const FileReport& report) {
  // Each line with the record it begins with, the findings first, then
  // the extra records, each in the order of the records they name.
  std::vector<std::pair<RecordNo, std::string>> all;
  all.reserve(report.Others.size() + report.Extras.size());
  for (const Finding& finding : report.Others) {
    all.emplace_back(finding.Record, FindingLine(finding));
  }
  for (const ExtraRecord& extra : report.Extras) {
    all.emplace_back(extra.Number, ExtraLine(extra));
  }
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first < b.first;
  });
  std::vector<std::string> lines;
  lines.reserve(all.size() + 1);
  for (auto& line : all) lines.push_back(std::move(line.second));
  if (report.Tail > 0) lines.push_back(TailLine(report));
  return lines;
}
