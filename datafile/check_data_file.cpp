// The check at the start of every pass of the main loop: the file is opened,
// or created when it is missing, and its record count is written.
#include "datafile/alias_record.h"
#include "datafile/data_file_access.h"
#include "system/console.h"
#include "system/error_places.h"
#include "system/termination.h"

void CheckDataFile() {
  OpenOutcome outcome = OpenDataFile();
  if (outcome == OpenRefused) StopCantAccess();
  if (outcome == OpenMissing) {
    WriteString(DataFileName);
    WriteLine(" does not exist.  Creating...");
    CheckIo(CreateNewFile(DataFileName.Chars, DataFileName.Length, &DataFile),
            PlaceCheckCreate);
  }
  WriteText("Total number of records: ");
  WriteNumber(DataFileLength(PlaceCheckSize) / RecordSize);
  WriteLineEnd();
  CloseDataFile(PlaceCheckClose);
}
