// ensure: the record of a real name and alias holds the values given, in
// one change under the exclusive lock: added when neither name is in the
// file, written over when it differs, left alone when it is so already. A
// name carried by a record with another partner is refused, since which
// of the two records is meant is the operator's to say.
#include <cstring>
#include <string>

#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"

namespace {

enum class Outcome { Added, Updated, Unchanged };

// The record as wanted: the names and the values given, the values not
// given kept from the record there is.
AliasRecord Wanted(const ToolOptions& options, const AliasRecord& made,
                   const AliasRecord& there) {
  AliasRecord wanted = there;
  AssignString(wanted.RealName, made.RealName);
  AssignString(wanted.Alias, made.Alias);
  if (!options.sec.empty()) wanted.Sec = made.Sec;
  if (!options.exp.empty()) wanted.Exp = made.Exp;
  return wanted;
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
  const auto object = [&page, number](const AliasRecord& record) {
    std::string line;
    AppendRecordAs(RecordFormat::Json, page, record, number, &line);
    line.pop_back();
    return line;
  };
  Print(std::string("{\"changed\":") +
        (outcome == Outcome::Unchanged ? "false" : "true") +
        ",\"before\":" + (before == nullptr ? "null" : object(*before)) +
        ",\"after\":" + object(after) + "}\n");
}

// Refuses names carried by records that are not one record of both of
// them as they are given; each such record is shown.
ExitStatus RefuseCarriers(const ToolOptions& options, const CodePage& page,
                          FileChange& change, const SearchResult& real_at,
                          const AliasRecord& real_carrier,
                          const SearchResult& alias_at,
                          const AliasRecord& alias_carrier) {
  const std::string real = "'" + options.real + "'";
  const std::string alias = "'" + options.alias + "'";
  const auto record = [](const SearchResult& at) {
    return "record " + std::to_string(at.RecordNumber);
  };
  std::string words;
  if (real_at.Found && alias_at.Found &&
      real_at.RecordNumber != alias_at.RecordNumber) {
    words = real + " is carried by " + record(real_at) + " and " + alias +
            " by " + record(alias_at);
  } else if (real_at.Found && alias_at.Found) {
    words = record(real_at) + " carries " + real + " and " + alias +
            ", but not as its real name and alias";
  } else if (real_at.Found) {
    words = real + " is carried by " + record(real_at) +
            ", with another partner";
  } else {
    words = alias + " is carried by " + record(alias_at) +
            ", with another partner";
  }
  Complain(options.file, words + "; not changed");
  if (real_at.Found) SayRecord(page, real_carrier, real_at.RecordNumber);
  if (alias_at.Found && (!real_at.Found ||
                         alias_at.RecordNumber != real_at.RecordNumber)) {
    SayRecord(page, alias_carrier, alias_at.RecordNumber);
  }
  return EndRefused(options.file, change, Status());
}

}  // namespace

ExitStatus RunEnsure(const ToolOptions& options) {
  RecordFormat format = RecordFormat::Text;
  CodePage page;
  if (!OpenRecordFormat(options.format, options.encoding, &format, &page)) {
    return ExitStatus::Usage;
  }
  AliasRecord made;
  const std::string problem = MakeNewRecord(page, options.real, options.alias,
                                            options.sec, options.exp, &made);
  if (!problem.empty()) {
    Complain(options.file, problem + "; not changed");
    return ExitStatus::Refused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::CreateIfMissing);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  AliasRecord real_carrier;
  AliasRecord alias_carrier;
  SearchResult real_at = {false, 0};
  SearchResult alias_at = {false, 0};
  Status status = change.Find(&made.RealName, 1, 0, real_carrier, real_at);
  if (status.ok()) {
    status = change.Find(&made.Alias, 1, 0, alias_carrier, alias_at);
  }
  if (!status.ok()) {
    return FileFailure(options.file, EndChange(options.file, change, status));
  }
  const bool one_record =
      real_at.Found && alias_at.Found &&
      real_at.RecordNumber == alias_at.RecordNumber &&
      StringsEqual(real_carrier.RealName, made.RealName) &&
      StringsEqual(real_carrier.Alias, made.Alias);
  if ((real_at.Found || alias_at.Found) && !one_record) {
    return RefuseCarriers(options, page, change, real_at, real_carrier,
                          alias_at, alias_carrier);
  }
  RecordNo number = real_at.RecordNumber;
  Outcome outcome = Outcome::Added;
  AliasRecord after = made;
  if (one_record) {
    after = Wanted(options, made, real_carrier);
    outcome = memcmp(&after, &real_carrier, sizeof(after)) == 0
                  ? Outcome::Unchanged
                  : Outcome::Updated;
  }
  AliasRecord carrier;
  SearchResult other = {false, 0};
  if (outcome == Outcome::Added) {
    status = change.Append(after, number, carrier, other);
    if (status.kind == Status::Full) {
      Complain(options.file, "the file is full; not added");
      return EndRefused(options.file, change, Status());
    }
  } else if (outcome == Outcome::Updated) {
    status = change.Overwrite(after, number, real_carrier, carrier, other);
  }
  status = EndChange(options.file, change, status);
  if (change.committed() && outcome != Outcome::Unchanged) {
    AuditChange(options.file, "ensure",
                outcome == Outcome::Added ? nullptr : &real_carrier, &after,
                number);
  }
  if (!status.ok()) return FileFailure(options.file, status);
  SayOutcome(format, page, outcome,
             outcome == Outcome::Added ? nullptr : &real_carrier, after,
             number);
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
