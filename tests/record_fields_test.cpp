// The fields' table agrees with every text that carries a record: what the
// writers write, the readers and the edit's text read back to the same
// record, field by field; a bad value of each field is refused by that
// field's rule under that field's name, by the import and by the edit; and
// update's options are the table's.
#include "ctl/text/record_fields.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctl/edit/edit_text.h"
#include "ctl/text/code_page.h"
#include "ctl/text/import_source.h"
#include "ctl/text/new_records.h"
#include "ctl/text/record_formats.h"

namespace {

// A record whose every field is set, with marks that stand nowhere else
// in its lines, and a comma and a quote that CSV must quote.
AliasRecord MarkedRecord() {
  AliasRecord record;
  memset(&record, 0, sizeof(record));
  const char real[] = "RRR, \"R\"";
  const char alias[] = "AAA";
  record.RealName.Length = static_cast<uint8_t>(strlen(real));
  memcpy(record.RealName.Chars, real, record.RealName.Length);
  record.Alias.Length = static_cast<uint8_t>(strlen(alias));
  memcpy(record.Alias.Chars, alias, record.Alias.Length);
  record.Sec = 123;
  record.Exp = 'E';
  return record;
}

// The text each field of MarkedRecord is read back as.
const char* const MarkedTexts[FieldCount] = {"RRR, \"R\"", "AAA", "123", "E"};

CodePage Cp437() {
  CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open("CP437", &error)) << error;
  return page;
}

std::vector<ImportRow> ReadRows(RecordFormat format, const std::string& text,
                                std::vector<std::string>* copies) {
  std::vector<ImportRow> rows;
  std::string error;
  const RowSink take = [&](const ImportRow& row) {
    rows.push_back(row);
    // The fields hold until the next row: kept as copies.
    for (size_t k = 0; k < ColumnCount; ++k) {
      copies->emplace_back(row.Values[k]);
    }
  };
  const SourceRead read = format == RecordFormat::Json
                              ? ReadJsonRows(text, take, &error)
                              : ReadCsvRows(text, {true, 0}, take, &error);
  EXPECT_EQ(read, SourceRead::Whole) << error << "\n" << text;
  return rows;
}

TEST(RecordFieldsTest, WhatTheExportWritesIsReadBackFieldByField) {
  const CodePage page = Cp437();
  const AliasRecord record = MarkedRecord();
  for (const RecordFormat format : {RecordFormat::Csv, RecordFormat::Json}) {
    SCOPED_TRACE(format == RecordFormat::Csv ? "csv" : "json");
    std::string text;
    AppendHeader(format, &text);
    AppendRecordAs(format, page, record, 7, &text);
    std::vector<std::string> copies;
    const std::vector<ImportRow> rows = ReadRows(format, text, &copies);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].Problem.ok());
    for (size_t k = 0; k < FieldCount; ++k) {
      EXPECT_EQ(copies[k], MarkedTexts[k]) << RecordFields[k].Key;
    }
    EXPECT_EQ(copies[RecordColumn], format == RecordFormat::Csv ? "7" : "");
    FieldTexts texts;
    for (size_t k = 0; k < FieldCount; ++k) texts[k] = copies[k];
    AliasRecord made;
    const FieldProblem problem = MakeNewRecord(page, texts, &made);
    ASSERT_TRUE(problem.ok()) << FieldProblemWords(problem);
    EXPECT_EQ(memcmp(&made, &record, sizeof(record)), 0);
  }
  std::string json;
  AppendRecordAs(RecordFormat::Json, page, record, 7, &json);
  for (size_t column = 0; column < ColumnCount; ++column) {
    const std::string key = std::string("\"") + ColumnKey(column) + "\":";
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
  }
}

// The edit's text of one new record, MarkedRecord with field's mark, where
// bad is given, replaced by bad.
std::string EditTextOf(EditFormat format, const CodePage& page,
                       const char* bad = nullptr, size_t field = 0) {
  std::string text;
  AppendEditHeader(format, "aliases.dat", 0, &text);
  std::string line;
  AppendEditLine(format, page, MarkedRecord(), 0, &line);
  if (bad != nullptr) {
    const char* const marks[FieldCount] = {"RRR", "AAA", "123", "E\n"};
    std::string mark = marks[field];
    std::string by = bad;
    if (mark.back() == '\n') {  // Exp, at the line's end
      mark.pop_back();
      while (line.back() == '\n' || line.back() == '\r') line.pop_back();
    }
    const size_t at = line.rfind(mark);
    EXPECT_NE(at, std::string::npos) << mark << " in " << line;
    line.replace(at, mark.size(), by);
    if (line.back() != '\n') line += '\n';
  }
  return text + line;
}

TEST(RecordFieldsTest, TheEditsTextReadsBackWhatItWrites) {
  const CodePage page = Cp437();
  for (const EditFormat format : {EditFormat::Text, EditFormat::Csv}) {
    const std::string text = EditTextOf(format, page);
    const EditResult result = ParseEditText(format, page, text, nullptr, 0, {});
    ASSERT_EQ(result.Errors.size(), 0u) << text;
    ASSERT_EQ(result.Made.size(), 1u) << text;
    const AliasRecord record = MarkedRecord();
    EXPECT_EQ(memcmp(&result.Made[0], &record, sizeof(record)), 0) << text;
  }
}

TEST(RecordFieldsTest, EachFieldIsRefusedByItsRuleUnderItsName) {
  const CodePage page = Cp437();
  const struct {
    const char* bad;
    RecordField field;
    FieldFault fault;
  } cases[] = {
      {"TWENTY-SIX CHARACTERS LONG", RecordField::RealName,
       FieldFault::TooLong},
      {"\xE2\x82\xAC", RecordField::Alias, FieldFault::NotInCodePage},
      {"256", RecordField::Sec, FieldFault::NotSec},
      {"EE", RecordField::Exp, FieldFault::NotOneCharacter},
  };
  for (const auto& each : cases) {
    const FieldSchema& schema = SchemaOf(each.field);
    SCOPED_TRACE(schema.Key);
    // As the import reads it.
    FieldTexts texts;
    for (size_t k = 0; k < FieldCount; ++k) texts[k] = MarkedTexts[k];
    texts[static_cast<size_t>(each.field)] = each.bad;
    AliasRecord made;
    const FieldProblem problem = MakeNewRecord(page, texts, &made);
    EXPECT_EQ(problem.Field, each.field);
    EXPECT_EQ(problem.Fault, each.fault);
    const std::string fault = FieldFaultWords(problem);
    EXPECT_EQ(FieldProblemWords(problem),
              std::string(schema.Key) + ": " + fault);
    // As the edit's text form reads it, under the field's words.
    const std::string text = EditTextOf(EditFormat::Text, page, each.bad,
                                        static_cast<size_t>(each.field));
    const EditResult result =
        ParseEditText(EditFormat::Text, page, text, nullptr, 0, {});
    ASSERT_EQ(result.Errors.size(), 1u) << text;
    EXPECT_EQ(EditErrorWords(result.Errors[0]),
              std::string(schema.Words) + ": " + fault)
        << text;
  }
}

TEST(RecordFieldsTest, UpdatesOptionsAreTheFieldsOptions) {
  FILE* help = popen(QUILLONCTL_BINARY " update --help", "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), help)) > 0) {
    text.append(buffer, got);
  }
  EXPECT_EQ(pclose(help), 0);
  for (const FieldSchema& field : RecordFields) {
    EXPECT_NE(text.find(std::string("  ") + field.Option + " "),
              std::string::npos)
        << field.Option << " in\n"
        << text;
  }
}

TEST(RecordFieldsTest, HeadingsAreMatchedWithoutCaseBlanksOrUnderscores) {
  const struct {
    const char* heading;
    size_t column;
  } cases[] = {
      {"real_name", 0},
      {"Real Name", 0},
      {"REALNAME", 0},
      {"alias", 1},
      {"Sec", 2},
      {"EXP", 3},
      {"record", RecordColumn},
      {"name", ColumnCount},
      {"real-name", ColumnCount},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(ColumnOfHeading(each.heading), each.column) << each.heading;
  }
  EXPECT_EQ(ColumnOfKey("Real Name"), ColumnCount);
  EXPECT_EQ(ColumnOfKey("real_name"), 0u);
  EXPECT_EQ(CsvHeading(), "record,real_name,alias,sec,exp");
}

}  // namespace
