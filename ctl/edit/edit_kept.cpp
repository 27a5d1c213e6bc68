// Texts kept from earlier edits: said where they wait when the file is
// edited again, and taken up by --resume against the state of the file
// their first line names.
#include <cstring>
#include <string>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/edit/edit_conflict.h"
#include "ctl/edit/edit_session.h"
#include "system/private_folder.h"
#include "system/source_reading.h"

namespace {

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
                                    const TextState& state,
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
  const EditStep shown = Show(merged);
  return !shown.goes_on() ? shown : EditLoop(true);
}
