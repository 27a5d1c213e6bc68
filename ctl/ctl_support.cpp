// Diagnostics, output and the data file of the companion tool.
#include "ctl/ctl_support.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ctl/code_page.h"
#include "datafile/data_file.h"

namespace {

// The output not yet written to descriptor 1.
std::string output;

// Set once writing the output failed: the rest is dropped.
bool output_failed = false;
int output_error = 0;

void WriteBytes(const char* bytes, size_t count) {
  size_t done = 0;
  while (!output_failed && done < count) {
    ssize_t n = write(1, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      output_failed = true;
      output_error = errno;
    }
  }
}

void WriteOut() {
  WriteBytes(output.data(), output.size());
  output.clear();
}

}  // namespace

void Complain(const std::string& subject, const std::string& message) {
  std::string line = "quillonctl: " + subject + ": " + message + "\n";
  if (fwrite(line.data(), 1, line.size(), stderr) != line.size()) {
    // Nothing more can be said when standard error itself fails.
  }
}

std::string OutcomeWords(const FileOutcome& outcome) {
  if (outcome.Kind == OutcomePartial) {
    return "the file ends inside a record";
  }
  if (outcome.Kind == OutcomeCannotOpen && outcome.NotRegular &&
      outcome.SystemError != EISDIR) {
    return "not a regular file";
  }
  return strerror(outcome.SystemError);
}

int FileFailure(const std::string& file, const FileOutcome& outcome) {
  Complain(file, OutcomeWords(outcome));
  return StatusFileError;
}

bool OpenCodePage(const std::string& encoding, bool json, CodePage* page) {
  std::string error;
  if (!page->Open(encoding, &error)) {
    Complain("--encoding", error);
    return false;
  }
  if (page->raw() && json) {
    Complain("--encoding", "raw bytes are for text and csv only");
    return false;
  }
  return true;
}

bool UseDataFile(const std::string& path) {
  SetReadOnlyReadings(true);
  SetDataFileName(path.c_str());
  return true;
}

std::string& Output() { return output; }

void PassOutput(const char* bytes, size_t count) {
  WriteOut();
  WriteBytes(bytes, count);
}

bool FinishOutput() {
  WriteOut();
  if (!output_failed) return true;
  Complain("standard output", strerror(output_error));
  return false;
}
