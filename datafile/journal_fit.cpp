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

Status UnitsFit(AliasFile& file, int fd, const JournalHeader& header,
                int64_t written_last, RecordBlock& block, bool* fit) {
  *fit = true;
  int64_t length = 0;
  Status status = file.Length(length);
  if (!status.ok()) return status;
  auto* const now = reinterpret_cast<unsigned char*>(block.Records);
  unsigned char saved[ChunkBytes];
  uint32_t digests[ChunkUnits];
  const int64_t cut = Smaller(header.Length, header.GoesTo);
  // Where the next unit's digest lies in the journal.
  int64_t unit_at = JournalHeaderBytes + header.Count + JournalWrittenBytes;
  const auto judge = [&](const JournalPiece& piece, int64_t at) {
    if (!*fit) return Status();
    const UnitSpan span = SpanOf(header, piece, at, written_last);
    const int64_t end = SpanEnd(span);
    const int64_t saved_end = span.Offset + span.Saved;
    Status read;
    for (int64_t from = span.Offset; from < end && *fit && read.ok();) {
      int64_t to = UnitEnd(span, from);
      int64_t count = 1;
      while (to < end && count < ChunkUnits &&
             UnitEnd(span, to) - from <= ChunkBytes) {
        to = UnitEnd(span, to);
        ++count;
      }
      const int64_t present = Smaller(to, length);
      if (present > from) {
        read = file.ReadWhole(now, static_cast<size_t>(present - from), from,
                              FileStep::Recovery);
      }
      const int64_t old_to = Smaller(to, saved_end);
      if (read.ok() && old_to > from) {
        read = ReadExactly(fd, saved, old_to - from, at + from - span.Offset);
      }
      if (read.ok()) {
        read = ReadExactly(fd, digests, count * JournalUnitBytes, unit_at);
      }
      unit_at += count * JournalUnitBytes;
      int64_t unit = from;
      for (int64_t i = 0; i < count && read.ok(); ++i) {
        const int64_t unit_end = UnitEnd(span, unit);
        const size_t bytes = static_cast<size_t>(unit_end - unit);
        const unsigned char* here = now + (unit - from);
        // A unit the file does not reach was cut, or never written; one it
        // reaches in part, no change leaves. Past where the change ends the
        // file, a cut may leave zeros in a power cut.
        if (unit_end > length) {
          *fit = unit >= length;
        } else if (unit >= cut && AllZero(here, bytes)) {
          *fit = true;
        } else if (unit < saved_end
                       ? memcmp(here, saved + (unit - from), bytes) != 0
                       : !AllZero(here, bytes)) {
          *fit = UnitDigest(here, bytes) == digests[i];
        }
        if (!*fit) break;
        unit = unit_end;
      }
      from = to;
    }
    return read;
  };
  return EachPiece(fd, header, FileStep::Recovery, judge);
}
