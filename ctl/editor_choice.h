// Which text editor an edit runs, and how: the first of QUILLON_EDITOR,
// VISUAL (only on a terminal that can show one: TERM set and not dumb) and
// EDITOR that is set and not empty, else the first of sensible-editor,
// editor and vi found in PATH. A command with shell metacharacters in it
// is run by /bin/sh, with the file as its argument "$@", so that it can be
// quoted and combined as in a shell; any other is split on blanks and run
// directly, the file's path after its words.
#ifndef QUILLON_CTL_EDITOR_CHOICE_H_
#define QUILLON_CTL_EDITOR_CHOICE_H_

#include <string>
#include <vector>

struct EditorChoice {
  std::string Command;  // empty when none is set and none is found
  std::string From;     // the variable that set it, or "" for a default
};

// lookup gives an environment variable's value, or nullptr; found tells
// whether a program of that name is in PATH.
EditorChoice ChooseEditor(const char* (*lookup)(const char*),
                          bool (*found)(const char*));

// The arguments that run command on path.
std::vector<std::string> EditorArguments(const std::string& command,
                                         const std::string& path);

#endif  // QUILLON_CTL_EDITOR_CHOICE_H_
