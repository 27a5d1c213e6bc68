// The whole run of the editor, from the banner to the end of the program.
#ifndef QUILLON_SHELL_EDITOR_H_
#define QUILLON_SHELL_EDITOR_H_

// Runs the editor on the command line's first argument and ends the process.
[[noreturn]] void RunEditor(int argc, char** argv);

#endif  // QUILLON_SHELL_EDITOR_H_
