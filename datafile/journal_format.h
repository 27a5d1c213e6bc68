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
#include "system/file_io.h"

// The last byte is the form's version: 2 for a journal of one run of old
// bytes, 3 for one of pieces; a journal of another form is no journal this
// program reads.
constexpr char JournalMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '2'};
constexpr char JournalPiecesMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '3'};
constexpr int64_t JournalHeaderBytes = sizeof(JournalHeader);
constexpr int64_t JournalPieceBytes = sizeof(JournalPiece);

// Whether the first count bytes of magic (at most 8) begin either form.
inline bool BeginsJournal(const char* magic, size_t count) {
  return memcmp(magic, JournalMagic, count) == 0 ||
         memcmp(magic, JournalPiecesMagic, count) == 0;
}

inline bool IsPiecesJournal(const JournalHeader& header) {
  return memcmp(header.Magic, JournalPiecesMagic, sizeof(header.Magic)) == 0;
}

// Calls take(piece, at) for each piece of old bytes of the journal open as
// fd, whose header is header, where at is where its bytes lie in the
// journal; a journal of one run is one piece. Stops at take's first
// failure, and fails as a partial read when the pieces, read in turn, run
// past the header's count.
template <typename Take>
Status EachPiece(int fd, const JournalHeader& header, FileStep step,
                 const Take& take) {
  if (!IsPiecesJournal(header)) {
    return take(JournalPiece{header.Offset, header.Count}, JournalHeaderBytes);
  }
  const int64_t end = JournalHeaderBytes + header.Count;
  for (int64_t at = JournalHeaderBytes; at < end;) {
    JournalPiece piece = {};
    size_t got = 0;
    const int error = ReadFileAt(fd, &piece, sizeof(piece), at, &got);
    if (error != 0) return Status::Io(error, FileCall::Read, step);
    at += JournalPieceBytes;
    if (got < sizeof(piece) || piece.Count < 0 || piece.Count > end - at) {
      return Status::PartialRead(step);
    }
    const Status status = take(piece, at);
    if (!status.ok()) return status;
    at += piece.Count;
  }
  return Status();
}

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
