// The editor's stops for failed data file operations, and the one place
// where a status becomes a place of the run-time error report.
#include "dialogue/file_reports.h"

#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/error_places.h"
#include "dialogue/runtime_error.h"

namespace {

// One row of the table that PlaceOf searches. The first four fields together are the key, and
// Place is what a match yields. Partial belongs to the key because one and the same read can fail
// in two ways that are reported at different places.
struct PlaceEntry {
  FileOperation Operation;
  FileCall Call;
  FileStep Step;
  bool Partial;  // a read that met the end of the file inside a record
  uint32_t Place;
};

using Op = FileOperation;
using Call = FileCall;
using Step = FileStep;

// Each key stands here once, so the order of the rows does not change the result. Two keys may
// share a place: for List, a failed Length is reported at PlaceListRead, as a failed Read is. A
// call given its own constant in error_places.h also needs a row here, or its failures get the
// general place of the operation.
constexpr PlaceEntry Places[] = {
    {Op::Check, Call::Create, Step::Main, false, PlaceCheckCreate},
    {Op::Check, Call::Length, Step::Main, false, PlaceCheckSize},
    {Op::Check, Call::Close, Step::Main, false, PlaceCheckClose},
    {Op::Check, Call::Open, Step::Main, false, PlaceCheckOpen},
    {Op::Check, Call::Lock, Step::Main, false, PlaceCheckLock},
    {Op::Check, Call::FolderSync, Step::Main, false, PlaceCheckFolderSync},
    {Op::Find, Call::Read, Step::Scan, false, PlaceFindRead},
    {Op::Find, Call::Read, Step::Scan, true, PlaceFindShortRead},
    {Op::Find, Call::Close, Step::Main, false, PlaceFindClose},
    {Op::Find, Call::Open, Step::Main, false, PlaceFindOpen},
    {Op::Find, Call::Lock, Step::Main, false, PlaceFindLock},
    {Op::Append, Call::Create, Step::Main, false, PlaceAppendCreate},
    {Op::Append, Call::Length, Step::Main, false, PlaceAppendSize},
    {Op::Append, Call::Write, Step::Main, false, PlaceAppendWrite},
    {Op::Append, Call::Close, Step::Main, false, PlaceAppendClose},
    {Op::Append, Call::Open, Step::Main, false, PlaceAppendOpen},
    {Op::Append, Call::Lock, Step::Main, false, PlaceAppendLock},
    {Op::Append, Call::Sync, Step::Main, false, PlaceAppendSync},
    {Op::Append, Call::Read, Step::Scan, false, PlaceAppendScan},
    {Op::Append, Call::FolderSync, Step::Main, false, PlaceAppendFolderSync},
    {Op::Append, Call::Read, Step::Tail, false, PlaceAppendTailRead},
    {Op::Save, Call::Read, Step::Check, false, PlaceSaveRead},
    {Op::Save, Call::Write, Step::Main, false, PlaceSaveWrite},
    {Op::Save, Call::Close, Step::Main, false, PlaceSaveClose},
    {Op::Save, Call::Open, Step::Main, false, PlaceSaveOpen},
    {Op::Save, Call::Lock, Step::Main, false, PlaceSaveLock},
    {Op::Save, Call::Sync, Step::Main, false, PlaceSaveSync},
    {Op::Save, Call::Read, Step::Scan, false, PlaceSaveScan},
    {Op::Save, Call::Length, Step::Main, false, PlaceSaveSize},
    {Op::Remove, Call::Length, Step::Main, false, PlaceRemoveSize},
    {Op::Remove, Call::Read, Step::Check, false, PlaceRemoveCheckRead},
    {Op::Remove, Call::Read, Step::Move, false, PlaceRemoveMoveRead},
    {Op::Remove, Call::Read, Step::Move, true, PlaceRemoveShortRead},
    {Op::Remove, Call::Write, Step::Move, false, PlaceRemoveMoveWrite},
    {Op::Remove, Call::Cut, Step::Main, false, PlaceRemoveCut},
    {Op::Remove, Call::Close, Step::Main, false, PlaceRemoveClose},
    {Op::Remove, Call::Open, Step::Main, false, PlaceRemoveOpen},
    {Op::Remove, Call::Lock, Step::Main, false, PlaceRemoveLock},
    {Op::Remove, Call::Sync, Step::Main, false, PlaceRemoveSync},
    {Op::Remove, Call::Read, Step::Tail, false, PlaceRemoveTailRead},
    {Op::List, Call::Open, Step::Main, false, PlaceListOpen},
    {Op::List, Call::Read, Step::Main, false, PlaceListRead},
    {Op::List, Call::Length, Step::Main, false, PlaceListRead},
    {Op::List, Call::Read, Step::Main, true, PlaceListShortRead},
    {Op::List, Call::Close, Step::Main, false, PlaceListClose},
    {Op::List, Call::Lock, Step::Main, false, PlaceListLock},
    {Op::List, Call::Unlock, Step::Main, false, PlaceListUnlock},
};

}  // namespace

// Takes the row that agrees in operation, call, step and partial or not. A Find whose Read fails
// at Step::Scan gives 0x00030001, or 0x00030002 when the kind is Partial. Without a matching row
// the operation's number is shifted into the high half: Append is 4 and gives 0x00040000, which no
// named place uses, as their low halves start at 1.
uint32_t PlaceOf(FileOperation operation, const Status& status) {
  const bool partial = status.kind == Status::Partial;
  for (const PlaceEntry& entry : Places) {
    if (entry.Operation == operation && entry.Call == status.call &&
        entry.Step == status.step && entry.Partial == partial) {
      return entry.Place;
    }
  }
  // A call the table does not name still says its operation.
  return static_cast<uint32_t>(operation) << 16;
}

// Goes by the kind alone; the call, step and error number of the status play no part.
bool CannotAccess(const Status& status) {
  return status.kind == Status::CannotOpen ||
         status.kind == Status::Interrupted;
}

// DataFileName must be set before this; it is written by its length, not as terminated text. The
// message is only buffered until the program ends.
void StopCantAccess() {
  WriteText("ERROR:  Can't access ");
  WriteBytes(DataFileName.Chars, DataFileName.Length);
  WriteLine("!");
  EndProgram(0);
}

void RaiseFileError(FileOperation operation, const Status& status) {
  // For a partial record status.error is not looked at, and the fixed number stands in its place.
  const int number = status.kind == Status::Partial
                         ? ShortReadError
                         : ErrorNumberFor(status.error);
  RaiseRuntimeError(number, PlaceOf(operation, status));
}

// CannotAccess is tested first so that its two kinds get the plain message even if they also count
// as failed. Neither stop returns.
void StopOnFailure(FileOperation operation, const Status& status) {
  if (CannotAccess(status)) StopCantAccess();
  if (status.failed()) RaiseFileError(operation, status);
}
