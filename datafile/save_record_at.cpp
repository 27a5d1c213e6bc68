// The overwrite of one record in its place.
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/signals.h"
#include "system/termination.h"

void SaveRecordAt(AliasRecord record, RecordNo number) {
  HoldSignals();
  if (OpenDataFile() != OpenDone) StopCantAccess();
  WriteLineEnd();
  WriteLine("Saving Changes...");
  CheckIo(WriteFileAt(DataFile, &record, RecordSize,
                      static_cast<int64_t>(number - 1) * RecordSize),
          PlaceSaveWrite);
  CloseDataFile(PlaceSaveClose);
  ReleaseSignals();
}
