// The look at whatever stands at the place of a data file's journal, which
// lies in a folder other users may share: a journal counts only when it is
// plainly ours.
//  - Its owner could have made the change itself: root, the data file's
//    owner, or a user who may write the data file through its group or
//    other bits. Whatever else stands there (another user's file, a link, a
//    socket, a folder, a FIFO, a device, a file of several names) is never
//    opened for reading into the data file, never written, never removed.
//  - It is a regular file of one name, opened without following a link and
//    judged by the descriptor read.
//  - It begins with the journal's magic, or is empty; a file of ours that
//    is not whole (short, or its checksum wrong) was torn before it was
//    synced, so its change never began, and it may be removed.
//  - A whole journal fits the file only when it names its inode, the
//    file's length lies between the length before the change and the one
//    it makes, and the record before the saved bytes is the one it saved
//    beside them; its counts are bounded by those lengths. One that does
//    not fit names another file, or another state of this one (a copy of
//    a folder taken mid-change, a backup restored over the file): it is
//    left for an operator to roll back or discard.
#ifndef QUILLON_DATAFILE_JOURNAL_SITE_H_
#define QUILLON_DATAFILE_JOURNAL_SITE_H_

#include "datafile/journal.h"
#include "datafile/journal_note.h"
#include "datafile/status.h"
#include "system/descriptor.h"

class AliasFile;

class JournalSite {
 public:
  JournalSite() = default;
  JournalSite(const JournalSite&) = delete;
  JournalSite& operator=(const JournalSite&) = delete;

  // Looks at what stands at the journal's place of file, as file is now,
  // reading a journal through block.
  Status Look(AliasFile& file, RecordBlock& block);
  JournalFinding finding() const { return finding_; }
  unsigned owner() const { return owner_; }
  // Whether a whole journal's counts are those a change could have made:
  // only such a one is rolled back, even when it does not fit.
  bool bounded() const { return bounded_; }

  // Writes the old bytes of a whole journal (Valid, or Unfit as an
  // operator asks) back into file, restores its length and syncs it.
  Status CopyBack(AliasFile& file, RecordBlock& block);

  // Ends the journal as a commit does (ClearJournal): made void through
  // the descriptor Look opened and checked, where this user may write it,
  // then removed where its path still names it. Fails when neither can be
  // done: the journal stays whole.
  Status Clear(const char* path, JournalEnd& end);

  // Removes a torn journal where this user may; removed tells whether it
  // went. One that stays is harmless.
  void RemoveTorn(const char* path, bool& removed);

 private:
  void Close();
  Status Classify(AliasFile& file, int64_t size, RecordBlock& block);
  Status Whole(int64_t size, RecordBlock& block, bool* whole);
  Status Fit(AliasFile& file, RecordBlock& block);

  Descriptor fd_;
  bool writable_ = false;
  JournalFinding finding_ = JournalFinding::None;
  unsigned owner_ = 0;
  bool bounded_ = false;
  JournalHeader header_ = {};
  int64_t written_last_ = -1;  // what the change writes from the last
                               // piece's offset, in a journal with digests
};

#endif  // QUILLON_DATAFILE_JOURNAL_SITE_H_
