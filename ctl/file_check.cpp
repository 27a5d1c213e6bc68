// The check of a whole file, in one reading: each record is compared with
// its neighbours as the blocks go by, and each name is sighted by its hash
// (NameSightings). After the reading only the few suspect names are put in
// a table, and only a name whose hash meets an earlier one's there has the
// two records read again, to compare the names themselves.
#include "ctl/file_check.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "ctl/name_hash.h"
#include "datafile/data_file.h"
#include "dialogue/names.h"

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

const char* FieldName(int field) { return field == 0 ? "real name" : "alias"; }

std::string RecordPrefix(RecordNo number) {
  return "record " + std::to_string(number) + ": ";
}

// Lists what is not normalised in one name of a record.
void ReportName(const CodePage& page, const ShortString& name, int field,
                RecordNo number, bool lower, std::vector<Finding>* out) {
  if (name.Length == 0) {
    out->push_back(
        {number, RecordPrefix(number) + FieldName(field) + " is empty", {}});
    return;
  }
  const bool blank = name.Chars[name.Length - 1] == ' ';
  const bool long_name = name.Length > NameLimit;
  const std::string prefix =
      RecordPrefix(number) + FieldName(field) + " " + Quoted(page, name);
  if (lower) out->push_back({number, prefix + " has lower-case letters", {}});
  if (blank) out->push_back({number, prefix + " ends in a blank", {}});
  if (long_name) {
    out->push_back({number,
                    prefix + " is longer than " + std::to_string(NameLimit) +
                        " characters (" + std::to_string(name.Length) + ")",
                    {}});
  }
}

// Looks at one name of a record: returns its hash, and lists what is not
// normalised in it. Only a name with something to say is put in words.
inline uint64_t CheckName(const CodePage& page, const ShortString& name,
                          int field, RecordNo number,
                          std::vector<Finding>* out) {
  bool lower = false;
  const uint64_t hash = HashName(name, &lower);
  // A length of 0 wraps round to the largest number, beyond the limit.
  if (lower || name.Length - 1u >= NameLimit ||
      name.Chars[name.Length - 1] == ' ') {
    ReportName(page, name, field, number, lower, out);
  }
  return hash;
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

// Where a name was seen, record number and field, as a place of the
// table: 1 and 2 for the names of record 1, and so on.
uint32_t Place(RecordNo number, int field) {
  return (static_cast<uint32_t>(number) - 1) * 2 +
         static_cast<uint32_t>(field) + 1;
}
RecordNo RecordOf(uint32_t place) {
  return static_cast<RecordNo>((place + 1) / 2);
}
int FieldOf(uint32_t place) { return static_cast<int>((place - 1) & 1); }

const ShortString& NameAt(const AliasRecord& record, int field) {
  return field == 0 ? record.RealName : record.Alias;
}

}  // namespace

FileOutcome CheckOpenFile(const CodePage& page, int64_t length,
                          FileReport* report) {
  *report = FileReport();
  report->Length = length;
  report->Tail = static_cast<size_t>(length % RecordSize);
  const int64_t count = length / RecordSize;
  NameSightings sightings(static_cast<size_t>(count) * 2);
  // The hashes of the names of the block's records: real name, alias.
  std::vector<uint64_t> hashes;
  // The two records before the current one; copies once their block is
  // read over.
  AliasRecord kept[2];
  const AliasRecord* before = nullptr;
  // The hashes of the names (real name, alias) of before and previous:
  // names whose hashes differ differ, which spares most comparisons with
  // the neighbours.
  uint64_t before_hash[2] = {0, 0};
  uint64_t previous_hash[2] = {0, 0};
  const AliasRecord* previous = nullptr;
  RecordNo number = 0;  // the records looked at so far
  for (;;) {
    if (previous != nullptr) {
      const AliasRecord previous_copy = *previous;
      if (before != nullptr) kept[0] = *before;
      kept[1] = previous_copy;
      if (before != nullptr) before = &kept[0];
      previous = &kept[1];
    }
    const AliasRecord* block = nullptr;
    size_t got = 0;
    FileOutcome outcome = NextListedBlock(block, got);
    if (outcome.Kind != OutcomeDone) return outcome;
    if (got == 0 || number >= count) break;
    const size_t used = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(got), count - number));
    hashes.resize(2 * used);
    uint64_t* const block_hashes = hashes.data();
    const RecordNo block_start = number;
    for (size_t i = 0; i < used; ++i) {
      const AliasRecord& record = block[i];
      ++number;
      if (number == MaxRecordCount + 1) {
        report->Others.push_back({number,
                                  RecordPrefix(number) + "more than " +
                                      std::to_string(MaxRecordCount) +
                                      " records (" + std::to_string(count) +
                                      ")",
                                  {}});
      }
      uint64_t hash_now[2];
      hash_now[0] =
          CheckName(page, record.RealName, 0, number, &report->Others);
      hash_now[1] = CheckName(page, record.Alias, 1, number, &report->Others);
      block_hashes[2 * i] = hash_now[0];
      block_hashes[2 * i + 1] = hash_now[1];
      if (previous != nullptr && hash_now[0] == previous_hash[0] &&
          hash_now[1] == previous_hash[1] &&
          memcmp(&record, previous, sizeof(record)) == 0) {
        report->Extras.push_back(
            {number, record, "a copy of record " + std::to_string(number - 1)});
      } else if (before != nullptr &&
                 ((previous_hash[1] == before_hash[1] &&
                   StringsEqual(previous->Alias, before->Alias)) ||
                  (previous_hash[0] == hash_now[0] &&
                   StringsEqual(previous->RealName, record.RealName))) &&
                 MixesNeighbours(*before, *previous, record)) {
        report->Extras.push_back({number - 1, *previous,
                                  "mixes records " +
                                      std::to_string(number - 2) + " and " +
                                      std::to_string(number)});
      }
      before = previous;
      before_hash[0] = previous_hash[0];
      before_hash[1] = previous_hash[1];
      previous_hash[0] = hash_now[0];
      previous_hash[1] = hash_now[1];
      previous = &record;
    }
    // Sighted a block at a time, in a loop of their own.
    const uint32_t first_place = Place(block_start + 1, 0);
    sightings.Sight(block_hashes, 2 * used, first_place);
  }
  // Names met again: where first seen, where seen now. Only the suspects
  // go into the table, and a suspect whose kept hash meets an earlier one's
  // has both records read again, to compare the names themselves.
  std::vector<std::pair<uint32_t, uint32_t>> again;
  const std::vector<uint32_t> suspects = sightings.Suspects();
  NamePlaces table(suspects.size(),
                   static_cast<uint32_t>(std::max<int64_t>(count * 2, 1)));
  FileOutcome outcome = DoneOutcome();
  for (const uint32_t place : suspects) {
    AliasRecord now;
    bool now_read = false;
    auto same = [&](uint32_t earlier_place) {
      if (!now_read) {
        outcome = ReadRecordHeld(RecordOf(place), now);
        if (outcome.Kind != OutcomeDone) return true;
        now_read = true;
      }
      AliasRecord earlier;
      outcome = ReadRecordHeld(RecordOf(earlier_place), earlier);
      return outcome.Kind != OutcomeDone ||
             StringsEqual(NameAt(earlier, FieldOf(earlier_place)),
                          NameAt(now, FieldOf(place)));
    };
    const uint32_t first =
        table.FindOrEnter(sightings.KeptHash(place), place, same);
    if (outcome.Kind != OutcomeDone) return outcome;
    if (first != 0) again.push_back({first, place});
  }
  // Names met again, grouped by where each was first seen.
  std::map<uint32_t, std::vector<uint32_t>> carriers;
  for (const auto& pair : again) carriers[pair.first].push_back(pair.second);
  for (const auto& entry : carriers) {
    AliasRecord first;
    const RecordNo first_number = RecordOf(entry.first);
    outcome = ReadRecordHeld(first_number, first);
    if (outcome.Kind != OutcomeDone) return outcome;
    std::string line = "record " + std::to_string(first_number) + ": name " +
                       Quoted(page, NameAt(first, FieldOf(entry.first))) +
                       " is carried by records " +
                       std::to_string(first_number) + " (" +
                       FieldName(FieldOf(entry.first)) + ")";
    std::vector<RecordNo> numbers = {first_number};
    for (uint32_t place : entry.second) {
      line += ", " + std::to_string(RecordOf(place)) + " (" +
              FieldName(FieldOf(place)) + ")";
      numbers.push_back(RecordOf(place));
    }
    report->Others.push_back({first_number, line, numbers});
  }
  return DoneOutcome();
}

FileOutcome CheckWholeFile(const CodePage& page, FileReport* report) {
  FileOutcome outcome = OpenListing(LockWholeReading);
  int64_t length = 0;
  if (outcome.Kind == OutcomeDone) outcome = ListingLength(length);
  if (outcome.Kind == OutcomeDone)
    outcome = CheckOpenFile(page, length, report);
  if (outcome.Kind == OutcomeDone) outcome = CloseListing();
  return outcome;
}

std::string ExtraLine(const ExtraRecord& extra) {
  return RecordPrefix(extra.Number) + extra.Why +
         ", left by an interrupted removal";
}

std::string TailLine(const FileReport& report) {
  const int64_t whole = report.Length / RecordSize;
  return "after record " + std::to_string(whole) + ": " +
         std::to_string(report.Tail) + " bytes that are no whole record";
}

std::vector<Finding> FindingsLeftAfterMends(const FileReport& report) {
  auto is_extra = [&report](RecordNo number) {
    for (const ExtraRecord& extra : report.Extras) {
      if (extra.Number == number) return true;
    }
    return false;
  };
  std::vector<Finding> left;
  for (const Finding& finding : report.Others) {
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

std::vector<std::string> ReportLines(const FileReport& report) {
  std::vector<Finding> all = report.Others;
  for (const ExtraRecord& extra : report.Extras) {
    all.push_back({extra.Number, ExtraLine(extra), {}});
  }
  std::stable_sort(
      all.begin(), all.end(),
      [](const Finding& a, const Finding& b) { return a.Record < b.Record; });
  std::vector<std::string> lines;
  lines.reserve(all.size() + 1);
  for (const Finding& finding : all) lines.push_back(finding.Text);
  if (report.Tail > 0) lines.push_back(TailLine(report));
  return lines;
}
