// Ends the editor, with or without the run-time error report.
#include "dialogue/runtime_error.h"

#include <errno.h>

#include "dialogue/console.h"
#include "dialogue/error_places.h"
#include "system/process_exit.h"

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
