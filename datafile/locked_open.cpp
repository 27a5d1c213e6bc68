// Locking the data file, and rolling back or leaving alone what stands at
// its journal's place.
#include "datafile/locked_open.h"

#include <errno.h>

#include <cstring>

#include "datafile/journal_site.h"
#include "system/file_io.h"

namespace {

// A journal of a user who may change the file, which this user may not
// read: only that user or root can tell whether it holds a change.
Status Unreadable() {
  Status status = Status::Refused(Status::Interrupted);
  status.error = EACCES;
  return status;
}

void Note(AliasFile& file, JournalFinding finding, JournalDeed deed,
          unsigned owner) {
  TellJournalNote(file, {finding, deed, owner});
}

// Under file's exclusive lock: rolls back a journal that fits, removes a
// torn one, and does with one that does not fit as unfit says. stays tells
// that a journal rolled back could not be cleared: the file is as before
// its change, so a reading may go on, but a change may not.
Status Recover(AliasFile& file, RecordBlock& block, UnfitJournal unfit,
               bool& stays) {
  stays = false;
  JournalSite site;
  Status status = site.Look(file, block);
  if (!status.ok()) return status;
  JournalFinding finding = site.finding();
  JournalDeed deed = JournalDeed::Left;
  JournalEnd end;
  switch (finding) {
    case JournalFinding::Unreadable:
      return Unreadable();
    case JournalFinding::Valid:
      status = site.CopyBack(file, block);
      if (status.ok()) {
        status = site.Clear(file.journal_path(), end);
        stays = !status.ok();
      }
      finding = JournalFinding::None;
      break;
    case JournalFinding::Unfit:
      // Counts no change could have written are never rolled back.
      if (unfit == UnfitJournal::RollBack && !site.bounded()) break;
      if (unfit == UnfitJournal::RollBack) status = site.CopyBack(file, block);
      if (status.ok() && unfit != UnfitJournal::Leave) {
        status = site.Clear(file.journal_path(), end);
        deed = unfit == UnfitJournal::RollBack ? JournalDeed::RolledBack
                                               : JournalDeed::Discarded;
      }
      break;
    case JournalFinding::Torn: {
      bool removed = false;
      site.RemoveTorn(file.journal_path(), removed);
      if (removed) finding = JournalFinding::None;
      break;
    }
    default:
      break;
  }
  if (!status.ok()) {
    status.step = FileStep::Recovery;
    return status;
  }
  // What stays of a journal emptied is a torn one, in the next change's way.
  if (end.Emptied) finding = JournalFinding::Torn;
  if (end.Moved) finding = JournalFinding::Moved;
  Note(file, finding, deed, site.owner());
  return status;
}

// Rolls back an interrupted change for a reader that holds no lock: under
// an exclusive lock of the file open for writing, which this open is or a
// second one for the recovery alone. stays as Recover says.
Status RecoverAsWriter(AliasFile& file, RecordBlock& block, bool& stays) {
  stays = false;
  if (file.writable()) {
    const Status status = file.Lock(true);
    return status.ok() ? Recover(file, block, UnfitJournal::Leave, stays)
                       : status;
  }
  AliasFile writer;
  writer.SetPath(file.path(), strlen(file.path()));
  Status status = writer.Open(OpenMode::ReadWrite);
  if (!status.ok()) {
    if (status.kind == Status::CannotOpen && IsDeviceError(status.error)) {
      return Status::Io(status.error, FileCall::Open, FileStep::Recovery);
    }
    // This user may not write the file: it may be read once one who may
    // has rolled the change back.
    return Status::Refused(Status::Interrupted);
  }
  FileFacts read = {};
  FileFacts written = {};
  status = file.Facts(read);
  if (status.ok()) status = writer.Facts(written);
  // The path names another file now: the one open is left as it is.
  if (status.ok() && read.Inode != written.Inode) {
    status = Status::Io(ESTALE, FileCall::Open, FileStep::Recovery);
  }
  if (status.ok()) status = writer.Lock(true);
  if (status.ok()) status = Recover(writer, block, UnfitJournal::Leave, stays);
  return status;
}

// How many interrupted changes a reading rolls back, one after another,
// before it gives up on a file whose writers keep being killed.
constexpr int ReadingRounds = 100;

// What a reading says when it gives up so.
Status KeptInterrupted() {
  Status status = Status::Refused(Status::Interrupted);
  status.error = EBUSY;
  return status;
}

// A shared lock, with the file as no interrupted change left it.
Status LockShared(AliasFile& file, RecordBlock& block) {
  bool stays = false;
  // A roll-back, then another look: a journal found again is one this user
  // rolled back and may not remove, which leaves the file as it was before
  // its change, or the journal of another change interrupted meanwhile,
  // which is rolled back in turn.
  for (int round = 0; round < ReadingRounds; ++round) {
    Status status = file.Lock(false);
    JournalSite site;
    if (status.ok()) status = site.Look(file, block);
    if (!status.ok()) return status;
    JournalFinding finding = site.finding();
    if (finding == JournalFinding::Unreadable) return Unreadable();
    // No change is under way while the shared lock is held, so a torn
    // journal is one a change left when it was killed: it goes.
    if (finding == JournalFinding::Torn) {
      bool removed = false;
      site.RemoveTorn(file.journal_path(), removed);
      if (removed) finding = JournalFinding::None;
    }
    if (finding == JournalFinding::Valid && stays) {
      finding = JournalFinding::None;
    }
    if (finding != JournalFinding::Valid) {
      Note(file, finding, JournalDeed::Left, site.owner());
      return status;
    }
    // A shared lock made exclusive in place could wait for another reader
    // doing the same, for ever: it is let go first.
    status = file.Unlock();
    if (status.ok()) status = RecoverAsWriter(file, block, stays);
    // Rolled back, but not removed: enough for a reading.
    if (!status.ok() && !stays) return status;
  }
  return KeptInterrupted();
}

}  // namespace

Status LockAndRecover(AliasFile& file, RecordBlock& block, bool exclusive,
                      bool wait, UnfitJournal unfit) {
  if (!exclusive) return LockShared(file, block);
  const Status status = file.Lock(true, wait);
  bool stays = false;
  return status.ok() ? Recover(file, block, unfit, stays) : status;
}
