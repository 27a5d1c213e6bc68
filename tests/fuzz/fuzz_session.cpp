// The session harness. The editor ends the program through ExitProcess;
// here that jumps back into RunSession. The only object with a destructor
// the jump can pass over is the listing's reading, which holds nothing but
// the data file: the harness closes that itself.
#include "tests/fuzz/fuzz_session.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dialogue/editor_file.h"
#include "system/process_exit.h"

namespace {

jmp_buf session_end;
int input_fd = -1;
int output_fd = -1;
std::string output;

int NewMemoryFile(const char* name) {
  int fd = memfd_create(name, 0);
  Require(fd >= 0, "memfd_create");
  return fd;
}

}  // namespace

void ExitProcess(int status) { longjmp(session_end, status + 1); }

void Require(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}

int RunSession(const uint8_t* input, size_t size, void (*body)(void*),
               void* context) {
  if (input_fd < 0) {
    input_fd = NewMemoryFile("input");
    output_fd = NewMemoryFile("output");
  }
  Require(ftruncate(input_fd, 0) == 0, "truncate input");
  Require(pwrite(input_fd, input, size, 0) == static_cast<ssize_t>(size),
          "write input");
  Require(lseek(input_fd, 0, SEEK_SET) == 0, "rewind input");
  Require(ftruncate(output_fd, 0) == 0, "truncate output");
  Require(lseek(output_fd, 0, SEEK_SET) == 0, "rewind output");
  int saved_in = dup(0);
  int saved_out = dup(1);
  dup2(input_fd, 0);
  dup2(output_fd, 1);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  volatile int status = -1;
  int jumped = setjmp(session_end);
  if (jumped == 0) {
    body(context);
    Require(false, "the program went on past its end");
  }
  status = jumped - 1;
  // A session may end inside a file operation: signals still held and the
  // data file still open.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  DataFile.Abandon();
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  off_t length = lseek(output_fd, 0, SEEK_END);
  output.assign(static_cast<size_t>(length), '\0');
  if (length > 0) {
    Require(pread(output_fd, &output[0], output.size(), 0) == length,
            "read output");
  }
  return status;
}

const std::string& SessionOutput() { return output; }
