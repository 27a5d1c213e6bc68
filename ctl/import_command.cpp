// import: users from CSV or JSON Lines, all or nothing. The source is read
// and checked whole first; then, under the exclusive lock, the file is read
// once for the names it carries, and the new records are written in one
// append, synced once and cut back off on a failure.
#include <errno.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/import_source.h"
#include "ctl/name_table.h"
#include "ctl/new_records.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/file_rules.h"
#include "system/source_reading.h"

namespace {

// Where a name is carried already: record N of the file as N, the i-th
// good row of the source as count + 1 + i, after the file's records.
std::string Where(uint32_t place, int64_t count,
                  const std::vector<size_t>& good_lines) {
  return place <= count
             ? "record " + std::to_string(place)
             : "line " +
                   std::to_string(
                       good_lines[static_cast<size_t>(place - count - 1)]);
}

// A row of the source, as the import keeps it.
struct RowState {
  size_t Line;
  std::string Problem;  // why it is not imported, or empty
};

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

// What the check of the new rows found.
struct RowCheck {
  size_t Good = 0;  // gathered at the front of the users, in their order
  size_t Bad = 0;
  bool Refused = false;  // nothing is to be written
  bool Full = false;     // since the file would hold too many records
};

// Checks each row's user against the names of the count records that
// reading holds (no reading when count is 0) and of the good rows before
// it, sets the problem of each that is refused, and gathers the good users
// at the front of users.
Status CheckNewRows(const ToolOptions& options, FileReading* reading,
                    int64_t count, std::vector<RowState>* rows,
                    std::vector<NewUser>* users, RowCheck* check) {
  *check = RowCheck();
  NamePlaces places(static_cast<size_t>(count) * 2 + rows->size() * 2);
  Status outcome = count > 0 ? NamesOfFile(*reading, count, &places) : Status();
  std::vector<size_t> good_lines;
  good_lines.reserve(rows->size());
  size_t& good = check->Good;
  for (size_t i = 0; i < rows->size() && outcome.ok(); ++i) {
    RowState& row = (*rows)[i];
    const char* fields[2] = {"real_name", "alias"};
    NameHash hashes[2] = {0, 0};
    if (!row.Problem.empty()) {
      ++check->Bad;
      continue;
    }
    for (int k = 0; k < 2 && row.Problem.empty(); ++k) {
      ShortString name;
      NameOfUser((*users)[i], k, &name);
      // The same hash: the same name, if the place says so.
      auto same = [&](uint32_t place) {
        if (place > count) {
          return UserCarries((*users)[static_cast<size_t>(place - count - 1)],
                             name);
        }
        AliasRecord earlier;
        outcome = reading->ReadRecord(static_cast<RecordNo>(place), earlier);
        return !outcome.ok() || StringsEqual(earlier.RealName, name) ||
               StringsEqual(earlier.Alias, name);
      };
      hashes[k] = HashName(name);
      const uint32_t found = places.Find(hashes[k], same);
      if (!outcome.ok()) break;
      if (found != 0) {
        row.Problem = std::string(fields[k]) + ": already carried by " +
                      Where(found, count, good_lines);
      }
    }
    if (!row.Problem.empty()) {
      ++check->Bad;
      continue;
    }
    if (good != i) (*users)[good] = (*users)[i];
    const uint32_t place =
        static_cast<uint32_t>(count + 1) + static_cast<uint32_t>(good);
    places.Enter(hashes[0], place);
    places.Enter(hashes[1], place);
    good_lines.push_back(row.Line);
    ++good;
  }
  check->Refused = check->Bad > 0 && !options.skip_bad;
  if (!check->Refused && !HasRoomFor(count, static_cast<int64_t>(good))) {
    check->Refused = check->Full = true;
  }
  return outcome;
}

// Says what the import did to a file of count records, and gives the
// status.
int SayImport(const ToolOptions& options, const std::string& source_name,
              const std::vector<RowState>& rows, const RowCheck& check,
              int64_t count) {
  const size_t good = check.Good;
  const size_t bad = check.Bad;
  for (const RowState& row : rows) {
    if (!row.Problem.empty()) {
      Complain(source_name + ":" + std::to_string(row.Line), row.Problem);
    }
  }
  if (check.Full) {
    Complain(options.file, "the import would take the file past " +
                               std::to_string(MaxRecordCount) +
                               " records; nothing imported");
    return StatusRefused;
  }
  if (check.Refused) {
    Complain(source_name, std::to_string(bad) +
                              (bad == 1 ? " bad row" : " bad rows") +
                              "; nothing imported");
    return StatusRefused;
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
  if (!FinishOutput()) return StatusFileError;
  return bad == 0 ? StatusDone : StatusRefused;
}

// Whether file is missing from its folder, which an import that adds
// nothing must not create.
bool IsMissing(AliasFile& file) {
  const Status opened = file.Open(OpenMode::ReadOnly);
  file.Abandon();
  return !opened.ok() && opened.kind == Status::CannotOpen &&
         opened.error == ENOENT;
}

}  // namespace

int RunImport(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, options.format == "json", &page)) {
    return StatusUsage;
  }
  const std::string& source_name =
      options.source == "-" ? std::string("standard input") : options.source;
  std::string source;
  const int read_error = ReadWholeSource(
      options.source == "-" ? nullptr : options.source.c_str(), &source);
  if (read_error != 0) {
    Complain(source_name, strerror(read_error));
    return StatusFileError;
  }
  return ImportSource(options, page, source_name, std::move(source));
}

int ImportSource(const ToolOptions& options, const CodePage& page,
                 const std::string& source_name, std::string source) {
  std::string error;
  if (!IsUtf8Name(options.source_encoding)) {
    size_t at = 0;
    const int converted = ConvertToUtf8(options.source_encoding, &source, &at);
    if (converted == EINVAL) {
      Complain("--source-encoding",
               "'" + options.source_encoding + "' is no encoding iconv knows");
      return StatusUsage;
    }
    if (converted != 0) {
      Complain(source_name, "line " + std::to_string(LineOf(source, at)) +
                                ": not " + options.source_encoding +
                                "; nothing imported");
      return StatusRefused;
    }
  }
  // What is kept of each row: its line and problem, and the new user, kept
  // small: a full file's worth would be 16.8 MB as records, but is 1.8 MB
  // so, and is made into records as it is written.
  std::vector<RowState> rows;
  std::vector<NewUser> users;
  const size_t lines =
      static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
  rows.reserve(lines);
  users.reserve(lines);
  const auto take = [&](const ImportRow& row) {
    rows.push_back({row.Line, row.Problem});
    users.emplace_back();
    if (!row.Problem.empty()) return;
    AliasRecord record;
    rows.back().Problem =
        MakeNewRecord(page, row.Real, row.Alias, row.Sec, row.Exp, &record);
    if (rows.back().Problem.empty()) KeepNewUser(record, &users.back());
  };
  const SourceRead read =
      options.format == "json"
          ? ReadJsonRows(source, take, &error)
          : ReadCsvRows(source, {!page.raw(), options.delimiter}, take, &error);
  if (read != SourceRead::Whole) {
    Complain(source_name, error + "; nothing imported");
    return StatusRefused;
  }
  AliasFile file;
  UsePath(file, options.file);
  if (IsMissing(file)) {
    // An import that adds nothing leaves a missing file missing: the rows
    // are checked against no file first (another copy may create it in
    // the meantime, so they are checked again under the lock).
    std::vector<RowState> tried_rows = rows;
    std::vector<NewUser> tried_users = users;
    RowCheck tried;
    if (CheckNewRows(options, nullptr, 0, &tried_rows, &tried_users, &tried)
            .ok() &&
        (tried.Refused || tried.Good == 0)) {
      return SayImport(options, source_name, tried_rows, tried, 0);
    }
  }
  FileChange change(file, OpenMode::CreateIfMissing);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  const int64_t count = change.record_count();
  FileReading reading(change);
  RowCheck check;
  Status outcome =
      CheckNewRows(options, &reading, count, &rows, &users, &check);
  if (outcome.ok() && !check.Refused && check.Good > 0) {
    auto make = [](size_t index, AliasRecord& made, const void* context) {
      MakeRecordOf(static_cast<const NewUser*>(context)[index], &made);
    };
    outcome = change.AppendMade(check.Good, make, users.data());
  }
  outcome = EndChange(options.file, change, outcome);
  if (!outcome.ok()) return FileFailure(options.file, outcome);
  return SayImport(options, source_name, rows, check, count);
}
