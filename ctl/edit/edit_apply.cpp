// What an edit applies: its counts and summary, each record it touches
// (-v and the audit), the confirmation of a mass deletion, and the change
// itself under the exclusive lock, or the round again when another program
// changed the file meanwhile.
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/edit/edit_conflict.h"
#include "ctl/edit/edit_session.h"
#include "ctl/text/record_formats.h"
#include "system/private_folder.h"

namespace {

// -v: each record the edit touches, as find shows records.
void PrintEach(const CodePage& page, const FileAsRead& read,
               const EditResult& edited) {
  std::vector<bool> kept(read.count(), false);
  std::string out;
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    const AliasRecord& record = edited.RecordAt(i, read.records());
    const RecordNo number = static_cast<RecordNo>(i + 1);
    std::string what;
    if (line.From == 0) {
      what = "added: ";
    } else {
      kept[static_cast<size_t>(line.From - 1)] = true;
      if (edited.ChangedAt(i, read.records())) {
        what = "changed: ";
      } else if (line.From != number) {
        what = "renumbered from " + std::to_string(line.From) + ": ";
      } else {
        continue;
      }
    }
    out += what;
    AppendRecordAs(RecordFormat::Text, page, record, number, &out);
  }
  for (size_t j = 0; j < read.count(); ++j) {
    if (kept[j]) continue;
    out += "deleted: ";
    AppendRecordAs(RecordFormat::Text, page, read.records()[j],
                   static_cast<RecordNo>(j + 1), &out);
  }
  Print(out);
}

// The audit lines of an edit applied: its summary's words, then each
// record it changed, added or deleted; a record by the number it had
// before the edit, an added one by the number it gets.
void AuditEdit(const std::string& file, const FileAsRead& read,
               const EditResult& edited, const std::string& summary) {
  AuditSummary(file, "edit", summary);
  std::vector<bool> kept(read.count(), false);
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    const AliasRecord& record = edited.RecordAt(i, read.records());
    const RecordNo number = static_cast<RecordNo>(i + 1);
    if (line.From == 0) {
      AuditChange(file, "edit", nullptr, &record, number);
      continue;
    }
    kept[static_cast<size_t>(line.From - 1)] = true;
    if (edited.ChangedAt(i, read.records())) {
      AuditChange(file, "edit",
                  &read.records()[static_cast<size_t>(line.From - 1)], &record,
                  static_cast<RecordNo>(line.From));
    }
  }
  for (size_t j = 0; j < read.count(); ++j) {
    if (!kept[j]) {
      AuditChange(file, "edit", &read.records()[j], nullptr,
                  static_cast<RecordNo>(j + 1));
    }
  }
}

// Writes the edited records that differ from those read, in place: from
// the first that differs to the last (the file's length as it was), or to
// the end when the number of records changes.
Status ApplyEdit(FileChange& change, const FileAsRead& read,
                 const EditResult& edited) {
  const AliasRecord* before = read.records();
  const size_t old_count = read.count();
  const size_t new_count = edited.Lines.size();
  const auto same = [&](size_t i) {
    return edited.Lines[i].From == static_cast<RecordNo>(i + 1) &&
           !edited.ChangedAt(i, before);
  };
  size_t first = 0;
  while (first < old_count && first < new_count && same(first)) ++first;
  // The records written, from the first that differs on.
  const auto make = [&](size_t index, AliasRecord& record) {
    record = edited.RecordAt(first + index, before);
  };
  if (new_count == old_count) {
    if (first == new_count) return Status();
    size_t last = new_count - 1;
    while (same(last)) --last;
    return change.Rewrite(static_cast<RecordNo>(first + 1), last - first + 1,
                          false, make);
  }
  return change.Rewrite(static_cast<RecordNo>(first + 1), new_count - first,
                        true, make);
}

}  // namespace

EditCounts CountEdit(const FileAsRead& read, const EditResult& edited) {
  EditCounts counts;
  size_t kept = 0;
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    if (line.From == 0) {
      ++counts.Added;
      continue;
    }
    ++kept;
    if (edited.ChangedAt(i, read.records())) ++counts.Changed;
    if (line.From != static_cast<RecordNo>(i + 1)) ++counts.Renumbered;
  }
  counts.Deleted = read.count() - kept;
  return counts;
}

std::string SummaryWords(const EditCounts& counts, size_t before,
                         size_t after) {
  return std::to_string(counts.Changed) + " changed, " +
         std::to_string(counts.Added) + " added, " +
         std::to_string(counts.Deleted) + " deleted, " +
         std::to_string(counts.Renumbered) + " renumbered (" +
         std::to_string(before) + " -> " + std::to_string(after) + " records)";
}

std::string SummaryLine(const std::string& file, const std::string& words) {
  return Shown(file) + ": " + words + "\n";
}

// A dry run says what the edit would do, whatever it deletes; an edit that
// deletes most of the records is confirmed first.
EditStep EditSession::Confirm(const EditResult& result,
                              const EditCounts& counts) {
  if (options_.verbose) PrintEach(page_, read_, result);
  if (options_.dry_run) {
    Print(SummaryLine(options_.file, SummaryWords(counts, read_.count(),
                                                  result.Lines.size())));
    if (!FinishOutput()) return ExitStatus::FileError;
    return KeepText("nothing applied (--dry-run)", ExitStatus::Done);
  }
  if (counts.Deleted * 2 <= read_.count() || options_.yes)
    return EditStep::GoOn();
  const std::string many = std::to_string(counts.Deleted) + " of the " +
                           std::to_string(read_.count()) + " records";
  if (!terminal_) {
    return KeepText(
        "the edit deletes " + many + ", which needs --yes; nothing applied",
        ExitStatus::Refused);
  }
  const char answer = Ask("delete " + many + "? [y/N] ");
  if (answer == 'y' || answer == 'Y') return EditStep::GoOn();
  return KeepText(answer == AnswerInterrupted
                      ? "interrupted; nothing applied"
                      : "not confirmed; nothing applied",
                  ExitStatus::Refused);
}

// Another program changed the file meanwhile: on a terminal the edit may
// be applied again to the file as it is now, in another round.
EditStep EditSession::Reopen(CommandChange& change, const EditResult& result) {
  Complain(options_.file, "changed by another program since it was read");
  char answer = 0;
  if (terminal_) {
    answer =
        Ask("(r)eopen on the file as it is now, your edits applied again / "
            "(k)eep the text and quit? ");
  }
  // Nothing was written in this change: its end has nothing to say but
  // what EndChange says itself.
  if (answer != 'r' && answer != 'R') {
    static_cast<void>(change.EndAudited(Status(), [] {}));
    return KeepText(answer == AnswerInterrupted ? "interrupted; nothing applied"
                                                : "nothing applied",
                    ExitStatus::Refused);
  }
  FileAsRead now;
  std::vector<Finding> now_findings;
  ExitStatus status = ExitStatus::Done;
  FileReading reading(change.change());
  if (!ReadForEdit(options_.file, page_, reading, &now, &now_findings,
                   &status)) {
    // The failure is said.
    static_cast<void>(change.change().End(Status()));
    return KeepText("nothing applied", status);
  }
  static_cast<void>(change.EndAudited(Status(), [] {}));
  size_t conflicts = 0;
  const std::string merged =
      MergeEdit(format_, page_, options_.file, read_.records(), read_.count(),
                result, now.records(), now.count(), &conflicts);
  if (conflicts > 0) {
    Complain(options_.file, std::to_string(conflicts) +
                                " records conflict; see the #! CONFLICT "
                                "lines");
  }
  read_ = std::move(now);
  shown_ = ShownLines();
  findings_ = std::move(now_findings);
  // The copy is of the state left behind, unless another text of a folder
  // taken up still names it.
  if (found_.empty()) RemovePrivateFile(folder_, copy_name_);
  const EditStep shown = Show(merged);
  if (!shown.goes_on()) return shown;
  retry_ = false;
  return EditStep::EditAgain();
}

// Under the exclusive lock: the file compared with the copy read, then the
// records that differ written as one journalled change.
EditStep EditSession::Apply(const EditResult& result,
                            const std::string& summary) {
  std::unique_ptr<FileChange> held = std::move(held_);
  if (held == nullptr) {
    held = std::make_unique<FileChange>(file_, OpenMode::ReadWrite);
  } else {
    held->HoldSignals();
  }
  CommandChange change(options_.file, std::move(held));
  if (!change.change().status().ok()) {
    Complain(options_.file, StatusWords(change.change().status()));
    return KeepText("nothing applied", ExitStatus::FileError);
  }
  Status outcome = change.change().Compare(
      read_.Bytes.data(), static_cast<int64_t>(read_.Bytes.size()));
  if (outcome.kind == Status::Changed) return Reopen(change, result);
  if (outcome.ok()) outcome = ApplyEdit(change.change(), read_, result);
  outcome = change.EndAudited(
      outcome, [&] { AuditEdit(options_.file, read_, result, summary); });
  if (outcome.kind == Status::IoFailed && outcome.step == FileStep::Journal &&
      outcome.call == FileCall::Create) {
    // An edit may rewrite the whole file: it is never made unprotected.
    const std::string why =
        outcome.error == EEXIST
            ? JournalPlaceWords(change.change().journal_note())
            : std::string("no journal can be made in its folder (") +
                  strerror(outcome.error) + ")";
    return KeepText(why + "; nothing applied", ExitStatus::FileError);
  }
  if (!outcome.ok()) {
    Complain(options_.file, StatusWords(outcome));
    return KeepText("nothing applied", ExitStatus::FileError);
  }
  Print(SummaryLine(options_.file, summary));
  static_cast<void>(Discard(ExitStatus::Done));
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
