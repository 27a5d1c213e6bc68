// The overwrite of one record in its place. The file is closed between the
// lookup and this overwrite, so another program may have changed it: the
// record is written only over the very record the operator was shown.
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/signals.h"
#include "system/termination.h"

bool SaveRecordAt(AliasRecord record, RecordNo number,
                  const AliasRecord& shown) {
  HoldSignals();
  if (OpenDataFile() != OpenDone) StopCantAccess();
  bool unchanged = RecordStandsAt(number, shown, PlaceSaveRead);
  WriteLineEnd();
  if (unchanged) {
    WriteLine("Saving Changes...");
    CheckIo(WriteFileAt(DataFile, &record, RecordSize,
                        static_cast<int64_t>(number - 1) * RecordSize),
            PlaceSaveWrite);
  } else {
    WriteLine("Record changed by another program.  Record Unchanged.");
  }
  CloseDataFile(PlaceSaveClose);
  ReleaseSignals();
  return unchanged;
}
