// What a data file operation reports back: it was done, it was refused and
// why, the file could not be opened, or a file call failed, with the error
// code of that call and the place where it was made. The operations write
// no dialogue text; each front end puts an outcome in its own words.
#ifndef QUILLON_DATAFILE_FILE_OUTCOME_H_
#define QUILLON_DATAFILE_FILE_OUTCOME_H_

#include <cstdint>

enum OutcomeKind {
  OutcomeDone,
  OutcomeFull,        // an append refused: the file holds the most records
  OutcomeDuplicate,   // a change refused: a record already carries a name
  OutcomeChanged,     // a change refused: the record is not the one shown
  OutcomeCannotOpen,  // the file cannot be opened (SystemError says why)
  OutcomePartial,     // a read met the end of the file inside a record
  OutcomeIoFailed,    // a file call failed (SystemError, at Place)
};

struct FileOutcome {
  OutcomeKind Kind;
  int SystemError;  // errno of the failed call: CannotOpen, IoFailed
  uint32_t Place;   // the call that failed: Partial, IoFailed
  bool Missing;     // CannotOpen: no such file, though its folder exists
  bool Began;       // a change had begun writing when it failed
  bool NotRegular;  // CannotOpen: something is there, but no regular file
};

inline FileOutcome DoneOutcome() {
  return FileOutcome{OutcomeDone, 0, 0, false, false, false};
}

inline FileOutcome RefusedOutcome(OutcomeKind kind) {
  return FileOutcome{kind, 0, 0, false, false, false};
}

inline FileOutcome IoOutcome(int system_error, uint32_t place) {
  return FileOutcome{OutcomeIoFailed, system_error, place, false, false, false};
}

inline FileOutcome PartialOutcome(uint32_t place) {
  return FileOutcome{OutcomePartial, 0, place, false, false, false};
}

// Tells whether the outcome is a failure to open, read or write the file.
inline bool IsFailure(const FileOutcome& outcome) {
  return outcome.Kind == OutcomeCannotOpen || outcome.Kind == OutcomePartial ||
         outcome.Kind == OutcomeIoFailed;
}

#endif  // QUILLON_DATAFILE_FILE_OUTCOME_H_
