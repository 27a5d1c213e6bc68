// The words of what stands at a journal's place, and the notice that
// hears of it.
#include "datafile/journal_note.h"

#include "datafile/alias_file.h"

// The note is stored in file before the early returns, so it is up to date even when no notice is
// set or the finding is a quiet one.
void TellJournalNote(AliasFile& file, const JournalNote& note) {
  file.set_journal_note(note);
  const JournalNotice notice = file.journal_notice();
  if (notice == nullptr || !WorthSaying(note)) return;
  JournalNote& said = file.said_journal_note();
  // Only the last note told is compared, and all three fields count: Unfit and Left, then Unfit
  // and Discarded, is told twice. Quiet findings return above without touching said, so Unfit,
  // None, Unfit is told once.
  if (note.Finding == said.Finding && note.Deed == said.Deed &&
      note.Owner == said.Owner) {
    return;
  }
  // Set before the call, so that a notice which leads back here with the same note is not called
  // again.
  said = note;
  notice(file, note);
}

// Returns string literals, which the caller must not free.
const char* FindingWords(JournalFinding finding) {
  switch (finding) {
    case JournalFinding::None:
      return "nothing";
    case JournalFinding::Valid:
      return "the journal of an interrupted change";
    case JournalFinding::Torn:
      return "an unfinished journal that this user may not remove";
    case JournalFinding::Unfit:
      return "a journal of another file, or of this one in another state (a "
             "copy of its folder, a backup restored over it)";
    case JournalFinding::Unreadable:
      return "a journal that this user may not read";
    case JournalFinding::Link:
      return "a symbolic link";
    case JournalFinding::Folder:
      return "a folder";
    case JournalFinding::Socket:
      return "a socket";
    case JournalFinding::Fifo:
      return "a FIFO";
    case JournalFinding::Device:
      return "a device";
    case JournalFinding::HardLinked:
      return "a file with other names (hard links)";
    case JournalFinding::Foreign:
      return "a file of a user who may not change the data file";
    case JournalFinding::NotJournal:
      return "a file that is no journal";
    case JournalFinding::Shared:
      return "a file that ACL entries let others than its owner write";
    case JournalFinding::Moved:
      return "another file, or none, in the place of a change's journal, "
             "which was moved away and made void as the change committed";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "something unknown";
}

// The words open with their own semicolon, to follow FindingWords directly: "a folder; left
// alone".
const char* DeedWords(JournalDeed deed) {
  switch (deed) {
    case JournalDeed::Left:
      return "; left alone";
    case JournalDeed::RolledBack:
      return "; rolled back into the file, as asked";
    case JournalDeed::Discarded:
      return "; removed, as asked";
  }
  return "";
}
