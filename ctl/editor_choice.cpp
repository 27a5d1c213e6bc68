// The choice of the editor and its command line.
#include "ctl/editor_choice.h"

#include <cstring>

EditorChoice ChooseEditor(const char* (*lookup)(const char*),
                          bool (*found)(const char*)) {
  // A variable set to nothing counts as not set, so the search goes on to the next name.
  const auto set = [lookup](const char* name) {
    const char* value = lookup(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
  };
  const char* term = lookup("TERM");
  const bool visual =
      term != nullptr && term[0] != '\0' && strcmp(term, "dumb") != 0;
  // The first variable with a value wins, and its name is returned with it. VISUAL is passed over
  // when TERM is missing, empty or "dumb".
  for (const char* name : {"QUILLON_EDITOR", "VISUAL", "EDITOR"}) {
    if (strcmp(name, "VISUAL") == 0 && !visual) continue;
    if (const char* value = set(name)) return {value, name};
  }
  for (const char* name : {"sensible-editor", "editor", "vi"}) {
    if (found(name)) return {name, ""};
  }
  return {"", ""};
}

std::vector<std::string> EditorArguments(const std::string& command,
                                         const std::string& path) {
  // A command with shell characters goes to sh. The path travels as an argument that "$@" expands,
  // so blanks or quotes in it are not parsed again.
  if (command.find_first_of("|&;<>()$`\\\"'*?[]#~=%{}!\n") !=
      std::string::npos) {
    return {"/bin/sh", "-c", command + " \"$@\"", command, path};
  }
  std::vector<std::string> words;
  // Otherwise "vi -n" becomes vi, -n and the path.
  for (size_t at = 0; at < command.size();) {
    const size_t start = command.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    size_t end = command.find_first_of(" \t", start);
    if (end == std::string::npos) end = command.size();
    words.push_back(command.substr(start, end - start));
    at = end;
  }
  words.push_back(path);
  return words;
}
