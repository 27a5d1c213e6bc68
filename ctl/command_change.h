// A command's change of its data file, run one way by every writing
// command: opened under the exclusive lock, refused untouched when the file
// needs a repair first, acted on by the command, and then ended on every
// path: committed, its audit lines written once it landed, its failure
// said, the output finished, the exit status made. A change the command
// leaves without ending is rolled back by FileChange itself.
#ifndef QUILLON_CTL_COMMAND_CHANGE_H_
#define QUILLON_CTL_COMMAND_CHANGE_H_

#include <memory>
#include <string>

#include "ctl/exit_status.h"
#include "datafile/alias_record.h"
#include "datafile/file_change.h"

class CodePage;

class CommandChange {
 public:
  // Opens file, its journal notices said on standard error, as mode says;
  // unfit and wait as FileChange takes them.
  CommandChange(const std::string& file, OpenMode mode,
                UnfitJournal unfit = UnfitJournal::Leave);
  // Takes over a change of file opened already: the edit's, which may be
  // held from before its editor starts.
  CommandChange(const std::string& file, std::unique_ptr<FileChange> held);
  CommandChange(const CommandChange&) = delete;
  CommandChange& operator=(const CommandChange&) = delete;

  // Whether the file is open, under the lock; otherwise *ends is how the
  // command ends, and why is said. The one that mends the file asks no
  // more.
  [[nodiscard]] bool Opened(ExitStatus* ends);

  // Whether the change may go ahead: open, and the file needs no repair
  // first; otherwise as Opened, the change ended untouched.
  [[nodiscard]] bool Ready(ExitStatus* ends);

  // Whether the open failed since the file is not there.
  bool Missing() const;

  FileChange& change() { return *change_; }
  const std::string& file() const { return file_; }

  // Ends the change with outcome: once it landed, audit() writes its
  // audit lines; a failure is said (FileError); else say() writes what the
  // command reports, and the output is finished.
  template <typename Audit, typename Say>
  [[nodiscard]] ExitStatus Finish(const Status& outcome, const Audit& audit,
                                  const Say& say) {
    const Status ended = EndAudited(outcome, audit);
    if (!ended.ok()) return Failed(ended);
    say();
    return FinishedOutput(ExitStatus::Done);
  }

  // Ends the change with outcome and, once it landed, writes its audit
  // lines; how it ended is the caller's to say (the edit keeps the
  // operator's text when it fails).
  template <typename Audit>
  [[nodiscard]] Status EndAudited(const Status& outcome, const Audit& audit) {
    const Status ended = End(outcome);
    if (change_->committed()) audit();
    return ended;
  }

  // Ends a change that wrote nothing and lands nothing to audit.
  [[nodiscard]] ExitStatus Finish(const Status& outcome);

  // Ends the change untouched after a refusal already said: status as
  // (1, a refusal, unless given), or the failure of its end.
  [[nodiscard]] ExitStatus Refuse(ExitStatus as = ExitStatus::Refused);

  // Ends the change after status failed, and says so (status 3).
  [[nodiscard]] ExitStatus Fail(const Status& status);

 private:
  Status End(const Status& outcome);
  ExitStatus Failed(const Status& status);
  static ExitStatus FinishedOutput(ExitStatus status);

  // The file's path given to alias_file, its notices said: before the
  // change opens it.
  static AliasFile& Prepared(AliasFile& alias_file, const std::string& path);

  std::string file_;
  AliasFile alias_file_;  // the file of a change this opened itself
  std::unique_ptr<FileChange> change_;
};

// Refuses a change of file for a name that record number, carrier,
// carries already: says so, shows the record, and ends the change.
ExitStatus RefuseCarried(const CodePage& page, CommandChange& change,
                         const char* name, const AliasRecord& carrier,
                         RecordNo number, const char* not_done);

#endif  // QUILLON_CTL_COMMAND_CHANGE_H_
