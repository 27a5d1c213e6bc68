// The run of the editor: the program-wide state set up, the banner, the
// command line, then the main loop.
#include "shell/editor.h"

#include "datafile/alias_record.h"
#include "dialogue/line_input.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "system/console.h"
#include "system/signals.h"
#include "system/termination.h"

void RunEditor(int argc, char** argv) {
  PrepareStandardStreams();
  InstallSignalHandlers();
  StartLineInput();
  MenuChoice.Length = 0;
  SearchState.Found = false;
  SearchState.RecordNumber = 0;
  // 0xFE is the small filled square of the PC code page, written as a byte.
  WriteLine("Quillon v1.1 \xFE (c) 2026 The Quillon authors \xFE MIT License");
  WriteLine("Veltrane Alias File Editor.");
  WriteLineEnd();
  if (!TakeFirstArgument(argc, argv, DataFileName)) {
    WriteLine("Syntax:     QUILLON  [d:\\path\\]alias_data_filename");
    EndProgram(0);
  }
  RunMainLoop();
  EndProgram(0);
}
