// The main loop: check the file, show the menu, run the command chosen.
#ifndef QUILLON_SHELL_MAIN_MENU_H_
#define QUILLON_SHELL_MAIN_MENU_H_

#include "datafile/short_string.h"

// The operator's last menu answer line; program-wide as the main loop's
// record of what was chosen, emptied before every menu.
extern ShortString MenuChoice;

// Writes the record count line, after creating the file when it is missing
// (with the line that says so); ends the program with the "Can't access"
// stop when the file cannot be opened.
void CheckDataFile();

// Shows the menu until the first character of the answer is 1, 2, 3, 4, Q
// or q, and leaves that answer in choice.
void AskMenuChoice(ShortString& choice);

// Runs passes of the main loop until the operator chooses Q.
void RunMainLoop();

#endif  // QUILLON_SHELL_MAIN_MENU_H_
