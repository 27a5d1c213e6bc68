// Judging a journal found beside the file before any of it is trusted: the
// shape of its pieces, and whether the file holds, unit by unit, what the
// change could have left there.
#include <cstring>

#include "datafile/alias_file.h"
#include "datafile/journal_format.h"
#include "system/file_io.h"

namespace {

constexpr int64_t ChunkBytes = 32 * 1024;  // the bytes judged a read
constexpr int64_t ChunkUnits = 160;        // more than ChunkBytes can hold

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

// Where a piece that begins at at in the journal ends there.
bool LastPiece(const JournalHeader& header, const JournalPiece& piece,
               int64_t at) {
  return at + piece.Count == JournalHeaderBytes + header.Count;
}

// The span of a piece: a run of a journal of pieces writes what it saves,
// the last piece (or the one run) what the journal says.
UnitSpan SpanOf(const JournalHeader& header, const JournalPiece& piece,
                int64_t at, int64_t written_last) {
  const bool last = !IsPiecesJournal(header) || LastPiece(header, piece, at);
  return {piece.Offset, piece.Count, last ? written_last : piece.Count,
          header.Length};
}

// Whether one piece is of the shape a change writes, after the one before.
bool PieceHolds(const JournalHeader& header, const JournalPiece& piece,
                const JournalPiece& before, bool last) {
  const bool first = before.Offset < 0;
  if (piece.Offset < 0 || piece.Count < 0 || piece.Offset % RecordSize != 0 ||
      piece.Offset < before.Offset + before.Count ||
      piece.Count > header.Length - piece.Offset ||
      (first && piece.Offset != header.Offset)) {
    return false;
  }
  if (piece.Count % RecordSize != 0 &&
      piece.Offset + piece.Count != header.Length) {
    return false;
  }
  return piece.Count > 0 || (last && header.GoesTo > header.Length);
}

bool AllZero(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Reads exactly count bytes at offset of fd; fewer is Partial.
Status ReadExactly(int fd, void* into, int64_t count, int64_t offset) {
  size_t got = 0;
  const int error =
      ReadFileAt(fd, into, static_cast<size_t>(count), offset, &got);
  if (error != 0) return Status::Io(error, FileCall::Read, FileStep::Recovery);
  if (got < static_cast<size_t>(count)) {
    return Status::PartialRead(FileStep::Recovery);
  }
  return Status();
}

}  // namespace

Status CheckPieces(int fd, const JournalHeader& header, int64_t written_last,
                   bool* bounded, int64_t* units) {
  *bounded = true;
  *units = 0;
  JournalPiece last = {-1, 0};
  const Status status = EachPiece(
      fd, header, FileStep::Recovery,
      [&](const JournalPiece& piece, int64_t at) {
        const UnitSpan span = SpanOf(header, piece, at, written_last);
        if (!PieceHolds(header, piece, last, LastPiece(header, piece, at)) ||
            (written_last >= 0 && (!SpanBounded(span) ||
                                   span.Offset + span.Written >
                                       Larger(header.Length, header.GoesTo)))) {
          *bounded = false;
          // Not worth reading on: the journal is judged.
          return Status::PartialRead(FileStep::Recovery);
        }
        if (written_last >= 0) *units += UnitCount(span);
        last = piece;
        return Status();
      });
  if (status.kind == Status::Partial) {
    *bounded = false;
    return Status();
  }
  if (header.GoesTo < header.Length &&
      (last.Offset + last.Count != header.Length ||
       last.Offset > header.GoesTo)) {
    *bounded = false;
  }
  return status;
}

namespace {

// What one unit of the file, whole or in part, says of the journal: the
// file holds what the journal saved or what the change writes there, or,
// past where the change ends the file, zeros a cut can leave in a power
// cut. A unit the file does not reach was cut, or never written; one it
// reaches in part, no change leaves.
bool UnitFits(const unsigned char* here, const unsigned char* saved,
              int64_t unit, int64_t unit_end, int64_t length, int64_t cut,
              uint32_t digest) {
  const size_t bytes = static_cast<size_t>(unit_end - unit);
  if (unit_end > length) return unit >= length;
  if (unit >= cut && AllZero(here, bytes)) return true;
  const bool old =
      saved != nullptr ? memcmp(here, saved, bytes) == 0 : AllZero(here, bytes);
  return old || UnitDigest(here, bytes) == digest;
}

// The judgement of a journal's units against the file, a chunk of them at
// a time: the file's bytes, the saved ones and the digests each read once.
class UnitJudge {
 public:
  UnitJudge(AliasFile& file, int fd, const JournalHeader& header,
            int64_t written_last, int64_t length, RecordBlock& block)
      : file_(file),
        fd_(fd),
        header_(header),
        written_last_(written_last),
        length_(length),
        cut_(Smaller(header.Length, header.GoesTo)),
        now_(reinterpret_cast<unsigned char*>(block.Records)),
        unit_at_(JournalHeaderBytes + header.Count + JournalWrittenBytes) {}

  bool fit() const { return fit_; }

  // Judges the piece whose saved bytes lie at at in the journal.
  Status Piece(const JournalPiece& piece, int64_t at) {
    const UnitSpan span = SpanOf(header_, piece, at, written_last_);
    const int64_t end = SpanEnd(span);
    Status status;
    for (int64_t from = span.Offset; from < end && fit_ && status.ok();) {
      int64_t to = UnitEnd(span, from);
      int64_t count = 1;
      while (to < end && count < ChunkUnits &&
             UnitEnd(span, to) - from <= ChunkBytes) {
        to = UnitEnd(span, to);
        ++count;
      }
      status = Chunk(span, at, from, to, count);
      from = to;
    }
    return status;
  }

 private:
  // Reads and judges the count units from from to to of span.
  Status Chunk(const UnitSpan& span, int64_t at, int64_t from, int64_t to,
               int64_t count) {
    const int64_t saved_end = span.Offset + span.Saved;
    const int64_t present = Smaller(to, length_);
    Status status;
    if (present > from) {
      status = file_.ReadWhole(now_, static_cast<size_t>(present - from), from,
                               FileStep::Recovery);
    }
    const int64_t old_to = Smaller(to, saved_end);
    if (status.ok() && old_to > from) {
      status = ReadExactly(fd_, saved_, old_to - from, at + from - span.Offset);
    }
    if (status.ok()) {
      status = ReadExactly(fd_, digests_, count * JournalUnitBytes, unit_at_);
    }
    unit_at_ += count * JournalUnitBytes;
    int64_t unit = from;
    for (int64_t i = 0; i < count && status.ok() && fit_; ++i) {
      const int64_t unit_end = UnitEnd(span, unit);
      fit_ = UnitFits(now_ + (unit - from),
                      unit < saved_end ? saved_ + (unit - from) : nullptr, unit,
                      unit_end, length_, cut_,
                      static_cast<uint32_t>(DecodeNumber(
                          digests_ + JournalUnitBytes * i, JournalUnitBytes)));
      unit = unit_end;
    }
    return status;
  }

  AliasFile& file_;
  int fd_;
  const JournalHeader& header_;
  int64_t written_last_;
  int64_t length_;
  int64_t cut_;         // where the change ends the file, when it shortens it
  unsigned char* now_;  // the file's bytes of a chunk
  unsigned char saved_[ChunkBytes] = {};
  unsigned char digests_[ChunkUnits * JournalUnitBytes] = {};
  int64_t unit_at_;  // where the next unit's digest lies in the journal
  bool fit_ = true;
};

}  // namespace

Status UnitsFit(AliasFile& file, int fd, const JournalHeader& header,
                int64_t written_last, RecordBlock& block, bool* fit) {
  *fit = true;
  int64_t length = 0;
  const Status status = file.Length(length);
  if (!status.ok()) return status;
  UnitJudge judge(file, fd, header, written_last, length, block);
  const Status judged =
      EachPiece(fd, header, FileStep::Recovery,
                [&judge](const JournalPiece& piece, int64_t at) {
                  return judge.fit() ? judge.Piece(piece, at) : Status();
                });
  *fit = judge.fit();
  return judged;
}
