// ensure: the record of a real name and alias holds the values given, in
// one change under the exclusive lock: added when neither name is in the
// file, written over when it differs, left alone when it is so already. A
// name carried by a record with another partner is refused, since which
// of the two records is meant is the operator's to say. A dry run says
// the same under a shared lock, and writes nothing.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"

namespace {

enum class Outcome { Added, Updated, Unchanged };

// The record as wanted: the names and the values given, the values not
// given kept from the record there is.
AliasRecord Wanted(const EnsureOptions& options, const AliasRecord& made,
                   const AliasRecord& there) {
  AliasRecord wanted = there;
  TakeFields(made,
             GivenOf({options.real, options.alias, options.sec, options.exp}),
             &wanted);
  return wanted;
}

// The JSON object of record number, as export writes it.
std::string RecordObject(const CodePage& page, const AliasRecord& record,
                         RecordNo number) {
  std::string line;
  AppendRecordAs(RecordFormat::Json, page, record, number, &line);
  line.pop_back();
  return line;
}

// Says what ensure did: its word and the record, or the JSON object of it.
void SayOutcome(RecordFormat format, const CodePage& page, Outcome outcome,
                const AliasRecord* before, const AliasRecord& after,
                RecordNo number) {
  static const char* const Words[] = {"added", "updated", "unchanged"};
  if (format != RecordFormat::Json) {
    SayRecord(page, after, number,
              std::string(Words[static_cast<int>(outcome)]) + ": ");
    return;
  }
  Print(std::string("{\"changed\":") +
        (outcome == Outcome::Unchanged ? "false" : "true") + ",\"before\":" +
        (before == nullptr ? "null" : RecordObject(page, *before, number)) +
        ",\"after\":" + RecordObject(page, after, number) + "}\n");
}

// The records that carry the names of made, as found under a change's
// lock or, for a dry run, a reading's.
struct Carriers {
  AliasRecord Real = {};
  AliasRecord Alias = {};
  SearchResult RealAt = {false, 0};
  SearchResult AliasAt = {false, 0};

  // Whether one record carries both, as they are paired in made.
  bool OneRecord(const AliasRecord& made) const {
    return RealAt.Found && AliasAt.Found &&
           RealAt.RecordNumber == AliasAt.RecordNumber &&
           StringsEqual(Real.RealName, made.RealName) &&
           StringsEqual(Real.Alias, made.Alias);
  }
};

// Says why names carried by records that are not one record of both of
// them, as they are given, are refused; each such record is shown, as a
// line, or with --format json in one object with the words:
// {"changed":false,"refused":WORDS,"records":[RECORD...]}.
void RefuseCarriers(const EnsureOptions& options, RecordFormat format,
                    const CodePage& page, const Carriers& found) {
  const std::string real = "'" + options.real + "'";
  const std::string alias = "'" + options.alias + "'";
  const auto record = [](const SearchResult& at) {
    return "record " + std::to_string(at.RecordNumber);
  };
  const bool two = found.RealAt.Found && found.AliasAt.Found &&
                   found.RealAt.RecordNumber != found.AliasAt.RecordNumber;
  std::string words;
  if (two) {
    words = real + " is carried by " + record(found.RealAt) + " and " + alias +
            " by " + record(found.AliasAt);
  } else if (found.RealAt.Found && found.AliasAt.Found) {
    words = record(found.RealAt) + " carries " + real + " and " + alias +
            ", but not as its real name and alias";
  } else if (found.RealAt.Found) {
    words = real + " is carried by " + record(found.RealAt) +
            ", with another partner";
  } else {
    words = alias + " is carried by " + record(found.AliasAt) +
            ", with another partner";
  }
  Complain(options.file, words + "; not changed");
  const bool real_shown = found.RealAt.Found;
  const bool alias_shown = found.AliasAt.Found && (!found.RealAt.Found || two);
  if (format != RecordFormat::Json) {
    if (real_shown) SayRecord(page, found.Real, found.RealAt.RecordNumber);
    if (alias_shown) SayRecord(page, found.Alias, found.AliasAt.RecordNumber);
    return;
  }
  std::string records;
  if (real_shown) {
    records += RecordObject(page, found.Real, found.RealAt.RecordNumber);
  }
  if (alias_shown) {
    if (!records.empty()) records += ",";
    records += RecordObject(page, found.Alias, found.AliasAt.RecordNumber);
  }
  // The words quote the names as given, which JSON must escape.
  const std::string quoted =
      nlohmann::json(words + "; not changed")
          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Print("{\"changed\":false,\"refused\":" + quoted + ",\"records\":[" +
        records + "]}\n");
}

// Finds the carriers with find(names, count, record, at), a search from
// the first record: one search for both names, the only one when neither
// is carried or one record carries both, and a second for a name the
// record found first does not carry.
template <typename Find>
Status FindCarriers(const Find& find, const AliasRecord& made,
                    Carriers* found) {
  const ShortString names[2] = {made.RealName, made.Alias};
  AliasRecord first;
  SearchResult at = {false, 0};
  Status status = find(names, 2, first, at);
  if (!status.ok() || !at.Found) return status;
  AliasRecord* const records[2] = {&found->Real, &found->Alias};
  SearchResult* const places[2] = {&found->RealAt, &found->AliasAt};
  for (int i = 0; i < 2 && status.ok(); ++i) {
    if (StringsEqual(first.RealName, names[i]) ||
        StringsEqual(first.Alias, names[i])) {
      *records[i] = first;
      *places[i] = at;
    } else {
      status = find(&names[i], 1, *records[i], *places[i]);
    }
  }
  return status;
}

Status FindCarriers(FileChange& change, const AliasRecord& made,
                    Carriers* found) {
  return FindCarriers(
      [&change](const ShortString* names, int count, AliasRecord& record,
                SearchResult& at) {
        return change.Find(names, count, 0, record, at);
      },
      made, found);
}

// A dry run reads under a shared lock; a file not there carries nothing.
// records is how many the file holds.
Status FindCarriers(AliasFile& file, const AliasRecord& made, Carriers* found,
                    int64_t* records) {
  *records = 0;
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  if (reading.status().kind == Status::CannotOpen && reading.status().missing) {
    return Status();
  }
  if (!reading.status().ok()) return reading.status();
  int64_t length = 0;
  Status status = reading.Length(length);
  *records = length / RecordSize;
  if (status.ok()) {
    status = FindCarriers(
        [&reading](const ShortString* names, int count, AliasRecord& record,
                   SearchResult& at) {
          reading.Restart();
          return reading.Scan({names, count, 0, false, FileStep::Scan}, record,
                              at);
        },
        made, found);
  }
  const Status closed = reading.Close();
  return status.ok() ? closed : status;
}

// What ensure makes of the carriers: the outcome and the record after.
Outcome Decide(const EnsureOptions& options, const AliasRecord& made,
               const Carriers& found, AliasRecord* after) {
  if (!found.OneRecord(made)) {
    *after = made;
    return Outcome::Added;
  }
  *after = Wanted(options, made, found.Real);
  return memcmp(after, &found.Real, sizeof(*after)) == 0 ? Outcome::Unchanged
                                                         : Outcome::Updated;
}

ExitStatus DryRun(const EnsureOptions& options, RecordFormat format,
                  const CodePage& page, const AliasRecord& made) {
  AliasFile file;
  UsePath(file, options.file);
  {
    // As the change itself would, it meets a file that needs a repair.
    FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
    ExitStatus damaged = ExitStatus::Done;
    if (reading.status().ok() &&
        !CheckBeforeChange(options.file, reading, &damaged)) {
      return damaged;
    }
  }
  Carriers found;
  int64_t count = 0;
  const Status status = FindCarriers(file, made, &found, &count);
  if (!status.ok()) return FileFailure(options.file, status);
  if ((found.RealAt.Found || found.AliasAt.Found) && !found.OneRecord(made)) {
    RefuseCarriers(options, format, page, found);
    return FinishOutput() ? ExitStatus::Refused : ExitStatus::FileError;
  }
  AliasRecord after;
  const Outcome outcome = Decide(options, made, found, &after);
  // An addition would get the number after the last record.
  const RecordNo number =
      outcome == Outcome::Added ? count + 1 : found.RealAt.RecordNumber;
  SayOutcome(format, page, outcome,
             outcome == Outcome::Added ? nullptr : &found.Real, after, number);
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}

}  // namespace

ExitStatus RunEnsure(const EnsureOptions& options) {
  const RecordFormat format = options.format;
  CodePage page;
  if (!OpenCodePage(options.encoding, format == RecordFormat::Json, &page)) {
    return ExitStatus::Usage;
  }
  AliasRecord made;
  const FieldProblem problem = MakeNewRecord(
      page, {options.real, options.alias, options.sec, options.exp}, &made);
  if (!problem.ok()) {
    Complain(options.file, FieldProblemWords(problem) + "; not changed");
    return ExitStatus::Refused;
  }
  if (options.dry_run) return DryRun(options, format, page, made);
  CommandChange change(options.file, OpenMode::CreateIfMissing);
  ExitStatus ends = ExitStatus::Done;
  if (!change.Ready(&ends)) return ends;
  Carriers found;
  Status status = FindCarriers(change.change(), made, &found);
  if (!status.ok()) return change.Fail(status);
  if ((found.RealAt.Found || found.AliasAt.Found) && !found.OneRecord(made)) {
    RefuseCarriers(options, format, page, found);
    return change.Refuse();
  }
  AliasRecord after;
  const Outcome outcome = Decide(options, made, found, &after);
  RecordNo number = found.RealAt.RecordNumber;
  AliasRecord carrier;
  SearchResult other = {false, 0};
  if (outcome == Outcome::Added) {
    status = change.change().Append(after, number, carrier, other);
    if (status.kind == Status::Full) {
      Complain(options.file, "the file is full; not added");
      return change.Refuse();
    }
  } else if (outcome == Outcome::Updated) {
    status =
        change.change().Overwrite(after, number, found.Real, carrier, other);
  }
  const AliasRecord* before = outcome == Outcome::Added ? nullptr : &found.Real;
  return change.Finish(
      status,
      [&] {
        if (outcome != Outcome::Unchanged) {
          AuditChange(options.file, "ensure", before, &after, number);
        }
      },
      [&] { SayOutcome(format, page, outcome, before, after, number); });
}
