// The journal's bytes on the disk: its header, the head of each piece of
// old bytes, and the trailer's numbers, each encoded and decoded here
// field by field, little-endian whatever the machine, so that a journal
// one machine left is read alike by another. Nothing else lays a journal's
// numbers out in bytes.
//
// A journal is: the header (JournalHeaderBytes); the old bytes, as one run
// or as pieces, each a piece head (JournalPieceBytes) and its bytes; then,
// in the forms with digests, how many bytes the change writes from the
// last piece's offset (JournalWrittenBytes) and a digest a unit
// (JournalUnitBytes each, journal_units.h).
#ifndef QUILLON_DATAFILE_JOURNAL_CODEC_H_
#define QUILLON_DATAFILE_JOURNAL_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

// What a journal says of its change.
struct JournalHeader {
  char Magic[8];
  uint64_t Inode;     // the data file's inode number
  int64_t Length;     // the data file's length before the change
  int64_t GoesTo;     // the length the change makes it, or for a change of
                      // several steps the shortest it may make it
  int64_t Offset;     // where the old bytes stood in it
  int64_t Count;      // how many old bytes follow the header
  uint64_t Before;    // XXH3 of the record before Offset; 0 when none
  uint64_t Checksum;  // XXH3 of the header, with 0 here, and all after it
};

// In a journal of pieces (one that saves bytes that do not lie together,
// the records a change overwrites here and there), what stands before each
// piece of old bytes; the header's Offset is then the first piece's, and
// its Count the bytes of all the pieces with what stands before each.
struct JournalPiece {
  int64_t Offset;  // where the old bytes stood in the data file
  int64_t Count;   // how many follow
};

constexpr int64_t JournalHeaderBytes = 64;
constexpr int64_t JournalPieceBytes = 16;
constexpr int64_t JournalWrittenBytes = 8;
constexpr int64_t JournalUnitBytes = 4;

// The last byte is the form's version: 2 for a journal of one run of old
// bytes, 3 for one of pieces, 4 and 5 for those two with the digests of
// the units the change writes after the old bytes. A journal of another
// form is no journal this program reads; forms 2 and 3 are still rolled
// back, and a change of several steps (a repair's removals) writes form 2.
constexpr char JournalMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '2'};
constexpr char JournalPiecesMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '3'};
constexpr char JournalUnitsMagic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '4'};
constexpr char JournalPiecesUnitsMagic[8] = {'Q', 'L', 'N', 'J',
                                             'R', 'N', 'L', '5'};

// A number's bytes, least significant first.
inline void EncodeNumber(uint64_t value, size_t bytes, unsigned char* out) {
  for (size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

inline uint64_t DecodeNumber(const unsigned char* in, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) {
    value |= static_cast<uint64_t>(in[i]) << (8 * i);
  }
  return value;
}

inline void EncodeHeader(const JournalHeader& header,
                         unsigned char (&out)[JournalHeaderBytes]) {
  memcpy(out, header.Magic, sizeof(header.Magic));
  const uint64_t numbers[] = {header.Inode,
                              static_cast<uint64_t>(header.Length),
                              static_cast<uint64_t>(header.GoesTo),
                              static_cast<uint64_t>(header.Offset),
                              static_cast<uint64_t>(header.Count),
                              header.Before,
                              header.Checksum};
  static_assert(sizeof(header.Magic) + sizeof(numbers) == JournalHeaderBytes,
                "the header's fields fill its bytes");
  for (size_t i = 0; i < 7; ++i) EncodeNumber(numbers[i], 8, out + 8 + 8 * i);
}

inline JournalHeader DecodeHeader(
    const unsigned char (&in)[JournalHeaderBytes]) {
  JournalHeader header = {};
  memcpy(header.Magic, in, sizeof(header.Magic));
  const auto number = [&](size_t i) { return DecodeNumber(in + 8 + 8 * i, 8); };
  header.Inode = number(0);
  header.Length = static_cast<int64_t>(number(1));
  header.GoesTo = static_cast<int64_t>(number(2));
  header.Offset = static_cast<int64_t>(number(3));
  header.Count = static_cast<int64_t>(number(4));
  header.Before = number(5);
  header.Checksum = number(6);
  return header;
}

inline void EncodePiece(const JournalPiece& piece, unsigned char* out) {
  EncodeNumber(static_cast<uint64_t>(piece.Offset), 8, out);
  EncodeNumber(static_cast<uint64_t>(piece.Count), 8, out + 8);
}

inline JournalPiece DecodePiece(const unsigned char* in) {
  return {static_cast<int64_t>(DecodeNumber(in, 8)),
          static_cast<int64_t>(DecodeNumber(in + 8, 8))};
}

// Whether the first count bytes of magic (at most 8) begin any form.
inline bool BeginsJournal(const char* magic, size_t count) {
  return memcmp(magic, JournalMagic, count) == 0 ||
         memcmp(magic, JournalPiecesMagic, count) == 0 ||
         memcmp(magic, JournalUnitsMagic, count) == 0 ||
         memcmp(magic, JournalPiecesUnitsMagic, count) == 0;
}

// Whether the first count bytes of magic are zeros: a journal a commit
// made void.
inline bool IsVoided(const char* magic, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (magic[i] != 0) return false;
  }
  return count > 0;
}

inline bool IsPiecesJournal(const JournalHeader& header) {
  return memcmp(header.Magic, JournalPiecesMagic, sizeof(header.Magic)) == 0 ||
         memcmp(header.Magic, JournalPiecesUnitsMagic, sizeof(header.Magic)) ==
             0;
}

// Whether the journal keeps the digests of its units.
inline bool HasUnits(const JournalHeader& header) {
  return memcmp(header.Magic, JournalUnitsMagic, sizeof(header.Magic)) == 0 ||
         memcmp(header.Magic, JournalPiecesUnitsMagic, sizeof(header.Magic)) ==
             0;
}

#endif  // QUILLON_DATAFILE_JOURNAL_CODEC_H_
