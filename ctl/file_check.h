// The check of a whole data file against what the editor itself would have
// left: a whole number of records, at most 32,767 of them, names stored as
// typed names are normalised, no name carried twice, no record left by an
// interrupted removal (a copy of its neighbour, or a slot whose first bytes
// are its next neighbour's and the rest its previous neighbour's), and no
// record of zeros at the end, as a cut-short append leaves it.
#ifndef QUILLON_CTL_FILE_CHECK_H_
#define QUILLON_CTL_FILE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ctl/text/code_page.h"
#include "ctl/text/record_fields.h"
#include "datafile/alias_record.h"
#include "datafile/status.h"

class AliasFile;
class FileReading;

// What one thing found says of the file.
enum class FindingKind : uint8_t {
  LowerCase,      // a name with letters a to z
  TrailingBlank,  // a name that ends in a blank
  LineBreak,      // a name with a CR, an LF or a Ctrl-Z
  TooLong,        // a name longer than NameLimit: Count characters
  TooMany,        // more than MaxRecordCount records: Count of them
  CarriedTwice,   // a name carried by each of Carriers, in Fields
};

// One thing found; FindingLine words it as a line of the report.
struct Finding {
  Finding(RecordNo record, FindingKind kind) : Record(record), Kind(kind) {}
  RecordNo Record;  // the record the line begins with
  FindingKind Kind;
  RecordField Field = RecordField::RealName;  // the name's, of Record
  std::string Name;  // the name as shown: quoted, its controls escaped
  int64_t Count = 0;
  std::vector<RecordNo> Carriers;   // CarriedTwice: the records, Record
  std::vector<RecordField> Fields;  // first, and the field of each
};

// The report's line of a finding, without its line end.
std::string FindingLine(const Finding& finding);

// A record left by an interrupted removal, whose bytes stand whole in its
// neighbours, or one of zeros at the end of the file, where an append was
// cut short after the file's new length was stored but not its bytes:
// removing it loses nothing.
struct ExtraRecord {
  RecordNo Number;
  AliasRecord Record;
  std::string Why;  // "a copy of record N", "mixes records N and M" or
                    // "all zeros"
  bool Appended;    // left by a cut-short append, not by a removal
};

struct FileReport {
  int64_t Length = 0;
  size_t Tail = 0;  // bytes after the last whole record
  std::vector<ExtraRecord> Extras;
  std::vector<Finding> Others;  // everything else
};

// Reads the whole file through reading, from its first record, and fills
// report; when records is given, the whole records read are appended to
// it, so that a caller who needs them reads the file once.
Status CheckReading(const CodePage& page, FileReading& reading,
                    FileReport* report, std::string* records = nullptr);

// Opens file for a whole reading, under one shared lock, checks it and
// closes it again.
Status CheckWholeFile(const CodePage& page, AliasFile& file,
                      FileReport* report);

// Finds what repair mends, as CheckReading finds it, from each record and
// its neighbours alone, given the records in order: for a change that must
// not go ahead on a file that needs them, at less cost than the whole
// check, and in a pass the change makes anyway.
class MendFinder {
 public:
  // Takes the next count records, in order, from a block that the caller
  // may use again once this returns.
  void TakeBlock(const AliasRecord* records, size_t count);
  // Fills report's Length, Tail and Extras (its Others stay empty) for a
  // file length bytes long, whose records were all taken.
  void Finish(int64_t length, FileReport* report);
  // The first of the records of zeros at the end, or 0.
  RecordNo zeros_from() const { return zeros_from_; }

 private:
  void Take(const AliasRecord& before, const AliasRecord& previous,
            const AliasRecord& record);

  AliasRecord before_ = {};  // the last two records of the last block
  AliasRecord previous_ = {};
  RecordNo number_ = 0;
  RecordNo zeros_from_ = 0;
  std::vector<ExtraRecord> extras_;
};

// Finds what repair mends in the file reading reads, in one pass.
Status FindMends(FileReading& reading, FileReport* report);

// What every change says of a file that needs a repair before it is
// changed (bytes after its last whole record, records an interrupted
// change left: what repair mends), in one line that names check and
// repair; empty when it needs none.
std::string RepairFirstWords(const FileReport& report);

// The findings that would remain once the extra records were removed,
// with the records numbered as they are now.
std::vector<Finding> FindingsLeftAfterMends(const FileReport& report);

// The report's lines, in the order of the records they name.
std::vector<std::string> ReportLines(const FileReport& report);

// The line of an extra record, and of the bytes after the last record.
std::string ExtraLine(const ExtraRecord& extra);
std::string TailLine(const FileReport& report);

#endif  // QUILLON_CTL_FILE_CHECK_H_
