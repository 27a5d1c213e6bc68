// Opening the standard streams, and reading standard input.
#include "system/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Only EBADF means closed; a descriptor whose fcntl fails for another reason counts as open and is
// left alone.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

ClosedStreams OpenStandardStreams() {
  bool closed[3] = {false, false, false};
  // Going upward keeps every lower number taken: with 0 and 2 closed, the first open yields 0 and
  // the second 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    closed[fd] = true;
    // open returns the lowest free number, which is fd itself.
    const int placeholder = open("/dev/null", O_RDWR | O_NOCTTY);
    if (placeholder != fd && placeholder >= 0) close(placeholder);
  }
  return ClosedStreams{closed[0], closed[1], closed[2]};
}

int ReadStandardInput(void* bytes, size_t count, size_t* got) {
  *got = 0;
  for (;;) {
    const ssize_t n = read(0, bytes, count);
    // A terminal that hung up reads as an end of input once the kernel
    // has finished its hang-up, and as EIO before: it is EIO either way,
    // told by the terminal's own state, which a hung-up one no longer has.
    termios state;
    if (n == 0 && tcgetattr(0, &state) != 0 && errno == EIO) return EIO;
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p = {0, POLLIN, 0};
      while (poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

void WriteStandardError(const char* text, size_t count) {
  while (count > 0) {
    const ssize_t n = write(2, text, count);
    if (n < 0 && errno == EINTR) continue;
    // A write that stores nothing also ends the loop, which would otherwise spin with count
    // unchanged.
    if (n <= 0) return;
    text += n;
    count -= static_cast<size_t>(n);
  }
}

namespace {
int output_is_terminal = -1;  // not yet asked
}  // namespace

bool StandardOutputIsTerminal() {
  // The first answer stays for the life of the process, even if descriptor 1 is redirected later.
  if (output_is_terminal < 0) output_is_terminal = isatty(1) == 1 ? 1 : 0;
  return output_is_terminal == 1;
}
