// Runs a command and writes its peak memory, in KiB, to a file. The
// benchmark starts programs from a process of several MiB, and a program
// started so is charged the peak of the process it was started from; this
// helper uses only the C library, so what it is charged is about 1 MiB,
// less than any program measured, and the peak it writes is the command's.
//
// Usage: peak_memory OUT COMMAND [ARGUMENTS...]; its status is the
// command's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 ||
      fclose(out) != 0) {
    return 125;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
