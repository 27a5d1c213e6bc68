// Pieces of the program's dialogue as the tests expect to see them, so that
// a test can state a whole session's output as a readable sum.
#ifndef QUILLON_TESTS_SUPPORT_TRANSCRIPT_H_
#define QUILLON_TESTS_SUPPORT_TRANSCRIPT_H_

#include <string>
#include <vector>

// Each text followed by CR LF.
std::string Lines(const std::vector<std::string>& texts);

// The two banner lines and the empty line after them.
std::string Banner();

// The menu from its three empty lines to the " Your Choice: " prompt.
std::string Menu();

// One pass of the main loop up to the menu prompt: three empty lines, the
// count line and the menu.
std::string Pass(long count);

// The whole start of a session on an existing file of count records.
std::string Start(long count);

// A record line built field by field, independently of the program.
std::string RecordLine(long number, const std::string& real,
                       const std::string& alias, int sec = 0, char exp = 'N');

#endif  // QUILLON_TESTS_SUPPORT_TRANSCRIPT_H_
