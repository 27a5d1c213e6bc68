// The end of the process.
#include "system/process_exit.h"

#include <unistd.h>

void ExitProcess(int status) { _exit(status); }
