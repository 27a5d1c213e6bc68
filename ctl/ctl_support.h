// What every command of the companion tool shares: its exit statuses, its
// diagnostics on standard error, its buffered standard output, and the
// words for a data file status.
#ifndef QUILLON_CTL_CTL_SUPPORT_H_
#define QUILLON_CTL_CTL_SUPPORT_H_

#include <cstddef>
#include <string>

#include "datafile/journal_note.h"
#include "datafile/status.h"

class AliasFile;
class CodePage;
class FileChange;
class OutputBuffer;

// Exit statuses.
constexpr int StatusDone = 0;       // done; nothing to report
constexpr int StatusRefused = 1;    // refused, not found, or findings
constexpr int StatusUsage = 2;      // the command line is wrong
constexpr int StatusFileError = 3;  // the file cannot be opened, read or
                                    // written, or the output written

// Makes sure the standard streams are open, so that no file the tool opens
// can be one of them; the first thing the tool does.
void PrepareToolStreams();

// Writes "quillonctl: SUBJECT: message" to standard error.
void Complain(const std::string& subject, const std::string& message);

// The words for a failed status: the system's own for an error number.
std::string StatusWords(const Status& status);

// Ends change with outcome, as FileChange::End does; a change that went
// ahead without a journal says so on standard error, and so does a failed
// close after a change done, which then counts as done.
Status EndChange(const std::string& file, FileChange& change,
                 const Status& outcome);

// What an open found at the journal's place and did with it, as said on
// standard error once for each command; HushJournalNotes keeps them for a
// command that reports them itself.
std::string JournalNoteWords(const JournalNote& note);
void HushJournalNotes();

// Why a change went ahead without a journal: "no journal can be made in
// its folder", or what stands at its place.
std::string UnprotectedWords(const FileChange& change);
// What stands at the place of a change's journal, in those words.
std::string JournalPlaceWords(const JournalNote& note);

// Reports a failed status for file and returns StatusFileError.
int FileFailure(const std::string& file, const Status& status);

// Opens the code page named encoding for a command, which with json writes
// or reads JSON, which raw bytes cannot be; false, after saying why (a
// usage error), when it cannot.
bool OpenCodePage(const std::string& encoding, bool json, CodePage* page);

// Makes path the file's path.
void UsePath(AliasFile& file, const std::string& path);

// Standard output, collected and written in large pieces.
OutputBuffer& Output();

// Appends text to standard output.
void Print(const std::string& text);

// Writes out everything; false, after saying why, when any of the output
// could not be written.
bool FinishOutput();

#endif  // QUILLON_CTL_CTL_SUPPORT_H_
