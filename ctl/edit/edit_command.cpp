// edit: the whole list in the operator's own text editor, applied all or
// nothing. The file is read under a shared lock and copied, with the text
// made of it, into a private folder; no lock is held while the editor runs
// (unless --lock). The text read back is checked whole; then, under the
// exclusive lock, the file is compared with the copy read, and only when
// nobody changed it meanwhile are the records that differ written, in
// place, as one journalled change. Whatever applies nothing leaves the
// operator's text where it was, and says where.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/edit/edit_conflict.h"
#include "ctl/edit/edit_text.h"
#include "ctl/edit/editor_choice.h"
#include "ctl/file_check.h"
#include "ctl/text/code_page.h"
#include "ctl/text/record_formats.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/journal.h"
#include "system/child_process.h"
#include "system/operator_line.h"
#include "system/private_folder.h"
#include "system/source_reading.h"

// XXH3, from its header alone.
#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

namespace {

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
                 std::vector<Finding>* findings, ExitStatus* status) {
  FileReport report;
  read->Bytes.clear();
  const Status outcome = CheckReading(page, reading, &report, &read->Bytes);
  if (!outcome.ok()) {
    *status = FileFailure(name, outcome);
    return false;
  }
  const std::string repair_first = RepairFirstWords(report);
  if (!repair_first.empty()) {
    Complain(name, repair_first);
    *status = ExitStatus::FileError;
    return false;
  }
  *findings = report.Others;
  if (static_cast<int64_t>(read->Bytes.size()) != report.Length) {
    *status = FileFailure(name, Status::PartialRead());
    return false;
  }
  return true;
}

// The operator's answer to a question at the terminal: its first letter,
// 0 at the end of input, or Interrupted for Ctrl-C (or a hangup).
constexpr char Interrupted = '\x03';

char Ask(const std::string& question) {
  fputs(("quillonctl: " + question).c_str(), stderr);
  fflush(stderr);
  char line[256];
  const OperatorAnswer answer = ReadOperatorLine(line, sizeof(line));
  if (answer != OperatorAnswer::Line) {
    fputc('\n', stderr);
    return answer == OperatorAnswer::Interrupted ? Interrupted : 0;
  }
  const char* first = line;
  while (*first == ' ' || *first == '\t') ++first;
  return *first;
}

// What the edit does to the file, counted as the summary says it.
struct EditCounts {
  size_t Changed = 0;
  size_t Added = 0;
  size_t Deleted = 0;
  size_t Renumbered = 0;
};

EditCounts CountEdit(const FileAsRead& read, const EditResult& edited) {
  EditCounts counts;
  size_t kept = 0;
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    if (line.From == 0) {
      ++counts.Added;
      continue;
    }
    ++kept;
    if (edited.ChangedAt(i, read.records())) ++counts.Changed;
    if (line.From != static_cast<RecordNo>(i + 1)) ++counts.Renumbered;
  }
  counts.Deleted = read.count() - kept;
  return counts;
}

std::string SummaryLine(const std::string& file, const EditCounts& counts,
                        size_t before, size_t after) {
  return file + ": " + std::to_string(counts.Changed) + " changed, " +
         std::to_string(counts.Added) + " added, " +
         std::to_string(counts.Deleted) + " deleted, " +
         std::to_string(counts.Renumbered) + " renumbered (" +
         std::to_string(before) + " -> " + std::to_string(after) +
         " records)\n";
}

// -v: each record the edit touches, as find shows records.
void PrintEach(const CodePage& page, const FileAsRead& read,
               const EditResult& edited) {
  std::vector<bool> kept(read.count(), false);
  std::string out;
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    const AliasRecord& record = edited.RecordAt(i, read.records());
    const RecordNo number = static_cast<RecordNo>(i + 1);
    std::string what;
    if (line.From == 0) {
      what = "added: ";
    } else {
      kept[static_cast<size_t>(line.From - 1)] = true;
      if (edited.ChangedAt(i, read.records())) {
        what = "changed: ";
      } else if (line.From != number) {
        what = "renumbered from " + std::to_string(line.From) + ": ";
      } else {
        continue;
      }
    }
    out += what;
    AppendRecordAs(RecordFormat::Text, page, record, number, &out);
  }
  for (size_t j = 0; j < read.count(); ++j) {
    if (kept[j]) continue;
    out += "deleted: ";
    AppendRecordAs(RecordFormat::Text, page, read.records()[j],
                   static_cast<RecordNo>(j + 1), &out);
  }
  Print(out);
}

// The audit lines of an edit applied: its summary (less the file's name
// before it), then each record it changed, added or deleted; a record by
// the number it had before the edit, an added one by the number it gets.
void AuditEdit(const std::string& file, const FileAsRead& read,
               const EditResult& edited, const std::string& summary) {
  const size_t words = file.size() + 2;
  AuditSummary(file, "edit", summary.substr(words, summary.size() - words - 1));
  std::vector<bool> kept(read.count(), false);
  for (size_t i = 0; i < edited.Lines.size(); ++i) {
    const EditedLine& line = edited.Lines[i];
    const AliasRecord& record = edited.RecordAt(i, read.records());
    const RecordNo number = static_cast<RecordNo>(i + 1);
    if (line.From == 0) {
      AuditChange(file, "edit", nullptr, &record, number);
      continue;
    }
    kept[static_cast<size_t>(line.From - 1)] = true;
    if (edited.ChangedAt(i, read.records())) {
      AuditChange(file, "edit",
                  &read.records()[static_cast<size_t>(line.From - 1)], &record,
                  static_cast<RecordNo>(line.From));
    }
  }
  for (size_t j = 0; j < read.count(); ++j) {
    if (!kept[j]) {
      AuditChange(file, "edit", &read.records()[j], nullptr,
                  static_cast<RecordNo>(j + 1));
    }
  }
}

// Writes the edited records that differ from those read, in place: from
// the first that differs to the last (the file's length as it was), or to
// the end when the number of records changes.
Status ApplyEdit(FileChange& change, const FileAsRead& read,
                 const EditResult& edited) {
  const AliasRecord* before = read.records();
  const size_t old_count = read.count();
  const size_t new_count = edited.Lines.size();
  const auto same = [&](size_t i) {
    return edited.Lines[i].From == static_cast<RecordNo>(i + 1) &&
           !edited.ChangedAt(i, before);
  };
  size_t first = 0;
  while (first < old_count && first < new_count && same(first)) ++first;
  // The records written, from the first that differs on.
  const auto make = [&](size_t index, AliasRecord& record) {
    record = edited.RecordAt(first + index, before);
  };
  if (new_count == old_count) {
    if (first == new_count) return Status();
    size_t last = new_count - 1;
    while (same(last)) --last;
    return change.Rewrite(static_cast<RecordNo>(first + 1), last - first + 1,
                          false, make);
  }
  return change.Rewrite(static_cast<RecordNo>(first + 1), new_count - first,
                        true, make);
}

uint64_t ChecksumOf(const FileAsRead& read) {
  return XXH3_64bits(read.Bytes.data(), read.Bytes.size());
}

// The state of the file as read, for the text's first line.
TextState StateOf(const std::string& path, const FileAsRead& read) {
  return {path, read.count(), ChecksumOf(read)};
}

// How old a kept text is, in words.
std::string AgeWords(long seconds) {
  const auto unit = [](long count, const char* name) {
    return std::to_string(count) + " " + name + (count == 1 ? "" : "s");
  };
  if (seconds < 120) return unit(seconds, "second");
  if (seconds < 2 * 3600) return unit(seconds / 60, "minute");
  if (seconds < 2 * 86400) return unit(seconds / 3600, "hour");
  return unit(seconds / 86400, "day");
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a step of the edit leads: on to the next step, back to the
// editor, or to the end of the run with its exit status.
class Step {
 public:
  // A step that ends the run with status.
  Step(ExitStatus status)  // NOLINT(google-explicit-constructor)
      : status_(status) {}
  static Step GoOn() { return Step(Way::GoOn); }
  static Step EditAgain() { return Step(Way::EditAgain); }
  bool goes_on() const { return way_ == Way::GoOn; }
  bool edits_again() const { return way_ == Way::EditAgain; }
  // The status of a step that ends the run.
  ExitStatus status() const { return status_; }

 private:
  enum class Way { End, GoOn, EditAgain };
  explicit Step(Way way) : way_(way) {}
  Way way_ = Way::End;
  ExitStatus status_ = ExitStatus::Done;
};

// One edit: its options, its private folder and what it keeps there, and
// the file as the text shows it.
class EditSession {
 public:
  EditSession(const ToolOptions& options, const CodePage& page)
      : options_(options), page_(page) {
    format_ = options.format == "csv" ? EditFormat::Csv : EditFormat::Text;
  }
  ExitStatus Run();

 private:
  Step ChooseTheEditor();
  Step ReadTheFile();
  bool ReadAndCheck(FileReading& reading, ExitStatus* status);
  void SayKeptTexts();
  bool MakeFolder();
  Step Resume();
  Step ResumeUnchanged(const std::string& kept);
  Step ResumeChanged(const std::string& kept, const TextState& state,
                     const std::string& copy);
  ExitStatus KeepText(const std::string& why, ExitStatus status);
  ExitStatus Discard(ExitStatus status);
  Step Show(const std::string& body);
  Step ShowText();
  Step EditLoop(bool run_editor);
  Step RunTheEditor();
  Step JudgeTheEditorsEnd(const ProgramEnd& end, const std::string& which);
  Step CheckTheText(const EditResult& result);
  Step Confirm(const EditResult& result, const EditCounts& counts);
  Step Apply(const EditResult& result, const std::string& summary);
  Step Reopen(FileChange& change, const EditResult& result);

  const ToolOptions& options_;
  const CodePage& page_;
  EditFormat format_;
  bool terminal_ = false;
  EditorChoice editor_;
  AliasFile file_;
  std::string absolute_;              // the file's own path
  std::unique_ptr<FileChange> held_;  // --lock: the change held throughout
  std::string folder_;
  std::string text_path_;
  std::string copy_name_;
  FileAsRead read_;   // the file as the text shows it
  ShownLines shown_;  // the line each record of read_ was shown with
  std::vector<Finding> findings_;
  std::string text_;       // as shown, then as read back
  size_t shown_size_ = 0;  // what the editor was given, known by its length
  XXH64_hash_t shown_hash_ = 0;  // and its hash
  bool retry_ = false;    // the text is the operator's own, with its errors
  bool changed_ = false;  // the text read back differs from the one shown
  double seconds_ = 0;    // how long the editor ran
};

Step EditSession::ChooseTheEditor() {
  editor_ = ChooseEditor(EnvironmentValue, ProgramInPath);
  const std::string skipped =
      editor_.Skipped.empty() ? "" : " (" + editor_.Skipped + ")";
  if (editor_.From.empty() && !terminal_) {
    Complain("edit", "no editor is set (QUILLON_EDITOR, VISUAL or EDITOR)" +
                         skipped + ", and without a terminal none is chosen");
    return ExitStatus::Usage;
  }
  if (editor_.Command.empty()) {
    Complain("edit", "no editor is set (QUILLON_EDITOR, VISUAL or EDITOR)" +
                         skipped +
                         (editor_.NothingToRun
                              ? " and none is installed for sensible-editor "
                                "to run (editor, nano or vi)"
                              : " and none of sensible-editor, editor and vi "
                                "is installed"));
    return ExitStatus::Usage;
  }
  return Step::GoOn();
}

// Reads the file and checks it, and makes sure that an edit of it could
// be applied, before the operator does any work on it.
bool EditSession::ReadAndCheck(FileReading& reading, ExitStatus* status) {
  if (!ReadForEdit(options_.file, page_, reading, &read_, &findings_, status)) {
    return false;
  }
  // An edit is never made unprotected: a folder that takes no journal is
  // found now, not once the operator has edited.
  const Status journal = JournalCanBeMade(file_);
  if (!journal.ok()) {
    const std::string why =
        journal.error == EEXIST ? JournalPlaceWords(file_.journal_note())
        : journal.error == ENAMETOOLONG
            ? std::string(
                  "its journal's name (its own with -journal after "
                  "it) is too long for its folder")
            : std::string("no journal can be made in its folder (") +
                  strerror(journal.error) + ")";
    Complain(options_.file, why + "; nothing to edit");
    *status = ExitStatus::FileError;
    return false;
  }
  return true;
}

Step EditSession::ReadTheFile() {
  UsePath(file_, options_.file);
  ExitStatus status = ExitStatus::Done;
  if (options_.lock) {
    held_ = std::make_unique<FileChange>(file_, OpenMode::ReadWrite, false);
    if (!held_->status().ok()) {
      const Status failed = held_->status();
      held_.reset();
      if (failed.kind == Status::CannotOpen && failed.missing) {
        Complain(options_.file, "no such file; edit never makes one");
        return ExitStatus::FileError;
      }
      return FileFailure(options_.file, failed);
    }
    FileReading reading(*held_);
    if (!ReadAndCheck(reading, &status)) {
      held_->End(Status());
      return status;
    }
    // Nothing is written while the editor runs: the operator may stop it,
    // or end it, as any other.
    held_->ReleaseSignals();
  } else {
    FileReading reading(file_, OpenMode::ReadWrite, ReadingLock::WholeReading);
    if (reading.status().kind == Status::CannotOpen &&
        reading.status().missing) {
      Complain(options_.file, "no such file; edit never makes one");
      return ExitStatus::FileError;
    }
    if (!reading.status().ok()) {
      return FileFailure(options_.file, reading.status());
    }
    if (!ReadAndCheck(reading, &status)) return status;
    const Status closed = reading.Close();
    if (!closed.ok()) return FileFailure(options_.file, closed);
  }
  absolute_ = RealPathOf(options_.file);
  return Step::GoOn();
}

// Says where texts kept from earlier edits of this file wait.
void EditSession::SayKeptTexts() {
  for (const std::string& folder : FindPrivateFolders("quillonctl-edit-")) {
    for (const std::string& name : FolderEntries(folder)) {
      if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".txt") != 0 &&
                              name.compare(name.size() - 4, 4, ".csv") != 0)) {
        continue;
      }
      const std::string path = folder + "/" + name;
      std::string text;
      TextState state;
      // Its first line says which file it was read from: only the head of
      // a text, which may hold every user, is read.
      if (ReadSourceHead(path.c_str(), 2 * PathLimit, &text) != 0 ||
          !ReadTextState(text, &state) || state.Path != absolute_) {
        continue;
      }
      Complain(options_.file, "a text kept from an earlier edit is in " + path +
                                  ", " + AgeWords(SecondsSinceChange(path)) +
                                  " old; quillonctl edit " + options_.file +
                                  " --resume " + path + " takes it up");
    }
  }
}

bool EditSession::MakeFolder() {
  int error = MakePrivateFolder("quillonctl-edit-", &folder_);
  if (error != 0) {
    Complain(options_.file, "no private folder can be made for the text in " +
                                PrivateFolderBase() + ": " + strerror(error));
    return false;
  }
  std::string base = options_.file;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  base = NameOfPath(base);
  // The text's name keeps room for its ending within a name's limit.
  if (base.size() > 200) base.resize(200);
  copy_name_ = base + ".as-read";
  text_path_ =
      folder_ + "/" + base + (format_ == EditFormat::Csv ? ".csv" : ".txt");
  return true;
}

ExitStatus EditSession::KeepText(const std::string& why, ExitStatus status) {
  // The copy of the file as read is made only now: an edit applied would
  // remove it at once, and it is as large as the file.
  const int error = WritePrivateFile(folder_ + "/" + copy_name_, read_.Bytes);
  if (error != 0) {
    Complain(folder_ + "/" + copy_name_, strerror(error));
    if (status == ExitStatus::Done) status = ExitStatus::FileError;
  }
  size_t others = 0;
  const std::string text_name = NameOfPath(text_path_);
  for (const std::string& name : FolderEntries(folder_)) {
    others += name != text_name && name != copy_name_ ? 1U : 0U;
  }
  std::string where = "; the text is kept in " + text_path_;
  if (others > 0) {
    where += ", with " + std::to_string(others) +
             (others == 1 ? " file" : " files") + " the editor left beside it";
  }
  Complain(options_.file, why + where);
  return status;
}

ExitStatus EditSession::Discard(ExitStatus status) {
  RemovePrivateFolder(folder_);
  return status;
}

// Gives the editor body, under the state line of the file as read, which
// takes the place of any the body has.
Step EditSession::Show(const std::string& body) {
  text_ = StateLine(format_, StateOf(absolute_, read_));
  AppendWithoutStateLines(body, &text_);
  return ShowText();
}

// Gives the editor text_ as it is.
Step EditSession::ShowText() {
  shown_size_ = text_.size();
  shown_hash_ = XXH3_64bits(text_.data(), text_.size());
  const int error = WritePrivateFile(text_path_, text_);
  if (error == 0) return Step::GoOn();
  return KeepText(std::string("the text cannot be written: ") + strerror(error),
                  ExitStatus::FileError);
}

ExitStatus EditSession::Run() {
  terminal_ = OperatorAtTerminal();
  Step step = ChooseTheEditor();
  if (step.goes_on()) step = ReadTheFile();
  if (!step.goes_on()) return step.status();
  if (!options_.resume.empty()) return Resume().status();
  SayKeptTexts();
  if (!MakeFolder()) return ExitStatus::FileError;
  // The text is made where it is shown from, under its state line.
  text_ = StateLine(format_, StateOf(absolute_, read_));
  AppendEditText(format_, page_, options_.file, read_.records(), read_.count(),
                 findings_, &text_, &shown_);
  if (!ShowText().goes_on()) {
    Complain(text_path_, "cannot be written");
    return Discard(ExitStatus::FileError);
  }
  return EditLoop(true).status();
}

// --resume: a kept text taken up where it was left. Against the file as it
// was read, unchanged since, it is checked and applied as an edit; against
// a file changed since, it is applied again to the file as it is now, as a
// conflict reopened, and shown to the operator first.
Step EditSession::Resume() {
  const std::string& path = options_.resume;
  std::string kept;
  const int error = ReadWholeSource(path.c_str(), &kept);
  TextState state;
  if (error != 0) {
    Complain(path, strerror(error));
    return ExitStatus::FileError;
  }
  if (!ReadTextState(kept, &state)) {
    Complain(path, "no state line: not a text kept by quillonctl edit");
    return ExitStatus::Refused;
  }
  if (state.Path != absolute_) {
    Complain(path, "was read from " + state.Path + ", not from " +
                       options_.file + "; nothing applied");
    return ExitStatus::Refused;
  }
  const std::string name = NameOfPath(path);
  const size_t dot = name.rfind('.');
  format_ = dot != std::string::npos && name.substr(dot) == ".csv"
                ? EditFormat::Csv
                : EditFormat::Text;
  // The copy of the file as read, kept beside the text.
  const std::string copy =
      FolderOfPath(path) + "/" + name.substr(0, dot) + ".as-read";
  // A text in a private folder of an earlier edit goes on there; one the
  // operator moved elsewhere is only read, and the edit gets a folder of
  // its own, so that nothing beside it is ever written or removed.
  if (IsPrivateFolder(RealPathOf(FolderOfPath(path)), "quillonctl-edit-")) {
    folder_ = FolderOfPath(path);
    text_path_ = path;
    copy_name_ = NameOfPath(copy);
  } else if (!MakeFolder()) {
    return ExitStatus::FileError;
  }
  if (ChecksumOf(read_) == state.Checksum && read_.count() == state.Records) {
    return ResumeUnchanged(kept);
  }
  return ResumeChanged(kept, state, copy);
}

// A kept text of the file unchanged since: checked and applied as an edit.
Step EditSession::ResumeUnchanged(const std::string& kept) {
  text_ = kept;
  changed_ = true;
  if (text_path_ != options_.resume) {
    const int written = WritePrivateFile(text_path_, text_);
    if (written != 0) {
      Complain(text_path_, strerror(written));
      return Discard(ExitStatus::FileError);
    }
  }
  return EditLoop(false);
}

// A kept text of a file changed since: its edits, known against the copy
// of the file as read, applied again to the file as it is now.
Step EditSession::ResumeChanged(const std::string& kept, const TextState& state,
                                const std::string& copy) {
  const std::string& path = options_.resume;
  // Nothing of the operator's own folder is removed.
  const auto refused = [&] {
    return text_path_ == path ? ExitStatus::Refused
                              : Discard(ExitStatus::Refused);
  };
  FileAsRead base;
  const int error = ReadWholeSource(copy.c_str(), &base.Bytes);
  if (error != 0 || ChecksumOf(base) != state.Checksum) {
    Complain(path,
             "the file changed since the text was read, and the copy of it "
             "as read (" +
                 copy +
                 ") is gone or changed: the text cannot be "
                 "applied again; nothing applied");
    return refused();
  }
  const EditResult result =
      ParseEditText(format_, page_, kept, base.records(), base.count(), {});
  if (!result.Errors.empty()) {
    for (const EditError& problem : result.Errors) {
      Complain(
          problem.Line > 0 ? path + ":" + std::to_string(problem.Line) : path,
          problem.Text);
    }
    Complain(path, "mend the text before it is taken up; nothing applied");
    return refused();
  }
  size_t conflicts = 0;
  const std::string merged =
      MergeEdit(format_, page_, options_.file, base.records(), base.count(),
                result, read_.records(), read_.count(), &conflicts);
  Complain(options_.file,
           "changed since the text was read: your edits are "
           "applied again to it as it is now" +
               (conflicts > 0 ? "; " + std::to_string(conflicts) +
                                    " records conflict, see the #! "
                                    "CONFLICT lines"
                              : std::string()));
  if (text_path_ == path) RemovePrivateFile(folder_, copy_name_);
  const Step shown = Show(merged);
  return !shown.goes_on() ? shown : EditLoop(true);
}

// Runs the editor on the text and reads it back into text_.
Step EditSession::RunTheEditor() {
  const EditorRun run = EditorArguments(editor_.Command, text_path_);
  if (terminal_) {
    fprintf(stderr, "quillonctl: waiting for the editor (%s) to close %s\n",
            editor_.Command.c_str(), text_path_.c_str());
  }
  std::vector<const char*> argv;
  argv.reserve(run.Arguments.size() + 1);
  for (const std::string& word : run.Arguments) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  const ProgramEnd end = RunProgram(argv.data());
  seconds_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  const std::string which =
      "the editor '" + run.Program + "' (" +
      (editor_.From.empty() ? std::string("found in PATH") : editor_.From) +
      (editor_.Skipped.empty() ? "" : "; " + editor_.Skipped) + ")";
  if (end.StartError != 0) {
    return KeepText(which + " cannot be run: " + strerror(end.StartError),
                    ExitStatus::Refused);
  }
  // The text as first shown is kept where its lines are known; what the
  // editor left takes its place.
  if (shown_.Text.empty()) shown_.Text.swap(text_);
  text_.clear();
  const int error = ReadWholeSource(text_path_.c_str(), &text_);
  if (error != 0) {
    return KeepText(
        std::string("the text cannot be read back: ") + strerror(error),
        ExitStatus::FileError);
  }
  changed_ = text_.size() != shown_size_ ||
             XXH3_64bits(text_.data(), text_.size()) != shown_hash_;
  return JudgeTheEditorsEnd(end, which);
}

// How the editor ended, and what the text read back is: the run goes on
// only after an editor that exited well, with a text saved anew when it
// came back with its errors.
Step EditSession::JudgeTheEditorsEnd(const ProgramEnd& end,
                                     const std::string& which) {
  if (end.HangUp != 0) {
    return KeepText(
        std::string(end.HangUp == SIGHUP ? "hung up" : "told to end") +
            " while the editor ran; nothing applied",
        ExitStatus::Refused);
  }
  if (!end.Exited || end.ExitStatus != 0) {
    const std::string how =
        end.Exited
            ? which + " ended with status " + std::to_string(end.ExitStatus)
            : which + " was ended by signal " + std::to_string(end.Signal);
    if (!changed_) {
      Complain(options_.file, how + "; nothing applied");
      return Discard(ExitStatus::Refused);
    }
    return KeepText(how + "; nothing applied", ExitStatus::Refused);
  }
  if (retry_ && !changed_) {
    return KeepText("the text was saved as it was; nothing applied",
                    ExitStatus::Refused);
  }
  return Step::GoOn();
}

// What the text says before anything is applied: no changes, no records,
// or errors, which on a terminal the operator may mend in another round.
Step EditSession::CheckTheText(const EditResult& result) {
  if (result.Errors.empty() && result.Unchanged) {
    if (terminal_ && !changed_ && seconds_ < 1.0) {
      Complain("edit",
               "the editor came back at once, with nothing changed; one "
               "that works in the background must be told to wait "
               "(code --wait, gedit -s, subl -w)");
    }
    Print(options_.file + ": no changes\n");
    Discard(ExitStatus::Done);
    return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
  }
  if (result.Errors.empty() && result.Lines.empty()) {
    return KeepText(
        "no record lines are left; nothing applied (quillonctl delete "
        "removes users)",
        ExitStatus::Refused);
  }
  if (result.Errors.empty()) return Step::GoOn();
  for (const EditError& problem : result.Errors) {
    Complain(problem.Line > 0 ? text_path_ + ":" + std::to_string(problem.Line)
                              : text_path_,
             problem.Text);
  }
  if (!terminal_) return KeepText("nothing applied", ExitStatus::Refused);
  const char answer =
      Ask("(e)dit again / (k)eep the text and quit / (d)iscard? ");
  if (answer == 'e' || answer == 'E') {
    const Step shown = Show(MarkErrors(text_, result.Errors));
    if (!shown.goes_on()) return shown;
    retry_ = true;
    return Step::EditAgain();
  }
  if (answer == 'd' || answer == 'D') {
    Complain(options_.file, "discarded; nothing applied");
    return Discard(ExitStatus::Refused);
  }
  return KeepText(answer == Interrupted ? "interrupted; nothing applied"
                                        : "nothing applied",
                  ExitStatus::Refused);
}

// A dry run says what the edit would do, whatever it deletes; an edit that
// deletes most of the records is confirmed first.
Step EditSession::Confirm(const EditResult& result, const EditCounts& counts) {
  if (options_.verbose) PrintEach(page_, read_, result);
  if (options_.dry_run) {
    Print(
        SummaryLine(options_.file, counts, read_.count(), result.Lines.size()));
    if (!FinishOutput()) return ExitStatus::FileError;
    return KeepText("nothing applied (--dry-run)", ExitStatus::Done);
  }
  if (counts.Deleted * 2 <= read_.count() || options_.yes) return Step::GoOn();
  const std::string many = std::to_string(counts.Deleted) + " of the " +
                           std::to_string(read_.count()) + " records";
  if (!terminal_) {
    return KeepText(
        "the edit deletes " + many + ", which needs --yes; nothing applied",
        ExitStatus::Refused);
  }
  const char answer = Ask("delete " + many + "? [y/N] ");
  if (answer == 'y' || answer == 'Y') return Step::GoOn();
  return KeepText(answer == Interrupted ? "interrupted; nothing applied"
                                        : "not confirmed; nothing applied",
                  ExitStatus::Refused);
}

// Another program changed the file meanwhile: on a terminal the edit may
// be applied again to the file as it is now, in another round.
Step EditSession::Reopen(FileChange& change, const EditResult& result) {
  Complain(options_.file, "changed by another program since it was read");
  char answer = 0;
  if (terminal_) {
    answer =
        Ask("(r)eopen on the file as it is now, your edits applied again / "
            "(k)eep the text and quit? ");
  }
  if (answer != 'r') {
    EndChange(options_.file, change, Status());
    return KeepText(answer == Interrupted ? "interrupted; nothing applied"
                                          : "nothing applied",
                    ExitStatus::Refused);
  }
  FileAsRead now;
  std::vector<Finding> now_findings;
  ExitStatus status = ExitStatus::Done;
  FileReading reading(change);
  if (!ReadForEdit(options_.file, page_, reading, &now, &now_findings,
                   &status)) {
    change.End(Status());
    return KeepText("nothing applied", status);
  }
  EndChange(options_.file, change, Status());
  size_t conflicts = 0;
  const std::string merged =
      MergeEdit(format_, page_, options_.file, read_.records(), read_.count(),
                result, now.records(), now.count(), &conflicts);
  if (conflicts > 0) {
    Complain(options_.file, std::to_string(conflicts) +
                                " records conflict; see the #! CONFLICT "
                                "lines");
  }
  read_ = std::move(now);
  shown_ = ShownLines();
  findings_ = std::move(now_findings);
  RemovePrivateFile(folder_, copy_name_);
  const Step shown = Show(merged);
  if (!shown.goes_on()) return shown;
  retry_ = false;
  return Step::EditAgain();
}

// Under the exclusive lock: the file compared with the copy read, then the
// records that differ written as one journalled change.
Step EditSession::Apply(const EditResult& result, const std::string& summary) {
  std::unique_ptr<FileChange> change = std::move(held_);
  if (change == nullptr) {
    change = std::make_unique<FileChange>(file_, OpenMode::ReadWrite);
  } else {
    change->HoldSignals();
  }
  if (!change->status().ok()) {
    Complain(options_.file, StatusWords(change->status()));
    return KeepText("nothing applied", ExitStatus::FileError);
  }
  Status outcome = change->Compare(read_.Bytes.data(),
                                   static_cast<int64_t>(read_.Bytes.size()));
  if (outcome.kind == Status::Changed) return Reopen(*change, result);
  if (outcome.ok()) outcome = ApplyEdit(*change, read_, result);
  outcome = EndChange(options_.file, *change, outcome);
  if (change->committed()) AuditEdit(options_.file, read_, result, summary);
  if (outcome.kind == Status::IoFailed && outcome.step == FileStep::Journal &&
      outcome.call == FileCall::Create) {
    // An edit may rewrite the whole file: it is never made unprotected.
    const std::string why =
        outcome.error == EEXIST
            ? JournalPlaceWords(change->journal_note())
            : std::string("no journal can be made in its folder (") +
                  strerror(outcome.error) + ")";
    return KeepText(why + "; nothing applied", ExitStatus::FileError);
  }
  if (!outcome.ok()) {
    Complain(options_.file, StatusWords(outcome));
    return KeepText("nothing applied", ExitStatus::FileError);
  }
  Print(summary);
  Discard(ExitStatus::Done);
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}

// The rounds of an edit: the editor, the check of what it left, the
// confirmation and the apply, until one of them ends the run.
Step EditSession::EditLoop(bool run_editor) {
  for (;;) {
    if (run_editor) {
      const Step ran = RunTheEditor();
      if (!ran.goes_on()) return ran;
    }
    run_editor = true;
    const EditResult result =
        ParseEditText(format_, page_, text_, read_.records(), read_.count(),
                      findings_, &shown_);
    Step step = CheckTheText(result);
    if (step.edits_again()) continue;
    if (!step.goes_on()) return step;
    const EditCounts counts = CountEdit(read_, result);
    step = Confirm(result, counts);
    if (!step.goes_on()) return step;
    step = Apply(result, SummaryLine(options_.file, counts, read_.count(),
                                     result.Lines.size()));
    if (!step.edits_again()) return step;
  }
}

}  // namespace

ExitStatus RunEdit(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  EditSession session(options, page);
  return session.Run();
}
