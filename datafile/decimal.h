// Numbers in decimal, without leading blanks or zeros: the one formatter
// of the record line, the dialogue and the companion tool's output.
#ifndef QUILLON_DATAFILE_DECIMAL_H_
#define QUILLON_DATAFILE_DECIMAL_H_

#include <cstdint>

// Most characters WriteDecimal writes.
constexpr int DecimalRoom = 20;

// Writes value in decimal at out and returns the end of what it wrote.
inline char* WriteDecimal(uint64_t value, char* out) {
  char digits[DecimalRoom];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

#endif  // QUILLON_DATAFILE_DECIMAL_H_
