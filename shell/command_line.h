// The command line: its arguments are read as one text split at every byte
// of code 32 or less, with no quoting; the first run is the data file path.
#ifndef QUILLON_SHELL_COMMAND_LINE_H_
#define QUILLON_SHELL_COMMAND_LINE_H_

#include "dialogue/editor_file.h"

// Sets path to the first run of the arguments, whole; returns false when
// there is none.
bool TakeFirstArgument(int argc, char** argv, PathName& path);

// Tells whether run is word.
bool WordIs(const PathName& run, const char* word);

#endif  // QUILLON_SHELL_COMMAND_LINE_H_
