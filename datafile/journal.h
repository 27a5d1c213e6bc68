// The rollback journal that makes a change all or nothing across a kill or
// a power cut. Before a change writes a byte of the data file, it copies the
// bytes it will overwrite or cut into a new file beside it (the data file's
// own path, symbolic links followed, with "-journal" after it), with a
// header that says which file it was, where the bytes stood, how long the
// file was before the change and how long the change makes it, and which
// bytes stood just before the saved ones, and a checksum of it all; it
// syncs that file and its folder entry. Then it changes the data file and
// syncs it, and commits by removing the journal and syncing the folder.
//
// A change that overwrites records here and there (an apply that updates
// some users of a full file) saves just those, as pieces, each with where
// it stood.
//
// The journal also keeps a digest of what the change writes in each unit
// of the file it covers (journal_units.h), so that it is rolled back only
// into the file in a state the change could have left.
//
// The folder may be shared, so a journal counts only when it is plainly
// ours (journal_site.h): a regular file of one name, made by a user who may
// change the data file, beginning with the journal's magic; and it is
// rolled back only when it fits the file as it is now. Rolling back twice
// is rolling back once, so a power cut during a recovery is mended by the
// next. The commit makes the journal void through its own descriptor
// before its name goes, so that a journal moved away and put back can
// never undo a change reported done.
//
// The journal holds users' names: it gives no more access than the data
// file (its group, and its read and write bits; as root, its owner too),
// so it shows the list to no one who may not read the file, and anyone who
// may change the file may roll it back. Where its maker may not give it
// the file's group, only its maker may read it.
#ifndef QUILLON_DATAFILE_JOURNAL_H_
#define QUILLON_DATAFILE_JOURNAL_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_record.h"
#include "datafile/journal_codec.h"
#include "datafile/record_block.h"
#include "datafile/status.h"
#include "system/descriptor.h"

class AliasFile;
class JournalDigest;

// What stands in the way of a change's journal, when it went ahead
// without one.
enum class JournalBlock : uint8_t {
  None,
  NoRoom,    // the folder does not let this user make a file
  TooLong,   // the journal's path would be too long
  Occupied,  // something stands at its place (AliasFile::journal_note)
};

// How ending a journal left its place (ClearJournal): the journal stays
// there, void, since the folder does not let it go; or its path names
// another file, or none, which was left alone.
struct JournalEnd {
  bool Emptied = false;
  bool Moved = false;
};

// A run of records a change overwrites in place, saved in a journal of
// pieces: Count records from number First.
struct RecordRun {
  RecordNo First;
  size_t Count;
};

// The bytes a change writes, asked for by its journal before a byte of the
// file is written: those of piece number piece (0 in a journal of one
// run) from offset at of the file, count of them, into into. A reference
// to the caller's callable, as RecordMaker is (file_change.h), which must
// be a named one that outlives the journal's Begin.
class ChangeBytes {
 public:
  template <typename Fill>
  // A lambda is passed as it is. NOLINTNEXTLINE(google-explicit-constructor)
  ChangeBytes(const Fill& fill)
      : fill_(&fill),
        call_([](const void* filled, size_t piece, int64_t at,
                 unsigned char* into, size_t count) {
          return (*static_cast<const Fill*>(filled))(piece, at, into, count);
        }) {}

  Status operator()(size_t piece, int64_t at, unsigned char* into,
                    size_t count) const {
    return call_(fill_, piece, at, into, count);
  }

 private:
  const void* fill_;
  Status (*call_)(const void* filled, size_t piece, int64_t at,
                  unsigned char* into, size_t count);
};

// What a step of one run writes: Count bytes from where its saved bytes
// begin, which Bytes gives.
struct ChangeWrites {
  int64_t Count;
  ChangeBytes Bytes;
};

// The journal of one change of the file, written by its first step that
// writes and committed at its end.
class Journal {
 public:
  explicit Journal(AliasFile& file) : file_(file) {}
  // A journal neither committed nor rolled back when the change goes stays
  // on the disk (only its descriptor closes), and the next open of the
  // data file rolls its change back.
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Whether a journal has been written and not yet committed.
  bool active() const { return fd_.is_open(); }
  // Whether a change went ahead without a journal, and what blocked it.
  bool unprotected() const { return block_ != JournalBlock::None; }
  JournalBlock block() const { return block_; }
  // Makes a journal that cannot be made a failure of Begin, for a change
  // too large to go ahead unprotected.
  void Require() { required_ = true; }
  // The data file's length before the change.
  int64_t length() const { return header_.Length; }

  // Whether the bytes saved let a write of bytes from to to, which leaves
  // the file goes_to long, be undone.
  bool Covers(int64_t from, int64_t to, int64_t goes_to) const;

  // Saves the bytes from to to of the data file, which is length long and
  // which the change makes goes_to long, in a new journal, synced with its
  // folder entry, with the digests of what writes says the step writes.
  // When no journal can be made beside the file, returns done and says why
  // in block(). The bytes are copied through block, the change's.
  // Without writes (steps that follow, each covered), the journal is of
  // the form without digests, fitted by the lengths and the record before
  // its bytes alone; a journal with them covers its own step only.
  // A change whose journal would be longer than any a reader takes
  // (MaxJournalBytes) is refused as Full.
  Status Begin(int64_t length, int64_t goes_to, int64_t from, int64_t to,
               RecordBlock& block, const ChangeWrites* writes = nullptr);

  // As Begin, for a change that overwrites the records of count runs in
  // place (in increasing order, apart) and then writes after the last
  // whole record, leaving the file goes_to long: saves each run, and the
  // bytes after the last whole record, as a piece, with the digests of
  // what bytes gives for each. Such a journal covers nothing but bytes
  // after the old end.
  Status BeginPieces(int64_t length, int64_t goes_to, const RecordRun* runs,
                     size_t count, RecordBlock& block,
                     const ChangeBytes& bytes);

  // Makes the journal void through its descriptor (its magic zeroed),
  // synced, and then
  // removes it from its place, where it still stands there: the change
  // can no longer be undone. Another file at its place, or none, is left
  // alone and told to the journal's notice.
  Status Commit();

  // Writes the saved bytes back, restores the length, syncs, and commits.
  // On a failure the journal stays, for the next open.
  Status RollBack(RecordBlock& block);

 private:
  // What a journal saves: the bytes from From to To, or for a journal of
  // pieces, Count runs of records and then the bytes from From to To
  // (those after the last whole record).
  struct Saved {
    int64_t From;
    int64_t To;
    const RecordRun* Runs;
    size_t Count;
    const ChangeBytes* Bytes;  // what the change writes, or none
    int64_t Written;  // bytes it writes from From (in a journal of pieces,
                      // after the runs)
  };

  Status Start(int64_t length, int64_t goes_to, int64_t from);
  Status WriteAndPlace(const Saved& saved, RecordBlock& block);
  Status CannotPlace(int error);
  Status Blocked(JournalBlock block, int error);
  Status WriteHeader();
  Status SaveBytes(const Saved& saved, RecordBlock& block);
  Status SavePieces(const Saved& saved, RecordBlock& block,
                    JournalDigest& digest);
  static size_t PieceCount(const Saved& saved);
  static JournalPiece Piece(const Saved& saved, size_t i);
  static int64_t WrittenOf(const Saved& saved, size_t i);
  Status SaveRun(int64_t from, int64_t to, int64_t at, JournalDigest& digest,
                 RecordBlock& block);
  Status SaveUnits(const Saved& saved, RecordBlock& block,
                   JournalDigest& digest);
  Status NewVersion(const Saved& saved, size_t piece, int64_t from, int64_t to,
                    unsigned char* into);

  AliasFile& file_;
  Descriptor fd_;
  JournalBlock block_ = JournalBlock::None;
  bool required_ = false;
  JournalHeader header_ = {};
  bool named_ = false;  // made at its place, not named once written
};

// For a change that may not go ahead unprotected, asked before its work
// begins: whether the journal of a change of file, open and locked, could
// be made now: what would stand in its way, or None; error receives the
// errno that NoRoom comes of.
JournalBlock JournalCanBeMade(AliasFile& file, int& error);

#endif  // QUILLON_DATAFILE_JOURNAL_H_
