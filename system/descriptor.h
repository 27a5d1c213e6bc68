// An open file descriptor with one owner, which closes it when it goes:
// no path through its owner's code, an early return included, leaves a
// descriptor open. The close that counts (after a write, whose error it
// may report) is asked for by Close, which returns its error.
#ifndef QUILLON_SYSTEM_DESCRIPTOR_H_
#define QUILLON_SYSTEM_DESCRIPTOR_H_

#include "system/file_io.h"

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Where an open stores the descriptor it makes: anything held before is
  // closed first, and a failed open leaves nothing held.
  int* Receive() {
    Reset();
    return &fd_;
  }

  // Closes the descriptor and returns the close's error (0 when none was
  // held); it is released even when the close fails.
  int Close() {
    if (fd_ < 0) return 0;
    const int error = CloseFile(fd_);
    fd_ = -1;
    return error;
  }

  // Closes it, whatever the close says: for a descriptor given up.
  void Reset() { static_cast<void>(Close()); }

 private:
  int fd_ = -1;
};

#endif  // QUILLON_SYSTEM_DESCRIPTOR_H_
