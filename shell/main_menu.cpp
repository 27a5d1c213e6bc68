// The main menu loop and the dispatch to the commands.
#include "shell/main_menu.h"

#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"
#include "dialogue/line_input.h"
#include "menu/menu.h"

// Each pass of the loop counts the data file's records afresh, prints the total, asks for a choice
// and runs the matching command. DataFileName must be set before the loop starts. Quitting simply
// returns to the caller, which ends the program.
ShortString MenuChoice;

namespace {

// An empty line gives NUL, which matches no menu answer, so the menu is shown again.
char FirstCharacter(const ShortString& line) {
  return line.Length > 0 ? static_cast<char>(line.Chars[0]) : '\0';
}

bool IsMenuAnswer(char c) {
  return c == '1' || c == '2' || c == '3' || c == '4' || c == 'Q' || c == 'q';
}

}  // namespace

void CheckDataFile() {
  int64_t count = 0;
  bool created = false;
  const Status status = CountRecords(true, count, created);
  // Reported before the status is checked, so a failure after the creation still leaves this line
  // in the output.
  if (created) {
    WriteBytes(DataFileName.Chars, DataFileName.Length);
    WriteLine(" does not exist.  Creating...");
  }
  StopOnFailure(FileOperation::Check, status);
  WriteText("Total number of records: ");
  WriteNumber(count);
  WriteLineEnd();
}

void AskMenuChoice(ShortString& choice) {
  do {
    choice.Length = 0;
    WriteLineEnd();
    WriteLineEnd();
    WriteLineEnd();
    WriteLine("Choose from the following options:");
    WriteLineEnd();
    WriteLine("   [1] Add a Record");
    WriteLine("   [2] Delete a Record");
    WriteLine("   [3] Edit a Record");
    WriteLine("   [4] View Record(s)");
    WriteLineEnd();
    WriteLine("   [Q] Quit");
    WriteLineEnd();
    WriteText(" Your Choice: ");
    // Only the first character is tested: "12" passes and runs Add, while " 1" is asked again.
    ReadLine(choice);
  } while (!IsMenuAnswer(FirstCharacter(choice)));
}

void RunMainLoop() {
  for (;;) {
    MenuChoice.Length = 0;
    WriteLineEnd();
    WriteLineEnd();
    WriteLineEnd();
    CheckDataFile();
    AskMenuChoice(MenuChoice);
    switch (FirstCharacter(MenuChoice)) {
      case '1':
        AddRecords();
        break;
      case '2':
        DeleteRecords();
        break;
      case '3':
        EditRecords();
        break;
      case '4':
        ViewRecords();
        break;
      // AskMenuChoice lets nothing else through.
      default:
        return;  // Q or q
    }
  }
}
