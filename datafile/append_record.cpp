// The append of a new record after the last whole record of the file. The
// write is all or nothing: when the disk is full or a size limit stops it,
// the file is cut back to its length before the append, so no partial record
// is ever left behind.
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/signals.h"
#include "system/termination.h"

void AppendRecord(AliasRecord record) {
  HoldSignals();
  if (OpenDataFile() != OpenDone) {
    CheckIo(CreateNewFile(DataFileName.Chars, DataFileName.Length, &DataFile),
            PlaceAppendCreate);
  }
  int64_t length = DataFileLength(PlaceAppendSize);
  int64_t count = length / RecordSize;
  WriteLineEnd();
  if (count >= MaxRecordCount) {
    WriteLine("File full.  Record NOT added.");
  } else {
    WriteText("Writing User #");
    WriteNumber(count + 1);
    WriteLine("...");
    int status = WriteFileAt(DataFile, &record, RecordSize, count * RecordSize);
    if (status != 0) {
      CheckIo(CutFile(DataFile, length), PlaceAppendCutBack);
      RaiseRuntimeError(status, PlaceAppendWrite);
    }
  }
  CloseDataFile(PlaceAppendClose);
  ReleaseSignals();
}
