// The editor's console over the system's output buffer and standard input,
// and the editor's end (runtime_error.h): a run-time error is the last
// thing the console writes, and a failure of the console is one, so both
// work on the one buffer here.
#include "dialogue/console.h"

#include <errno.h>

#include <cstring>

#include "datafile/decimal.h"
#include "datafile/record_line.h"
#include "dialogue/error_places.h"
#include "dialogue/runtime_error.h"
#include "system/output_buffer.h"
#include "system/process_exit.h"
#include "system/standard_streams.h"

namespace {

constexpr size_t InputCapacity = 4096;

// Output not yet written to descriptor 1; program-wide because every layer
// writes dialogue text and only the buffer knows what is still pending.
OutputBuffer output(1);

// Input read from descriptor 0 and not yet taken by the line reader.
unsigned char input_buffer[InputCapacity];
size_t input_start = 0;
size_t input_end = 0;
bool input_ended = false;
bool input_closed = false;

// Reads made from descriptor 0 so far.
uint64_t input_reads = 0;

void CheckWrite(int error) {
  if (error != 0) RaiseRuntimeError(ErrorNumberFor(error), PlaceConsoleWrite);
}

}  // namespace

void PrepareStandardStreams() {
  const ClosedStreams closed = OpenStandardStreams();
  output.SetClosed(closed.Output);
  input_closed = closed.Input;
  input_start = 0;
  input_end = 0;
  input_ended = false;
}

void WriteBytes(const void* bytes, size_t count) {
  CheckWrite(output.Write(bytes, count));
}

void WriteText(const char* text) { WriteBytes(text, strlen(text)); }

void WriteLineEnd() { WriteBytes("\r\n", 2); }

void WriteLine(const char* text) {
  WriteText(text);
  WriteLineEnd();
}

void WriteNumber(int64_t value) {
  char text[DecimalRoom];
  const char* end = WriteDecimal(static_cast<uint64_t>(value), text);
  WriteBytes(text, static_cast<size_t>(end - text));
}

// On a terminal a control character of a name is shown in caret form, as
// ls shows one: written as it is, it would move the cursor, wipe a line or
// retitle the window. Anywhere else the bytes are written as they are.
void WriteString(const ShortString& text) {
  ShortString shown;
  if (StandardOutputIsTerminal() && CaretName(text, shown)) {
    WriteBytes(shown.Chars, shown.Length);
    return;
  }
  WriteBytes(text.Chars, text.Length);
}

void WriteRecordLine(const AliasRecord& record, RecordNo number) {
  // Built in place: the full listing writes tens of thousands of lines.
  int error = 0;
  char* room = output.Reserve(RecordLineRoom, &error);
  CheckWrite(error);
  AliasRecord shown;
  if (StandardOutputIsTerminal() && CaretForm(record, shown)) {
    output.Commit(FormatRecordLine(shown, number, room));
    return;
  }
  output.Commit(FormatRecordLine(record, number, room));
}

int TryFlushConsole() {
  const int error = output.Flush();
  return error == 0 ? 0 : ErrorNumberFor(error);
}

void FlushConsole() { CheckWrite(output.Flush()); }

int PeekInputByte() {
  while (input_start == input_end && !input_ended) {
    // Whatever the program has written is seen before it waits for input.
    FlushConsole();
    if (input_closed) {
      RaiseRuntimeError(ErrorNumberFor(EBADF), PlaceConsoleRead);
    }
    ++input_reads;
    size_t got = 0;
    const int error = ReadStandardInput(input_buffer, InputCapacity, &got);
    if (error != 0) RaiseRuntimeError(ErrorNumberFor(error), PlaceConsoleRead);
    input_start = 0;
    input_end = got;
    input_ended = got == 0;
  }
  if (input_start == input_end) return EndOfInput;
  return input_buffer[input_start];
}

uint64_t InputReadCount() { return input_reads; }

void SkipInputByte() {
  if (input_start < input_end) ++input_start;
}

int ErrorNumberFor(int system_error) {
  switch (system_error) {
    case ENOSPC:
    case EFBIG:
      return ShortWriteError;
    case EROFS:
      return WriteProtectError;
    case EIO:
      return DeviceFaultError;
    default:
      // Exit statuses hold one byte; any code beyond that is a device fault.
      return system_error > 0 && system_error < 256 ? system_error
                                                    : DeviceFaultError;
  }
}

void EndProgram(int status) {
  const int failure = TryFlushConsole();
  if (failure != 0) RaiseRuntimeError(failure, PlaceConsoleWrite);
  ExitProcess(status);
}

void RaiseRuntimeError(int error_number, uint32_t place) {
  // Output already written stays; what is still pending goes out first.
  // If standard output itself failed, the report cannot be shown either, and
  // the exit status alone carries the error.
  TryFlushConsole();
  static const char hex[] = "0123456789ABCDEF";
  char report[] = "Runtime error 000 at 0000:0000.\r\n";
  report[14] = static_cast<char>('0' + error_number / 100 % 10);
  report[15] = static_cast<char>('0' + error_number / 10 % 10);
  report[16] = static_cast<char>('0' + error_number % 10);
  const int digit_at[8] = {21, 22, 23, 24, 26, 27, 28, 29};
  for (int i = 0; i < 8; ++i) {
    report[digit_at[i]] = hex[(place >> (28 - 4 * i)) & 0xF];
  }
  // Into the buffer just emptied: this write cannot fail.
  WriteText(report);
  TryFlushConsole();
  ExitProcess(error_number);
}
