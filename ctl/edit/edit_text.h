// The text in which the operator edits the whole list: one line a record,
// "NUM | REAL NAME | ALIAS | SEC | EXP", under a header of # lines, or the
// export's CSV. NUM is the record's identity: kept, the line changes that
// record; "+", it is a new one; a record whose line is gone is deleted; the
// order of the lines is the order of the records.
//
// The text shows every byte: a name's character that does not show as
// itself (a control character, a byte the code page does not map) is
// written \xNN, so that a line left as it was gives back the very bytes it
// was made of. A name is quoted "..." when it holds | or ", or blanks at
// its ends; \\ is a backslash, \" a quote. Bytes past a name's length are
// not shown and stay as they are in the record.
//
// Parsing takes each name by the rules every command keeps (normalised,
// refused past the limit, no control characters), Sec from 0 to 255, Exp
// one character, no name on two records, at most MaxRecordCount records;
// a field left as it was keeps the stored bytes when the editor could have
// stored them. Every error is kept with its line.
#ifndef QUILLON_CTL_EDIT_EDIT_TEXT_H_
#define QUILLON_CTL_EDIT_EDIT_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/text/import_source.h"
#include "ctl/text/record_fields.h"
#include "datafile/alias_record.h"

enum class EditFormat { Text, Csv };

// A line of the edited text that stands for a record, in the order of the
// records it makes.
struct EditedLine {
  RecordNo From;  // the number it had in the records read, 0 when new
  size_t Line;    // the line of the text it comes from
  int64_t Made;   // its record in EditResult::Made, or -1: the one read
};

// Why a line of the edited text (or the text) cannot be applied;
// EditErrorWords says it.
enum class EditFault : uint8_t {
  ConflictMarked,  // a #! CONFLICT line the operator has not settled
  Unreadable,      // CSV: the text cannot be read as a whole (Detail)
  Row,             // CSV: the row's own problem (Row)
  FieldsNotFive,   // Count fields, not 5
  QuoteOpen,       // a quote never closed
  TextAfterQuote,  // text after the closing quote of a name
  BadEscape,       // a backslash that begins no escape
  Value,           // a field's value cannot be stored (Value)
  NotNumber,       // NUM neither a record's number nor +
  NoSuchRecord,    // NUM (Detail) names none of the Count records read
  RecordTwice,     // record Number is on line Other already
  SecEmptied,      // Sec of a record read emptied; it was Number
  ExpEmptied,      // Exp of a record read emptied
  NameTwice,       // the name Detail, the Field of its record, is carried
                   // by line Other too
  TooManyRecords,  // Count records, more than a file holds
};

struct EditError {
  size_t Line = 0;  // 0: of the text as a whole
  EditFault Fault = EditFault::Value;
  // The field it is of, named before the words where InField says so.
  RecordField Field = RecordField::RealName;
  bool InField = false;
  bool InRecordColumn = false;  // CSV: "record: " before the words
  FieldProblem Value;
  RowProblem Row;
  std::string Detail;  // a name or a number as the text shows it
  int64_t Number = 0;
  size_t Count = 0;
  size_t Other = 0;
};

// The words of an error, as its #! line and the message say them.
std::string EditErrorWords(const EditError& error);

// The records the text makes: those left as they were by their numbers,
// the others made anew, so that an edit of a few records of a full file
// holds a few records more than the file.
struct EditResult {
  std::vector<EditedLine> Lines;
  std::vector<AliasRecord> Made;
  std::vector<EditError> Errors;
  bool Unchanged = false;  // every line as it was shown, in its order

  // The record of line i, of the records read, read.
  const AliasRecord& RecordAt(size_t i, const AliasRecord* read) const {
    const EditedLine& line = Lines[i];
    return line.Made >= 0 ? Made[static_cast<size_t>(line.Made)]
                          : read[line.From - 1];
  }

  // Whether line i keeps a record read, changed.
  bool ChangedAt(size_t i, const AliasRecord* read) const {
    const EditedLine& line = Lines[i];
    return line.From > 0 && line.Made >= 0 &&
           memcmp(&Made[static_cast<size_t>(line.Made)], &read[line.From - 1],
                  sizeof(AliasRecord)) != 0;
  }
};

// The state a text was read from, which its first line names: the file's
// own path, its records and the XXH3 of its bytes, so that a kept text can
// be taken up again against the very state its record numbers name.
struct TextState {
  std::string Path;
  size_t Records = 0;
  uint64_t Checksum = 0;
};

// The state line, "#! state: PATH, N records, xxh3 HEX", with the
// format's line end.
std::string StateLine(EditFormat format, const TextState& state);

// Reads the state line of text; false when it has none that reads.
bool ReadTextState(const std::string& text, TextState* state);

// text without its state lines.
std::string WithoutStateLines(const std::string& text);

// Appends text without its state lines to out.
void AppendWithoutStateLines(const std::string& text, std::string* out);

// Appends the record's line, numbered number (0 for "+"), as the text
// shows it, with its line end.
void AppendEditLine(EditFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out);

// Appends what comes before the lines: the # lines of the text form, that
// name file and its count records; the header row of CSV.
void AppendEditHeader(EditFormat format, const std::string& file, size_t count,
                      std::string* out);

// The line of the text form each record read was shown with, so that a
// line the editor left as it was is known as its record without being
// parsed again; and the names of each record, so that a name made anew is
// looked for among those of the records kept as they were without reading
// them.
struct ShownLines {
  // The text the lines were appended to, as it was shown: its owner puts
  // it here once the editor has it, when no other copy of it is needed.
  std::string Text;
  std::vector<size_t> At;  // where the line of record n begins, At[n - 1]
  std::vector<uint32_t> Lengths;  // and how long it is, without its end
  struct Name {
    uint32_t Hash;  // as HashName gives it
    uint8_t Length;
    bool Looked;  // looked for: not empty, and an alias not the real name
  };
  std::vector<Name> Names;  // of record n: 2n - 2 the real name, 2n - 1 the
                            // alias
};

// Appends the text for the count records read from file: its header (of
// the text form) and a line a record, each of findings as a #! line above
// the record it names. shown, when given, receives where the lines of the
// text form stand in out, and the records' names.
void AppendEditText(EditFormat format, const CodePage& page,
                    const std::string& file, const AliasRecord* records,
                    size_t count, const std::vector<Finding>& findings,
                    std::string* out, ShownLines* shown = nullptr);

// Parses text against the count records read, of which the check found
// findings; shown, when given, holds the lines those records were shown
// with.
EditResult ParseEditText(EditFormat format, const CodePage& page,
                         const std::string& text, const AliasRecord* records,
                         size_t count, const std::vector<Finding>& findings,
                         const ShownLines* shown = nullptr);

// Where an error of line (counted from 1) of text is, in the operator's
// words: "line 14 (new record)", "line 12 (record 3)", or "line 5" for a
// line that shows no record; the number alone reads as a record's.
std::string LineWords(const std::string& text, size_t line);

// The text without its #! lines, and with each error as a #! line above
// the line it names (those of the whole text at the top).
std::string MarkErrors(const std::string& text,
                       const std::vector<EditError>& errors);

#endif  // QUILLON_CTL_EDIT_EDIT_TEXT_H_
