// Standard input and output through fixed buffers and plain read/write calls.
#include "system/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "system/error_places.h"
#include "system/termination.h"

namespace {

constexpr int InputFd = 0;
constexpr int OutputFd = 1;
constexpr size_t OutputCapacity = 64 * 1024;
constexpr size_t InputCapacity = 4096;

// Output not yet written to descriptor 1; program-wide because every layer
// writes dialogue text and only the buffer knows what is still pending.
unsigned char output_buffer[OutputCapacity];
size_t output_length = 0;

// Input read from descriptor 0 and not yet taken by the line reader.
unsigned char input_buffer[InputCapacity];
size_t input_start = 0;
size_t input_end = 0;
bool input_ended = false;

// Reads made from descriptor 0 so far.
uint64_t input_reads = 0;

// Set when a standard stream was closed at start: its descriptor now holds
// /dev/null only as a placeholder, and every use of it fails as EBADF would.
bool input_closed = false;
bool output_closed = false;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Waits until a descriptor left in non-blocking mode can be used again, so
// that EAGAIN never turns into a busy loop.
void WaitFor(int fd, short events) {
  pollfd p = {fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void PrepareStandardStreams() {
  output_length = 0;
  input_start = 0;
  input_end = 0;
  input_ended = false;
  input_closed = false;
  output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    if (fd == InputFd) input_closed = true;
    if (fd == OutputFd) output_closed = true;
    // open returns the lowest free number, which is fd itself.
    int placeholder = open("/dev/null", O_RDWR | O_NOCTTY);
    if (placeholder != fd && placeholder >= 0) close(placeholder);
  }
}

void WriteBytes(const void* bytes, size_t count) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    if (output_length == OutputCapacity) FlushConsole();
    size_t room = OutputCapacity - output_length;
    size_t piece = count < room ? count : room;
    memcpy(output_buffer + output_length, from, piece);
    output_length += piece;
    from += piece;
    count -= piece;
  }
}

unsigned char* ReserveOutput(size_t count) {
  if (OutputCapacity - output_length < count) FlushConsole();
  return output_buffer + output_length;
}

void CommitOutput(size_t count) { output_length += count; }

void WriteText(const char* text) { WriteBytes(text, strlen(text)); }

void WriteLineEnd() { WriteBytes("\r\n", 2); }

void WriteLine(const char* text) {
  WriteText(text);
  WriteLineEnd();
}

int FormatDecimal(int64_t value, char* out) {
  char digits[20];
  int count = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

void WriteNumber(int64_t value) {
  char text[21];
  int length = FormatDecimal(value, text);
  WriteBytes(text, static_cast<size_t>(length));
}

int TryFlushConsole() {
  size_t done = 0;
  int status = 0;
  if (output_closed && output_length > 0) status = ErrorNumberFor(EBADF);
  while (status == 0 && done < output_length) {
    ssize_t n = write(OutputFd, output_buffer + done, output_length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      status = ShortWriteError;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitFor(OutputFd, POLLOUT);
    } else if (errno != EINTR) {
      status = ErrorNumberFor(errno);
    }
  }
  // What could not be written is dropped: the report that follows a failure
  // must not try to write it again.
  output_length = 0;
  return status;
}

void FlushConsole() { CheckIo(TryFlushConsole(), PlaceConsoleWrite); }

int PeekInputByte() {
  while (input_start == input_end && !input_ended) {
    // Whatever the program has written is seen before it waits for input.
    FlushConsole();
    if (input_closed) {
      RaiseRuntimeError(ErrorNumberFor(EBADF), PlaceConsoleRead);
    }
    ++input_reads;
    ssize_t n = read(InputFd, input_buffer, InputCapacity);
    if (n > 0) {
      input_start = 0;
      input_end = static_cast<size_t>(n);
    } else if (n == 0) {
      input_ended = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitFor(InputFd, POLLIN);
    } else if (errno != EINTR) {
      RaiseRuntimeError(ErrorNumberFor(errno), PlaceConsoleRead);
    }
  }
  if (input_start == input_end) return EndOfInput;
  return input_buffer[input_start];
}

uint64_t InputReadCount() { return input_reads; }

void SkipInputByte() {
  if (input_start < input_end) ++input_start;
}
