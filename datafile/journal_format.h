// What the journal's writer (journal.cpp) and the look at a journal found
// beside the file (journal_site.cpp) share beyond its bytes' codec
// (journal_codec.h): its pieces read in turn, its checksum, the record
// before its bytes, its end, and its fit and rollback.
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
#include "datafile/journal_codec.h"
#include "datafile/journal_units.h"
#include "system/file_io.h"

// The longest journal a change writes: every record of the most a file
// holds and a partial one, each in a piece of its own, every unit's
// digest; anything longer is judged without being read.
constexpr int64_t MostSavedBytes = int64_t{MaxRecordCount + 1} * RecordSize;
constexpr int64_t MostPieces = int64_t{MaxRecordCount} + 2;
constexpr int64_t MaxJournalBytes =
    JournalHeaderBytes + MostSavedBytes + MostPieces * JournalPieceBytes +
    JournalWrittenBytes +
    (2 * (MostSavedBytes / 512 + 1) + 5 * MostPieces) * JournalUnitBytes;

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
    unsigned char head[JournalPieceBytes];
    size_t got = 0;
    const int error = ReadFileAt(fd, head, sizeof(head), at, &got);
    if (error != 0) return Status::Io(error, FileCall::Read, step);
    at += JournalPieceBytes;
    const JournalPiece piece = DecodePiece(head);
    if (got < sizeof(head) || piece.Count < 0 || piece.Count > end - at) {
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
    unsigned char bytes[JournalHeaderBytes];
    EncodeHeader(zeroed, bytes);
    XXH3_64bits_update(&state_, bytes, sizeof(bytes));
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

// Ends the journal at path, open as fd (for writing; -1 when this user
// may only read it), whose magic is magic: through fd, zeroes its magic
// and syncs it, so that it can never be taken for a journal again wherever
// its name goes, and then removes it where path still names it (end says
// how that went). Without fd, it is removed by its path and the folder
// synced. Fails, the journal whole, when neither can be done.
Status ClearJournal(const char* path, int fd, const char (&magic)[8],
                    FileStep step, JournalEnd& end);

// What a reader makes of a journal's pieces before it trusts any (a
// journal of one run is one piece): each begins on a record's first byte
// and holds whole records (the last may end at the old length), after the
// one before it, within the old length, the first at the header's offset,
// together exactly its count, and none empty but a last one after which
// the change adds; a change that shortens the file saves all it cuts; and
// in a journal with digests, each piece's span is one a change writes.
// written_last is what the journal says the change writes from the last
// piece's offset (-1 in a journal without digests). bounded tells whether
// all of that holds, and units how many units the pieces have. Stops at
// the first piece that does not hold.
Status CheckPieces(int fd, const JournalHeader& header, int64_t written_last,
                   bool* bounded, int64_t* units);

// Whether every unit of every piece of the journal open as fd, which has
// digests, holds in file either its saved bytes or those the change
// writes (or, past the old end, nothing or zeros); the file is read
// through block.
Status UnitsFit(AliasFile& file, int fd, const JournalHeader& header,
                int64_t written_last, RecordBlock& block, bool* fit);

// Writes the old bytes of the journal open as fd, whose header is header,
// back into file through block, restores its length and syncs it.
Status CopyJournalBack(AliasFile& file, int fd, const JournalHeader& header,
                       RecordBlock& block);

#endif  // QUILLON_DATAFILE_JOURNAL_FORMAT_H_
