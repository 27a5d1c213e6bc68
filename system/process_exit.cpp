// The end of the process.
#include <unistd.h>

#include "system/termination.h"

void ExitProcess(int status) { _exit(status); }
