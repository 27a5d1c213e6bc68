// The editor's operations on its one data file, over the shared readings
// and changes, which copy what they are given before they touch the
// file, so a caller's record may live in any buffer. The editor opens the file
// for reading and writing even to read it: a file it may read but not write
// ends it at the first count with the "Can't access" stop, before any dialogue.
#include "dialogue/editor_file.h"

#include <cstring>

#include "datafile/audit_words.h"
#include "datafile/decimal.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/shown_text.h"
#include "dialogue/console.h"
#include "system/standard_streams.h"

PathName DataFileName = {"", 0};
AliasFile DataFile;
SearchResult SearchState = {false, 0};
AliasRecord WorkRecord;

namespace {
void SayJournalNote(const AliasFile& file, const JournalNote& note);
}  // namespace

void UseDataFileName() {
  DataFile.SetPath(DataFileName.Chars, DataFileName.Length);
  DataFile.set_journal_notice(SayJournalNote);
}

// The count and the search are readings of one state of the file, on the
// stack, where a change lies at other times, so that the two share their
// memory.

Status CountRecords(bool create, int64_t& count, bool& created) {
  count = 0;
  UseDataFileName();
  FileReading reading(DataFile,
                      create ? OpenMode::CreateIfMissing : OpenMode::ReadWrite,
                      ReadingLock::WholeReading, &created);
  if (!reading.status().ok()) return reading.status();
  int64_t length = 0;
  const Status status = reading.Length(length);
  if (!status.ok()) return status;
  count = length / RecordSize;
  return reading.Close();
}

Status FindRecord(const ShortString& name, AliasRecord& buffer,
                  SearchResult& result) {
  result = SearchResult{false, 0};
  UseDataFileName();
  FileReading reading(DataFile, OpenMode::ReadWrite, ReadingLock::WholeReading);
  if (!reading.status().ok()) return reading.status();
  const NameScan scan = {&name, 1, 0, true, FileStep::Scan};
  const Status status = reading.Scan(scan, buffer, result);
  if (!status.ok()) return status;
  return reading.Close();
}

namespace {

// A line for standard error, built in place: the dialogue's screen is
// standard output, which these lines leave as it always is. A path in it
// is shown (datafile/shown_text.h): it may hold any byte but a blank.
class ErrorLine {
 public:
  ErrorLine() { Put("quillon: "); }
  void Put(const char* chars) { Put(chars, strlen(chars)); }
  void Put(const char* chars, size_t count) {
    if (count > sizeof(line_) - 1 - length_)
      count = sizeof(line_) - 1 - length_;
    memcpy(line_ + length_, chars, count);
    length_ += count;
  }
  void PutShown(const char* chars, size_t count) {
    length_ +=
        WriteShown(chars, count, line_ + length_, sizeof(line_) - 1 - length_);
  }
  void PutNumber(uint64_t value) {
    char digits[DecimalRoom] = {};
    Put(digits, static_cast<size_t>(WriteDecimal(value, digits) - digits));
  }
  void Write() {
    line_[length_++] = '\n';
    WriteStandardError(line_, length_);
  }

 private:
  char line_[8 * PathLimit + 512];
  size_t length_ = 0;
};

void PutFinding(ErrorLine& line, const JournalNote& note) {
  line.Put(FindingWords(note.Finding));
  if (note.Finding == JournalFinding::Foreign) {
    line.Put(" (uid ");
    line.PutNumber(note.Owner);
    line.Put(")");
  }
}

// Says what an open found at the journal's place.
void SayJournalNote(const AliasFile& file, const JournalNote& note) {
  ErrorLine line;
  line.PutShown(file.journal_path(), strlen(file.journal_path()));
  line.Put(": ");
  PutFinding(line, note);
  line.Put(DeedWords(note.Deed));
  if (note.Finding == JournalFinding::Unfit) line.Put(": see quillonctl check");
  line.Write();
}

// Ends a change; one that went ahead without a journal says so on standard
// error, which the operator's screen does not show in the dialogue.
Status EndChange(FileChange& change, const Status& outcome) {
  const Status ended = change.End(outcome);
  if (change.unprotected()) {
    ErrorLine line;
    line.PutShown(DataFileName.Chars, DataFileName.Length < PathLimit
                                          ? DataFileName.Length
                                          : PathLimit);
    line.Put(": not protected against a power cut: ");
    if (change.journal_block() == JournalBlock::Occupied) {
      PutFinding(line, change.journal_note());
      line.Put(" stands where its journal goes");
    } else if (change.journal_block() == JournalBlock::TooLong) {
      line.Put("its journal's path would be too long");
    } else {
      line.Put("no journal can be made in its folder");
    }
    line.Write();
  }
  return ended;
}

// Writes the audit line of a change that landed.
void Audit(const char* command, const AliasRecord* before,
           const AliasRecord* after, RecordNo number) {
  AuditRecordChange("quillon", DataFileName.Chars, DataFileName.Length, command,
                    before, after, number);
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
  const Status ended =
      EndChange(change, change.Append(record, number, duplicate, carrier));
  if (change.committed()) Audit("add", nullptr, &record, number);
  return ended;
}

Status SaveRecordAt(const AliasRecord& record, RecordNo number,
                    const AliasRecord& shown, AliasRecord& duplicate) {
  BeginChange();
  FileChange change(DataFile, OpenMode::ReadWrite);
  if (!change.status().ok()) return change.status();
  SearchResult carrier;
  const Status ended = EndChange(
      change, change.Overwrite(record, number, shown, duplicate, carrier));
  if (change.committed()) Audit("edit", &shown, &record, number);
  return ended;
}

Status RemoveRecordAt(RecordNo number, const AliasRecord& shown) {
  BeginChange();
  FileChange change(DataFile, OpenMode::ReadWrite);
  if (!change.status().ok()) return change.status();
  const Status ended = EndChange(change, change.Remove(number, shown));
  if (change.committed()) Audit("delete", &shown, nullptr, number);
  return ended;
}
