// What every command of the companion tool shares: its exit statuses, its
// diagnostics on standard error, its buffered standard output, and the
// data file it works on.
#ifndef QUILLON_CTL_CTL_SUPPORT_H_
#define QUILLON_CTL_CTL_SUPPORT_H_

#include <string>

#include "datafile/file_outcome.h"

// Exit statuses.
constexpr int StatusDone = 0;       // done; nothing to report
constexpr int StatusRefused = 1;    // refused, not found, or findings
constexpr int StatusUsage = 2;      // the command line is wrong
constexpr int StatusFileError = 3;  // the file cannot be opened, read or
                                    // written, or the output written

// Writes "quillonctl: SUBJECT: message" to standard error.
void Complain(const std::string& subject, const std::string& message);

// The words for a failed outcome: the system's own for an error number.
std::string OutcomeWords(const FileOutcome& outcome);

// Reports a failed outcome for file and returns StatusFileError.
int FileFailure(const std::string& file, const FileOutcome& outcome);

class CodePage;

// Opens the code page named encoding for a command, which with json writes
// or reads JSON, which raw bytes cannot be; false, after saying why (a
// usage error), when it cannot.
bool OpenCodePage(const std::string& encoding, bool json, CodePage* page);

// Makes path, which must live as long as the command runs, the data file
// of the operations; false, after saying why, when it cannot be.
bool UseDataFile(const std::string& path);

// Standard output, collected and written in large pieces.
std::string& Output();

// Writes out the collected output and then count bytes: for output made
// in a buffer of its own, which needs no second copy.
void PassOutput(const char* bytes, size_t count);

// Writes out everything; false, after saying why, when it cannot.
bool FinishOutput();

#endif  // QUILLON_CTL_CTL_SUPPORT_H_
