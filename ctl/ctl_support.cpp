// Diagnostics and output of the companion tool.
#include "ctl/ctl_support.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/text/record_formats.h"
#include "datafile/alias_file.h"
#include "datafile/audit_words.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/shown_text.h"
#include "system/output_buffer.h"
#include "system/standard_streams.h"

namespace {

// Gives the commands their messages, their output and the common steps around a change. Complaints
// go through Shown to standard error and are flushed at once, while results collect in this one
// buffer until FinishOutput, whose answer belongs in the exit status. PrepareToolStreams must run
// before the output or the input is used, since it records which streams were closed.
// ReadyToChange turns a change away before anything is written, and EndChange settles what its end
// amounts to.
OutputBuffer standard_output(1);

// Whether standard input was found closed: its placeholder is no source.
bool input_closed = false;

// What the file's journal note says of what stands at the journal's place.
std::string NoteWords(const JournalNote& note) {
  // Shared by JournalNoteWords and JournalPlaceWords, so both name a finding alike. Only a foreign
  // one gets its owner added: Owner 1000 appends " (uid 1000)".
  std::string words = FindingWords(note.Finding);
  if (note.Finding == JournalFinding::Foreign) {
    words += " (uid " + std::to_string(note.Owner) + ")";
  }
  return words;
}

// Says what an open found at the journal's place.
void SayJournalNote(const AliasFile& file, const JournalNote& note) {
  Complain(file.journal_path(), JournalNoteWords(note));
}

}  // namespace

void PrepareToolStreams() {
  // What was closed has to be noted now: a placeholder opened in its place is an open stream like
  // any other later on.
  const ClosedStreams closed = OpenStandardStreams();
  standard_output.SetClosed(closed.Output);
  input_closed = closed.Input;
}

std::string Shown(std::string_view text) {
  // Room for the worst case, in which each byte becomes the four characters of \xNN; the string is
  // then cut to the length written. An "a" and a newline get 8 characters of room and use 1 + 4 =
  // 5.
  std::string shown(text.size() * 4, '\0');
  shown.resize(WriteShown(text.data(), text.size(), &shown[0], shown.size()));
  return shown;
}

void Complain(const std::string& subject, const std::string& message) {
  ComplainLine(subject + ": " + message);
}

void ComplainLine(const std::string& message) {
  // The line's own newline is added after Shown, so it stays the only one: a newline inside
  // message is written as \xNN, and one call makes one line.
  const std::string line = "quillonctl: " + Shown(message) + "\n";
  if (fwrite(line.data(), 1, line.size(), stderr) != line.size()) {
    // Nothing more can be said when standard error itself fails.
  }
  fflush(stderr);
}

// The narrow cases must stand before the wide ones: Interrupted with EACCES or EBUSY has its own
// words, and the bare test for Interrupted after them would swallow both. What matches nothing
// gets the system's words for status.error.
std::string StatusWords(const Status& status) {
  if (status.kind == Status::Partial) return "the file ends inside a record";
  // A directory is let through to strerror, whose words for EISDIR say more than these.
  if (status.kind == Status::CannotOpen && status.not_regular &&
      status.error != EISDIR) {
    return "not a regular file";
  }
  if (status.kind == Status::IoFailed && status.call == FileCall::Create &&
      status.error == EEXIST) {
    return "something that is no file stands there (a symbolic link to "
           "nowhere, say), and it is never followed";
  }
  if (status.kind == Status::Interrupted && status.error == EACCES) {
    return "an interrupted change may stand in a journal this user may not "
           "read: its owner or root must roll it back";
  }
  if (status.kind == Status::Interrupted && status.error == EBUSY) {
    return "changes of the file keep being interrupted: each roll-back met "
           "the journal of another; try again once they stop";
  }
  if (status.kind == Status::Interrupted) {
    return "an interrupted change must be rolled back by a user who may "
           "write the file";
  }
  // Only a removal during recovery gets these words; one that fails in another step is told by
  // strerror alone.
  if (status.kind == Status::IoFailed && status.call == FileCall::Remove &&
      status.step == FileStep::Recovery) {
    return std::string(
               "an interrupted change was rolled back, but its "
               "journal cannot be removed: ") +
           strerror(status.error);
  }
  if (status.kind == Status::Busy) {
    return "busy: another program holds the file's lock";
  }
  return strerror(status.error);
}

Status EndChange(const std::string& file, FileChange& change,
                 const Status& outcome) {
  // Has to come first: committed() and unprotected() are asked about the change as it ended.
  Status ended = change.End(outcome);
  if (change.unprotected()) {
    Complain(file, std::string("not protected against a power cut: ") +
                       UnprotectedWords(change));
  }
  // The change was synced and committed before the close: it is done, and
  // the status must say so, or a script would make it again.
  if (change.committed() && !ended.ok()) {
    // Said before ended is overwritten below, since the reason is read from it.
    Complain(file, std::string("the change is made, but closing the file "
                               "failed: ") +
                       strerror(ended.error));
    // The caller gets back the outcome it passed in. If it passed success and only the close
    // failed with EIO, EIO is named on standard error and success is returned. A change that did
    // not commit keeps its failure.
    ended = outcome;
  }
  return ended;
}

// Nothing here asks whether the change landed; CommandChange::EndAudited does so before it calls
// its audit.
void AuditChange(const std::string& file, const char* command,
                 const AliasRecord* before, const AliasRecord* after,
                 RecordNo number) {
  AuditRecordChange("quillonctl", file.c_str(), file.size(), command, before,
                    after, number);
}

void AuditSummary(const std::string& file, const char* command,
                  const std::string& words) {
  AuditWords("quillonctl", file.c_str(), file.size(), command, words.c_str());
}

std::string JournalNoteWords(const JournalNote& note) {
  std::string words = NoteWords(note) + DeedWords(note.Deed);
  // The advice is given only while the journal still stands there; after another deed the two
  // flags would have nothing to act on.
  if (note.Finding == JournalFinding::Unfit && note.Deed == JournalDeed::Left) {
    words +=
        ": quillonctl repair --roll-back-journal puts it back into the "
        "file, --discard-journal removes it";
  }
  return words;
}

std::string JournalPlaceWords(const JournalNote& note) {
  return NoteWords(note) + " stands where its journal goes";
}

std::string UnprotectedWords(const FileChange& change) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when
  // JournalBlock grows. None and NoRoom share the general words after the switch.
  switch (change.journal_block()) {
    case JournalBlock::Occupied:
      return JournalPlaceWords(change.journal_note());
    case JournalBlock::TooLong:
      return "its journal's path would be too long";
    case JournalBlock::None:
    case JournalBlock::NoRoom:
      break;
  }
  return "no journal can be made in its folder";
}

ExitStatus FileFailure(const std::string& file, const Status& status) {
  Complain(file, StatusWords(status));
  return ExitStatus::FileError;
}

// *status is written only when the answer is false.
bool CheckBeforeChange(const std::string& file, FileReading& reading,
                       ExitStatus* status) {
  FileReport report;
  const Status checked = FindMends(reading, &report);
  if (!checked.ok()) {
    *status = FileFailure(file, checked);
    return false;
  }
  // Empty words mean that nothing in the report needs a repair first.
  const std::string words = RepairFirstWords(report);
  if (words.empty()) return true;
  Complain(file, words);
  *status = ExitStatus::FileError;
  return false;
}

bool ReadyToChange(const std::string& file, FileChange& change,
                   ExitStatus* status) {
  // Reads through the change itself, so the check sees the file under the lock the change will
  // write under. After false the change is over, and the caller has only to return *status.
  FileReading reading(change);
  if (CheckBeforeChange(file, reading, status)) return true;
  // Nothing was written: the change ends as a refusal, closing the file;
  // the refusal is said already.
  static_cast<void>(change.End(Status::Refused(Status::Changed)));
  return false;
}

ExitStatus EndRefused(const std::string& file, FileChange& change,
                      Status status) {
  // What EndChange returns decides, not the status passed in: success means the refusal stands,
  // anything else is said as a failure.
  status = EndChange(file, change, status);
  if (!status.ok()) return FileFailure(file, status);
  return FinishOutput() ? ExitStatus::Refused : ExitStatus::FileError;
}

bool OpenCodePage(const std::string& encoding, bool json, CodePage* page) {
  std::string error;
  // The page has to be open before raw() can be asked, so raw bytes with JSON open it twice.
  if (!page->Open(encoding, &error)) {
    Complain("--encoding", error);
    return false;
  }
  // Raw bytes in JSON: each byte above 127 as the character of its code,
  // U+0080 to U+00FF, which is what ISO-8859-1 is, both ways.
  if (page->raw() && json) return page->Open("ISO-8859-1", &error);
  return true;
}

void RowComplaints::Say(const std::string& where, const std::string& problem) {
  // With 23 bad rows and all_ unset, 20 are said and 3 only counted, and Finish then reports "3
  // more bad rows".
  if (all_ || said_ < RowErrorsShown) {
    Complain(where, problem);
    ++said_;
  } else {
    ++passed_;
  }
}

void RowComplaints::Finish(const std::string& source_name) const {
  // With all_ set nothing is ever passed over, so this stays silent.
  if (passed_ == 0) return;
  Complain(source_name,
           std::to_string(passed_) +
               (passed_ == 1 ? " more bad row" : " more bad rows") +
               " not listed (--all-errors lists each)");
}

SoughtName NameToFind(const CodePage& page, const std::string& text,
                      ShortString* name) {
  // A name too long for a record is no error and gets no message: the caller can answer that no
  // record has it. Only Refused has been explained already.
  bool uncarried = false;
  const FieldProblem problem = MakeSearchName(page, text, name, &uncarried);
  if (!problem.ok()) {
    Complain(text, FieldFaultWords(problem));
    return SoughtName::Refused;
  }
  return uncarried ? SoughtName::Uncarried : SoughtName::Usable;
}

void SayRecord(const CodePage& page, const AliasRecord& record, RecordNo number,
               const std::string& before) {
  std::string line;
  AppendRecordAs(RecordFormat::Text, page, record, number, &line);
  Print(before + line);
}

// Sets the notice as well, so a command that wants none must clear it after this call, as RunCheck
// does; the other way round it would come back.
void UsePath(AliasFile& file, const std::string& path) {
  file.SetPath(path.data(), path.size());
  file.set_journal_notice(SayJournalNote);
}

OutputBuffer& Output() { return standard_output; }

bool StandardInputClosed() { return input_closed; }

// A failed write is not reported here; it shows when FinishOutput asks for the first error.
void Print(const std::string& text) {
  standard_output.Write(text.data(), text.size());
}

bool FinishOutput() {
  // Flushed before the error is asked for, or a failure to write the last buffered piece would go
  // unseen.
  standard_output.Flush();
  const int error = standard_output.first_error();
  if (error == 0) return true;
  // Said once, however many steps finish the output.
  static bool said = false;
  // A later call that finds an error still returns false, only without the message.
  if (!said) Complain("standard output", strerror(error));
  said = true;
  return false;
}
