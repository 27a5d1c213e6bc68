// The choice of the editor and its command line.
#include "ctl/edit/editor_choice.h"

#include <cstring>

namespace {

// strspn gives the index of the first character that is not a blank, and the value is blank when
// that index is its end: "  vi" stops at the v and is not, "" stops at once and is.
bool OnlyBlanks(const char* value) {
  return value[strspn(value, " \t\n")] == '\0';
}

// Splits command into words as the shell does, quotes and backslashes
// taken away; false when it needs the shell itself.
bool SplitLikeTheShell(const std::string& command,
                       std::vector<std::string>* words) {
  std::string word;
  bool in_word = false;
  const auto end_word = [&]() {
    if (in_word) words->push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      end_word();
      continue;
    }
    if (c == '\'') {
      const size_t close = command.find('\'', i + 1);
      if (close == std::string::npos) return false;
      word.append(command, i + 1, close - i - 1);
      // Set even when nothing was between the quotes, so that '' still makes an empty word, as it
      // does in the shell.
      in_word = true;
      i = close;
      continue;
    }
    if (c == '"') {
      size_t j = i + 1;
      for (; j < command.size() && command[j] != '"'; ++j) {
        // $ and ` keep their meaning inside double quotes, so the shell has to expand them. A
        // backslash is taken away only before \, ", $ or `: "a\b" keeps its own.
        if (command[j] == '$' || command[j] == '`') return false;
        if (command[j] == '\\' && j + 1 < command.size() &&
            strchr("\\\"$`", command[j + 1]) != nullptr) {
          ++j;
        }
        word += command[j];
      }
      if (j >= command.size()) return false;
      in_word = true;
      i = j;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < command.size()) word += command[++i];
      in_word = true;
      continue;
    }
    if (strchr("|&;<>()$`*?[]", c) != nullptr) return false;
    // These two mean something to the shell only where a word begins; a#b or a~b goes on as plain
    // text.
    if (!in_word && (c == '#' || c == '~')) return false;
    // NAME=value before the program sets a variable: the shell's work.
    if (c == '=' && words->empty()) return false;
    word += c;
    in_word = true;
  }
  end_word();
  return true;
}

}  // namespace

EditorChoice ChooseEditor(const char* (*lookup)(const char*),
                          bool (*found)(const char*)) {
  const auto set = [lookup](const char* name) {
    const char* value = lookup(name);
    return value != nullptr && !OnlyBlanks(value) ? value : nullptr;
  };
  const char* term = lookup("TERM");
  const bool visual =
      term != nullptr && term[0] != '\0' && strcmp(term, "dumb") != 0;
  EditorChoice choice;
  for (const char* name : {"QUILLON_EDITOR", "VISUAL", "EDITOR"}) {
    const char* value = set(name);
    if (value == nullptr) continue;
    if (strcmp(name, "VISUAL") == 0 && !visual) {
      choice.Skipped =
          std::string("VISUAL is passed over, since TERM is ") +
          (term == nullptr || term[0] == '\0' ? "not set" : "dumb");
      continue;
    }
    choice.Command = value;
    choice.From = name;
    return choice;
  }
  // sensible-editor, with no variable set, runs the first of these; with
  // none of them it only says it found no editor.
  bool runnable = false;
  // nano and nano-tiny count here as what sensible-editor can run; the loop below does not choose
  // them by themselves.
  for (const char* name : {"editor", "nano", "nano-tiny", "vi"}) {
    runnable = runnable || found(name);
  }
  choice.NothingToRun = !runnable && found("sensible-editor");
  for (const char* name : {"sensible-editor", "editor", "vi"}) {
    if (runnable && found(name)) {
      choice.Command = name;
      return choice;
    }
  }
  return choice;
}

EditorRun EditorArguments(const std::string& command, const std::string& path) {
  EditorRun run;
  if (!SplitLikeTheShell(command, &run.Arguments) || run.Arguments.empty()) {
    // The command is the script's text and also its $0, so the path arrives as $1 through "$@" and
    // the shell does not parse it: a blank or a quote in the path stays part of it. The assignment
    // also drops the words a failed split has left behind.
    run.Arguments = {"/bin/sh", "-c", command + " \"$@\"", command, path};
    run.Program = command;
    return run;
  }
  run.Program = run.Arguments[0];
  run.Arguments.push_back(path);
  return run;
}
