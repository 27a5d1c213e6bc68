// The buffer through which runs of records are read and moved, a block of
// them a file call. Each reading and each change owns one and lends it,
// for the length of a call, to the scan, the journal and the recovery
// that work for it; nothing else holds one.
#ifndef QUILLON_DATAFILE_RECORD_BLOCK_H_
#define QUILLON_DATAFILE_RECORD_BLOCK_H_

#include <cstddef>

#include "datafile/alias_record.h"

// Records read or moved by one file call.
constexpr int BlockRecords = 512;

struct RecordBlock {
  static constexpr size_t Bytes = sizeof(AliasRecord) * BlockRecords;
  // Filled by each read before it is used.
  AliasRecord Records[BlockRecords];
};

#endif  // QUILLON_DATAFILE_RECORD_BLOCK_H_
