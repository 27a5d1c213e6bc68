// The digests a journal keeps of what its change writes, unit by unit
// (journal_units.h), made before a byte of the file is written: the
// change's bytes come from the change itself, the old ones it leaves in a
// unit from the file.
#include <cstring>

#include "datafile/alias_file.h"
#include "datafile/journal.h"
#include "datafile/journal_format.h"
#include "system/file_io.h"

namespace {

constexpr size_t BatchUnits = 1024;  // digests written by one call

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

}  // namespace

// Fills into with the bytes from from to to of piece as the change leaves
// them: those it writes, then the old ones after them.
Status Journal::NewVersion(const Saved& saved, size_t piece, int64_t from,
                           int64_t to, unsigned char* into) {
  const JournalPiece where = Piece(saved, piece);
  const int64_t split =
      Smaller(to, Larger(from, where.Offset + WrittenOf(saved, piece)));
  Status status;
  if (split > from) {
    status =
        (*saved.Bytes)(piece, from, into, static_cast<size_t>(split - from));
  }
  if (status.ok() && to > split) {
    status =
        file_.ReadWhole(into + (split - from), static_cast<size_t>(to - split),
                        split, FileStep::Journal);
  }
  return status;
}

// Writes, after the saved bytes, how many bytes the change writes from the
// last piece's offset and each unit's digest, adding them to digest. The
// units' new bytes are made a block of whole units at a time in block.
Status Journal::SaveUnits(const Saved& saved, RecordBlock& block,
                          JournalDigest& digest) {
  int64_t at = JournalHeaderBytes + header_.Count;
  const size_t pieces = PieceCount(saved);
  unsigned char written[JournalWrittenBytes];
  EncodeNumber(static_cast<uint64_t>(WrittenOf(saved, pieces - 1)),
               sizeof(written), written);
  digest.Add(written, sizeof(written));
  Status status =
      Status::Of(WriteFileAt(fd_.get(), written, sizeof(written), at),
                 FileCall::Write, FileStep::Journal);
  at += JournalWrittenBytes;
  unsigned char batch[BatchUnits * JournalUnitBytes];
  size_t filled = 0;
  const auto flush = [&] {
    const size_t bytes = filled * JournalUnitBytes;
    digest.Add(batch, bytes);
    const Status done = Status::Of(WriteFileAt(fd_.get(), batch, bytes, at),
                                   FileCall::Write, FileStep::Journal);
    at += static_cast<int64_t>(bytes);
    filled = 0;
    return done;
  };
  auto* const bytes = reinterpret_cast<unsigned char*>(block.Records);
  constexpr int64_t Room = static_cast<int64_t>(RecordBlock::Bytes);
  for (size_t i = 0; i < pieces && status.ok(); ++i) {
    const JournalPiece piece = Piece(saved, i);
    const UnitSpan span = {piece.Offset, piece.Count, WrittenOf(saved, i),
                           header_.Length};
    const int64_t end = SpanEnd(span);
    for (int64_t from = span.Offset; from < end && status.ok();) {
      int64_t to = UnitEnd(span, from);
      while (to < end && UnitEnd(span, to) - from <= Room) {
        to = UnitEnd(span, to);
      }
      status = NewVersion(saved, i, from, to, bytes);
      for (int64_t unit = from; unit < to && status.ok();) {
        if (filled == BatchUnits) status = flush();
        const int64_t unit_end = UnitEnd(span, unit);
        EncodeNumber(UnitDigest(bytes + (unit - from),
                                static_cast<size_t>(unit_end - unit)),
                     JournalUnitBytes, batch + JournalUnitBytes * filled++);
        unit = unit_end;
      }
      from = to;
    }
  }
  if (status.ok() && filled > 0) status = flush();
  return status;
}
