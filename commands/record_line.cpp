// The record line.
#include "commands/record_line.h"

#include "system/console.h"

namespace {

ShortString NumberText(int64_t value) {
  ShortString text;
  text.Length = static_cast<uint8_t>(
      FormatDecimal(value, reinterpret_cast<char*>(text.Chars)));
  return text;
}

}  // namespace

void PadRight(ShortString text, int width) {
  WriteString(text);
  static const char blanks[] = "                          ";  // 26 blanks
  for (int fill = width - text.Length + 1; fill > 0; fill -= 26) {
    WriteBytes(blanks, static_cast<size_t>(fill < 26 ? fill : 26));
  }
}

void WriteRecordLine(const AliasRecord& record, RecordNo number) {
  WriteText("#");
  PadRight(NumberText(number), 3);
  WriteText(" R: ");
  PadRight(record.RealName, 25);
  WriteText(" A: ");
  PadRight(record.Alias, 25);
  WriteText(" Sec:");
  PadRight(NumberText(record.Sec), 2);
  WriteText(" Exp:");
  WriteBytes(&record.Exp, 1);
  WriteLineEnd();
}
