// The rollback journal that makes a change all or nothing across a kill or
// a power cut. Before a change writes a byte of the data file, it copies the
// bytes it will overwrite or cut into a new file beside it (the data file's
// path with "-journal" after it), with a header that says where they stood,
// how long the file was and which file it was, and a checksum of it all;
// it syncs that file and its folder entry. Then it changes the data file
// and syncs it, and commits by removing the journal and syncing the folder.
//
// Whoever opens the data file next and finds a journal beside it, under
// the file's exclusive lock, knows that a change stopped half way: a valid
// journal (its checksum right, written for this very file) is rolled back,
// the old bytes written back and the length restored, synced, then the
// journal removed. A journal whose checksum is wrong was torn before it was
// synced, so the data file was never touched: it is removed. Rolling back
// twice is rolling back once, so a power cut during a recovery is mended by
// the next.
//
// The journal holds users' names: it has the data file's permissions and,
// when made by root, its owner and group, so it shows the list to no one
// who may not read the file, and anyone who may change the file may roll
// it back.
#ifndef QUILLON_DATAFILE_JOURNAL_H_
#define QUILLON_DATAFILE_JOURNAL_H_

#include <cstdint>

#include "datafile/status.h"

class AliasFile;

// What a journal says of its change; the old bytes follow it.
struct JournalHeader {
  char Magic[8];
  uint64_t Inode;     // the data file's inode number
  int64_t Length;     // the data file's length before the change
  int64_t Offset;     // where the old bytes stood in it
  int64_t Count;      // how many old bytes follow the header
  uint64_t Checksum;  // XXH3 of the header, with 0 here, and the old bytes
};

// The journal of one change of the file, written by its first step that
// writes and committed at its end.
class Journal {
 public:
  explicit Journal(AliasFile& file) : file_(file) {}
  // Closes the journal. One neither committed nor rolled back stays on the
  // disk, and the next open of the data file rolls its change back.
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Whether a journal has been written and not yet committed.
  bool active() const { return fd_ >= 0; }
  // Whether a change went ahead without a journal, since none could be
  // made beside the file (its folder is not writable).
  bool unprotected() const { return unprotected_; }
  // Makes a journal that cannot be made a failure of Begin, for a change
  // too large to go ahead unprotected.
  void Require() { required_ = true; }
  // The data file's length before the change.
  int64_t length() const { return header_.Length; }

  // Whether the bytes saved let a write of bytes from to to be undone.
  bool Covers(int64_t from, int64_t to) const;

  // Saves the bytes from to to of the data file, which is length long, in
  // a new journal, synced with its folder entry. When no journal can be
  // made beside the file, returns done and sets unprotected.
  Status Begin(int64_t length, int64_t from, int64_t to);

  // Removes the journal, synced: the change can no longer be undone.
  Status Commit();

  // Writes the saved bytes back, restores the length, syncs, and commits.
  // On a failure the journal stays, for the next open.
  Status RollBack();

 private:
  AliasFile& file_;
  int fd_ = -1;
  bool unprotected_ = false;
  bool required_ = false;
  JournalHeader header_ = {};
};

// Under file's lock: tells whether anything stands where its journal
// would.
Status FindJournal(AliasFile& file, bool& found);

// Under file's exclusive lock: rolls back the change of a valid journal
// beside it and removes any other journal. stays tells that something is
// left there that is no journal of this file and cannot be removed: the
// data file is as no change left it. Interrupted when the journal is there
// but cannot be read.
Status RecoverJournal(AliasFile& file, bool& stays);

// For a user who may read the file but not write it: whether a valid
// journal of this file stands beside it.
Status JournalIsValid(AliasFile& file, bool& valid);

#endif  // QUILLON_DATAFILE_JOURNAL_H_
