// The editor's operations on its one data file, over the shared readings
// and changes, which copy what they are given before they touch the
// file, so a caller's record may live in any buffer. The editor opens the file
// for reading and writing even to read it: a file it may read but not write
// ends it at the first count with the "Can't access" stop, before any dialogue.
#include "dialogue/editor_file.h"

#include <cstring>

#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/locked_open.h"
#include "dialogue/console.h"
#include "system/standard_streams.h"

PathName DataFileName = {"", 0};
AliasFile DataFile;
SearchResult SearchState = {false, 0};
AliasRecord WorkRecord;

void UseDataFileName() {
  DataFile.SetPath(DataFileName.Chars, DataFileName.Length);
}

Status CountRecords(bool create, int64_t& count, bool& created) {
  count = 0;
  UseDataFileName();
  Status status = DataFile.Open(
      create ? OpenMode::CreateIfMissing : OpenMode::ReadWrite, &created);
  if (!status.ok()) return status;
  status = LockAndRecover(DataFile, false);
  int64_t length = 0;
  if (status.ok()) status = DataFile.Length(length);
  if (!status.ok()) {
    DataFile.Abandon();
    return status;
  }
  count = length / RecordSize;
  return DataFile.Close();
}

Status FindRecord(const ShortString& name, AliasRecord& buffer,
                  SearchResult& result) {
  result = SearchResult{false, 0};
  UseDataFileName();
  Status status = DataFile.Open(OpenMode::ReadWrite);
  if (!status.ok()) return status;
  status = LockAndRecover(DataFile, false);
  if (status.ok()) {
    const NameScan scan = {&name, 1, 0, true, FileStep::Scan};
    status = DataFile.Scan(scan, buffer, result);
  }
  if (!status.ok()) {
    DataFile.Abandon();
    return status;
  }
  return DataFile.Close();
}

namespace {

const char UnprotectedWords[] =
    ": not protected against a power cut: no journal can be made in its "
    "folder\n";

// Ends a change; one that went ahead without a journal says so on standard
// error, which the operator's screen does not show in the dialogue.
Status EndChange(FileChange& change, const Status& outcome) {
  const Status ended = change.End(outcome);
  if (change.unprotected()) {
    char line[sizeof("quillon: ") + PathLimit + sizeof(UnprotectedWords)];
    size_t length = 0;
    const auto put = [&](const char* chars, size_t count) {
      memcpy(line + length, chars, count);
      length += count;
    };
    put("quillon: ", 9);
    put(DataFileName.Chars,
        DataFileName.Length < PathLimit ? DataFileName.Length : PathLimit);
    put(UnprotectedWords, sizeof(UnprotectedWords) - 1);
    WriteStandardError(line, length);
  }
  return ended;
}

// Readies a change: what the dialogue has said goes out first, so that a
// standard output that fails ends the program before the change, not after
// it.
void BeginChange() {
  FlushConsole();
  UseDataFileName();
}

}  // namespace

Status AppendRecord(const AliasRecord& record, RecordNo& number,
                    AliasRecord& duplicate) {
  number = 0;
  BeginChange();
  FileChange change(DataFile, OpenMode::CreateIfUnopened);
  if (!change.status().ok()) return change.status();
  SearchResult carrier;
  return EndChange(change, change.Append(record, number, duplicate, carrier));
}

Status SaveRecordAt(const AliasRecord& record, RecordNo number,
                    const AliasRecord& shown, AliasRecord& duplicate) {
  BeginChange();
  FileChange change(DataFile, OpenMode::ReadWrite);
  if (!change.status().ok()) return change.status();
  SearchResult carrier;
  return EndChange(change,
                   change.Overwrite(record, number, shown, duplicate, carrier));
}

Status RemoveRecordAt(RecordNo number, const AliasRecord& shown) {
  BeginChange();
  FileChange change(DataFile, OpenMode::ReadWrite);
  if (!change.status().ok()) return change.status();
  return EndChange(change, change.Remove(number, shown));
}
