// Texts kept from earlier edits, and what stands beside them: said where
// they wait when the file is edited again, and taken up against the state
// of the file their first line names, by --resume or when a text of
// another state is saved over the one shown. Whatever a private folder
// holds besides the text and the copy as read (an editor's rescue of
// unsaved work, a swap file, a copy the operator made) is the operator's:
// it is named, and kept.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/edit/edit_conflict.h"
#include "ctl/edit/edit_session.h"
#include "ctl/text/record_fields.h"
#include "system/private_folder.h"
#include "system/source_reading.h"

namespace {

const char* const FolderPrefix = "quillonctl-edit-";
const char* const CopyEnding = ".as-read";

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

bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() >= end.size() &&
         name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// A name from a folder, as a message shows it: quoted, and a byte that
// does not show as itself written \xNN.
std::string Shown(const std::string& name) {
  static const char Digits[] = "0123456789abcdef";
  std::string shown = "'";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\' || c == '\'') {
      shown += "\\x";
      shown += Digits[byte >> 4];
      shown += Digits[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

// The state the text at path names, from its head alone: a text may hold
// every user.
bool StateOfText(const std::string& path, TextState* state) {
  std::string head;
  return ReadSourceHead(path.c_str(), 2 * PathLimit, &head) == 0 &&
         ReadTextState(head, state);
}

// What a private folder holds: the texts of this file (each with a state
// line that names it), the copies as read, and everything else.
struct KeptFolder {
  std::vector<std::string> Texts;
  std::vector<std::string> Copies;
  std::vector<std::string> Others;
  bool OfAnotherFile = false;  // a text in it names another file
};

KeptFolder Survey(const std::string& folder, const std::string& file) {
  KeptFolder kept;
  std::vector<std::string> names = FolderEntries(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    TextState state;
    if (EndsWith(name, CopyEnding)) {
      kept.Copies.push_back(name);
    } else if (!StateOfText(folder + "/" + name, &state)) {
      kept.Others.push_back(name);
    } else if (state.Path == file) {
      kept.Texts.push_back(name);
    } else {
      kept.OfAnotherFile = true;
    }
  }
  return kept;
}

// Whether folder is one of an edit of the file named base: a text in it
// names the file, or, when every text is gone, its copy as read bears the
// file's name.
bool OfTheFile(const KeptFolder& kept, const std::string& copy_name) {
  if (!kept.Texts.empty()) return true;
  if (kept.OfAnotherFile) return false;
  return std::find(kept.Copies.begin(), kept.Copies.end(), copy_name) !=
         kept.Copies.end();
}

std::string ConflictWords(size_t conflicts) {
  return conflicts > 0 ? "; " + std::to_string(conflicts) +
                             " records conflict, see the #! CONFLICT lines"
                       : std::string();
}

// The format of a kept text: CSV when its name says so or its first line
// after the state line is the CSV header.
EditFormat FormatOfText(const std::string& path, const std::string& text) {
  if (NameOfPath(path).find(".csv") != std::string::npos)
    return EditFormat::Csv;
  return WithoutStateLines(text).rfind(CsvHeading(), 0) == 0 ? EditFormat::Csv
                                                             : EditFormat::Text;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameState(const TextState& a, const TextState& b) {
  return a.Path == b.Path && a.Records == b.Records && a.Checksum == b.Checksum;
}

// Says where texts kept from earlier edits of this file wait, and what
// else their folders hold.
void EditSession::SayKeptTexts() {
  for (const std::string& folder : FindPrivateFolders(FolderPrefix)) {
    const KeptFolder kept = Survey(folder, absolute_);
    if (!OfTheFile(kept, CopyNameOf(options_.file))) continue;
    for (const std::string& name : kept.Texts) {
      const std::string path = folder + "/" + name;
      Complain(options_.file, "a text kept from an earlier edit is in " + path +
                                  ", " + AgeWords(SecondsSinceChange(path)) +
                                  " old; quillonctl edit " + options_.file +
                                  " --resume " + path + " takes it up");
    }
    for (const std::string& name : kept.Others) {
      Complain(options_.file,
               folder + " also holds " + Shown(name) + ", " +
                   AgeWords(SecondsSinceChange(folder + "/" + name)) +
                   " old, which is no text of quillonctl edit (an editor's "
                   "rescue or swap file, or a copy): it is kept until you "
                   "remove it");
    }
  }
}

// The copy of the file in the state a text names: the one beside the text
// when it is that state's, else any kept in a private folder of this
// user's; empty when none is. Beside a text the operator moved out of its
// folder, only the copy named after the file is taken, as before: any
// other name there could be anyone's. copy receives the bytes of the one
// found, which are read once.
std::string EditSession::FindCopyAsRead(const TextState& state,
                                        const std::string& first,
                                        FileAsRead* copy) const {
  const auto holds = [&](const std::string& path) {
    return ReadWholeSource(path.c_str(), &copy->Bytes) == 0 &&
           copy->Bytes.size() == state.Records * sizeof(AliasRecord) &&
           ChecksumOf(*copy) == state.Checksum;
  };
  std::vector<std::string> folders;
  if (IsPrivateFolder(RealPathOf(first), FolderPrefix)) {
    folders.push_back(first);
  } else if (holds(first + "/" + CopyNameOf(options_.file))) {
    return first + "/" + CopyNameOf(options_.file);
  }
  for (const std::string& folder : FindPrivateFolders(FolderPrefix)) {
    if (folder != first) folders.push_back(folder);
  }
  for (const std::string& folder : folders) {
    for (const std::string& name : FolderEntries(folder)) {
      if (EndsWith(name, CopyEnding) && holds(folder + "/" + name)) {
        return folder + "/" + name;
      }
    }
  }
  return "";
}

// Parses text against base, the copy as read of the state it names, and
// merges its edits into the file as it is now: false, once the errors are
// said, when it does not parse.
bool EditSession::MergeFromCopy(const std::string& text, const FileAsRead& base,
                                const std::string& shown_as,
                                std::string* merged, size_t* conflicts) {
  const EditResult result =
      ParseEditText(format_, page_, text, base.records(), base.count(), {});
  if (!result.Errors.empty()) {
    for (const EditError& problem : result.Errors) {
      Complain(problem.Line > 0
                   ? shown_as + ": " + LineWords(text, problem.Line)
                   : shown_as,
               EditErrorWords(problem));
    }
    Complain(shown_as, "mend the text before it is taken up; nothing applied");
    return false;
  }
  *merged =
      MergeEdit(format_, page_, options_.file, base.records(), base.count(),
                result, read_.records(), read_.count(), conflicts);
  return true;
}

// --resume: a kept text taken up where it was left. Against the file as it
// was read, unchanged since, it is checked and applied as an edit; against
// a file changed since, it is applied again to the file as it is now, as a
// conflict reopened, and shown to the operator first.
EditStep EditSession::Resume() {
  const std::string& path = options_.resume;
  std::string kept;
  const int error = ReadWholeSource(path.c_str(), &kept);
  TextState state;
  if (error != 0) {
    Complain(path, strerror(error));
    return ExitStatus::FileError;
  }
  if (!ReadTextState(kept, &state)) {
    Complain(path,
             "a text without its state line (#! state: ...), which names the "
             "file and the state it was read from: it cannot be taken up; "
             "nothing applied");
    return ExitStatus::Refused;
  }
  if (state.Path != absolute_) {
    Complain(path, "was read from " + state.Path + ", not from " +
                       options_.file + "; nothing applied");
    return ExitStatus::Refused;
  }
  format_ = FormatOfText(path, kept);
  // A text in a private folder of an earlier edit goes on there, beside
  // whatever else the folder holds; one the operator moved elsewhere is
  // only read, and the edit gets a folder of its own, so that nothing
  // beside it is ever written or removed.
  const std::string folder = FolderOfPath(path);
  if (IsPrivateFolder(RealPathOf(folder), FolderPrefix)) {
    folder_ = folder;
    text_path_ = path;
    copy_name_ = CopyNameOf(options_.file);
    for (const std::string& name : FolderEntries(folder_)) {
      if (name != NameOfPath(path) && !EndsWith(name, CopyEnding)) {
        found_.push_back(name);
      }
    }
    std::sort(found_.begin(), found_.end());
  } else if (!MakeFolder()) {
    return ExitStatus::FileError;
  }
  if (ChecksumOf(read_) == state.Checksum && read_.count() == state.Records) {
    return ResumeUnchanged(kept);
  }
  return ResumeChanged(kept, state);
}

// A kept text of the file unchanged since: checked and applied as an edit.
EditStep EditSession::ResumeUnchanged(const std::string& kept) {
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
EditStep EditSession::ResumeChanged(const std::string& kept,
                                    const TextState& state) {
  const std::string& path = options_.resume;
  // Nothing of the operator's own folder is removed.
  const auto refused = [&] {
    return text_path_ == path ? ExitStatus::Refused
                              : Discard(ExitStatus::Refused);
  };
  FileAsRead base;
  const std::string copy = FindCopyAsRead(state, FolderOfPath(path), &base);
  if (copy.empty()) {
    Complain(path,
             "the file changed since the text was read, and no copy of it "
             "as read is kept (" +
                 FolderOfPath(path) + "/" + CopyNameOf(options_.file) +
                 " is gone or of another state): the text cannot be applied "
                 "again; nothing applied");
    return refused();
  }
  std::string merged;
  size_t conflicts = 0;
  if (!MergeFromCopy(kept, base, path, &merged, &conflicts)) return refused();
  Complain(options_.file,
           "changed since the text was read: your edits are applied again "
           "to it as it is now" +
               ConflictWords(conflicts));
  // The copy is of no use once the text names the state as it is now,
  // unless something else of the folder's may need it.
  if (text_path_ == path && found_.empty()) {
    RemovePrivateFile(folder_, NameOfPath(copy));
  }
  const EditStep shown = Show(merged);
  return !shown.goes_on() ? shown : EditLoop(true);
}

// The text saved names another state of the file than the one shown (an
// older text pasted or copied over it): it is applied only against that
// state, merged as --resume merges it and shown first, never blind.
EditStep EditSession::TakeUpOtherState(const TextState& named) {
  if (named.Path != absolute_) {
    return KeepText("the text saved was read from " + named.Path +
                        ", not from this file; nothing applied",
                    ExitStatus::Refused);
  }
  if (merged_from_.Records == named.Records &&
      merged_from_.Checksum == named.Checksum && !merged_from_.Path.empty()) {
    return KeepText(
        "the text saved is again one of the state it was merged from; "
        "nothing applied",
        ExitStatus::Refused);
  }
  FileAsRead base;
  const std::string copy = FindCopyAsRead(named, folder_, &base);
  const std::string when =
      "the text saved was made from another state of "
      "the file (" +
      std::to_string(named.Records) + " records) than the one shown";
  if (copy.empty()) {
    return KeepText(when +
                        ", and no copy of the file in that state is kept, so "
                        "what its record numbers name is not known; nothing "
                        "applied",
                    ExitStatus::Refused);
  }
  std::string merged;
  size_t conflicts = 0;
  if (!MergeFromCopy(text_, base, text_path_, &merged, &conflicts)) {
    return KeepText("nothing applied", ExitStatus::Refused);
  }
  Complain(options_.file,
           when +
               ": its edits are applied again to the file as it is now, "
               "for you to look over" +
               ConflictWords(conflicts));
  merged_from_ = named;
  shown_ = ShownLines();
  const EditStep shown = Show(merged);
  return !shown.goes_on() ? shown : EditStep::EditAgain();
}

// What this edit made goes; what stood in a folder it took up (found_) is
// kept, with the copies as read its texts may need, and said.
ExitStatus EditSession::Discard(ExitStatus status) {
  if (found_.empty()) {
    RemovePrivateFolder(folder_);
    return status;
  }
  std::string kept;
  for (const std::string& name : FolderEntries(folder_)) {
    if (EndsWith(name, CopyEnding)) continue;
    if (std::binary_search(found_.begin(), found_.end(), name)) {
      kept += (kept.empty() ? "" : ", ") + Shown(name);
    } else {
      RemovePrivateFile(folder_, name);  // the text, or its editor's files
    }
  }
  if (!kept.empty()) {
    Complain(options_.file, folder_ + " is kept: it holds " + kept +
                                ", which this edit did not make");
  }
  return status;
}

std::string CopyNameOf(const std::string& file) {
  std::string base = file;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  base = NameOfPath(base);
  // The text's name keeps room for its ending within a name's limit.
  if (base.size() > 200) base.resize(200);
  return base + CopyEnding;
}
