// import: users from CSV or JSON Lines, all or nothing. The source is read
// and checked whole first; then, under the exclusive lock, the file is read
// once for the names it carries, and the new records are written in one
// append, synced once and cut back off on a failure.
#include <errno.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/source_rows.h"
#include "ctl/text/code_page.h"
#include "ctl/text/import_source.h"
#include "ctl/text/name_table.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/audit_words.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/file_rules.h"
#include "system/source_reading.h"

namespace {

// Enters the names of the count records of the file in places.
Status NamesOfFile(FileReading& reading, int64_t count, NamePlaces* places) {
  RecordNo number = 0;
  while (number < count) {
    const AliasRecord* records = nullptr;
    size_t got = 0;
    const Status status = reading.NextBlock(records, got);
    if (!status.ok() || got == 0) return status;
    for (size_t i = 0; i < got && number < count; ++i) {
      ++number;
      places->Enter(HashName(records[i].RealName),
                    static_cast<uint32_t>(number));
      places->Enter(HashName(records[i].Alias), static_cast<uint32_t>(number));
    }
  }
  return Status();
}

// A row refused since one of its names is carried already: by record N of
// the file, as place N, or by the i-th good row, as count + 1 + i.
struct Clash {
  size_t Row;
  int Field;  // 0 the real name, 1 the alias
  uint32_t Place;
};

// What the check of the new rows against a file of Count records found.
// The rows and the users are left as they are, so that a check made
// before the lock can be made again under it.
struct RowCheck {
  int64_t Count = 0;
  std::vector<uint32_t> Good;  // the users to write, in their order
  std::vector<Clash> Clashes;  // in the order of the rows
  size_t Bad = 0;
  bool Refused = false;  // nothing is to be written
  bool Full = false;     // since the file would hold too many records
};

// Checks each row's user against the names of the count records that
// reading holds (no reading when count is 0) and of the good rows before
// it.
Status CheckNewRows(const ImportOptions& options, FileReading* reading,
                    int64_t count, const std::vector<RowState>& rows,
                    const std::vector<NewUser>& users, RowCheck* check) {
  *check = RowCheck();
  check->Count = count;
  check->Good.reserve(rows.size());
  NamePlaces places(static_cast<size_t>(count) * 2 + rows.size() * 2);
  Status outcome = count > 0 ? NamesOfFile(*reading, count, &places) : Status();
  for (size_t i = 0; i < rows.size() && outcome.ok(); ++i) {
    if (!rows[i].ok()) {
      ++check->Bad;
      continue;
    }
    const NewUser& user = users[i];
    const NameHash hashes[2] = {HashUserName(user, 0), HashUserName(user, 1)};
    uint32_t found = 0;
    int field = 0;
    for (; field < 2 && found == 0 && outcome.ok(); ++field) {
      // The same hash: the same name, if the place says so.
      const auto same = [&](uint32_t place) {
        if (place > count) {
          const auto good = static_cast<size_t>(place - count - 1);
          return UserCarries(users[check->Good[good]], user, field);
        }
        AliasRecord earlier;
        outcome = reading->ReadRecord(static_cast<RecordNo>(place), earlier);
        return !outcome.ok() || RecordCarries(earlier, user, field);
      };
      found = places.Find(hashes[field], same);
    }
    if (!outcome.ok()) break;
    if (found != 0) {
      check->Clashes.push_back({i, field - 1, found});
      ++check->Bad;
      continue;
    }
    const uint32_t place = static_cast<uint32_t>(count + 1) +
                           static_cast<uint32_t>(check->Good.size());
    places.Enter(hashes[0], place);
    places.Enter(hashes[1], place);
    check->Good.push_back(static_cast<uint32_t>(i));
  }
  check->Refused = check->Bad > 0 && !options.skip_bad;
  if (!check->Refused &&
      !HasRoomFor(count, static_cast<int64_t>(check->Good.size()))) {
    check->Refused = check->Full = true;
  }
  return outcome;
}

// Why the clash's row is not imported.
std::string ClashWords(const Clash& clash, const RowCheck& check,
                       const std::vector<RowState>& rows) {
  const std::string where =
      clash.Place <= check.Count
          ? "record " + std::to_string(clash.Place)
          : "line " + std::to_string(rows[check.Good[static_cast<size_t>(
                                              clash.Place - check.Count - 1)]]
                                         .Line);
  return std::string(RecordFields[clash.Field].Key) + ": already carried by " +
         where;
}

// Says what the import did to the file, and gives the status; the output
// is left to be finished.
ExitStatus SayImport(const ImportOptions& options,
                     const std::string& source_name,
                     const std::vector<RowState>& rows, const RowCheck& check) {
  const size_t good = check.Good.size();
  const size_t bad = check.Bad;
  const int64_t count = check.Count;
  auto clash = check.Clashes.begin();
  RowComplaints complaints(options.all_errors);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto where = [&] {
      return source_name + ":" + std::to_string(rows[i].Line);
    };
    if (!rows[i].ok()) {
      complaints.Say(where(), RowProblemWords(*rows[i].Problem));
    } else if (clash != check.Clashes.end() && clash->Row == i) {
      complaints.Say(where(), ClashWords(*clash++, check, rows));
    }
  }
  complaints.Finish(source_name);
  if (check.Full) {
    Complain(options.file, "the import would take the file past " +
                               std::to_string(MaxRecordCount) +
                               " records; nothing imported");
    return ExitStatus::Refused;
  }
  if (check.Refused) {
    Complain(source_name, std::to_string(bad) +
                              (bad == 1 ? " bad row" : " bad rows") +
                              "; nothing imported");
    return ExitStatus::Refused;
  }
  if (good == 0) {
    Print("added no records\n");
  } else {
    const int64_t last = count + static_cast<int64_t>(good);
    Print(good == 1 ? "added 1 record, " + std::to_string(last) + "\n"
                    : "added " + std::to_string(good) + " records, " +
                          std::to_string(count + 1) + " to " +
                          std::to_string(last) + "\n");
  }
  return bad == 0 ? ExitStatus::Done : ExitStatus::Refused;
}

// Whether the file at path is missing from its folder, which an import
// that adds nothing must not create.
bool IsMissing(const std::string& path) {
  AliasFile file;
  UsePath(file, path);
  const Status opened = file.Open(OpenMode::ReadOnly);
  file.Abandon();
  return !opened.ok() && opened.kind == Status::CannotOpen &&
         opened.error == ENOENT;
}

}  // namespace

ExitStatus RunImport(const ImportOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, options.format == RecordFormat::Json,
                    &page)) {
    return ExitStatus::Usage;
  }
  const std::string source_name = SourceName(options);
  std::string source;
  if (!ReadSource(options, &source)) return ExitStatus::FileError;
  return ImportSource(options, page, source_name, std::move(source));
}

namespace {

// The audit lines of an import that added the good rows of check after
// count records.
void AuditImport(const std::string& file, const std::vector<NewUser>& users,
                 const RowCheck& check, int64_t count) {
  const size_t added = check.Good.size();
  if (!check.Refused && added > 0) {
    AuditSummary(file, "import",
                 "added " + std::to_string(added) +
                     (added == 1 ? " record, #" : " records, #") +
                     std::to_string(count + 1) + " to #" +
                     std::to_string(count + static_cast<int64_t>(added)));
    // Then whom: each record added, with its names.
    for (size_t i = 0; i < added && AuditListening("quillonctl"); ++i) {
      AliasRecord record;
      MakeRecordOf(users[check.Good[i]], &record);
      AuditChange(file, "import", nullptr, &record,
                  static_cast<RecordNo>(count + 1 + static_cast<int64_t>(i)));
    }
  }
}

// Under the exclusive lock: the rows checked against the file's records,
// unless check was made already against a file that still has none, and
// the good ones appended, when none is refused; then said. A file that
// needs a repair first is left as it is.
ExitStatus AddNewUsers(const ImportOptions& options,
                       const std::string& source_name, bool checked,
                       const std::vector<RowState>& rows,
                       const std::vector<NewUser>& users, RowCheck* check) {
  CommandChange change(options.file, OpenMode::CreateIfMissing);
  ExitStatus ends = ExitStatus::Done;
  if (!change.Ready(&ends)) return ends;
  const int64_t count = change.change().record_count();
  FileReading reading(change.change());
  Status outcome;
  if (!checked || count > 0) {
    outcome = CheckNewRows(options, &reading, count, rows, users, check);
  }
  if (outcome.ok() && !check->Refused && !check->Good.empty()) {
    const auto make = [&](size_t index, AliasRecord& made) {
      MakeRecordOf(users[check->Good[index]], &made);
    };
    outcome = change.change().AppendMade(check->Good.size(), make);
  }
  ExitStatus said = ExitStatus::Done;
  const ExitStatus finished = change.Finish(
      outcome, [&] { AuditImport(options.file, users, *check, count); },
      [&] { said = SayImport(options, source_name, rows, *check); });
  return finished == ExitStatus::Done ? said : finished;
}

}  // namespace

ExitStatus ImportSource(const ImportOptions& options, const CodePage& page,
                        const std::string& source_name, std::string source) {
  const ExitStatus converted =
      ConvertSource(options, source_name, "nothing imported", &source);
  if (converted != ExitStatus::Done) return converted;
  std::vector<RowState> rows;
  std::vector<NewUser> users;
  std::string error;
  if (ReadNewUsers(options, page, source, &rows, &users, &error) !=
      SourceRead::Whole) {
    Complain(source_name, error + "; nothing imported");
    return ExitStatus::Refused;
  }
  // An import that adds nothing leaves a missing file missing: the rows
  // are checked against no file first. Another copy may create the file
  // in the meantime: the check is kept when the file has no records under
  // the lock, and made again against those it has.
  RowCheck check;
  const bool missing = IsMissing(options.file);
  if (missing && CheckNewRows(options, nullptr, 0, rows, users, &check).ok() &&
      (check.Refused || check.Good.empty())) {
    const ExitStatus said = SayImport(options, source_name, rows, check);
    return FinishOutput() ? said : ExitStatus::FileError;
  }
  return AddNewUsers(options, source_name, missing, rows, users, &check);
}
