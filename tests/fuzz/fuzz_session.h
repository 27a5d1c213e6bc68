// Runs one session of the editor's code inside the fuzzing process: the
// given bytes are standard input, standard output is collected, and the end
// of the program returns here instead of ending the process.
#ifndef QUILLON_TESTS_FUZZ_FUZZ_SESSION_H_
#define QUILLON_TESTS_FUZZ_FUZZ_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Runs body(context) with input as standard input until the program ends;
// returns the status it ended with. The output is in SessionOutput().
int RunSession(const uint8_t* input, size_t size, void (*body)(void*),
               void* context);

// What the last session wrote to standard output.
const std::string& SessionOutput();

// Stops the fuzzer with a message when condition is false.
void Require(bool condition, const char* what);

#endif  // QUILLON_TESTS_FUZZ_FUZZ_SESSION_H_
