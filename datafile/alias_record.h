// The alias data file's record: a headerless file of 514-byte records, each
// a user's real name and alias with two small fields. The operations on the
// file are in data_file.h.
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
using RecordNo = int32_t;

// Most records a file may hold after an append: the largest 16-bit number.
constexpr RecordNo MaxRecordCount = 32767;

// The outcome of a search.
struct SearchResult {
  bool Found;             // a record carries the name
  RecordNo RecordNumber;  // that record's position, if Found
};

// Longest path the system opens: PATH_MAX less its NUL.
constexpr size_t PathLimit = 4095;

// A path as the command line gave it: bytes that stay where they are (in
// the arguments, which live as long as the program), and their number.
struct PathName {
  const char* Chars;
  size_t Length;
};

// Path of the data file, set once from the command line and used whole;
// program-wide since every operation opens the file by it and the error
// messages quote it. One longer than PathLimit cannot be opened.
extern PathName DataFileName;

// Descriptor of the data file while an operation has it open, -1 otherwise;
// program-wide as the one file object every operation goes through.
extern int DataFile;

// Result of the commands' last search, read by each command right after its
// own search; program-wide because the record to act on is named by it.
extern SearchResult SearchState;

// The record that Add builds and that Edit starts from; program-wide as the
// one record buffer the commands fill.
extern AliasRecord WorkRecord;

#endif  // QUILLON_DATAFILE_ALIAS_RECORD_H_
