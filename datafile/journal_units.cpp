// Cutting a journalled piece of the file into its units.
#include "datafile/journal_units.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "datafile/alias_record.h"

namespace {

int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

// The first multiple of SectorBytes counted from origin that lies after at.
int64_t NextSector(int64_t origin, int64_t at) {
  // The quotient plus one steps past a boundary that at already stands on: from origin 0, 512
  // gives 1024, so no unit is empty.
  return origin + ((at - origin) / SectorBytes + 1) * SectorBytes;
}

}  // namespace

int64_t SpanEnd(const UnitSpan& span) {
  return span.Offset + Larger(span.Saved, span.Written);
}

int64_t UnitEnd(const UnitSpan& span, int64_t at) {
  int64_t end = SpanEnd(span);
  const int64_t cuts[] = {NextSector(0, at), NextSector(span.Offset, at),
                          span.Offset + span.Saved, span.Offset + span.Written,
                          span.Length};
  // Cuts at or before at are passed over and the nearest later one wins: Offset 100, Saved 1000,
  // Written 900, Length 5000 ends units at 512, 612, 1000, 1024 and 1100.
  for (const int64_t cut : cuts) {
    if (cut > at && cut < end) end = cut;
  }
  return end;
}

int64_t UnitCount(const UnitSpan& span) {
  int64_t count = 0;
  for (int64_t at = span.Offset; at < SpanEnd(span); at = UnitEnd(span, at)) {
    ++count;
  }
  return count;
}

uint32_t UnitDigest(const void* bytes, size_t count) {
  return static_cast<uint32_t>(XXH3_64bits(bytes, count));
}

bool SpanBounded(const UnitSpan& span) {
  constexpr int64_t Most = int64_t{MaxRecordCount + 1} * RecordSize;
  // Each field is bounded before the sums are formed, so wild counts are refused first.
  if (span.Offset < 0 || span.Saved < 0 || span.Written < 0 ||
      span.Length < 0 || span.Offset > Most || span.Saved > Most ||
      span.Written > Most || span.Offset + span.Written > Most) {
    return false;
  }
  // With Offset 1000, Saved 0 and Written 500, Length 1000 passes; 1200 fails, as 200 old bytes
  // would be overwritten unsaved.
  return span.Written <= span.Saved || span.Offset + span.Saved >= span.Length;
}
