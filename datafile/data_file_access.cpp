// Opening, stopping at, sizing and closing the data file, and the
// program-wide state of the data file.
#include "datafile/data_file_access.h"

#include <cstring>

#include "system/console.h"
#include "system/termination.h"

ShortString DataFileName;
int DataFile = -1;
SearchResult SearchState = {false, 0};
AliasRecord WorkRecord;
AliasRecord RecordBlock[BlockRecords];

OpenOutcome OpenDataFile(int* error_number) {
  int reason = 0;
  OpenOutcome outcome = OpenExistingFile(
      DataFileName.Chars, DataFileName.Length, &DataFile, &reason);
  if (error_number != nullptr) *error_number = reason;
  return outcome;
}

void StopCantAccess() {
  WriteText("ERROR:  Can't access ");
  WriteString(DataFileName);
  WriteLine("!");
  EndProgram(0);
}

int64_t DataFileLength(uint32_t place) {
  int64_t length = 0;
  CheckIo(FileLength(DataFile, &length), place);
  return length;
}

bool RecordStandsAt(RecordNo number, const AliasRecord& shown, uint32_t place) {
  if (number < 1) return false;
  size_t got = 0;
  CheckIo(ReadFileAt(DataFile, &RecordBlock[0], RecordSize,
                     static_cast<int64_t>(number - 1) * RecordSize, &got),
          place);
  return got == RecordSize && memcmp(&RecordBlock[0], &shown, RecordSize) == 0;
}

void CloseDataFile(uint32_t place) {
  int status = CloseFile(DataFile);
  DataFile = -1;
  CheckIo(status, place);
}
