// The run of the editor: the program-wide state set up, the banner, the
// command line, then the main loop.
#include "shell/editor.h"

#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/line_input.h"
#include "dialogue/runtime_error.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "system/signals.h"
#include "system/standard_streams.h"

namespace {

// The help and the version, for the administrator's first command: plain
// lines ending in LF, as a tool's own help is written, and no file made.
constexpr char Help[] =
    "Usage: quillon FILE\n"
    "Edits the Veltrane alias data file FILE, which it creates when it is\n"
    "missing, through a numbered menu read from standard input:\n"
    "  [1] Add a Record     [2] Delete a Record\n"
    "  [3] Edit a Record    [4] View Record(s)    [Q] Quit\n"
    "Answers may come from a terminal or from a script's redirected input.\n"
    "A data file whose name begins with - is reached as ./NAME.\n"
    "For scripts and repair: quillonctl (see quillonctl(1)).\n"
    "More: man quillon\n";
constexpr char Version[] = "quillon 1.1\n";

// Ends the program for a first word that is an option it does not know:
// a data file of that name would be made otherwise, from a typing slip.
[[noreturn]] void RefuseOption(const PathName& word) {
  const char said[] = "quillon: unknown option '";
  const char then[] = "'; a data file of that name is given as ./";
  const char usage[] = "\nUsage: quillon FILE\n";
  WriteStandardError(said, sizeof(said) - 1);
  WriteStandardError(word.Chars, word.Length);
  WriteStandardError(then, sizeof(then) - 1);
  WriteStandardError(word.Chars, word.Length);
  WriteStandardError(usage, sizeof(usage) - 1);
  EndProgram(2);
}

}  // namespace

void RunEditor(int argc, char** argv) {
  PrepareStandardStreams();
  // The first word decides, whatever follows it.
  PathName first = {"", 0};
  if (TakeFirstArgument(argc, argv, first) && first.Chars[0] == '-') {
    if (WordIs(first, "--help")) {
      WriteText(Help);
      EndProgram(0);
    }
    if (WordIs(first, "--version")) {
      WriteText(Version);
      EndProgram(0);
    }
    RefuseOption(first);
  }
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
