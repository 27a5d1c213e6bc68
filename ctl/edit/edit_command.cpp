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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/edit/edit_session.h"
#include "datafile/journal.h"
#include "system/operator_line.h"
#include "system/private_folder.h"
#include "system/source_reading.h"

// XXH3, from its header alone.
#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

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

char Ask(const std::string& question) {
  fputs(("quillonctl: " + question).c_str(), stderr);
  fflush(stderr);
  char line[256];
  const OperatorAnswer answer = ReadOperatorLine(line, sizeof(line));
  if (answer != OperatorAnswer::Line) {
    fputc('\n', stderr);
    return answer == OperatorAnswer::Interrupted ? AnswerInterrupted : 0;
  }
  const char* first = line;
  while (*first == ' ' || *first == '\t') ++first;
  return *first;
}

uint64_t ChecksumOf(const FileAsRead& read) {
  return XXH3_64bits(read.Bytes.data(), read.Bytes.size());
}

// The state of the file as read, for the text's first line.
TextState StateOf(const std::string& path, const FileAsRead& read) {
  return {path, read.count(), ChecksumOf(read)};
}

EditStep EditSession::ChooseTheEditor() {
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
  // Every message about the editor says where it came from, and why a
  // variable that is set was passed over.
  editor_words_ =
      "the editor '" + EditorArguments(editor_.Command, "").Program + "' (" +
      (editor_.From.empty() ? std::string("found in PATH") : editor_.From) +
      (editor_.Skipped.empty() ? "" : "; " + editor_.Skipped) + ")";
  return EditStep::GoOn();
}

// Reads the file and checks it, and makes sure that an edit of it could
// be applied, before the operator does any work on it.
bool EditSession::ReadAndCheck(FileReading& reading, ExitStatus* status) {
  if (!ReadForEdit(options_.file, page_, reading, &read_, &findings_, status)) {
    return false;
  }
  // An edit is never made unprotected: a folder that takes no journal is
  // found now, not once the operator has edited.
  int error = 0;
  const JournalBlock block = JournalCanBeMade(file_, error);
  if (block != JournalBlock::None) {
    const std::string why =
        block == JournalBlock::Occupied
            ? JournalPlaceWords(file_.journal_note())
        : block == JournalBlock::TooLong
            ? std::string(
                  "its journal's name (its own with -journal after "
                  "it) is too long for its folder")
            : std::string("no journal can be made in its folder (") +
                  strerror(error) + ")";
    Complain(options_.file, why + "; nothing to edit");
    *status = ExitStatus::FileError;
    return false;
  }
  return true;
}

EditStep EditSession::ReadTheFile() {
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
      static_cast<void>(held_->End(Status()));  // the failure is said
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
  return EditStep::GoOn();
}

bool EditSession::MakeFolder() {
  int error = MakePrivateFolder("quillonctl-edit-", &folder_);
  if (error != 0) {
    Complain(options_.file, "no private folder can be made for the text in " +
                                PrivateFolderBase() + ": " + strerror(error));
    return false;
  }
  copy_name_ = CopyNameOf(options_.file);
  const std::string base =
      copy_name_.substr(0, copy_name_.size() - strlen(".as-read"));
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

// Gives the editor body, under the state line of the file as read, which
// takes the place of any the body has.
EditStep EditSession::Show(const std::string& body) {
  text_ = StateLine(format_, StateOf(absolute_, read_));
  AppendWithoutStateLines(body, &text_);
  return ShowText();
}

// Gives the editor text_ as it is.
EditStep EditSession::ShowText() {
  shown_size_ = text_.size();
  shown_hash_ = XXH3_64bits(text_.data(), text_.size());
  const int error = WritePrivateFile(text_path_, text_);
  if (error == 0) return EditStep::GoOn();
  return KeepText(std::string("the text cannot be written: ") + strerror(error),
                  ExitStatus::FileError);
}

ExitStatus EditSession::Run() {
  terminal_ = OperatorAtTerminal();
  EditStep step = ChooseTheEditor();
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

// Runs the editor on the text and reads it back into text_.
EditStep EditSession::RunTheEditor() {
  const EditorRun run = EditorArguments(editor_.Command, text_path_);
  if (terminal_) {
    ComplainLine("waiting for " + editor_words_ + " to close " + text_path_);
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
  const std::string& which = editor_words_;
  if (end.StartError != 0) {
    const std::string why =
        which + " cannot be run: " + strerror(end.StartError);
    // Nothing was edited yet: the text and the copy go with the folder.
    if (rounds_ == 0 && options_.resume.empty()) {
      Complain(options_.file,
               why +
                   "; nothing applied, and the text is removed, since no "
                   "one edited it");
      return Discard(ExitStatus::Refused);
    }
    return KeepText(why, ExitStatus::Refused);
  }
  ++rounds_;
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
EditStep EditSession::JudgeTheEditorsEnd(const ProgramEnd& end,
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
  return EditStep::GoOn();
}

// What the text says before anything is applied: no changes, no records,
// or errors, which on a terminal the operator may mend in another round.
EditStep EditSession::CheckTheText(const EditResult& result) {
  if (result.Errors.empty() && result.Unchanged) {
    // No one starts an editor and quits it faster than this: one that came
    // back sooner never waited for the operator.
    constexpr double QuickestQuit = 0.25;
    if (terminal_ && !changed_ && seconds_ < QuickestQuit) {
      Complain("edit", editor_words_ +
                           " came back at once, with nothing changed; one "
                           "that works in the background must be told to "
                           "wait (code --wait, gedit -s, subl -w)");
    }
    Print(Shown(options_.file) + ": no changes\n");
    static_cast<void>(Discard(ExitStatus::Done));
    return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
  }
  if (result.Errors.empty() && result.Lines.empty()) {
    return KeepText(
        "no record lines are left; nothing applied (quillonctl delete "
        "removes users)",
        ExitStatus::Refused);
  }
  if (result.Errors.empty()) return EditStep::GoOn();
  for (const EditError& problem : result.Errors) {
    Complain(problem.Line > 0
                 ? text_path_ + ": " + LineWords(text_, problem.Line)
                 : text_path_,
             EditErrorWords(problem));
  }
  if (!terminal_) return KeepText("nothing applied", ExitStatus::Refused);
  const char answer =
      Ask("(e)dit again / (k)eep the text and quit / (d)iscard? ");
  if (answer == 'e' || answer == 'E') {
    const EditStep shown = Show(MarkErrors(text_, result.Errors));
    if (!shown.goes_on()) return shown;
    retry_ = true;
    return EditStep::EditAgain();
  }
  if (answer == 'd' || answer == 'D') {
    Complain(options_.file, "discarded; nothing applied");
    return Discard(ExitStatus::Refused);
  }
  return KeepText(answer == AnswerInterrupted ? "interrupted; nothing applied"
                                              : "nothing applied",
                  ExitStatus::Refused);
}

// The rounds of an edit: the editor, the check of what it left, the
// confirmation and the apply, until one of them ends the run.
EditStep EditSession::EditLoop(bool run_editor) {
  for (;;) {
    if (run_editor) {
      const EditStep ran = RunTheEditor();
      if (!ran.goes_on()) return ran;
    }
    run_editor = true;
    // A text saved over the one shown (an older one pasted) is applied
    // only against the state it names.
    TextState named;
    if (ReadTextState(text_, &named) &&
        !SameState(named, StateOf(absolute_, read_))) {
      const EditStep step = TakeUpOtherState(named);
      if (step.edits_again()) continue;
      return step;
    }
    const EditResult result =
        ParseEditText(format_, page_, text_, read_.records(), read_.count(),
                      findings_, &shown_);
    EditStep step = CheckTheText(result);
    if (step.edits_again()) continue;
    if (!step.goes_on()) return step;
    const EditCounts counts = CountEdit(read_, result);
    step = Confirm(result, counts);
    if (!step.goes_on()) return step;
    step =
        Apply(result, SummaryWords(counts, read_.count(), result.Lines.size()));
    if (!step.edits_again()) return step;
  }
}

ExitStatus RunEdit(const EditOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  EditSession session(options, page);
  return session.Run();
}
