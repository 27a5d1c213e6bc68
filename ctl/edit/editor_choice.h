// Which text editor an edit runs, and how: the first of QUILLON_EDITOR,
// VISUAL (only on a terminal that can show one: TERM set and not dumb) and
// EDITOR that is set to more than blanks, else the first of
// sensible-editor, editor and vi found in PATH, sensible-editor only where
// an editor it runs (editor, nano, nano-tiny, vi) is there too. A command is
// split into words as the shell splits them (blanks part them; quotes and
// backslashes keep them together), and run directly, the file's path after its
// words; one that needs the shell for more (a pipe, a variable, a pattern, an
// assignment) is run by /bin/sh, with the file as its argument "$@".
#ifndef QUILLON_CTL_EDIT_EDITOR_CHOICE_H_
#define QUILLON_CTL_EDIT_EDITOR_CHOICE_H_

#include <string>
#include <vector>

struct EditorChoice {
  std::string Command;        // empty when none is set and none is found
  std::string From;           // the variable that set it, or "" for a default
  std::string Skipped;        // why a variable that is set was passed over
  bool NothingToRun = false;  // sensible-editor is there, but no editor
};

// lookup gives an environment variable's value, or nullptr; found tells
// whether a program of that name is in PATH.
EditorChoice ChooseEditor(const char* (*lookup)(const char*),
                          bool (*found)(const char*));

// How command runs on path: its arguments, and the program they run as the
// operator knows it (its first word, or the command when the shell runs
// it).
struct EditorRun {
  std::vector<std::string> Arguments;
  std::string Program;
};

EditorRun EditorArguments(const std::string& command, const std::string& path);

#endif  // QUILLON_CTL_EDIT_EDITOR_CHOICE_H_
