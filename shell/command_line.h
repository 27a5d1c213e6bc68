// The command line: its arguments are read as one text split at every byte
// of code 32 or less, with no quoting; the first run is the data file path.
#ifndef QUILLON_SHELL_COMMAND_LINE_H_
#define QUILLON_SHELL_COMMAND_LINE_H_

#include "datafile/short_string.h"

// Stores the first run of the arguments (at most 255 bytes of it) in path;
// returns false when there is none.
bool TakeFirstArgument(int argc, char** argv, ShortString& path);

#endif  // QUILLON_SHELL_COMMAND_LINE_H_
