// What an open of the data file found at its journal's place, and what it
// did with it: the words belong to each front end, which is told of every
// finding it should report through the notice it sets.
#ifndef QUILLON_DATAFILE_JOURNAL_NOTE_H_
#define QUILLON_DATAFILE_JOURNAL_NOTE_H_

#include <cstdint>

enum class JournalFinding : uint8_t {
  None,        // nothing there
  Valid,       // a whole journal of the file as it is: rolled back
  Torn,        // a journal of ours never finished, or emptied: its change
               // never began; removed where this user may
  Unfit,       // a whole journal that names another file or another state
               // of it (a copy of its folder, a backup restored over it)
  Unreadable,  // a file of a user who may change the data file, which this
               // user may not read: it may hold an interrupted change
  Link,        // a symbolic link
  Folder,
  Socket,
  Fifo,
  Device,
  HardLinked,  // a file with more than one name
  Foreign,     // a file of a user who may not change the data file
  NotJournal,  // a file that does not begin as a journal does
  Shared,      // a file that ACL entries let others than its owner write
  Moved,       // a change's own journal moved away before it committed:
               // made void all the same; what stands there is another's
};

// What was done with what was found.
enum class JournalDeed : uint8_t {
  Left,        // left alone
  RolledBack,  // a journal that did not fit rolled back, as asked
  Discarded,   // a journal that did not fit removed, as asked
};

struct JournalNote {
  JournalFinding Finding = JournalFinding::None;
  JournalDeed Deed = JournalDeed::Left;
  unsigned Owner = 0;  // the owner of the file found
};

// What a change's open does with a journal that does not fit.
enum class UnfitJournal : uint8_t { Leave, RollBack, Discard };

// Tells whether the front end hears of a finding: everything but nothing
// at all, a journal rolled back as every interrupted change is, and a torn
// one (harmless, and named when it blocks a change).
inline bool WorthSaying(const JournalNote& note) {
  return note.Finding != JournalFinding::None &&
         note.Finding != JournalFinding::Valid &&
         note.Finding != JournalFinding::Torn;
}

// What was found and what was done, in the words both programs use: "a
// symbolic link", "; left alone". A Foreign file's owner is the front
// end's to add.
const char* FindingWords(JournalFinding finding);
const char* DeedWords(JournalDeed deed);

class AliasFile;

// Called with each finding worth saying, as the open that made it ends.
using JournalNotice = void (*)(const AliasFile& file, const JournalNote& note);

// Notes in file what stands at its journal's place, and tells the file's
// notice (AliasFile::set_journal_notice) once: a program opens the file
// many times (the editor for every step of its dialogue, a reading for each
// block), and what stands there stays.
void TellJournalNote(AliasFile& file, const JournalNote& note);

#endif  // QUILLON_DATAFILE_JOURNAL_NOTE_H_
