// The lock that every reading and change of the data file takes, and what
// it does with whatever stands at the journal's place (journal_site.h)
// before anything of the file is read:
//  - a journal of a change that a kill or a power cut interrupted, which
//    fits the file, is rolled back under the file's exclusive lock, then
//    removed (or, where the folder does not let it go, emptied through the
//    descriptor that was checked); a reader who holds a shared lock lets it
//    go for that, rolls back as a writer and looks once more; a reader who
//    may not write the file is Interrupted, and so is anyone when a journal
//    of a user who may change the file cannot be read;
//  - a torn journal of ours is removed by a change, where its user may,
//    and passed over by a reading: its change never began;
//  - everything else is left alone and noted in the file's journal note,
//    of which the program's notice hears (journal_note.h): a reading goes
//    on with the file as it is, and a change goes ahead without a journal
//    (its place is taken), unless the open was asked to roll back or
//    discard a journal that does not fit.
// An open that cannot clear a journal it rolled back ends with that
// failure: a valid journal left behind would undo the next change.
#ifndef QUILLON_DATAFILE_LOCKED_OPEN_H_
#define QUILLON_DATAFILE_LOCKED_OPEN_H_

#include "datafile/alias_file.h"
#include "datafile/journal_note.h"
#include "datafile/status.h"

// Locks the open file, shared or exclusive, waiting for it (unless wait is
// false, for an exclusive lock: then Busy when another holds one), and
// deals with its journal's place as above; unfit says what a change does
// with a journal that does not fit. A journal is read and rolled back
// through block, the caller's.
Status LockAndRecover(AliasFile& file, RecordBlock& block, bool exclusive,
                      bool wait = true,
                      UnfitJournal unfit = UnfitJournal::Leave);

#endif  // QUILLON_DATAFILE_LOCKED_OPEN_H_
