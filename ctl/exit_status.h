// How a command of the companion tool ends: its exit status, which
// scripts test, so each value keeps its number.
#ifndef QUILLON_CTL_EXIT_STATUS_H_
#define QUILLON_CTL_EXIT_STATUS_H_

// How a command ends: the tool's exit status.
// clang-format 14 lays out an enum with an attribute as a call.
// clang-format off
enum class [[nodiscard]] ExitStatus : int {
  Done = 0,       // done; nothing to report
  Refused = 1,    // refused, not found, or findings
  Usage = 2,      // the command line is wrong
  FileError = 3,  // the file cannot be opened, read or written, or the
                  // output written
};
// clang-format on

#endif  // QUILLON_CTL_EXIT_STATUS_H_
