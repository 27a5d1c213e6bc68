// apply: the file made to hold the users of a source, as import reads it:
// each added, or updated with the values it gives (a column absent, or a
// cell empty, leaves a record's own), and with --prune no other. The
// source is checked whole first, by import's rules; then, under the
// exclusive lock, the file is read once and matched with it, and what
// changes is written as one journalled change. A record is a source's user
// when it carries the user's real name and alias as they are paired; one
// that carries a name of a user otherwise is in the way of that user: it
// is deleted with --prune, else the apply is refused.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/file_check.h"
#include "ctl/source_rows.h"
#include "ctl/text/code_page.h"
#include "ctl/text/name_table.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/file_rules.h"

namespace {

// The users of the source, and a table of their names, made when the
// plan first needs it: place i + 1 is user i.
struct SourceUsers {
  std::vector<RowState> Rows;
  std::vector<NewUser> Users;
  // A cache, made by the first look-up.
  mutable NamePlaces Places{0};
  mutable bool Placed = false;

  void PlaceNames() const {
    Places = NamePlaces(Users.size() * 2);
    for (size_t i = 0; i < Users.size(); ++i) {
      const auto place = static_cast<uint32_t>(i + 1);
      Places.Enter(HashUserName(Users[i], 0), place);
      Places.Enter(HashUserName(Users[i], 1), place);
    }
    Placed = true;
  }
};

bool UserNameIs(const NewUser& user, int field, const ShortString& name) {
  const uint8_t length = field == 0 ? user.RealLength : user.AliasLength;
  const unsigned char* chars = field == 0 ? user.Real : user.Alias;
  return length == name.Length && memcmp(chars, name.Chars, length) == 0;
}

// The user whose real name or alias name is, or -1.
int64_t UserCarrying(const SourceUsers& source, const ShortString& name) {
  if (!source.Placed) source.PlaceNames();
  const uint32_t place =
      source.Places.Find(HashName(name), [&](uint32_t found) {
        const NewUser& user = source.Users[found - 1];
        return UserNameIs(user, 0, name) || UserNameIs(user, 1, name);
      });
  return static_cast<int64_t>(place) - 1;
}

// Whether a name may stand twice among the users, as one pass over their
// names tells; the row-by-row look then says where. A source with a bad
// row is looked at row by row all the same.
bool AnyNameTwice(const SourceUsers& source) {
  std::vector<NameHash> hashes;
  hashes.reserve(source.Users.size() * 2);
  for (size_t i = 0; i < source.Users.size(); ++i) {
    if (!source.Rows[i].ok()) return true;
    hashes.push_back(HashUserName(source.Users[i], 0));
    hashes.push_back(HashUserName(source.Users[i], 1));
  }
  // Place 2i + 1 is the real name of user i, 2i + 2 its alias.
  return AnyRepeatedName(hashes, [&](uint32_t earlier, uint32_t place) {
    return UserCarries(source.Users[(earlier - 1) / 2],
                       source.Users[(place - 1) / 2],
                       static_cast<int>((place - 1) % 2));
  });
}

// Says why each row of the source that cannot be a user cannot, in order:
// its problem, or a name an earlier row carries; returns how many.
size_t SayBadRows(const std::string& name, bool all, SourceUsers* source) {
  // Where a name may stand twice, the rows are looked at in order, each
  // against those before it, to say which line carried it first.
  const bool twice_here = AnyNameTwice(*source);
  if (twice_here) source->Places = NamePlaces(source->Users.size() * 2);
  size_t bad = 0;
  RowComplaints complaints(all);
  for (size_t i = 0; i < source->Rows.size(); ++i) {
    const RowState& row = source->Rows[i];
    if (!row.ok()) {
      complaints.Say(name + ":" + std::to_string(row.Line),
                     RowProblemWords(*row.Problem));
      ++bad;
      continue;
    }
    if (!twice_here) continue;
    const NewUser& user = source->Users[i];
    bool twice = false;
    for (int field = 0; field < 2 && !twice; ++field) {
      const uint32_t earlier =
          source->Places.Find(HashUserName(user, field), [&](uint32_t place) {
            return UserCarries(source->Users[place - 1], user, field);
          });
      if (earlier == 0) continue;
      complaints.Say(name + ":" + std::to_string(row.Line),
                     std::string(RecordFields[field].Key) +
                         ": already carried by line " +
                         std::to_string(source->Rows[earlier - 1].Line));
      twice = true;
    }
    if (twice) {
      ++bad;
      continue;
    }
    const auto place = static_cast<uint32_t>(i + 1);
    source->Places.Enter(HashUserName(user, 0), place);
    source->Places.Enter(HashUserName(user, 1), place);
  }
  complaints.Finish(name);
  // With no bad row, the table holds every user.
  source->Placed = twice_here;
  return bad;
}

// Reads and checks the source: each row a user, no name twice. Done, or
// how the apply ends, after saying why.
ExitStatus ReadUsers(const ApplyOptions& options, const CodePage& page,
                     SourceUsers* source) {
  const std::string name = SourceName(options);
  std::string text;
  if (!ReadSource(options, &text)) return ExitStatus::FileError;
  const ExitStatus converted =
      ConvertSource(options, name, "nothing applied", &text);
  if (converted != ExitStatus::Done) return converted;
  std::string error;
  if (ReadNewUsers(options, page, text, &source->Rows, &source->Users,
                   &error) != SourceRead::Whole) {
    Complain(name, error + "; nothing applied");
    return ExitStatus::Refused;
  }
  const size_t bad = SayBadRows(name, options.all_errors, source);
  if (bad > 0) {
    Complain(name, std::to_string(bad) + (bad == 1 ? " bad row" : " bad rows") +
                       "; nothing applied");
    return ExitStatus::Refused;
  }
  return ExitStatus::Done;
}

enum class Fate : uint8_t { Kept, Updated, Deleted };

// Lends each whole record of the file to take(j, record), in order, a
// block at a time, and to mends when given, and sets count to how many
// there are. Bytes after the last whole record are Partial: a repair comes
// first.
template <typename Take>
Status EachRecord(FileReading& reading, size_t* count, const Take& take,
                  MendFinder* mends = nullptr) {
  int64_t length = 0;
  Status status = reading.Length(length);
  if (!status.ok()) return status;
  *count = static_cast<size_t>(length / RecordSize);
  size_t j = 0;
  for (;;) {
    const AliasRecord* block = nullptr;
    size_t got = 0;
    status = reading.NextBlock(block, got);
    if (!status.ok() || got == 0) break;
    if (mends != nullptr) mends->TakeBlock(block, std::min(got, *count - j));
    for (size_t i = 0; i < got && j < *count; ++i, ++j) take(j, block[i]);
  }
  if (status.ok() && length % RecordSize != 0) return Status::PartialRead();
  return status;
}

// The records of the file that the apply needs: those it updates or
// deletes, kept as the plan is made, and, before a rewrite, every record
// from the first it changes on. The others are read once and not kept: a
// full file is 16.8 MB.
class OldRecords {
 public:
  size_t count() const { return count_; }
  void SetCount(size_t count) { count_ = count; }

  // Record j, from 0: one kept, or of the rest.
  const AliasRecord& At(size_t j) const {
    if (j >= rest_first_ && j - rest_first_ < rest_.size()) {
      return rest_[j - rest_first_];
    }
    const auto at = std::lower_bound(kept_at_.begin(), kept_at_.end(), j);
    return kept_[static_cast<size_t>(at - kept_at_.begin())];
  }

  void Keep(size_t j, const AliasRecord& record) {
    kept_at_.push_back(j);
    kept_.push_back(record);
  }

  // Reads every record from first on again, and keeps them.
  Status ReadRest(FileReading& reading, size_t first) {
    reading.Restart();
    rest_first_ = first;
    rest_.reserve(count_ - first);
    size_t count = 0;
    return EachRecord(reading, &count,
                      [this, first](size_t j, const AliasRecord& record) {
                        if (j >= first) rest_.push_back(record);
                      });
  }

 private:
  size_t count_ = 0;
  std::vector<size_t> kept_at_;
  std::vector<AliasRecord> kept_;
  size_t rest_first_ = 0;
  std::vector<AliasRecord> rest_;
};

// What the apply does to each record of the file, and the users it adds.
struct Plan {
  std::vector<Fate> Fates;         // one for each record
  std::vector<int64_t> UserOf;     // the user a record is, or -1
  std::vector<uint32_t> Added;     // the users not in the file, in order
  std::vector<RecordNo> InTheWay;  // records that carry a user's name
  size_t Updated = 0;
  size_t Deleted = 0;
  size_t Unchanged = 0;  // users there already as they are
};

// Whether user is record: its real name and alias, as they are paired.
bool UserIs(const NewUser& user, const AliasRecord& record) {
  return UserNameIs(user, 0, record.RealName) &&
         UserNameIs(user, 1, record.Alias);
}

// Matches the records of the file, as reading gives them, with the users,
// keeping in old those the apply changes, and lends each to mends, which
// finds what a repair would mend. A source in the file's order is matched
// record by record, without a look-up: the user after the one matched
// last is tried first.
Status MakePlan(const ApplyOptions& options, const SourceUsers& source,
                FileReading* reading, OldRecords* old, Plan* plan,
                MendFinder* mends) {
  std::vector<bool> matched(source.Users.size(), false);
  size_t next = 0;
  const auto take = [&](size_t j, const AliasRecord& record) {
    plan->Fates.push_back(Fate::Kept);
    plan->UserOf.push_back(-1);
    int64_t user = -1;
    if (next < source.Users.size() && !matched[next] &&
        UserIs(source.Users[next], record)) {
      user = static_cast<int64_t>(next);
    } else {
      const int64_t real = UserCarrying(source, record.RealName);
      const int64_t alias = UserCarrying(source, record.Alias);
      if (real < 0 && alias < 0) {
        if (options.prune) {
          plan->Fates.back() = Fate::Deleted;
          old->Keep(j, record);
        }
        return;
      }
      if (real != alias || matched[static_cast<size_t>(real)] ||
          !UserIs(source.Users[static_cast<size_t>(real)], record)) {
        // In the way of a user: deleted with --prune, else refused.
        plan->Fates.back() = Fate::Deleted;
        old->Keep(j, record);
        if (!options.prune)
          plan->InTheWay.push_back(static_cast<RecordNo>(j + 1));
        return;
      }
      user = real;
    }
    matched[static_cast<size_t>(user)] = true;
    next = static_cast<size_t>(user) + 1;
    plan->UserOf.back() = user;
    const NewUser& wanted = source.Users[static_cast<size_t>(user)];
    // Only what the source gives changes.
    if (FieldsDiffer(wanted, wanted.Given, record)) {
      plan->Fates.back() = Fate::Updated;
      old->Keep(j, record);
      ++plan->Updated;
    } else {
      ++plan->Unchanged;
    }
  };
  size_t count = 0;
  const Status status =
      reading == nullptr ? Status() : EachRecord(*reading, &count, take, mends);
  old->SetCount(count);
  for (size_t i = 0; i < matched.size(); ++i) {
    if (!matched[i]) plan->Added.push_back(static_cast<uint32_t>(i));
  }
  plan->Deleted = static_cast<size_t>(
      std::count(plan->Fates.begin(), plan->Fates.end(), Fate::Deleted));
  return status;
}

// The records as the apply leaves them, from the first it changes: each
// the number of a record of the file (from 0), or -1 - i for user i added.
struct Outcome {
  size_t First = 0;           // the first record that changes
  size_t Last = 0;            // with the count kept, the last; else the end
  size_t Count = 0;           // the records afterwards
  std::vector<int64_t> From;  // for every record afterwards
};

Outcome MakeOutcome(const Plan& plan) {
  Outcome outcome;
  outcome.From.reserve(plan.Fates.size() + plan.Added.size());
  for (size_t j = 0; j < plan.Fates.size(); ++j) {
    if (plan.Fates[j] != Fate::Deleted) {
      outcome.From.push_back(static_cast<int64_t>(j));
    }
  }
  for (const uint32_t user : plan.Added) {
    outcome.From.push_back(-1 - static_cast<int64_t>(user));
  }
  outcome.Count = outcome.From.size();
  const auto same = [&](size_t i) {
    return i < plan.Fates.size() &&
           outcome.From[i] == static_cast<int64_t>(i) &&
           plan.Fates[i] == Fate::Kept;
  };
  while (outcome.First < outcome.Count && same(outcome.First)) ++outcome.First;
  outcome.Last = outcome.Count;
  if (outcome.Count == plan.Fates.size()) {
    while (outcome.Last > outcome.First && same(outcome.Last - 1)) {
      --outcome.Last;
    }
  }
  return outcome;
}

// Record i of the outcome.
void MakeRecord(const SourceUsers& source, const OldRecords& old,
                const Plan& plan, const Outcome& outcome, size_t i,
                AliasRecord* record) {
  const int64_t from = outcome.From[i];
  if (from < 0) {
    MakeRecordOf(source.Users[static_cast<size_t>(-1 - from)], record);
    return;
  }
  *record = old.At(static_cast<size_t>(from));
  const int64_t user = plan.UserOf[static_cast<size_t>(from)];
  if (user >= 0) {
    // The names are the user's already, to the byte; only the values the
    // source gives.
    const NewUser& wanted = source.Users[static_cast<size_t>(user)];
    TakeFields(wanted, wanted.Given, record);
  }
}

std::string SummaryWords(const Plan& plan, const Outcome& outcome) {
  return std::to_string(plan.Added.size()) + " added, " +
         std::to_string(plan.Updated) + " updated, " +
         std::to_string(plan.Deleted) + " deleted, " +
         std::to_string(plan.Unchanged) + " unchanged (" +
         std::to_string(plan.Fates.size()) + " -> " +
         std::to_string(outcome.Count) + " records)";
}

// Calls each(i, old record or nullptr, record after or nullptr, its
// number) for every record the apply adds or updates, in the order of
// the file afterwards, then for every record it deletes.
template <typename Each>
void EachChange(const SourceUsers& source, const OldRecords& old,
                const Plan& plan, const Outcome& outcome, const Each& each) {
  for (size_t i = 0; i < outcome.Count; ++i) {
    const int64_t from = outcome.From[i];
    if (from >= 0 && plan.Fates[static_cast<size_t>(from)] != Fate::Updated) {
      continue;
    }
    AliasRecord after;
    MakeRecord(source, old, plan, outcome, i, &after);
    each(from < 0 ? nullptr : &old.At(static_cast<size_t>(from)),
         from < 0 ? 0 : static_cast<RecordNo>(from + 1), &after,
         static_cast<RecordNo>(i + 1));
  }
  for (size_t j = 0; j < plan.Fates.size(); ++j) {
    if (plan.Fates[j] == Fate::Deleted) {
      each(&old.At(j), static_cast<RecordNo>(j + 1), nullptr, 0);
    }
  }
}

// The plan, a line for each record it touches: "+" added, "~" updated,
// before and after, "-" deleted; each record by the number it has before
// the apply, an added one by the number it gets, as the audit lines.
void SayPlan(const CodePage& page, const SourceUsers& source,
             const OldRecords& old, const Plan& plan, const Outcome& outcome) {
  EachChange(source, old, plan, outcome,
             [&page](const AliasRecord* before, RecordNo was,
                     const AliasRecord* after, RecordNo is) {
               if (before == nullptr) {
                 SayRecord(page, *after, is, "+ ");
               } else if (after == nullptr) {
                 SayRecord(page, *before, was, "- ");
               } else {
                 SayRecord(page, *before, was, "~ before: ");
                 SayRecord(page, *after, was, "~ after:  ");
               }
             });
}

// The audit lines of an apply that landed: its counts and the numbers of
// the records added, then each record added, updated or deleted, numbered
// as the plan numbers them.
void AuditApply(const std::string& file, const SourceUsers& source,
                const OldRecords& old, const Plan& plan,
                const Outcome& outcome) {
  std::string words = SummaryWords(plan, outcome);
  if (!plan.Added.empty()) {
    words += ", added #" +
             std::to_string(outcome.Count - plan.Added.size() + 1) + " to #" +
             std::to_string(outcome.Count);
  }
  AuditSummary(file, "apply", words);
  EachChange(source, old, plan, outcome,
             [&file](const AliasRecord* before, RecordNo was,
                     const AliasRecord* after, RecordNo is) {
               AuditChange(file, "apply", before, after,
                           before == nullptr ? is : was);
             });
}

// Writes an outcome that deletes nothing: each record updated in place,
// runs of them at a time, and the users added after the last; the
// journal then holds just the records updated.
Status PatchFile(const SourceUsers& source, const OldRecords& old,
                 const Plan& plan, const Outcome& outcome, FileChange* change) {
  std::vector<RecordRun> runs;
  std::vector<size_t> updated;  // the records written over, in order
  for (size_t j = 0; j < plan.Fates.size(); ++j) {
    if (plan.Fates[j] != Fate::Updated) continue;
    const auto number = static_cast<RecordNo>(j + 1);
    if (!runs.empty() &&
        runs.back().First + static_cast<RecordNo>(runs.back().Count) ==
            number) {
      ++runs.back().Count;
    } else {
      runs.push_back({number, 1});
    }
    updated.push_back(j);
  }
  const auto make = [&](size_t index, AliasRecord& record) {
    // The outcome keeps every record in its place; the added follow.
    const size_t i = index < updated.size()
                         ? updated[index]
                         : plan.Fates.size() + index - updated.size();
    MakeRecord(source, old, plan, outcome, i, &record);
  };
  return change->Patch(runs.data(), runs.size(), plan.Added.size(), make);
}

// Writes an outcome that deletes records: every record from the first
// that changes on, read again, moved down and rewritten.
Status RewriteFile(const SourceUsers& source, OldRecords* old, const Plan& plan,
                   const Outcome& outcome, FileReading* reading,
                   FileChange* change) {
  const Status status = old->ReadRest(*reading, outcome.First);
  if (!status.ok()) return status;
  const auto make = [&](size_t index, AliasRecord& record) {
    MakeRecord(source, *old, plan, outcome, outcome.First + index, &record);
  };
  return change->Rewrite(static_cast<RecordNo>(outcome.First + 1),
                         outcome.Last - outcome.First,
                         outcome.Count != old->count(), make);
}

// Refuses the apply for the records in the way of the source's users.
ExitStatus RefuseInTheWay(const ApplyOptions& options, const CodePage& page,
                          const OldRecords& old, const Plan& plan) {
  for (const RecordNo number : plan.InTheWay) {
    SayRecord(page, old.At(static_cast<size_t>(number - 1)), number);
  }
  Complain(
      options.file,
      std::to_string(plan.InTheWay.size()) +
          (plan.InTheWay.size() == 1 ? " record carries" : " records carry") +
          " a name of a user of the source with another partner "
          "(listed); nothing applied (--prune deletes them)");
  return FinishOutput() ? ExitStatus::Refused : ExitStatus::FileError;
}

// Whether the file the plan was made on needs a repair first, which is
// then said as every change says it; status, the plan's, becomes that of
// the look at the file's length. A file ending inside a record is one.
bool NeedsMends(const std::string& file, FileReading* reading,
                MendFinder* mends, Status* status) {
  if (reading == nullptr ||
      (!status->ok() && status->kind != Status::Partial)) {
    return false;
  }
  int64_t length = 0;
  *status = reading->Length(length);
  FileReport report;
  mends->Finish(length, &report);
  const std::string words = RepairFirstWords(report);
  if (!status->ok() || words.empty()) return false;
  Complain(file, words);
  return true;
}

// The apply once the source is read: the plan made on reading (none: a
// file not there, of no records), and for a change, under its lock,
// written; the change is ended on every path.
ExitStatus ApplyUsers(const ApplyOptions& options, const CodePage& page,
                      const SourceUsers& source, FileReading* reading,
                      CommandChange* change) {
  const auto refuse = [&](ExitStatus status) {
    return change != nullptr ? change->Refuse(status) : status;
  };
  OldRecords old;
  Plan plan;
  MendFinder mends;
  Status status = MakePlan(options, source, reading, &old, &plan, &mends);
  if (NeedsMends(options.file, reading, &mends, &status)) {
    return refuse(ExitStatus::FileError);
  }
  if (!status.ok()) {
    return change != nullptr ? change->Fail(status)
                             : FileFailure(options.file, status);
  }
  if (!plan.InTheWay.empty()) {
    return refuse(RefuseInTheWay(options, page, old, plan));
  }
  const Outcome outcome = MakeOutcome(plan);
  if (outcome.Count > static_cast<size_t>(MaxRecordCount)) {
    Complain(options.file, "the apply would take the file past " +
                               std::to_string(MaxRecordCount) +
                               " records; nothing applied");
    return refuse(ExitStatus::Refused);
  }
  if (change == nullptr) {
    SayPlan(page, source, old, plan, outcome);
    Print(Shown(options.file) + ": " + SummaryWords(plan, outcome) +
          "; nothing written (--dry-run)\n");
    return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
  }
  const bool changes =
      outcome.First < outcome.Last || outcome.Count != old.count();
  if (changes) {
    FileChange* const writing = &change->change();
    status = plan.Deleted == 0
                 ? PatchFile(source, old, plan, outcome, writing)
                 : RewriteFile(source, &old, plan, outcome, reading, writing);
  }
  return change->Finish(
      status,
      [&] {
        if (changes) AuditApply(options.file, source, old, plan, outcome);
      },
      [&] {
        Print(Shown(options.file) + ": " + SummaryWords(plan, outcome) + "\n");
      });
}

}  // namespace

ExitStatus RunApply(const ApplyOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, options.format == RecordFormat::Json,
                    &page)) {
    return ExitStatus::Usage;
  }
  SourceUsers source;
  const ExitStatus read = ReadUsers(options, page, &source);
  if (read != ExitStatus::Done) return read;
  if (options.dry_run) {
    AliasFile file;
    UsePath(file, options.file);
    FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
    const Status& opened = reading.status();
    // A file not there yet is one of no records.
    if (opened.kind == Status::CannotOpen && opened.missing) {
      return ApplyUsers(options, page, source, nullptr, nullptr);
    }
    if (!opened.ok()) return FileFailure(options.file, opened);
    return ApplyUsers(options, page, source, &reading, nullptr);
  }
  CommandChange change(options.file, OpenMode::CreateIfMissing);
  ExitStatus ends = ExitStatus::Done;
  if (!change.Opened(&ends)) return ends;
  FileReading reading(change.change());
  return ApplyUsers(options, page, source, &reading, &change);
}
