// The end of the process.
#ifndef QUILLON_SYSTEM_PROCESS_EXIT_H_
#define QUILLON_SYSTEM_PROCESS_EXIT_H_

// Ends the process with the status at once, writing nothing. The one place
// where the editor's process ends on its own; kept in a file of its own so
// that a harness running many sessions in one process can link its own.
[[noreturn]] void ExitProcess(int status);

#endif  // QUILLON_SYSTEM_PROCESS_EXIT_H_
