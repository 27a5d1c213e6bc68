// The journal's form on the disk, shared by its writer (journal.cpp) and
// by the look at a journal found beside the file (journal_site.cpp).
#ifndef QUILLON_DATAFILE_JOURNAL_FORMAT_H_
#define QUILLON_DATAFILE_JOURNAL_FORMAT_H_

#include <errno.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "datafile/alias_file.h"
#include "datafile/journal.h"

// The last byte is the form's version: a journal of another form is no
// journal this program reads.
constexpr char JournalMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '2'};
constexpr int64_t JournalHeaderBytes = sizeof(JournalHeader);

// The checksum of a journal: its header with 0 as the checksum, then the
// old bytes.
class JournalDigest {
 public:
  explicit JournalDigest(const JournalHeader& header) {
    memset(&state_, 0, sizeof(state_));
    XXH3_64bits_reset(&state_);
    JournalHeader zeroed = header;
    zeroed.Checksum = 0;
    XXH3_64bits_update(&state_, &zeroed, sizeof(zeroed));
  }
  void Add(const void* bytes, size_t count) {
    XXH3_64bits_update(&state_, bytes, count);
  }
  uint64_t Value() const { return XXH3_64bits_digest(&state_); }

 private:
  XXH3_state_t state_;
};

// Reads the record that stands just before offset in file and stores its
// checksum in digest; 0 where offset leaves no record before it. A file
// too short to hold it gives a digest no journal holds (1).
inline Status DigestBefore(AliasFile& file, int64_t offset, FileStep step,
                           uint64_t& digest) {
  digest = 0;
  if (offset < RecordSize) return Status();
  AliasRecord record;
  size_t got = 0;
  const Status status =
      file.ReadAt(&record, sizeof(record), offset - RecordSize, got, step);
  if (!status.ok()) return status;
  digest = got < sizeof(record) ? 1 : XXH3_64bits(&record, sizeof(record));
  // 0 and 1 are kept for "none" and "short".
  if (got == sizeof(record) && digest < 2) digest += 2;
  return Status();
}

// A failure to make or remove an entry in a folder this user may not
// write: no journal can be kept there.
inline bool NoRoomForJournal(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// Removes the journal at path, synced with its folder. Where the folder
// does not let it go, empties it through fd instead (the journal itself,
// open for writing and checked; -1 when there is none), so that no one
// takes it for a journal any more; emptied tells so. Fails when neither
// can be done.
Status ClearJournal(const char* path, int fd, FileStep step, bool* emptied);

// Writes the old bytes of the journal open as fd, whose header is header,
// back into file through block, restores its length and syncs it.
Status CopyJournalBack(AliasFile& file, int fd, const JournalHeader& header,
                       RecordBlock& block);

#endif  // QUILLON_DATAFILE_JOURNAL_FORMAT_H_
