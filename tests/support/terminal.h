// Running a program on a pseudo-terminal and talking to it there.
#ifndef QUILLON_TESTS_SUPPORT_TERMINAL_H_
#define QUILLON_TESTS_SUPPORT_TERMINAL_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_support.h"

// Reads from the terminal until `tail` has been seen or 10 s have passed.
bool ReadUntil(int master, const std::string& tail, std::string& seen);

// Starts args[0] with args in dir on a new terminal whose master end is
// *master, with the NAME=value entries of environment set; with
// ignore_hangup, SIGHUP ignored, as under nohup. Output is passed on
// untranslated, so that what the test reads is what the program wrote.
pid_t StartOnTerminal(const TempDir& dir, bool ignore_hangup, int* master,
                      const std::vector<std::string>& args = {QUILLON_BINARY,
                                                              "aliases.dat"},
                      const std::vector<std::string>& environment = {});

// Waits up to 10 s for pid to end; returns its wait status, or -1.
int WaitWithTimeout(pid_t pid);

#endif  // QUILLON_TESTS_SUPPORT_TERMINAL_H_
