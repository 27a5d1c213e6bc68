// The data file: its path and its descriptor while open, owned by one
// object that closes the file when it goes. Readings (file_reading.h) and
// changes (file_change.h) work through it; nothing of the file is cached
// between two opens, so each open sees the file as it is at that moment.
//
// Locks are whole-file fcntl locks of the open file, which other copies of
// the programs and the classic fcntl and lockf locks of other programs all
// respect; closing the file releases them.
#ifndef QUILLON_DATAFILE_ALIAS_FILE_H_
#define QUILLON_DATAFILE_ALIAS_FILE_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_record.h"
#include "datafile/journal_note.h"
#include "datafile/record_block.h"
#include "datafile/status.h"
#include "system/descriptor.h"

struct FileFacts;
struct OpenLook;

// How an open treats the file and a missing one.
enum class OpenMode : uint8_t {
  ReadOnly,          // for reading alone; a missing file cannot be opened
  ReadWrite,         // for reading and writing; likewise
  CreateIfMissing,   // as ReadWrite, creating a file missing in its folder
  CreateIfUnopened,  // as ReadWrite, trying to create the file after any
                     // failure to open it
};

// What a scan for names looks for.
struct NameScan {
  const ShortString* Names;
  int NameCount;
  RecordNo Skip;        // a record number passed over, or 0
  bool PartialIsError;  // a partial record at the end fails the scan
  FileStep Step;        // the step its reads report
};

class AliasFile {
 public:
  AliasFile() = default;
  ~AliasFile() { Abandon(); }
  AliasFile(const AliasFile&) = delete;
  AliasFile& operator=(const AliasFile&) = delete;

  // The path every open uses, as bytes; one longer than PathLimit cannot
  // be opened. Copied: the caller's bytes need not stay.
  void SetPath(const char* chars, size_t length);

  // Opens the file as mode says; created, if given, tells that a creation
  // was tried (also when it then failed). A file another copy created a
  // moment earlier is opened instead, and anything else at the path (a
  // link to nowhere, say) is a failed creation, never followed. A file that
  // is absent or out of reach, a device failure at its open included, is
  // CannotOpen; a failed creation is IoFailed. The open belongs to the one
  // reading or change that made it: a file open already is not opened
  // again (IoFailed, EBUSY), since a second open would close the first's
  // descriptor and so let go of its lock.
  Status Open(OpenMode mode, bool* created = nullptr);
  bool is_open() const { return fd_.is_open(); }

  // Closes the file, releasing its locks.
  Status Close();
  // Closes the file, if open, after a failure or a refusal: a failure to
  // close then says nothing more than the first failure.
  void Abandon();

  // Locks the whole file, shared or exclusive, waiting for it; with wait
  // false, an exclusive lock another holds is Busy at once. Whatever
  // stands at the journal's place is left to the caller (locked_open.h).
  Status Lock(bool exclusive, bool wait = true);
  Status Unlock();
  Status Length(int64_t& length);
  // The facts a journal takes over from the file.
  Status Facts(FileFacts& facts);
  // Sets may to whether user may write the file by its access rules, as
  // the kernel applies them (its ACL included).
  Status MayWrite(unsigned user, bool& may);
  const char* path() const { return path_; }
  // Whether the open is for writing as well.
  bool writable() const { return writable_; }
  // Where the file's journal lies: its own path, symbolic links followed,
  // as the last open resolved it once and found it to name the file it
  // opened, with "-journal" after it; empty when that does not fit in a
  // path or in a name.
  const char* journal_path() const { return journal_path_; }
  // What the last lock found at the journal's place (locked_open.h).
  const JournalNote& journal_note() const { return journal_note_; }
  void set_journal_note(const JournalNote& note) { journal_note_ = note; }
  // Who hears of what stands at the journal's place (TellJournalNote):
  // the front end that named the file, or no one.
  JournalNotice journal_notice() const { return notice_; }
  void set_journal_notice(JournalNotice notice) { notice_ = notice; }
  // The last finding the notice heard, so that it hears each once.
  JournalNote& said_journal_note() { return said_; }

  // Reads up to bytes at offset; got receives how many were read.
  Status ReadAt(void* into, size_t bytes, int64_t offset, size_t& got,
                FileStep step);
  // Reads exactly bytes at offset; fewer is Partial.
  Status ReadWhole(void* into, size_t bytes, int64_t offset, FileStep step);
  Status WriteAt(const void* bytes, size_t count, int64_t offset,
                 FileStep step);
  Status Cut(int64_t length);
  Status Sync();

  // Reads record number (from 1) into record; a record beyond the last
  // whole one is Partial.
  Status ReadRecord(RecordNo number, AliasRecord& record);

  // Sets stands to whether the file holds, as record number, a whole
  // record equal to shown in all its bytes.
  Status RecordStandsAt(RecordNo number, const AliasRecord& shown,
                        bool& stands);

  // Reads the file from record 1 until the first record (other than
  // scan.Skip) whose real name or alias equals one of the names. result
  // says whether one was found and its number (else the number of records
  // read); buffer receives each record read, so it ends with the record
  // found, or the last record read. buffer may be one of the names. The
  // records are read through block.
  Status Scan(const NameScan& scan, RecordBlock& block, AliasRecord& buffer,
              SearchResult& result);

 private:
  int OpenResolved(OpenLook& look);
  void FindJournalPath(const char* resolved);

  char path_[PathLimit + 1] = {};
  char journal_path_[PathLimit + 1] = {};
  JournalNote journal_note_;
  JournalNotice notice_ = nullptr;
  JournalNote said_;
  bool path_too_long_ = false;
  Descriptor fd_;
  bool writable_ = false;  // open for writing as well
};

#endif  // QUILLON_DATAFILE_ALIAS_FILE_H_
