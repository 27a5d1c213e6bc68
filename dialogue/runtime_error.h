// How the editor ends: normally with a status, or with the run-time error
// report "Runtime error NNN at SSSS:OOOO." and the error number as status;
// written by the console (console.cpp), whose output the report follows.
//
// Every operation that can fail names its own place, a 32-bit value written
// as two groups of four hex digits: the high half names the operation, the
// low half the call within it. The places are listed in error_places.h.
#ifndef QUILLON_DIALOGUE_RUNTIME_ERROR_H_
#define QUILLON_DIALOGUE_RUNTIME_ERROR_H_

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

#endif  // QUILLON_DIALOGUE_RUNTIME_ERROR_H_
