// Output collected in a buffer and written to a descriptor in large pieces:
// the one writer of both programs' standard output. Its calls return the
// system's error code of a failed write (0 when all went), and what could
// not be written is dropped; what to do about a failure is the caller's.
// A descriptor left in non-blocking mode (by a shell or a program sharing
// the pipe) is waited on, never given up on: EAGAIN is no failure.
#ifndef QUILLON_SYSTEM_OUTPUT_BUFFER_H_
#define QUILLON_SYSTEM_OUTPUT_BUFFER_H_

#include <cstddef>

class OutputBuffer {
 public:
  static constexpr size_t Capacity = 64 * 1024;

  // Only the bytes up to length_ are ever read.
  // cppcheck-suppress uninitMemberVar
  explicit OutputBuffer(int fd) : fd_(fd) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Says that the descriptor was found closed and holds a placeholder:
  // every write out then fails as a closed descriptor would (EBADF).
  void SetClosed(bool closed) { closed_ = closed; }

  // Appends bytes, writing the buffer out whenever it is full.
  int Write(const void* bytes, size_t count);

  // Returns room for count bytes (at most Capacity) at the end of the
  // buffer, writing it out first when it has less, and the error of that
  // write in *error; the caller fills the room and hands back, with Commit,
  // how many bytes it used.
  char* Reserve(size_t count, int* error);
  void Commit(size_t count) { length_ += count; }

  // Writes out everything buffered.
  int Flush();

  // The first failure of any write so far, or 0.
  int first_error() const { return first_error_; }

 private:
  int fd_;
  bool closed_ = false;
  int first_error_ = 0;
  size_t length_ = 0;
  char buffer_[Capacity];
};

#endif  // QUILLON_SYSTEM_OUTPUT_BUFFER_H_
