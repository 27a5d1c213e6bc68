// How the program ends: normally with a status, or with the run-time error
// report "Runtime error NNN at SSSS:OOOO." and the error number as status.
//
// Every operation that can fail names its own place, a 32-bit value written
// as two groups of four hex digits: the high half names the operation, the
// low half the site within it. The places are listed in error_places.h.
#ifndef QUILLON_SYSTEM_TERMINATION_H_
#define QUILLON_SYSTEM_TERMINATION_H_

#include <cstdint>

// Error numbers of the run-time error report beyond the system's own codes.
constexpr int ShortReadError = 100;   // a record read got fewer than 514 bytes
constexpr int ShortWriteError = 101;  // a write stored fewer bytes than given
constexpr int WriteProtectError = 150;  // critical error: read-only medium
constexpr int DeviceFaultError = 162;   // critical error: hardware fault

// Translates a system error code (errno) to the report's error number.
int ErrorNumberFor(int system_error);

// Writes out pending output and ends the program with the status.
[[noreturn]] void EndProgram(int status);

// Writes out pending output, then the report line, and ends the program with
// the error number as status.
[[noreturn]] void RaiseRuntimeError(int error_number, uint32_t place);

// Ends the process with the status at once, writing nothing. The one place
// where the process ends on its own; kept in a file of its own so that a
// harness running many sessions in one process can link its own.
[[noreturn]] void ExitProcess(int status);

// Raises a run-time error at place when status (an error number) is not 0.
inline void CheckIo(int status, uint32_t place) {
  if (status != 0) RaiseRuntimeError(status, place);
}

#endif  // QUILLON_SYSTEM_TERMINATION_H_
