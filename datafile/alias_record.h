// The alias data file's record: a headerless file of 514-byte records, each
// a user's real name and alias with two small fields. The file itself is
// alias_file.h; its rules are file_rules.h.
#ifndef QUILLON_DATAFILE_ALIAS_RECORD_H_
#define QUILLON_DATAFILE_ALIAS_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "datafile/short_string.h"

// One record of the alias data file, byte for byte as it is stored.
struct AliasRecord {
  ShortString RealName;  // offset 0: the user's real name
  ShortString Alias;     // offset 256: the name the user is known by
  uint8_t Sec;           // offset 512: shown, set to 0 for new records
  unsigned char Exp;     // offset 513: shown, set to 'N' for new records
};

constexpr int RecordSize = 514;

static_assert(sizeof(AliasRecord) == RecordSize, "records are 514 bytes");
static_assert(offsetof(AliasRecord, Alias) == 256, "alias at byte 256");
static_assert(offsetof(AliasRecord, Sec) == 512, "Sec at byte 512");
static_assert(offsetof(AliasRecord, Exp) == 513, "Exp at byte 513");

// A record's 1-based position in the file. Wide enough that positions past
// the largest file this editor writes never wrap in a file written by
// other means.
using RecordNo = int64_t;

// Most records a file may hold after an append: the largest 16-bit number.
constexpr RecordNo MaxRecordCount = 32767;

// The outcome of a search.
struct SearchResult {
  bool Found;             // a record carries the name
  RecordNo RecordNumber;  // that record's position, if Found
};

// Longest path the system opens: PATH_MAX less its NUL.
constexpr size_t PathLimit = 4095;

#endif  // QUILLON_DATAFILE_ALIAS_RECORD_H_
