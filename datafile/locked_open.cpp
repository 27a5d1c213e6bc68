// Locking the data file, and rolling back or leaving alone what stands at
// its journal's place.
#include "datafile/locked_open.h"

#include <errno.h>

#include <cstring>

#include "datafile/journal_site.h"
#include "system/file_io.h"

namespace {

JournalNotice notice = nullptr;

void Note(AliasFile& file, JournalFinding finding, JournalDeed deed,
          unsigned owner) {
  const JournalNote note = {finding, deed, owner};
  file.set_journal_note(note);
  if (notice != nullptr && WorthSaying(note)) notice(file, note);
}

// Under file's exclusive lock: rolls back a journal that fits, removes a
// torn one, and does with one that does not fit as unfit says.
Status Recover(AliasFile& file, UnfitJournal unfit) {
  JournalSite site;
  Status status = site.Look(file);
  if (!status.ok()) return status;
  JournalFinding finding = site.finding();
  JournalDeed deed = JournalDeed::Left;
  bool emptied = false;
  switch (finding) {
    case JournalFinding::Unreadable:
      return Status::Refused(Status::Interrupted);
    case JournalFinding::Valid:
      status = site.CopyBack(file);
      if (status.ok()) status = site.Clear(file.journal_path(), emptied);
      break;
    case JournalFinding::Unfit:
      if (unfit == UnfitJournal::RollBack) status = site.CopyBack(file);
      if (status.ok() && unfit != UnfitJournal::Leave) {
        status = site.Clear(file.journal_path(), emptied);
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
  if (emptied) finding = JournalFinding::Torn;
  Note(file, finding, deed, site.owner());
  return status;
}

// Rolls back an interrupted change for a reader that holds no lock: under
// an exclusive lock of the file open for writing, which this open is or a
// second one for the recovery alone.
Status RecoverAsWriter(AliasFile& file) {
  if (file.writable()) {
    const Status status = file.Lock(true);
    return status.ok() ? Recover(file, UnfitJournal::Leave) : status;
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
  if (status.ok()) status = Recover(writer, UnfitJournal::Leave);
  return status;
}

// A shared lock, with the file as no interrupted change left it.
Status LockShared(AliasFile& file) {
  // One roll-back, then one more look: a journal found again at once is a
  // change interrupted again, and the reading does not wait on it.
  for (int round = 0; round < 2; ++round) {
    Status status = file.Lock(false);
    JournalSite site;
    if (status.ok()) status = site.Look(file);
    if (!status.ok()) return status;
    JournalFinding finding = site.finding();
    if (finding == JournalFinding::Unreadable) {
      return Status::Refused(Status::Interrupted);
    }
    // No change is under way while the shared lock is held, so a torn
    // journal is one a change left when it was killed: it goes.
    if (finding == JournalFinding::Torn) {
      bool removed = false;
      site.RemoveTorn(file.journal_path(), removed);
      if (removed) finding = JournalFinding::None;
    }
    if (finding != JournalFinding::Valid) {
      Note(file, finding, JournalDeed::Left, site.owner());
      return status;
    }
    // A shared lock made exclusive in place could wait for another reader
    // doing the same, for ever: it is let go first.
    status = file.Unlock();
    if (status.ok()) status = RecoverAsWriter(file);
    if (!status.ok()) return status;
  }
  return Status::Io(EBUSY, FileCall::Lock, FileStep::Recovery);
}

}  // namespace

void SetJournalNotice(JournalNotice given) { notice = given; }

Status LockAndRecover(AliasFile& file, bool exclusive, bool wait,
                      UnfitJournal unfit) {
  if (!exclusive) return LockShared(file);
  const Status status = file.Lock(true, wait);
  return status.ok() ? Recover(file, unfit) : status;
}
