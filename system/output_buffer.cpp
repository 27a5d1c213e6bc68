// The output buffer, written out with plain write calls.
#include "system/output_buffer.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace {

// Writes all of bytes, waiting whenever a non-blocking descriptor is full.
int WriteAll(int fd, const char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p = {fd, POLLOUT, 0};
      while (poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

int OutputBuffer::Write(const void* bytes, size_t count) {
  const char* from = static_cast<const char*>(bytes);
  int error = 0;
  while (count > 0) {
    if (length_ == Capacity) {
      const int failed = Flush();
      if (error == 0) error = failed;
    }
    const size_t room = Capacity - length_;
    const size_t piece = count < room ? count : room;
    memcpy(buffer_ + length_, from, piece);
    length_ += piece;
    from += piece;
    count -= piece;
  }
  return error;
}

char* OutputBuffer::Reserve(size_t count, int* error) {
  *error = Capacity - length_ < count ? Flush() : 0;
  return buffer_ + length_;
}

int OutputBuffer::Flush() {
  int error = 0;
  if (length_ > 0) error = closed_ ? EBADF : WriteAll(fd_, buffer_, length_);
  // What could not be written is dropped: a report that follows a failure
  // must not try to write it again.
  length_ = 0;
  if (first_error_ == 0) first_error_ = error;
  return error;
}
