// A reading of the data file record by record from the front, a block of
// records at a time, under a stated lock: the editor's listing and the
// companion tool's export, find and check. Made on an AliasFile, it opens
// the file and closes it again when it goes; made on a change, it reads
// the file that change holds under the change's lock.
#ifndef QUILLON_DATAFILE_FILE_READING_H_
#define QUILLON_DATAFILE_FILE_READING_H_

#include <cstddef>
#include <cstdint>

#include "datafile/alias_file.h"
#include "datafile/status.h"

class FileChange;

enum class ReadingLock : uint8_t {
  // A shared lock around the read of each block: the editor's listing,
  // which waits for the operator between blocks, never keeps another copy
  // waiting, and each block is a state the file really had.
  EachBlock,
  // A shared lock from the open to the close: one state of the file, as an
  // export or a check must show it.
  WholeReading,
};

class FileReading {
 public:
  // Opens file as mode says for a reading locked so: for reading alone,
  // or for reading and writing (which a reading never does, but which the
  // editor asks of its file), creating it only for CreateIfMissing, which
  // then sets *created when given.
  FileReading(AliasFile& file, OpenMode mode, ReadingLock lock,
              bool* created = nullptr);
  // Reads the file change holds, under its lock.
  explicit FileReading(FileChange& change);
  ~FileReading();
  FileReading(const FileReading&) = delete;
  FileReading& operator=(const FileReading&) = delete;

  // How the open and the lock went; nothing else works unless ok.
  const Status& status() const { return status_; }

  // The length of the file, in bytes.
  Status Length(int64_t& length);

  // Sets record to the next record, or to nullptr at the end; a partial
  // record at the end is Partial. Valid until the next call.
  Status Next(const AliasRecord*& record);

  // Sets records to the next records, as many as one read brought (count),
  // and count to 0 at the end. Bytes after the last whole record are passed
  // over: the caller knows the length. Valid until the next call; not to be
  // mixed with Next in one reading.
  Status NextBlock(const AliasRecord*& records, size_t& count);

  // Reads record number (from 1) into record, wherever the reading stands.
  Status ReadRecord(RecordNo number, AliasRecord& record);

  // Finds the first record, from record 1, that carries one of scan's
  // names, as AliasFile::Scan does, through the reading's block.
  Status Scan(const NameScan& scan, AliasRecord& buffer, SearchResult& result);

  // Drops the records read ahead, so that the next record is read afresh;
  // used after the program waited for the operator.
  void Forget();

  // Starts again from the first record.
  void Restart();

  // Closes the file of a reading that opened it; a failed close is its
  // status. A reading on a change closes nothing.
  Status Close();

 private:
  AliasFile& file_;
  ReadingLock lock_;
  bool owns_file_;
  Status status_;
  int64_t next_offset_ = 0;  // file position of the next record to read
  size_t block_bytes_ = 0;   // bytes in the block from where it was read
  size_t block_used_ = 0;    // of them, how many have been taken
  RecordBlock block_;
};

#endif  // QUILLON_DATAFILE_FILE_READING_H_
