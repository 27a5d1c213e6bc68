// The run of a command's change (command_change.h).
#include "ctl/command_change.h"

#include <utility>

#include "ctl/ctl_support.h"

// Carries a command's change from the opening of its file to the exit status. A change it opens
// itself first gets its path and journal notice; one handed over is taken as it stands. Finish,
// Refuse and Fail end it through End, and the status that comes back decides whether a failure is
// said. Flushing the output comes last and can still turn a good status into FileError.
AliasFile& CommandChange::Prepared(AliasFile& alias_file,
                                   const std::string& path) {
  UsePath(alias_file, path);
  return alias_file;
}

// alias_file_ is declared before change_, so it exists when Prepared sets its path, and it
// outlives the FileChange built on it.
CommandChange::CommandChange(const std::string& file, OpenMode mode,
                             UnfitJournal unfit)
    : file_(file),
      change_(std::make_unique<FileChange>(Prepared(alias_file_, file), mode,
                                           true, unfit)) {}

CommandChange::CommandChange(const std::string& file,
                             std::unique_ptr<FileChange> held)
    : file_(file), change_(std::move(held)) {}

bool CommandChange::Missing() const {
  return change_->status().kind == Status::CannotOpen &&
         change_->status().missing;
}

bool CommandChange::Opened(ExitStatus* ends) {
  if (change_->status().ok()) return true;
  *ends = FileFailure(file_, change_->status());
  return false;
}

// A closed change is never read: && stops at Opened.
bool CommandChange::Ready(ExitStatus* ends) {
  return Opened(ends) && ReadyToChange(file_, *change_, ends);
}

Status CommandChange::End(const Status& outcome) {
  return EndChange(file_, *change_, outcome);
}

ExitStatus CommandChange::Failed(const Status& status) {
  return FileFailure(file_, status);
}

ExitStatus CommandChange::FinishedOutput(ExitStatus status) {
  return FinishOutput() ? status : ExitStatus::FileError;
}

ExitStatus CommandChange::Finish(const Status& outcome) {
  return Finish(
      outcome, [] {}, [] {});
}

// A failure to end the change outranks the refusal and replaces as.
ExitStatus CommandChange::Refuse(ExitStatus as) {
  const Status ended = End(Status());
  if (!ended.ok()) return Failed(ended);
  return FinishedOutput(as);
}

ExitStatus CommandChange::Fail(const Status& status) {
  return Failed(End(status));
}

// The complaint goes to standard error at once, the record to the buffered output, which Refuse
// flushes once the change has ended well.
ExitStatus RefuseCarried(const CodePage& page, CommandChange& change,
                         const char* name, const AliasRecord& carrier,
                         RecordNo number, const char* not_done) {
  Complain(change.file(), std::string(name) + " is already carried by record " +
                              std::to_string(number) + "; " + not_done);
  SayRecord(page, carrier, number);
  return change.Refuse();
}
