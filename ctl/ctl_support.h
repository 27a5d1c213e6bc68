// What every command of the companion tool shares: its
// diagnostics on standard error, its buffered standard output, and the
// words for a data file status.
#ifndef QUILLON_CTL_CTL_SUPPORT_H_
#define QUILLON_CTL_CTL_SUPPORT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "ctl/exit_status.h"
#include "ctl/text/record_formats.h"
#include "datafile/alias_record.h"
#include "datafile/journal_note.h"
#include "datafile/status.h"

class AliasFile;
class CodePage;
class FileChange;
class FileReading;
class OutputBuffer;
struct ShortString;

// Makes sure the standard streams are open, so that no file the tool opens
// can be one of them; the first thing the tool does.
void PrepareToolStreams();

// Text from outside (a name, a path, a column, a key, an option's value,
// an editor's command) as a message shows it: its controls, and bytes of
// no UTF-8 character, written \xNN (datafile/shown_text.h).
std::string Shown(std::string_view text);

// Writes "quillonctl: SUBJECT: message" to standard error, shown: every
// message goes through here, so that none writes a control byte it was
// given.
void Complain(const std::string& subject, const std::string& message);

// Writes "quillonctl: message" to standard error, shown.
void ComplainLine(const std::string& message);

// The words for a failed status: the system's own for an error number.
std::string StatusWords(const Status& status);

// Ends change with outcome, as FileChange::End does; a change that went
// ahead without a journal says so on standard error, and so does a failed
// close after a change done, which then counts as done.
Status EndChange(const std::string& file, FileChange& change,
                 const Status& outcome);

// The audit line of a change of file by command that landed: a record's
// (before alone a deletion, after alone an addition), or words of a change
// of many records (datafile/audit_words.h).
void AuditChange(const std::string& file, const char* command,
                 const AliasRecord* before, const AliasRecord* after,
                 RecordNo number);
void AuditSummary(const std::string& file, const char* command,
                  const std::string& words);

// What an open found at the journal's place and did with it, as said on
// standard error once for each command (a command that reports them
// itself sets its file's notice to none).
std::string JournalNoteWords(const JournalNote& note);

// Why a change went ahead without a journal: "no journal can be made in
// its folder", or what stands at its place.
std::string UnprotectedWords(const FileChange& change);
// What stands at the place of a change's journal, in those words.
std::string JournalPlaceWords(const JournalNote& note);

// Reports a failed status for file and returns ExitStatus::FileError.
ExitStatus FileFailure(const std::string& file, const Status& status);

// Checks the file that reading reads (a change's, under its lock, or a
// dry run's) before it is changed: false, after saying why, when it cannot
// be read or needs a repair first (RepairFirstWords); status then says how
// the command ends (3). A change is then to end untouched.
bool CheckBeforeChange(const std::string& file, FileReading& reading,
                       ExitStatus* status);

// The same under change's lock, the change ended untouched when it fails.
bool ReadyToChange(const std::string& file, FileChange& change,
                   ExitStatus* status);

// Ends a change that refused or failed: a refusal once the change has
// ended well, else the failure said.
ExitStatus EndRefused(const std::string& file, FileChange& change,
                      Status status);

// Opens the code page named encoding for a command, which with json writes
// or reads JSON, which raw bytes cannot be; false, after saying why (a
// usage error), when it cannot.
bool OpenCodePage(const std::string& encoding, bool json, CodePage* page);

// How many of a source's bad rows a refusal names, one a line, before it
// counts the rest in one line.
constexpr size_t RowErrorsShown = 20;

// Says the problems of a source's rows, each at its place: the first
// RowErrorsShown of them, unless every one is asked for (--all-errors).
class RowComplaints {
 public:
  explicit RowComplaints(bool all) : all_(all) {}
  void Say(const std::string& where, const std::string& problem);
  // Says, after the last, how many were not said.
  void Finish(const std::string& source_name) const;

 private:
  bool all_;
  size_t said_ = 0;
  size_t passed_ = 0;
};

// What a name to look for came to.
enum class SoughtName : uint8_t {
  Usable,     // name holds it, whole
  Uncarried,  // longer than any record holds: no record carries it
  Refused,    // not to be written in the code page (said)
};

// Makes the name to look for from text, whole (MakeSearchName): a name is
// compared whole, never cut as the editor cuts a typed one.
SoughtName NameToFind(const CodePage& page, const std::string& text,
                      ShortString* name);

// Appends the record line of record number, after before, to the output.
void SayRecord(const CodePage& page, const AliasRecord& record, RecordNo number,
               const std::string& before = "");

// Makes path the file's path, and standard error the notice of what its
// opens find at the journal's place.
void UsePath(AliasFile& file, const std::string& path);

// Whether standard input was closed when the tool started: reading it is
// then a failure (EBADF), not an empty input.
bool StandardInputClosed();

// Standard output, collected and written in large pieces.
OutputBuffer& Output();

// Appends text to standard output.
void Print(const std::string& text);

// Writes out everything; false, after saying why (once), when any of the
// output could not be written.
bool FinishOutput();

#endif  // QUILLON_CTL_CTL_SUPPORT_H_
