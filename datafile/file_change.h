// A change of the data file: a scoped object that opens the file, takes its
// exclusive lock (waiting for it) and then holds every signal that can be
// held, and that closes the file and lets the signals go when it ends or
// goes; one that goes without End puts back what it wrote.
// Its steps are the only writes there are; both programs call them, so the
// rules of a change live here once:
//  - each step checks again, under the lock, what the caller's dialogue
//    checked before (the record is still the one shown, no other record
//    carries a new name, the file has room), since another copy or program
//    may have changed the file since;
//  - before a step writes a byte of the file, it saves in the change's
//    journal (journal.h) what it will overwrite or cut and the length it
//    leaves the file, unless the journal has it already; each step is synced to
//    the disk before it returns done, and End commits the journal, so that a
//    kill or a power cut at any moment leaves, once the file is next opened,
//    the file as it was before the change or as it is after it;
//  - a step that fails puts back what the change had changed, from the
//    journal; a change that could make no journal (the folder is not
//    writable) puts back what the step kept in memory, which a removal
//    cannot, and it leaves at worst one record standing twice.
#ifndef QUILLON_DATAFILE_FILE_CHANGE_H_
#define QUILLON_DATAFILE_FILE_CHANGE_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_file.h"
#include "datafile/journal.h"
#include "datafile/status.h"
#include "system/signals.h"

// Makes record number index (from 0) of the records a change writes, in
// place: a reference to the caller's callable, which lives for the call it
// is passed to, so that nothing is allocated and nothing is cast by hand.
class RecordMaker {
 public:
  template <typename Make>
  // A lambda is passed as it is. NOLINTNEXTLINE(google-explicit-constructor)
  RecordMaker(const Make& make)
      : make_(&make),
        call_([](const void* made, size_t index, AliasRecord& record) {
          (*static_cast<const Make*>(made))(index, record);
        }) {}

  void operator()(size_t index, AliasRecord& record) const {
    call_(make_, index, record);
  }

 private:
  const void* make_;
  void (*call_)(const void* made, size_t index, AliasRecord& record);
};

class FileChange {
 public:
  // Opens file as mode says and takes its exclusive lock (or, unless wait,
  // is Busy when another holds a lock of it); status() tells how it went.
  // Signals are held only once the lock is granted: the wait for it can be
  // ended like any other wait, since nothing has begun.
  // unfit says what the open does with a journal that does not fit the
  // file (locked_open.h).
  FileChange(AliasFile& file, OpenMode mode, bool wait = true,
             UnfitJournal unfit = UnfitJournal::Leave);
  ~FileChange();
  FileChange(const FileChange&) = delete;
  FileChange& operator=(const FileChange&) = delete;

  const Status& status() const { return status_; }
  AliasFile& file() { return file_; }

  // The length of the file, as the change's steps have left it.
  int64_t length() const { return length_; }
  int64_t record_count() const { return length_ / RecordSize; }

  // Searches from the first record for the first record, other than number
  // skip (or 0), that carries one of the names; bytes after the last whole
  // record are passed over. buffer receives the record found.
  Status Find(const ShortString* names, int count, RecordNo skip,
              AliasRecord& buffer, SearchResult& result);

  // Writes record after the last whole record (over any bytes after it) and
  // sets number to the number it got. Refused as Full when the file holds
  // MaxRecordCount records, and as Duplicate when a record carries its real
  // name or alias: that record in carrier, its number in carrier_at.
  Status Append(const AliasRecord& record, RecordNo& number,
                AliasRecord& carrier, SearchResult& carrier_at);

  // Writes count records made by make after the last whole record, a block
  // at a time, synced once; the caller has checked their names. Refused as
  // Full when they would not fit.
  Status AppendMade(size_t count, RecordMaker make);

  // Writes record over record number, provided that it still holds shown
  // (else Changed) and that no other record carries a name of record that
  // shown does not carry (else Duplicate, with that record in carrier and
  // its number in carrier_at). On a failure the record is left as shown.
  Status Overwrite(const AliasRecord& record, RecordNo number,
                   const AliasRecord& shown, AliasRecord& carrier,
                   SearchResult& carrier_at);

  // Removes record number, provided that it still holds shown (else
  // Changed), moving every later record down one place and cutting the
  // file after the new last record (remove_record.cpp).
  Status Remove(RecordNo number, const AliasRecord& shown);

  // Cuts off the bytes after the last whole record.
  Status CutTail();

  // Tells whether the file is still exactly the length bytes at expected,
  // as the caller read it before it took the lock; Changed when not.
  Status Compare(const void* expected, int64_t length);

  // Writes count records made by make, a block at a time, over those from
  // number first on, and,
  // with ends_file, ends the file after them; other records stay as they
  // are. The caller has checked their names. Refused as Full when they
  // would not fit. It writes nothing without a journal: a journal that
  // cannot be made is its failure, since a rewrite cut short could not be
  // put back.
  Status Rewrite(RecordNo first, size_t count, bool ends_file,
                 RecordMaker make);

  // Writes records made by make over those of count runs (in increasing
  // order, apart), in place, and then added more after the last whole
  // record (over any bytes after it): make's index runs over the runs'
  // records in order, then over the added ones. Other records stay as they
  // are, and so does the file's length when nothing is added. The caller
  // has checked their names. Refused as Full when a run lies outside the
  // records or the added would not fit. One journal of pieces saves just
  // what it overwrites; it writes nothing without one.
  Status Patch(const RecordRun* runs, size_t count, size_t added,
               RecordMaker make);

  // Saves every record from number first on in the change's journal now,
  // so that the steps that follow, at or after it, make one change: all of
  // them or none stay after a kill or a power cut.
  Status ProtectFrom(RecordNo first);

  // Whether a step went ahead without a journal, since none could be made
  // beside the file: it is not protected against a power cut.
  bool unprotected() const { return journal_.unprotected(); }
  // What blocked the journal; for Occupied, file().journal_note() says
  // what stands at its place.
  JournalBlock journal_block() const { return journal_.block(); }
  const JournalNote& journal_note() const { return file_.journal_note(); }

  // Writes a copy of the whole file, as it is now, with its permissions
  // (and its owner and group, when made by root), to path: made whole and
  // synced as path.part beside it, then put in the place of whatever is at
  // path (a symbolic link itself, never its target), the folder synced. A
  // copy that fails leaves what was at path as it was.
  Status Copy(const char* path);

  // Lets signals through while the change waits for something outside the
  // program with nothing under way (an edit under --lock, while its text
  // editor runs), and holds them again before its steps go on.
  void ReleaseSignals() { signals_.Release(); }
  void HoldSignals() { signals_.Hold(); }

  // Ends the change with the outcome of its steps: commits the journal of
  // a change done, closes the file (a failed close counts only when the
  // steps were done) and lets the held signals go. Returns the outcome, or
  // the failed commit or close.
  Status End(Status outcome);

  // Whether the change ended committed: synced and its journal gone, so
  // that it stands on the disk even when the close that followed failed.
  // Each program says such a close its own way; a script must not make
  // the change again.
  bool committed() const { return committed_; }

 private:
  // The bytes after the last whole record, saved before a step that may
  // cut or overwrite them, so that a failed step can put them back.
  struct Tail {
    int64_t Offset;  // where they begin: the end of the last whole record
    size_t Length;   // how many there are, fewer than a record
    unsigned char Bytes[RecordSize];
  };

  Status SaveTail();
  bool PutBackTail();
  Status Protect(int64_t from, int64_t to, int64_t goes_to,
                 const ChangeWrites* writes);
  Status Failed(Status failure);
  Status AppendWritten(Status written, int64_t end);
  Status WriteMade(int64_t offset, size_t count, RecordMaker make);
  bool HasRoom(int64_t more) const;

  AliasFile& file_;
  Status status_;
  int64_t length_ = 0;
  bool committed_ = false;
  bool ended_ = false;   // End was called: the destructor has nothing to undo
  bool opened_ = false;  // the open is this change's, to close
  Tail tail_ = {};
  RecordBlock block_;  // the moves', the copies' and the journal's
  Journal journal_;
  SignalHold signals_;
};

#endif  // QUILLON_DATAFILE_FILE_CHANGE_H_
