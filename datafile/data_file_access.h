// What the data file operations and the full listing share: opening the file
// by DataFileName, the "Can't access" stop, closing, and the block buffer
// through which whole runs of records are read and moved at once.
#ifndef QUILLON_DATAFILE_DATA_FILE_ACCESS_H_
#define QUILLON_DATAFILE_DATA_FILE_ACCESS_H_

#include <cstdint>

#include "datafile/alias_record.h"
#include "system/file_io.h"

// Records read or moved by one file call.
constexpr int BlockRecords = 128;

// The records of the current block; program-wide so that no operation needs
// a large buffer of its own, and never in use by two operations at once.
extern AliasRecord RecordBlock[BlockRecords];

// Opens the existing data file into DataFile; on a failure *error_number, if
// given, receives the reason as an error number.
OpenOutcome OpenDataFile(int* error_number = nullptr);

// Writes "ERROR:  Can't access <path>!" and ends the program with status 0.
[[noreturn]] void StopCantAccess();

// Returns the length of the open data file in bytes.
int64_t DataFileLength(uint32_t place);

// Tells whether the open data file holds, as record number, a whole record
// equal to shown in all its bytes. Reads through RecordBlock.
bool RecordStandsAt(RecordNo number, const AliasRecord& shown, uint32_t place);

// Closes DataFile.
void CloseDataFile(uint32_t place);

#endif  // QUILLON_DATAFILE_DATA_FILE_ACCESS_H_
