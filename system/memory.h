// Memory about to be filled: the system backs a fresh page with memory when
// it is first written, one fault at a time, and on some machines (virtual
// ones above all) each fault costs microseconds. A large buffer that will
// be written through is better asked for in one call.
#ifndef QUILLON_SYSTEM_MEMORY_H_
#define QUILLON_SYSTEM_MEMORY_H_

#include <cstddef>

// Asks the system to back the whole pages of the bytes from start with
// memory now. Only a hint: where the system cannot, the pages come as they
// are written, as they would have.
void PrepareMemory(void* start, size_t bytes);

#endif  // QUILLON_SYSTEM_MEMORY_H_
