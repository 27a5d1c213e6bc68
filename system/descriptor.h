// An open file descriptor with one owner, which closes it when it goes:
// no path through its owner's code, an early return included, leaves a
// descriptor open. The close that counts (after a write, whose error it
// may report) is asked for by Close, which returns its error.
#ifndef QUILLON_SYSTEM_DESCRIPTOR_H_
#define QUILLON_SYSTEM_DESCRIPTOR_H_

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Moved, the descriptor has its new owner alone.
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Holds raw, a descriptor an open just made; anything held before is
  // closed first.
  void Adopt(int raw) {
    Reset();
    fd_ = raw;
  }

  // Gives the descriptor up to the caller, who closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor and returns the close's error (0 when none was
  // held); it is released even when the close fails.
  int Close();

  // Closes it, whatever the close says: for a descriptor given up.
  void Reset() { static_cast<void>(Close()); }

 private:
  int fd_ = -1;
};

#endif  // QUILLON_SYSTEM_DESCRIPTOR_H_
