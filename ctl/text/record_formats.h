// The forms in which the companion tool writes records: the editor's record
// line (text), RFC 4180 CSV with a header row, and JSON Lines; names and
// Exp converted from the file's code page to UTF-8.
#ifndef QUILLON_CTL_TEXT_RECORD_FORMATS_H_
#define QUILLON_CTL_TEXT_RECORD_FORMATS_H_

#include <string>

#include "ctl/text/code_page.h"
#include "datafile/alias_record.h"

enum class RecordFormat { Text, Csv, Json };

// The format named text, csv or json; false for any other name.
bool ParseRecordFormat(const std::string& name, RecordFormat* format);

// Appends what comes before the first record: the header row of CSV.
void AppendHeader(RecordFormat format, std::string* out);

// The most bytes one record takes in any format.
constexpr size_t RecordRoom = 8192;

// Writes record number, in format, with its line end, at out (RecordRoom
// bytes); returns the end of what it wrote.
char* WriteRecordAs(RecordFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number, char* out);

// Appends record number, in format, with its line end.
void AppendRecordAs(RecordFormat format, const CodePage& page,
                    const AliasRecord& record, RecordNo number,
                    std::string* out);

#endif  // QUILLON_CTL_TEXT_RECORD_FORMATS_H_
