// What an operation on the data file reports: done, refused and why, the
// file could not be opened, or a file call failed, with the kind of call,
// the part of the operation that made it and the system's error code. The
// operations write no text; each front end puts a status in its own words.
#ifndef QUILLON_DATAFILE_STATUS_H_
#define QUILLON_DATAFILE_STATUS_H_

#include <cstdint>

// The kind of file call that failed.
enum class FileCall : uint8_t {
  None,
  Open,
  Create,
  FolderSync,  // the sync of a new file's folder entry
  Length,      // the status query for the file's length
  Lock,
  Unlock,
  Read,
  Write,
  Cut,
  Sync,
  Close,
  Remove,  // the removal of the journal that commits a change
  Rename,  // a copy put in its place
};

// The part of an operation that made a call, where one operation makes
// calls of one kind for several reasons (a removal reads the record to
// check it, the tail, and the records it moves).
enum class FileStep : uint8_t {
  Main,
  Check,     // the record shown is read again to compare it
  Scan,      // the file is searched for names
  Tail,      // the bytes after the last whole record are saved
  Move,      // the records after a removed one are moved down
  Journal,   // the journal of a change is written, or read to check it
  Recovery,  // an interrupted change is rolled back from its journal
};

struct [[nodiscard]] Status {
  enum Kind : uint8_t {
    Done,
    Full,         // an append refused: the file holds the most records
    Duplicate,    // a change refused: a record already carries a name
    Changed,      // a change refused: the record is not the one shown
    CannotOpen,   // the file cannot be opened (Error says why)
    Partial,      // a read met the end of the file inside a record
    IoFailed,     // a file call failed (Error, Call, Step)
    Interrupted,  // a change was interrupted and must be rolled back by a
                  // user who may write the file before it can be read
                  // (Error EACCES: by one who may read its journal; EBUSY:
                  // changes kept being interrupted as fast as a reading
                  // rolled them back)
    Busy,         // another holds the file's lock, and the caller would
                  // not wait for it
  };

  Kind kind = Done;
  FileCall call = FileCall::None;
  FileStep step = FileStep::Main;
  bool missing = false;      // CannotOpen: no such file, its folder exists
  bool not_regular = false;  // CannotOpen: something there, not a file
  bool began = false;        // a change had begun writing when it failed
  int error = 0;             // errno of the failed call

  bool ok() const { return kind == Done; }
  // A failure to open, read or write the file, as opposed to a refusal.
  bool failed() const {
    return kind == CannotOpen || kind == Partial || kind == IoFailed ||
           kind == Interrupted || kind == Busy;
  }

  static Status Refused(Kind why) {
    Status status;
    status.kind = why;
    return status;
  }
  static Status Io(int error, FileCall call, FileStep step = FileStep::Main) {
    Status status;
    status.kind = IoFailed;
    status.error = error;
    status.call = call;
    status.step = step;
    return status;
  }
  static Status PartialRead(FileStep step = FileStep::Main) {
    Status status;
    status.kind = Partial;
    status.call = FileCall::Read;
    status.step = step;
    return status;
  }
  // The one mapping of a file call's result, 0 or errno, to a status.
  static Status Of(int error, FileCall call, FileStep step = FileStep::Main) {
    return error == 0 ? Status() : Io(error, call, step);
  }
};

#endif  // QUILLON_DATAFILE_STATUS_H_
