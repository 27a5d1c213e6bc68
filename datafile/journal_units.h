// The units of a journalled change: the stretches of the file that a power
// cut or a kill leaves wholly as they were or wholly as the change wrote
// them. A disk writes a 512-byte sector whole or not at all, a kill stops
// a write at a page (eight sectors), and a change writes a piece of the
// file from its first byte on, a block of records a call, whose length is
// a whole number of sectors. So the units of a piece are cut at every
// sector of the file, at every sector counted from the piece's first byte,
// and where its saved bytes, its written bytes and the old file end.
//
// The journal keeps, for each unit, a digest of what the change writes
// there; a file is rolled back only where every unit of every piece holds
// its saved bytes or those, so that a restored backup or another
// program's write is never taken for a change half made.
#ifndef QUILLON_DATAFILE_JOURNAL_UNITS_H_
#define QUILLON_DATAFILE_JOURNAL_UNITS_H_

#include <cstddef>
#include <cstdint>

constexpr int64_t SectorBytes = 512;

// One piece of a change as its units see it.
struct UnitSpan {
  int64_t Offset;   // where the piece begins in the file
  int64_t Saved;    // how many old bytes the journal saves from there
  int64_t Written;  // how many bytes the change writes from there
  int64_t Length;   // the file's length before the change
};

// Where the piece's units end: past its saved and its written bytes.
int64_t SpanEnd(const UnitSpan& span);

// Where the unit that begins at at ends (span.Offset <= at < SpanEnd).
int64_t UnitEnd(const UnitSpan& span, int64_t at);

// How many units the piece has.
int64_t UnitCount(const UnitSpan& span);

// A unit's digest: the low half of its XXH3.
uint32_t UnitDigest(const void* bytes, size_t count);

// Whether a span is one a change writes: its bytes within the record
// limit, and bytes written past those saved only past the old end.
bool SpanBounded(const UnitSpan& span);

#endif  // QUILLON_DATAFILE_JOURNAL_UNITS_H_
