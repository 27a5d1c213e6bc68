// Writing, committing and rolling back the journal of a change.
#include "datafile/journal.h"

#include <errno.h>

#include "datafile/alias_file.h"
#include "datafile/journal_format.h"
#include "datafile/journal_note.h"
#include "system/file_io.h"

namespace {

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

Status Io(int error, FileCall call) {
  return Status::Io(error, call, FileStep::Journal);
}

}  // namespace

bool Journal::Covers(int64_t from, int64_t to, int64_t goes_to) const {
  if (!active()) return false;
  // The lengths a journal fits are those between its two.
  if (goes_to < Smaller(header_.Length, header_.GoesTo) ||
      goes_to > Larger(header_.Length, header_.GoesTo)) {
    return false;
  }
  const int64_t saved_to = header_.Offset + header_.Count;
  // Bytes past the old end go with the old length; a journal that saved
  // everything from its offset to the old end covers all after it.
  if (from >= header_.Length) return true;
  return from >= header_.Offset &&
         (to <= saved_to || saved_to == header_.Length);
}

Status Journal::Begin(int64_t length, int64_t goes_to, int64_t from, int64_t to,
                      RecordBlock& block) {
  const char* path = file_.journal_path();
  if (path[0] == '\0') return Blocked(JournalBlock::TooLong, ENAMETOOLONG);
  // What the open left alone at the journal's place stays in the way.
  if (file_.journal_note().Finding != JournalFinding::None) {
    return Blocked(JournalBlock::Occupied, EEXIST);
  }
  FileFacts facts = {};
  Status status = file_.Facts(facts);
  if (!status.ok()) return status;
  memset(&header_, 0, sizeof(header_));
  memcpy(header_.Magic, JournalMagic, sizeof(JournalMagic));
  header_.Inode = facts.Inode;
  header_.Length = length;
  header_.GoesTo = goes_to;
  header_.Offset = from;
  header_.Count = to - from;
  status = DigestBefore(file_, from, FileStep::Journal, header_.Before);
  if (!status.ok()) return status;
  // Made without a name and named once whole and synced, so that a journal
  // at its place is always whole; where the file system cannot, made at
  // its place, its magic written first so that a kill leaves it known.
  bool named = false;
  int error = CreateUnnamedFileLike(path, facts, fd_.Receive());
  if (error == EOPNOTSUPP) {
    named = true;
    error = CreateFileLike(path, facts, fd_.Receive());
  }
  if (error != 0) return CannotPlace(error);
  return WriteAndPlace(path, named, from, to, block);
}

// Writes the journal made for Begin, syncs it and puts it at its place,
// unless it was made there.
Status Journal::WriteAndPlace(const char* path, bool named, int64_t from,
                              int64_t to, RecordBlock& block) {
  Status status;
  if (named) status = WriteHeader();
  status = status.ok() ? SaveBytes(from, to, block) : status;
  if (status.ok()) status = WriteHeader();
  if (status.ok()) {
    status = Status::Of(SyncFile(fd_.get()), FileCall::Sync, FileStep::Journal);
  }
  bool placed = named;
  if (status.ok() && !named) {
    const int error = NameFile(fd_.get(), path);
    if (error != 0) {
      // Taken since the open looked: the change goes ahead without it.
      fd_.Reset();
      return CannotPlace(error);
    }
    placed = true;
  }
  if (status.ok()) {
    status =
        Status::Of(SyncFolderOf(path), FileCall::FolderSync, FileStep::Journal);
  }
  if (!status.ok()) {
    // The data file is untouched: the journal goes, as well as it can.
    fd_.Reset();
    if (placed) RemoveFile(path);
  }
  return status;
}

// A journal that cannot be made or named at its place: the change goes
// ahead without it where its place is taken or its folder keeps none.
Status Journal::CannotPlace(int error) {
  if (error == EEXIST) return Blocked(JournalBlock::Occupied, error);
  if (error == ENAMETOOLONG) return Blocked(JournalBlock::TooLong, error);
  if (NoRoomForJournal(error)) return Blocked(JournalBlock::NoRoom, error);
  return Io(error, FileCall::Create);
}

Status Journal::Blocked(JournalBlock block, int error) {
  if (required_) return Io(error, FileCall::Create);
  block_ = block;
  return Status();
}

Status Journal::WriteHeader() {
  return Status::Of(WriteFileAt(fd_.get(), &header_, sizeof(header_), 0),
                    FileCall::Write, FileStep::Journal);
}

// Copies the bytes from to to of the data file after the header, and the
// header's checksum of them.
Status Journal::SaveBytes(int64_t from, int64_t to, RecordBlock& block) {
  JournalDigest digest(header_);
  Status status;
  for (int64_t at = from; at < to && status.ok();) {
    const size_t bytes = static_cast<size_t>(
        Smaller(to - at, static_cast<int64_t>(RecordBlock::Bytes)));
    status = file_.ReadWhole(block.Records, bytes, at, FileStep::Journal);
    if (!status.ok()) break;
    digest.Add(block.Records, bytes);
    status = Status::Of(WriteFileAt(fd_.get(), block.Records, bytes,
                                    JournalHeaderBytes + at - from),
                        FileCall::Write, FileStep::Journal);
    at += static_cast<int64_t>(bytes);
  }
  header_.Checksum = digest.Value();
  return status;
}

Status Journal::Commit() {
  if (!fd_.is_open()) return Status();
  bool emptied = false;
  const Status status = ClearJournal(file_.journal_path(), fd_.get(),
                                     FileStep::Journal, &emptied);
  if (!status.ok()) return status;
  fd_.Reset();
  return status;
}

Status Journal::RollBack(RecordBlock& block) {
  if (!fd_.is_open()) return Status();
  const Status status = CopyJournalBack(file_, fd_.get(), header_, block);
  return status.ok() ? Commit() : status;
}

Status JournalCanBeMade(AliasFile& file) {
  const char* path = file.journal_path();
  if (path[0] == '\0') return Io(ENAMETOOLONG, FileCall::Create);
  if (file.journal_note().Finding != JournalFinding::None) {
    return Io(EEXIST, FileCall::Create);
  }
  return Status::Of(MayMakeFileBeside(path), FileCall::Create,
                    FileStep::Journal);
}
