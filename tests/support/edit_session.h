// Helpers of the tests of quillonctl edit: the fixture file, the text it
// shows, editors as small scripts, and a run of the edit with what it left
// in its private folder.
#ifndef QUILLON_TESTS_SUPPORT_EDIT_SESSION_H_
#define QUILLON_TESTS_SUPPORT_EDIT_SESSION_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "datafile/alias_record.h"
#include "support/test_support.h"

// The # lines of the text of the fixture.
extern const char* const Header;

// The fixture: the first record's name areas hold x past the names, as
// bytes a record may carry that no line shows.
std::vector<AliasRecord> Base();

// The record lines of the fixture's text.
extern const char* const BaseLines;

// The state line atop a text of the file at path as it is now, ended by
// end.
std::string StateOf(const std::string& path, const char* end = "\n");

// An edit's run: what the tool said, and what it left in its folder.
struct EditRun {
  CtlRun run;
  std::string folder;  // the private folder left behind, or ""
  std::string text;    // the text kept there
  std::string text_path;
};

// A script of body run by /bin/sh with the text's path as $1, and the
// tool's path as $CTL.
std::string Script(const TempDir& dir, const std::string& name,
                   const std::string& body);

// The names of the entries of folder.
std::vector<std::string> Entries(const std::string& folder);

// QUILLON_EDITOR set to editor, and TMPDIR to dir/tmp, made.
std::vector<std::string> EditEnvironment(const TempDir& dir,
                                         const std::string& editor);

// The private folder left in dir/tmp, and its text text_name.
EditRun FindLeft(const TempDir& dir, const std::string& text_name);

// quillonctl edit aliases.dat in dir with editor and options.
EditRun Edit(const TempDir& dir, const std::string& editor,
             const std::vector<std::string>& options = {},
             const std::string& text_name = "aliases.dat.txt");

// text with {TEXT} replaced by path.
std::string WithPath(std::string text, const std::string& path);

// The record line of find and -v for record, numbered number.
std::string Line(long number, const AliasRecord& record);

// Base() with record 2's alias made alias.
std::vector<AliasRecord> WithAlias(const char* alias);

// Keeps a text that makes MJ's alias MQ: the editor saves it and fails.
EditRun KeepAnEdit(const TempDir& dir);

// quillonctl edit FILE --resume TEXT in dir, with an editor of body.
CtlRun Resume(const TempDir& dir, const std::string& file,
              const std::string& text, const std::string& body);

// Real editors on a terminal, where the machine has them.
class RealEditorTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the edit with editor (a command) on a terminal of type term,
  // with the options after the file.
  pid_t Start(const std::string& editor, const char* term,
              const std::vector<std::string>& options = {});

  void Type(const std::string& keys);

  // Waits for the end; its status, with what it wrote meanwhile in seen_.
  int Finish(pid_t pid);

  TempDir dir_;
  int master_ = -1;
  std::string seen_;
};

// An edit on a pseudo-terminal, where it asks.
class CtlEditTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the edit on a terminal with the editor script body.
  pid_t Start(const std::string& body,
              const std::vector<std::string>& options = {});

  // Types answer once the terminal shows question.
  void Answer(const std::string& question, const std::string& answer);

  // Waits for the end; its status, with what it wrote meanwhile in seen_.
  int Finish(pid_t pid);

  TempDir dir_;
  int master_ = -1;
  std::string seen_;
};

#endif  // QUILLON_TESTS_SUPPORT_EDIT_SESSION_H_
