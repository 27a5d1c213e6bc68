// The parts of quillonctl edit, shared by its files: the session of one
// edit (its rounds in edit_command.cpp, what it applies in edit_apply.cpp,
// the texts kept from earlier edits in edit_kept.cpp), and the file as it
// was read.
#ifndef QUILLON_CTL_EDIT_EDIT_SESSION_H_
#define QUILLON_CTL_EDIT_EDIT_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ctl/edit/edit_text.h"
#include "ctl/edit/editor_choice.h"
#include "ctl/exit_status.h"
#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "system/child_process.h"

class CommandChange;

// The records of the file as read, and their bytes, for the comparison
// before the change.
struct FileAsRead {
  std::string Bytes;
  const AliasRecord* records() const {
    return reinterpret_cast<const AliasRecord*>(Bytes.data());
  }
  size_t count() const { return Bytes.size() / sizeof(AliasRecord); }
};

// Reads the whole file through reading, checked: false, after saying why
// and setting *status, when it cannot be edited.
bool ReadForEdit(const std::string& name, const CodePage& page,
                 FileReading& reading, FileAsRead* read,
                 std::vector<Finding>* findings, ExitStatus* status);

// The operator's answer to a question at the terminal: its first letter,
// 0 at the end of input, or AnswerInterrupted for Ctrl-C (or a hangup).
constexpr char AnswerInterrupted = '\x03';

// Asks question at the terminal and returns the answer, as above.
char Ask(const std::string& question);

// What the edit does to the file, counted as the summary says it.
struct EditCounts {
  size_t Changed = 0;
  size_t Added = 0;
  size_t Deleted = 0;
  size_t Renumbered = 0;
};

EditCounts CountEdit(const FileAsRead& read, const EditResult& edited);

// "N changed, N added, N deleted, N renumbered (B -> A records)", as the
// summary and the audit say it.
std::string SummaryWords(const EditCounts& counts, size_t before, size_t after);

// "FILE: WORDS" and its line end, the file shown.
std::string SummaryLine(const std::string& file, const std::string& words);

// The XXH3 of the file's bytes as read, which a text's state line names.
uint64_t ChecksumOf(const FileAsRead& read);

// The state of the file as read, for the text's first line.
TextState StateOf(const std::string& path, const FileAsRead& read);

// Whether two states are the same: one file, as many records, one checksum.
bool SameState(const TextState& a, const TextState& b);

// The name of the copy as read of file in a private folder.
std::string CopyNameOf(const std::string& file);

// The folder of path ("." for a bare name), and the name in it.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// Where a step of the edit leads: on to the next step, back to the
// editor, or to the end of the run with its exit status.
class EditStep {
 public:
  // A step that ends the run with status.
  EditStep(ExitStatus status)  // NOLINT(google-explicit-constructor)
      : status_(status) {}
  static EditStep GoOn() { return EditStep(Way::GoOn); }
  static EditStep EditAgain() { return EditStep(Way::EditAgain); }
  bool goes_on() const { return way_ == Way::GoOn; }
  bool edits_again() const { return way_ == Way::EditAgain; }
  // The status of a step that ends the run.
  ExitStatus status() const { return status_; }

 private:
  enum class Way { End, GoOn, EditAgain };
  explicit EditStep(Way way) : way_(way) {}
  Way way_ = Way::End;
  ExitStatus status_ = ExitStatus::Done;
};

// One edit: its options, its private folder and what it keeps there, and
// the file as the text shows it.
class EditSession {
 public:
  EditSession(const EditOptions& options, const CodePage& page)
      : options_(options), page_(page) {
    format_ = options.format == RecordFormat::Csv ? EditFormat::Csv
                                                  : EditFormat::Text;
  }
  ExitStatus Run();

 private:
  EditStep ChooseTheEditor();
  EditStep ReadTheFile();
  bool ReadAndCheck(FileReading& reading, ExitStatus* status);
  void SayKeptTexts();
  bool MakeFolder();
  EditStep Resume();
  EditStep ResumeUnchanged(const std::string& kept);
  EditStep ResumeChanged(const std::string& kept, const TextState& state);
  EditStep TakeUpOtherState(const TextState& named);
  std::string FindCopyAsRead(const TextState& state, const std::string& first,
                             FileAsRead* copy) const;
  bool MergeFromCopy(const std::string& text, const FileAsRead& base,
                     const std::string& shown_as, std::string* merged,
                     size_t* conflicts);
  ExitStatus KeepText(const std::string& why, ExitStatus status);
  ExitStatus Discard(ExitStatus status);
  EditStep Show(const std::string& body);
  EditStep ShowText();
  EditStep EditLoop(bool run_editor);
  EditStep RunTheEditor();
  EditStep JudgeTheEditorsEnd(const ProgramEnd& end, const std::string& which);
  EditStep CheckTheText(const EditResult& result);
  EditStep Confirm(const EditResult& result, const EditCounts& counts);
  EditStep Apply(const EditResult& result, const std::string& summary);
  EditStep Reopen(CommandChange& change, const EditResult& result);

  const EditOptions& options_;
  const CodePage& page_;
  EditFormat format_;
  bool terminal_ = false;
  EditorChoice editor_;
  std::string editor_words_;  // "the editor 'vi' (EDITOR)", for messages
  AliasFile file_;
  std::string absolute_;              // the file's own path
  std::unique_ptr<FileChange> held_;  // --lock: the change held throughout
  std::string folder_;
  std::string text_path_;
  std::string copy_name_;
  FileAsRead read_;   // the file as the text shows it
  ShownLines shown_;  // the line each record of read_ was shown with
  std::vector<Finding> findings_;
  std::string text_;         // as shown, then as read back
  size_t shown_size_ = 0;    // what the editor was given, known by its length
  uint64_t shown_hash_ = 0;  // and its hash
  bool retry_ = false;       // the text is the operator's own, with its errors
  bool changed_ = false;     // the text read back differs from the one shown
  double seconds_ = 0;       // how long the editor ran
  size_t rounds_ = 0;        // how often the editor started
  std::vector<std::string> found_;  // what stood in a folder taken up, sorted
  TextState merged_from_;  // the other state a saved text was merged from
};

#endif  // QUILLON_CTL_EDIT_EDIT_SESSION_H_
