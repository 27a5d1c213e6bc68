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

#include "ctl/code_page.h"
#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "ctl/edit_conflict.h"
#include "ctl/edit_text.h"
#include "ctl/editor_choice.h"
#include "ctl/file_check.h"
#include "ctl/record_formats.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "system/child_process.h"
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
  // The records are this very buffer seen as AliasRecord, not a copy: a pointer from records()
  // ends with the buffer, and count() leaves out bytes that do not fill a whole record.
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
                 std::vector<Finding>* findings, int* status) {
  FileReport report;
  read->Bytes.clear();
  const Status outcome = CheckReading(page, reading, &report, &read->Bytes);
  if (!outcome.ok()) {
    *status = FileFailure(name, outcome);
    return false;
  }
  // Records past what the check accepts, or bytes after the last whole record, would have no line
  // in the text, so the edit is refused and each of them is reported first.
  if (report.Tail > 0 || !report.Extras.empty()) {
    for (const ExtraRecord& extra : report.Extras) {
      Complain(name, ExtraLine(extra));
    }
    if (report.Tail > 0) Complain(name, TailLine(report));
    Complain(name, "run quillonctl repair first; nothing to edit");
    *status = StatusRefused;
    return false;
  }
  *findings = report.Others;
  // The text and the later comparison both rest on these bytes, so a copy shorter or longer than
  // the length the check found is refused as a partial read.
  if (static_cast<int64_t>(read->Bytes.size()) != report.Length) {
    *status = FileFailure(name, Status::PartialRead());
    return false;
  }
  return true;
}

// Asks the operator at the terminal; the first letter of the answer, or
// the end of input as 0.
char Ask(const std::string& question) {
  fputs(("quillonctl: " + question).c_str(), stderr);
  fflush(stderr);
  char line[256];
  if (fgets(line, sizeof(line), stdin) == nullptr) {
    fputc('\n', stderr);
    // 0 matches no answer the callers look for, so the end of input takes the same way as an
    // unknown letter: the text is kept and nothing is applied.
    return 0;
  }
  const char* answer = line;
  while (*answer == ' ' || *answer == '\t') ++answer;
  return *answer;
}

// What the edit does to the file, counted as the summary says it.
struct EditCounts {
  size_t Changed = 0;
  size_t Added = 0;
  size_t Deleted = 0;
  size_t Renumbered = 0;
};

// One record may count twice, as changed and as renumbered. With three records of which the first
// is deleted, the lines come from 2 and 3 and stand at 1 and 2: two renumbered, one deleted. The
// deleted are what is left of the records read, which needs each From to be on one line at most;
// parsing reports a record named twice as an error.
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
  // Marks the records some line still stands for; those left unmarked at the end are the deleted
  // ones, shown with their old numbers since they have no new one.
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
      // Changed comes before renumbered, so a record that was both changed and moved is listed
      // once, as changed. One that is neither is passed over.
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

// The records an edit writes, from its first that differs on.
struct EditWrite {
  // Borrowed for the length of one Rewrite: the result and the records read must both outlive the
  // call.
  const EditResult* Edited;
  const AliasRecord* Read;
  size_t First;
};

void MakeEditedRecord(size_t index, AliasRecord& record, const void* context) {
  const auto* write = static_cast<const EditWrite*>(context);
  record = write->Edited->RecordAt(write->First + index, write->Read);
}

// Writes the edited records that differ from those read, in place: from
// the first that differs to the last (the file's length as it was), or to
// the end when the number of records changes.
Status ApplyEdit(FileChange& change, const FileAsRead& read,
                 const EditResult& edited) {
  const AliasRecord* before = read.records();
  const size_t old_count = read.count();
  const size_t new_count = edited.Lines.size();
  // A record may stay unwritten only when it has the same bytes and the same place; one that moved
  // differs from what the file holds at its new number.
  const auto same = [&](size_t i) {
    return edited.Lines[i].From == static_cast<RecordNo>(i + 1) &&
           !edited.ChangedAt(i, before);
  };
  size_t first = 0;
  while (first < old_count && first < new_count && same(first)) ++first;
  const EditWrite write = {&edited, before, first};
  if (new_count == old_count) {
    // An edit can leave every record as it was without being Unchanged, as when a line is only
    // written differently; then there is nothing to write.
    if (first == new_count) return Status();
    // With records 3 and 7 of ten changed, first is 2 and last goes back to 6, so five records are
    // written from number 3. The walk back needs no lower bound, since the record at first is
    // known to differ.
    size_t last = new_count - 1;
    while (same(last)) --last;
    return change.Rewrite(static_cast<RecordNo>(first + 1), last - first + 1,
                          false, MakeEditedRecord, &write);
  }
  // When the count changes, everything from the first difference on is written. Deleting record 4
  // of ten gives first 3 and six records from number 4; adding an eleventh gives first 10 and one
  // record; deleting only the last ones gives no records to write, just a new end.
  return change.Rewrite(static_cast<RecordNo>(first + 1), new_count - first,
                        true, MakeEditedRecord, &write);
}

// One edit: its options, its private folder and what it keeps there.
class EditSession {
 public:
  EditSession(const ToolOptions& options, const CodePage& page)
      : options_(options), page_(page) {
    format_ = options.format == "csv" ? EditFormat::Csv : EditFormat::Text;
  }
  int Run();

 private:
  bool MakeFolder();
  int KeepText(const std::string& why, int status);
  int Discard(int status);
  int EditLoop(FileAsRead& read, std::vector<Finding>& findings);

  // Held by reference, as the code page is: both must outlive the session.
  const ToolOptions& options_;
  const CodePage& page_;
  EditFormat format_;
  bool terminal_ = false;
  EditorChoice editor_;
  AliasFile file_;
  // Null without --lock, and again once the loop has taken it over to apply an edit.
  std::unique_ptr<FileChange> held_;  // --lock: the change held throughout
  std::string folder_;
  std::string text_path_;
  // The name alone, to be joined to folder_, while text_path_ is a whole path.
  std::string copy_name_;
  const FileAsRead* read_ = nullptr;  // the file as the text shows it
};

// Sets the folder and the names in it, which KeepText and Discard rely on, so it must succeed
// before either is called. The text is named after the file: /srv/users.dat gives users.dat.txt,
// or users.dat.csv for CSV, and the copy users.dat.as-read.
bool EditSession::MakeFolder() {
  int error = MakePrivateFolder("quillonctl-edit-", &folder_);
  if (error != 0) {
    Complain(options_.file,
             std::string("no private folder can be made for the text: ") +
                 strerror(error));
    return false;
  }
  std::string base = options_.file;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  copy_name_ = base + ".as-read";
  text_path_ =
      folder_ + "/" + base + (format_ == EditFormat::Csv ? ".csv" : ".txt");
  return true;
}

// Ends the session with the operator's text left in the folder, beside the bytes its record
// numbers refer to. Needs read_ to be set, so it is for EditLoop and not for Run. The status comes
// back as given, except that a success becomes StatusFileError when the copy cannot be written.
int EditSession::KeepText(const std::string& why, int status) {
  // The copy of the file as read is made only now: an edit applied would
  // remove it at once, and it is as large as the file.
  const int error = WritePrivateFile(folder_ + "/" + copy_name_, read_->Bytes);
  if (error != 0) {
    Complain(folder_ + "/" + copy_name_, strerror(error));
    if (status == StatusDone) status = StatusFileError;
  }
  Complain(options_.file, why + "; the text is kept in " + text_path_);
  return status;
}

// The files go before the folder that holds them. The copy may not exist, since only KeepText
// makes it. The status is handed through, so that a caller can return the call itself.
int EditSession::Discard(int status) {
  RemovePrivateFile(folder_, copy_name_);
  RemovePrivateFile(folder_, text_path_.substr(folder_.size() + 1));
  RemovePrivateFolder(folder_);
  return status;
}

int EditSession::Run() {
  terminal_ = OperatorAtTerminal();
  editor_ = ChooseEditor(EnvironmentValue, ProgramInPath);
  // An editor picked by default would wait for an operator who is not there; one named by a
  // variable may be a script, so it runs without a terminal too.
  if (editor_.From.empty() && !terminal_) {
    Complain("edit",
             "no editor is set (QUILLON_EDITOR, VISUAL or EDITOR), and "
             "without a terminal none is chosen");
    return StatusUsage;
  }
  if (editor_.Command.empty()) {
    Complain("edit",
             "no editor is set (QUILLON_EDITOR, VISUAL or EDITOR) and none "
             "of sensible-editor, editor and vi is installed");
    return StatusUsage;
  }
  UsePath(file_, options_.file);
  FileAsRead read;
  std::vector<Finding> findings;
  int status = StatusDone;
  if (options_.lock) {
    held_ = std::make_unique<FileChange>(file_, OpenMode::ReadWrite, false);
    if (!held_->status().ok()) {
      // Copied before the reset, since the change that holds the status is gone after it.
      const Status failed = held_->status();
      held_.reset();
      if (failed.kind == Status::CannotOpen && failed.missing) {
        Complain(options_.file, "no such file; edit never makes one");
        return StatusFileError;
      }
      return FileFailure(options_.file, failed);
    }
    FileReading reading(*held_);
    if (!ReadForEdit(options_.file, page_, reading, &read, &findings,
                     &status)) {
      held_->End(Status());
      return status;
    }
    // Nothing is written while the editor runs: the operator may stop it,
    // or end it, as any other.
    held_->ReleaseSignals();
  } else {
    // Opened for writing as well, though nothing is written here, so that a file which cannot be
    // opened that way ends the command before the operator has typed anything.
    FileReading reading(file_, OpenMode::ReadWrite, ReadingLock::WholeReading);
    if (reading.status().kind == Status::CannotOpen &&
        reading.status().missing) {
      Complain(options_.file, "no such file; edit never makes one");
      return StatusFileError;
    }
    if (!reading.status().ok()) {
      return FileFailure(options_.file, reading.status());
    }
    if (!ReadForEdit(options_.file, page_, reading, &read, &findings,
                     &status)) {
      return status;
    }
    // Closed before the editor starts, so that without --lock other programs can use the file
    // meanwhile; the Compare in the loop finds out whether they changed it.
    const Status closed = reading.Close();
    if (!closed.ok()) return FileFailure(options_.file, closed);
  }
  if (!MakeFolder()) return StatusFileError;
  return EditLoop(read, findings);
}

// Each round runs the editor, reads the text back and parses it against read. A round ends the
// session, or goes on with a new text: the operator's own with its errors marked, or one merged
// onto the file as it is now. In the second case read and findings are replaced together, and
// read_, which points to read, follows them, so the text's numbers and the copy KeepText writes
// belong to the same state.
int EditSession::EditLoop(FileAsRead& read, std::vector<Finding>& findings) {
  std::string text;
  AppendEditText(format_, page_, options_.file, read.records(), read.count(),
                 findings, &text);
  read_ = &read;
  // What the editor is given is known by its length and hash: the text
  // read back goes into the same buffer.
  size_t shown_size = 0;
  XXH64_hash_t shown_hash = 0;
  // The length and hash are of the text handed over last, so each text meant for the editor has to
  // be written through here; otherwise text_changed would compare with an older one.
  const auto show = [&]() {
    shown_size = text.size();
    shown_hash = XXH3_64bits(text.data(), text.size());
    return WritePrivateFile(text_path_, text);
  };
  // The text again, for the editor; a status, or -1 to go on.
  const auto show_again = [&]() {
    // A failure here ends the session with the text kept, unlike the first show below, where the
    // operator has not yet written a word and the folder is simply removed.
    const int failed = show();
    if (failed == 0) return -1;
    return KeepText(
        std::string("the text cannot be written: ") + strerror(failed),
        StatusFileError);
  };
  int error = show();
  if (error != 0) {
    Complain(text_path_, strerror(error));
    return Discard(StatusFileError);
  }
  bool retry = false;  // the text is the operator's own, with its errors
  for (;;) {
    if (terminal_) {
      fprintf(stderr, "quillonctl: waiting for the editor (%s) to close %s\n",
              editor_.Command.c_str(), text_path_.c_str());
    }
    const std::vector<std::string> words =
        EditorArguments(editor_.Command, text_path_);
    // Holds pointers into words, which must therefore stay untouched until the program has ended;
    // the null pointer closes the list, as an argument vector needs.
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const ProgramEnd end = RunProgram(argv.data());
    const double seconds = std::chrono::duration<double>(
                               std::chrono::steady_clock::now() - started)
                               .count();
    if (end.StartError != 0) {
      return KeepText("the editor '" + editor_.Command +
                          "' cannot be run: " + strerror(end.StartError),
                      StatusRefused);
    }
    // Another name for the same buffer: from here on the text shown is gone, and only its length
    // and hash tell whether it was edited.
    std::string& edited_text = text;
    edited_text.clear();
    error = ReadWholeSource(text_path_.c_str(), &edited_text);
    if (error != 0) {
      return KeepText(
          std::string("the text cannot be read back: ") + strerror(error),
          StatusFileError);
    }
    const bool text_changed =
        edited_text.size() != shown_size ||
        XXH3_64bits(edited_text.data(), edited_text.size()) != shown_hash;
    // Looked at before the editor's own end, so that a hang-up or a request to end stops the
    // session whatever status the editor gave, and no question is put to a terminal that may be
    // gone.
    if (end.HangUp != 0) {
      return KeepText(
          std::string(end.HangUp == SIGHUP ? "hung up" : "told to end") +
              " while the editor ran; nothing applied",
          StatusRefused);
    }
    // A failed editor counts as the operator calling the edit off, as :cq in vim does, so the text
    // is not parsed even when it was changed.
    if (!end.Exited || end.ExitStatus != 0) {
      const std::string how =
          end.Exited
              ? "the editor ended with status " + std::to_string(end.ExitStatus)
              : "the editor was ended by signal " + std::to_string(end.Signal);
      if (!text_changed) {
        Complain(options_.file, how + "; nothing applied");
        return Discard(StatusRefused);
      }
      return KeepText(how + "; nothing applied", StatusRefused);
    }
    // The text shown had errors, so saving it untouched would only bring the same ones back; this
    // is the way out of the loop.
    if (retry && !text_changed) {
      return KeepText("the text was saved as it was; nothing applied",
                      StatusRefused);
    }
    EditResult result = ParseEditText(format_, page_, edited_text,
                                      read.records(), read.count(), findings);
    // Unchanged is about the lines and not the bytes: a text that differs only outside them may
    // still end here, which is why the hint below asks for text_changed as well.
    if (result.Errors.empty() && result.Unchanged) {
      if (terminal_ && !text_changed && seconds < 1.0) {
        Complain("edit",
                 "the editor came back at once, with nothing changed; one "
                 "that works in the background must be told to wait "
                 "(code --wait, gedit -s, subl -w)");
      }
      Print(options_.file + ": no changes\n");
      Discard(StatusDone);
      return FinishOutput() ? StatusDone : StatusFileError;
    }
    // An emptied text looks more like a slip than a wish to delete everybody. Standing before the
    // question about deletions, this refusal holds with --yes too.
    if (result.Errors.empty() && result.Lines.empty()) {
      return KeepText(
          "no record lines are left; nothing applied (quillonctl delete "
          "removes users)",
          StatusRefused);
    }
    if (!result.Errors.empty()) {
      for (const EditError& problem : result.Errors) {
        Complain(problem.Line > 0
                     ? text_path_ + ":" + std::to_string(problem.Line)
                     : text_path_,
                 problem.Text);
      }
      // Without a terminal there is nobody to ask, and the errors have been printed with their
      // lines, so the text is kept for a later try.
      if (!terminal_) return KeepText("nothing applied", StatusRefused);
      const char answer =
          Ask("(e)dit again / (k)eep the text and quit / (d)iscard? ");
      if (answer == 'e' || answer == 'E') {
        // MarkErrors returns a new string, so assigning it to the buffer edited_text names is
        // sound; from here on edited_text reads as the marked text.
        text = MarkErrors(edited_text, result.Errors);
        const int status = show_again();
        if (status >= 0) return status;
        retry = true;
        continue;
      }
      if (answer == 'd' || answer == 'D') {
        Complain(options_.file, "discarded; nothing applied");
        return Discard(StatusRefused);
      }
      return KeepText("nothing applied", StatusRefused);
    }

    const EditCounts counts = CountEdit(read, result);
    // Asks only above one half: of ten records, five deleted pass (10 > 10 is false) and six do
    // not (12 > 10).
    if (counts.Deleted * 2 > read.count()) {
      const std::string many = std::to_string(counts.Deleted) + " of the " +
                               std::to_string(read.count()) + " records";
      if (terminal_ && !options_.yes) {
        const char answer = Ask("delete " + many + "? [y/N] ");
        if (answer != 'y' && answer != 'Y') {
          return KeepText("not confirmed; nothing applied", StatusRefused);
        }
      } else if (!options_.yes) {
        return KeepText(
            "the edit deletes " + many + ", which needs --yes; nothing applied",
            StatusRefused);
      }
    }
    if (options_.verbose) PrintEach(page_, read, result);
    const std::string summary =
        SummaryLine(options_.file, counts, read.count(), result.Lines.size());
    // Stops before the change is opened, so a dry run does not compare the file with the copy and
    // says nothing of changes made meanwhile. The text is kept, and the status is that of success.
    if (options_.dry_run) {
      Print(summary);
      if (!FinishOutput()) return StatusFileError;
      return KeepText("nothing applied (--dry-run)", StatusDone);
    }

    // With --lock the change opened at the start is used, its signals held again now that writing
    // begins. Otherwise a new one is opened here, and the file may have changed since it was read.
    // The move leaves held_ null, so a later round opens its own.
    std::unique_ptr<FileChange> change = std::move(held_);
    if (change == nullptr) {
      change = std::make_unique<FileChange>(file_, OpenMode::ReadWrite);
    } else {
      change->HoldSignals();
    }
    if (!change->status().ok()) {
      Complain(options_.file, StatusWords(change->status()));
      return KeepText("nothing applied", StatusFileError);
    }
    // Made under the change's lock, so that what it finds still holds when ApplyEdit writes: that
    // writes only from the first difference on and relies on the rest of the file being as read.
    Status outcome = change->Compare(read.Bytes.data(),
                                     static_cast<int64_t>(read.Bytes.size()));
    if (outcome.kind == Status::Changed) {
      Complain(options_.file, "changed by another program since it was read");
      FileAsRead now;
      std::vector<Finding> now_findings;
      int status = StatusDone;
      bool reopen = false;
      if (terminal_) {
        reopen = Ask("(r)eopen on the file as it is now, your edits "
                     "applied again / (k)eep the text and quit? ") == 'r';
      }
      if (reopen) {
        // Read through the change that has just compared the file, before it is ended, so that the
        // new state is taken under the same lock.
        FileReading reading(*change);
        if (!ReadForEdit(options_.file, page_, reading, &now, &now_findings,
                         &status)) {
          change->End(Status());
          return KeepText("nothing applied", status);
        }
      }
      // Ended with nothing written, before the merge and the next round, so that the file is not
      // locked while the editor runs again.
      EndChange(options_.file, *change, Status());
      if (!reopen) return KeepText("nothing applied", StatusRefused);
      size_t conflicts = 0;
      // result names its records by their numbers in the old state, so the merge needs read as it
      // still is; the new state may replace it only afterwards.
      text =
          MergeEdit(format_, page_, options_.file, read.records(), read.count(),
                    result, now.records(), now.count(), &conflicts);
      if (conflicts > 0) {
        Complain(options_.file, std::to_string(conflicts) +
                                    " records conflict; see the #! CONFLICT "
                                    "lines");
      }
      read = std::move(now);
      findings = std::move(now_findings);
      RemovePrivateFile(folder_, copy_name_);
      const int shown = show_again();
      if (shown >= 0) return shown;
      // The merged text is a new proposal and not one with errors: saved as it is, it goes on to
      // be parsed and applied instead of being refused as untouched.
      retry = false;
      continue;
    }
    if (outcome.ok()) outcome = ApplyEdit(*change, read, result);
    // EndChange is called after a failed write too, and is told the outcome; what it returns, not
    // what ApplyEdit returned, decides whether the edit counts as applied.
    outcome = EndChange(options_.file, *change, outcome);
    // A journal that could not be created gets words of its own, with EEXIST set apart because
    // something already stands in its place.
    if (outcome.kind == Status::IoFailed && outcome.step == FileStep::Journal &&
        outcome.call == FileCall::Create) {
      // An edit may rewrite the whole file: it is never made unprotected.
      const std::string why =
          outcome.error == EEXIST
              ? JournalPlaceWords(*change)
              : std::string("no journal can be made in its folder (") +
                    strerror(outcome.error) + ")";
      return KeepText(why + "; nothing applied", StatusFileError);
    }
    if (!outcome.ok()) {
      Complain(options_.file, StatusWords(outcome));
      return KeepText("nothing applied", StatusFileError);
    }
    // Printed only once the change has ended well, so the summary speaks of what is in the file.
    // If the output then fails, the status says so, but the edit stays applied.
    Print(summary);
    Discard(StatusDone);
    return FinishOutput() ? StatusDone : StatusFileError;
  }
}

}  // namespace

// An encoding that cannot be opened ends the command before the file is touched. page is declared
// before session because the session keeps a reference to it.
int RunEdit(const ToolOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return StatusUsage;
  EditSession session(options, page);
  return session.Run();
}
