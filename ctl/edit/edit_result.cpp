// The result an edit's text makes (edit_result.h).
#include "ctl/edit/edit_result.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ctl/text/name_table.h"
#include "ctl/text/new_records.h"
#include "datafile/file_rules.h"

namespace {

bool SameBytes(Span bytes, const ShortString& name) {
  return bytes.Length == name.Length &&
         memcmp(bytes.At, name.Chars, name.Length) == 0;
}

// A value's problem, said under its field's words: "real name: empty".
void SetValueProblem(const FieldProblem& problem, EditError* error) {
  error->Fault = EditFault::Value;
  error->Field = problem.Field;
  error->InField = true;
  error->Value = problem;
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

// Makes a name of a line: kept as stored when the line left it as it was
// and the editor could have stored it; else by the rules of a new name.
bool MakeLineName(RecordField field, Span bytes, const ShortString* stored,
                  ShortString* name, EditError* error) {
  if (stored != nullptr && SameBytes(bytes, *stored) &&
      !FaultsOfName(*stored).any()) {
    return true;
  }
  ShortString made;
  const FieldProblem problem = MakeNameOfBytes(field, TextOf(bytes), &made);
  if (!problem.ok()) {
    SetValueProblem(problem, error);
    return false;
  }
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
    EditError twice;
    twice.Line = lines_[at].Line;
    twice.Fault = EditFault::NameTwice;
    twice.Field = FieldAt(static_cast<size_t>(field));
    twice.Detail = ShownField(page_, name.Chars, name.Length);
    twice.Other = lines_[with].Line;
    result_->Errors.push_back(std::move(twice));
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

}  // namespace

ResultMaker::ResultMaker(const AliasRecord* records, size_t count,
                         const std::vector<Finding>& findings,
                         const ShownLines* shown, EditResult* result)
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

void ResultMaker::Error(size_t line, EditError error) {
  result_->Unchanged = false;
  error.Line = line;
  result_->Errors.push_back(std::move(error));
}

void ResultMaker::Take(size_t line, RecordNo from, const LineFields& fields) {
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
  EditError error;
  if (!MakeRecord(fields, stored, &record, &error)) {
    // Unless nothing changed at all: then nothing is applied.
    error.Line = line;
    faults_.push_back(std::move(error));
    result_->Lines.push_back(edited);
    failed_.push_back(true);
    return;
  }
  edited.Made = static_cast<int64_t>(result_->Made.size());
  result_->Made.push_back(record);
  result_->Lines.push_back(edited);
  failed_.push_back(false);
}

void ResultMaker::TakeAsShown(size_t line, RecordNo from) {
  if (Claim(line, from)) Keep(line, from);
}

void ResultMaker::Finish(const CodePage& page) {
  if (result_->Unchanged && result_->Lines.size() == count_) return;
  result_->Unchanged = false;
  for (EditError& fault : faults_) result_->Errors.push_back(std::move(fault));
  if (result_->Lines.size() > static_cast<size_t>(MaxRecordCount)) {
    EditError many;
    many.Fault = EditFault::TooManyRecords;
    many.Count = result_->Lines.size();
    result_->Errors.push_back(std::move(many));
  }
  // Names twice are looked for among the records made whole, so that one
  // round names every error the text has.
  NamesTwiceFinder(page, records_, shown_, twice_, failed_, result_).Find();
  std::stable_sort(
      result_->Errors.begin(), result_->Errors.end(),
      [](const EditError& a, const EditError& b) { return a.Line < b.Line; });
}

bool ResultMaker::Claim(size_t line, RecordNo from) {
  if (from == 0) return true;
  size_t& first = line_of_[static_cast<size_t>(from)];
  if (first != 0) {
    EditError twice;
    twice.Fault = EditFault::RecordTwice;
    twice.Number = from;
    twice.Other = first;
    Error(line, std::move(twice));
    return false;
  }
  first = line;
  return true;
}

void ResultMaker::Keep(size_t line, RecordNo from) {
  const size_t index = result_->Lines.size();
  result_->Unchanged =
      result_->Unchanged && from == static_cast<RecordNo>(index + 1);
  result_->Lines.push_back({from, line, -1});
  failed_.push_back(false);
}

bool ResultMaker::MakeRecord(const LineFields& line, const AliasRecord* stored,
                             AliasRecord* record, EditError* error) {
  if (stored != nullptr) {
    *record = *stored;
  } else {
    memset(record, 0, sizeof(*record));
  }
  if (!MakeLineName(RecordField::RealName, line.Real,
                    stored ? &stored->RealName : nullptr, &record->RealName,
                    error) ||
      !MakeLineName(RecordField::Alias, line.Alias,
                    stored ? &stored->Alias : nullptr, &record->Alias, error)) {
    return false;
  }
  // An emptied field of a record read is no value: a new record takes
  // add's, Sec 0 and Exp N.
  if (stored != nullptr && (line.Sec.Length == 0 || line.Exp.Length == 0)) {
    const bool sec = line.Sec.Length == 0;
    error->Fault = sec ? EditFault::SecEmptied : EditFault::ExpEmptied;
    error->Field = sec ? RecordField::Sec : RecordField::Exp;
    error->InField = true;
    error->Number = stored->Sec;
    return false;
  }
  if (stored == nullptr || !SameSec(line.Sec, stored->Sec)) {
    const FieldProblem problem = MakeSec(TextOf(line.Sec), &record->Sec);
    if (!problem.ok()) {
      SetValueProblem(problem, error);
      return false;
    }
  }
  if (stored == nullptr || line.Exp.Length != 1 ||
      static_cast<unsigned char>(line.Exp.At[0]) != stored->Exp) {
    FieldProblem problem;
    problem.Field = RecordField::Exp;
    problem.Fault =
        FaultOfValue(MakeNewExp(line.Exp.At, line.Exp.Length, record->Exp));
    if (!problem.ok()) {
      SetValueProblem(problem, error);
      return false;
    }
  }
  return true;
}
