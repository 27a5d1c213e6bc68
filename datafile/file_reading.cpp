// Readings of the data file, a block of records at a time.
#include "datafile/file_reading.h"

#include <errno.h>

#include "datafile/file_change.h"
#include "datafile/locked_open.h"

// The block is filled by each read before it is used.
// cppcheck-suppress uninitMemberVar
FileReading::FileReading(AliasFile& file, OpenMode mode, ReadingLock lock,
                         bool* created)
    // A file another reading or change holds open is not this one's.
    : file_(file), lock_(lock), owns_file_(!file.is_open()) {
  // The refusal leaves owns_file_ false, so neither the destructor nor Close touches an open that
  // belongs to another holder.
  if (!owns_file_) {
    status_ = Status::Io(EBUSY, FileCall::Open);
    return;
  }
  status_ =
      file_.Open(mode == OpenMode::ReadOnly          ? OpenMode::ReadOnly
                 : mode == OpenMode::CreateIfMissing ? OpenMode::CreateIfMissing
                                                     : OpenMode::ReadWrite,
                 created);
  // EachBlock takes no lock here; Next takes and releases one around each read.
  if (status_.ok() && lock_ == ReadingLock::WholeReading) {
    status_ = LockAndRecover(file_, block_, false);
    if (!status_.ok()) file_.Abandon();
  }
}

// cppcheck-suppress uninitMemberVar
FileReading::FileReading(FileChange& change)
    : file_(change.file()),
      // The change's exclusive lock covers the reading: a shared lock of
      // its own, taken and released, would release that one too.
      lock_(ReadingLock::WholeReading),
      owns_file_(false),
      status_(change.status()) {}

// May run after Close or after a failure that already called Abandon, so Abandon must bear a file
// no longer open.
FileReading::~FileReading() {
  if (owns_file_) file_.Abandon();
}

Status FileReading::Length(int64_t& length) {
  const Status status = file_.Length(length);
  if (!status.ok() && owns_file_) file_.Abandon();
  return status;
}

Status FileReading::Next(const AliasRecord*& record) {
  record = nullptr;
  if (block_used_ == block_bytes_) {
    const bool each_block = lock_ == ReadingLock::EachBlock;
    Status status;
    if (each_block) status = LockAndRecover(file_, block_, false);
    if (status.ok()) {
      // next_offset_ counts only records handed out: if Forget drops a block after three were
      // taken, this reads again from the fourth.
      status = file_.ReadAt(block_.Records, RecordBlock::Bytes, next_offset_,
                            block_bytes_, FileStep::Main);
    }
    // After a failed read the unlock is skipped, so status keeps the read's error and Abandon
    // below gives up the file.
    if (status.ok() && each_block) status = file_.Unlock();
    if (!status.ok()) {
      if (owns_file_) file_.Abandon();
      return status;
    }
    block_used_ = 0;
  }
  // Still equal after a read means that it brought no bytes: the end of the file, told by a null
  // record and an ok status.
  if (block_used_ == block_bytes_) return Status();
  if (block_bytes_ - block_used_ < sizeof(AliasRecord)) {
    if (owns_file_) file_.Abandon();
    return Status::PartialRead();
  }
  record = &block_.Records[block_used_ / sizeof(AliasRecord)];
  block_used_ += sizeof(AliasRecord);
  next_offset_ += RecordSize;
  return Status();
}

// Takes no lock itself, so it relies on one held over the whole reading.
Status FileReading::NextBlock(const AliasRecord*& records, size_t& count) {
  records = block_.Records;
  count = 0;
  const Status status =
      file_.ReadAt(block_.Records, RecordBlock::Bytes, next_offset_,
                   block_bytes_, FileStep::Main);
  if (!status.ok()) {
    if (owns_file_) file_.Abandon();
    return status;
  }
  // The division drops a partial record, and the offset moves by whole records only. With two
  // records and five bytes left, count is 2, and the next call reads just the five bytes and gives
  // 0.
  count = block_bytes_ / sizeof(AliasRecord);
  next_offset_ += static_cast<int64_t>(count) * RecordSize;
  block_used_ = block_bytes_;
  return Status();
}

Status FileReading::ReadRecord(RecordNo number, AliasRecord& record) {
  return file_.ReadRecord(number, record);
}

Status FileReading::Scan(const NameScan& scan, AliasRecord& buffer,
                         SearchResult& result) {
  // The scan uses block_ as its buffer, so records read ahead there must not be handed out
  // afterwards. next_offset_ stays, and Next goes on where it stood.
  Forget();
  return file_.Scan(scan, block_, buffer, result);
}

void FileReading::Forget() {
  block_bytes_ = 0;
  block_used_ = 0;
}

void FileReading::Restart() {
  next_offset_ = 0;
  Forget();
}

Status FileReading::Close() {
  // A file already abandoned after a failure counts as closed here, since that failure was
  // returned when it happened.
  if (!owns_file_ || !file_.is_open()) return Status();
  return file_.Close();
}
