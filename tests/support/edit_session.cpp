// Helpers of the tests of quillonctl edit.
#include "support/edit_session.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "support/terminal.h"
#include "support/transcript.h"

// Holds the fixture of the edit tests, the text it should show, and the ways to run the edit on
// it. Script() writes a small editor, and EditEnvironment() points the tool at it and at dir/tmp.
// Edit() and Resume() run the tool to its end, and FindLeft() then reads what stayed in dir/tmp.
// The two terminal fixtures instead drive a live process: Start() opens master_, the test answers
// or types, and Finish() collects the status and closes master_, so each Start() takes one
// Finish().
const char* const Header =
    "# aliases.dat: 3 records\n"
    "# NUM | REAL NAME | ALIAS | SEC | EXP. Keep NUM to change the record,\n"
    "# write + for a new one, delete a line to delete its record; the order\n"
    "# of the lines is the order of the records. Names are made upper case;\n"
    "# one longer than 25 characters is refused. \"...\" quotes a name with\n"
    "# | or \" or blanks at its ends; \\xNN is a byte, \\\\ a backslash. "
    "Lines\n"
    "# beginning with # are passed over. Save and quit to apply; deleting\n"
    "# every line applies nothing.\n";

std::string StateOf(const std::string& path, const char* end) {
  const std::string bytes = ReadWholeFile(path);
  char real[PATH_MAX];
  char checksum[20];
  // Sixteen hex digits, padded with zeros, and the closing null take 17 of the 20 bytes.
  snprintf(
      checksum, sizeof(checksum), "%016llx",
      static_cast<unsigned long long>(XXH3_64bits(bytes.data(), bytes.size())));
  // A path through links is shown resolved; one that cannot be resolved stands as given. The
  // division drops a partial record at the end of the file from the count.
  return std::string("#! state: ") +
         (realpath(path.c_str(), real) != nullptr ? real : path.c_str()) +
         ", " + std::to_string(bytes.size() / sizeof(AliasRecord)) +
         " records, xxh3 " + checksum + end;
}

// BaseLines spells these same records out by hand, and WithAlias() counts on MARY JONES being
// second, so the three change together.
std::vector<AliasRecord> Base() {
  return {MakeRecord("JOHN SMITH", "JSMITH", 0, 'N', 'x'),
          MakeRecord("MARY JONES", "MJ", 7, 'Y'),
          MakeRecord("BOB | PIPE", "BP")};
}

// Names are padded to 25 characters, and the quotes count: "BOB | PIPE" takes 12 and is followed
// by 13 blanks of padding.
const char* const BaseLines =
    "    1 | JOHN SMITH                | JSMITH                    |   0 | N\n"
    "    2 | MARY JONES                | MJ                        |   7 | Y\n"
    "    3 | \"BOB | PIPE\"              | BP                        |   0 | "
    "N\n";

std::string Script(const TempDir& dir, const std::string& name,
                   const std::string& body) {
  std::string path = dir.File(name);
  // CTL is set but not exported, so the body itself sees it and programs the body starts do not.
  // The single quotes let the tool's path hold blanks.
  WriteWholeFile(
      path, "#!/bin/sh\nCTL='" + std::string(CtlBinary) + "'\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no names instead of throwing.
  // The order of the names is whatever the file system gives.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> EditEnvironment(const TempDir& dir,
                                         const std::string& editor) {
  // The result is not looked at, so a second run in the same dir, such as a Resume() after
  // KeepAnEdit(), finds the folder already there and uses it.
  mkdir(dir.File("tmp").c_str(), 0700);
  return {"QUILLON_EDITOR=" + editor, "TMPDIR=" + dir.File("tmp")};
}

EditRun FindLeft(const TempDir& dir, const std::string& text_name) {
  EditRun edit;
  const std::vector<std::string> left = Entries(dir.File("tmp"));
  EXPECT_LE(left.size(), 1U);
  if (!left.empty()) {
    edit.folder = dir.File("tmp") + "/" + left[0];
    edit.text_path = edit.folder + "/" + text_name;
    edit.text = ReadWholeFile(edit.text_path);
  }
  return edit;
}

EditRun Edit(const TempDir& dir, const std::string& editor,
             const std::vector<std::string>& options,
             const std::string& text_name) {
  RunOptions run_options;
  run_options.environment = EditEnvironment(dir, editor);
  std::vector<std::string> args = {"edit", "aliases.dat"};
  args.insert(args.end(), options.begin(), options.end());
  const CtlRun run = Ctl(dir, args, "", run_options);
  // FindLeft() returns a fresh EditRun, so the run is kept aside and put in afterwards.
  EditRun edit = FindLeft(dir, text_name);
  edit.run = run;
  return edit;
}

std::string WithPath(std::string text, const std::string& path) {
  // The search goes on from where path was put in, so path must not hold {TEXT} itself.
  for (size_t at = text.find("{TEXT}"); at != std::string::npos;
       at = text.find("{TEXT}", at)) {
    text.replace(at, 6, path);
  }
  return text;
}

std::string Line(long number, const AliasRecord& record) {
  // Length bounds the copy, so bytes that lie past the name in its area stay out of the line.
  const std::string real(reinterpret_cast<const char*>(record.RealName.Chars),
                         record.RealName.Length);
  const std::string alias(reinterpret_cast<const char*>(record.Alias.Chars),
                          record.Alias.Length);
  return WithLf(RecordLine(number, real, alias, record.Sec,
                           static_cast<char>(record.Exp)));
}

void CtlEditTerminalTest::SetUp() {
  WriteWholeFile(dir_.File("aliases.dat"), FileBytes(Base()));
}

pid_t CtlEditTerminalTest::Start(const std::string& body,
                                 const std::vector<std::string>& options) {
  std::vector<std::string> args = {CtlBinary, "edit", "aliases.dat"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string> environment =
      EditEnvironment(dir_, Script(dir_, "editor.sh", body));
  environment.push_back("TERM=dumb");
  return StartOnTerminal(dir_, false, &master_, args, environment);
}

void CtlEditTerminalTest::Answer(const std::string& question,
                                 const std::string& answer) {
  ASSERT_TRUE(ReadUntil(master_, question, seen_)) << seen_;
  // Drops the text up to this question, so that seen_ ends up with only what was read after the
  // last one. Nothing is added to answer, which must bring its own line end.
  seen_.clear();
  ASSERT_EQ(write(master_, answer.data(), answer.size()),
            static_cast<ssize_t>(answer.size()));
}

int CtlEditTerminalTest::Finish(pid_t pid) {
  const int status = WaitWithTimeout(pid);
  ReadUntil(master_, "\x04", seen_);  // whatever is left
  close(master_);
  // A process ended by a signal has no exit status; -1 cannot be mistaken for one, as those run
  // from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<AliasRecord> WithAlias(const char* alias) {
  std::vector<AliasRecord> records = Base();
  records[1] = MakeRecord("MARY JONES", alias, 7, 'Y');
  return records;
}

EditRun KeepAnEdit(const TempDir& dir) {
  // The two blanks after MJ tie the match to the padded alias column, and MQ is as long, so the
  // columns stay aligned. The exit with 3 comes after the text is saved.
  return Edit(
      dir, Script(dir, "keep.sh", "sed -i 's/| MJ  /| MQ  /' \"$1\"; exit 3"));
}

CtlRun Resume(const TempDir& dir, const std::string& file,
              const std::string& text, const std::string& body) {
  RunOptions options;
  options.environment = EditEnvironment(dir, Script(dir, "editor.sh", body));
  return Ctl(dir, {"edit", file, "--resume", text}, "", options);
}

void RealEditorTest::SetUp() {
  WriteWholeFile(dir_.File("aliases.dat"), FileBytes(Base()));
  // Start() here builds its own environment without EditEnvironment(), so the folder TMPDIR names
  // must be made beforehand.
  mkdir(dir_.File("tmp").c_str(), 0700);
}

pid_t RealEditorTest::Start(const std::string& editor, const char* term,
                            const std::vector<std::string>& options) {
  std::vector<std::string> args = {CtlBinary, "edit", "aliases.dat"};
  args.insert(args.end(), options.begin(), options.end());
  // HOME is the test's folder, so an editor does not pick up the settings in the home of whoever
  // runs the tests.
  return StartOnTerminal(
      dir_, false, &master_, args,
      {"QUILLON_EDITOR=" + editor, "TMPDIR=" + dir_.File("tmp"),
       std::string("TERM=") + term, "HOME=" + dir_.path()});
}

// Sends the keys at once without waiting for the screen; a test that needs the editor to be ready
// must wait first.
void RealEditorTest::Type(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

int RealEditorTest::Finish(pid_t pid) {
  const int status = WaitWithTimeout(pid);
  ReadUntil(master_, "\x04", seen_);
  close(master_);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
