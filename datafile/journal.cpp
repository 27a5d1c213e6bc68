// Writing, committing, checking and rolling back the journal of a change.
#include "datafile/journal.h"

#include <errno.h>
#include <limits.h>

#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "datafile/alias_file.h"
#include "system/file_io.h"

namespace {

constexpr char Magic[8] = {'Q', 'L', 'N', 'J', 'R', 'N', 'L', '1'};
constexpr int64_t HeaderBytes = sizeof(JournalHeader);
constexpr char Suffix[] = "-journal";

// The journal's path beside the data file; false when it does not fit.
bool JournalPath(const AliasFile& file, char (&path)[PATH_MAX]) {
  const size_t length = strlen(file.path());
  if (length == 0 || length + sizeof(Suffix) > sizeof(path)) return false;
  memcpy(path, file.path(), length);
  memcpy(path + length, Suffix, sizeof(Suffix));
  return true;
}

// A failure to make or remove an entry in a folder this user may not
// write: no journal can be kept there.
bool NoRoomForJournal(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }

Status Io(int error, FileCall call) {
  return Status::Io(error, call, FileStep::Journal);
}

// Reads the header of the journal open as fd and checks it and its
// checksum against file; valid tells the outcome.
Status CheckJournal(AliasFile& file, int fd, JournalHeader& header,
                    bool& valid) {
  valid = false;
  int64_t length = 0;
  int error = FileLength(fd, &length);
  if (error != 0) return Io(error, FileCall::Length);
  if (length < HeaderBytes) return Status();
  size_t got = 0;
  error = ReadFileAt(fd, &header, sizeof(header), 0, &got);
  if (error != 0) return Io(error, FileCall::Read);
  FileFacts facts = {};
  const Status status = file.Facts(facts);
  if (!status.ok()) return status;
  if (memcmp(header.Magic, Magic, sizeof(Magic)) != 0 ||
      header.Inode != facts.Inode || header.Length < 0 || header.Offset < 0 ||
      header.Count < 0 || header.Offset > header.Length - header.Count ||
      length != HeaderBytes + header.Count) {
    return Status();
  }
  XXH3_state_t state;
  memset(&state, 0, sizeof(state));
  XXH3_64bits_reset(&state);
  JournalHeader zeroed = header;
  zeroed.Checksum = 0;
  XXH3_64bits_update(&state, &zeroed, sizeof(zeroed));
  for (int64_t at = 0; at < header.Count;) {
    const size_t bytes = static_cast<size_t>(Smaller(
        header.Count - at, static_cast<int64_t>(AliasFile::BlockBytes)));
    error = ReadFileAt(fd, file.block(), bytes, HeaderBytes + at, &got);
    if (error != 0) return Io(error, FileCall::Read);
    if (got < bytes) return Status();
    XXH3_64bits_update(&state, file.block(), bytes);
    at += static_cast<int64_t>(bytes);
  }
  valid = XXH3_64bits_digest(&state) == header.Checksum;
  return Status();
}

// Writes the old bytes of the journal open as fd back into file, restores
// its length and syncs it.
Status CopyBack(AliasFile& file, int fd, const JournalHeader& header) {
  for (int64_t at = 0; at < header.Count;) {
    const size_t bytes = static_cast<size_t>(Smaller(
        header.Count - at, static_cast<int64_t>(AliasFile::BlockBytes)));
    size_t got = 0;
    const int error =
        ReadFileAt(fd, file.block(), bytes, HeaderBytes + at, &got);
    if (error != 0)
      return Status::Io(error, FileCall::Read, FileStep::Recovery);
    if (got < bytes) return Status::PartialRead(FileStep::Recovery);
    const Status status = file.WriteAt(file.block(), bytes, header.Offset + at,
                                       FileStep::Recovery);
    if (!status.ok()) return status;
    at += static_cast<int64_t>(bytes);
  }
  Status status = file.Cut(header.Length);
  if (status.ok()) status = file.Sync();
  if (!status.ok()) status.step = FileStep::Recovery;
  return status;
}

// Removes the journal at path, synced; fd, when open for writing, is the
// journal itself. Where the folder does not let it go, the journal is
// emptied instead, which no one takes for a valid journal.
Status RemoveJournal(const char* path, int fd) {
  int error = RemoveFile(path);
  if (error == ENOENT) error = 0;
  if (NoRoomForJournal(error)) {
    int writable = fd;
    if (writable < 0) {
      OpenLook look = {false, false};
      error = OpenExistingFile(path, false, &writable, &look);
      if (error != 0) return Io(error, FileCall::Remove);
    }
    error = CutFile(writable, 0);
    if (error == 0) error = SyncFile(writable);
    if (writable != fd) CloseFile(writable);
    return Status::Of(error, FileCall::Remove, FileStep::Journal);
  }
  if (error != 0) return Io(error, FileCall::Remove);
  return Status::Of(SyncFolderOf(path), FileCall::FolderSync,
                    FileStep::Journal);
}

}  // namespace

Journal::~Journal() {
  if (fd_ >= 0) CloseFile(fd_);
}

bool Journal::Covers(int64_t from, int64_t to) const {
  if (!active()) return false;
  const int64_t saved_to = header_.Offset + header_.Count;
  // Bytes past the old end go with the old length; a journal that saved
  // everything from its offset to the old end covers all after it.
  if (from >= header_.Length) return true;
  return from >= header_.Offset &&
         (to <= saved_to || saved_to == header_.Length);
}

Status Journal::Begin(int64_t length, int64_t from, int64_t to) {
  char path[PATH_MAX];
  if (!JournalPath(file_, path)) {
    if (required_) return Io(ENAMETOOLONG, FileCall::Create);
    unprotected_ = true;
    return Status();
  }
  FileFacts facts = {};
  Status status = file_.Facts(facts);
  if (!status.ok()) return status;
  const int error = CreateFileLike(path, facts, &fd_);
  if (error != 0) {
    fd_ = -1;
    // EEXIST: something stays there that the recovery could not remove.
    if (!required_ &&
        (NoRoomForJournal(error) || error == EEXIST || error == ENAMETOOLONG)) {
      unprotected_ = true;
      return Status();
    }
    return Io(error, FileCall::Create);
  }
  memcpy(header_.Magic, Magic, sizeof(Magic));
  header_.Inode = facts.Inode;
  header_.Length = length;
  header_.Offset = from;
  header_.Count = to - from;
  header_.Checksum = 0;
  XXH3_state_t state;
  memset(&state, 0, sizeof(state));
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, &header_, sizeof(header_));
  for (int64_t at = from; at < to && status.ok();) {
    const size_t bytes = static_cast<size_t>(
        Smaller(to - at, static_cast<int64_t>(AliasFile::BlockBytes)));
    status = file_.ReadWhole(file_.block(), bytes, at, FileStep::Journal);
    if (!status.ok()) break;
    XXH3_64bits_update(&state, file_.block(), bytes);
    status = Status::Of(
        WriteFileAt(fd_, file_.block(), bytes, HeaderBytes + at - from),
        FileCall::Write, FileStep::Journal);
    at += static_cast<int64_t>(bytes);
  }
  header_.Checksum = XXH3_64bits_digest(&state);
  if (status.ok()) {
    status = Status::Of(WriteFileAt(fd_, &header_, sizeof(header_), 0),
                        FileCall::Write, FileStep::Journal);
  }
  if (status.ok()) {
    status = Status::Of(SyncFile(fd_), FileCall::Sync, FileStep::Journal);
  }
  if (status.ok()) {
    status =
        Status::Of(SyncFolderOf(path), FileCall::FolderSync, FileStep::Journal);
  }
  if (!status.ok()) {
    // The data file is untouched: the journal goes, as well as it can.
    CloseFile(fd_);
    fd_ = -1;
    RemoveFile(path);
  }
  return status;
}

Status Journal::Commit() {
  if (fd_ < 0) return Status();
  char path[PATH_MAX];
  JournalPath(file_, path);
  const Status status = RemoveJournal(path, fd_);
  if (!status.ok()) return status;
  CloseFile(fd_);
  fd_ = -1;
  return status;
}

Status Journal::RollBack() {
  if (fd_ < 0) return Status();
  Status status = CopyBack(file_, fd_, header_);
  if (status.ok()) status = Commit();
  return status;
}

Status FindJournal(AliasFile& file, bool& found) {
  found = false;
  char path[PATH_MAX];
  if (!JournalPath(file, path)) return Status();
  int fd = -1;
  const int error = OpenForReading(path, &fd);
  if (error == ENOENT || error == ENOTDIR) return Status();
  if (error == 0) CloseFile(fd);
  if (IsDeviceError(error)) {
    return Status::Io(error, FileCall::Open, FileStep::Recovery);
  }
  found = true;
  return Status();
}

Status RecoverJournal(AliasFile& file, bool& stays) {
  stays = false;
  char path[PATH_MAX];
  if (!JournalPath(file, path)) return Status();
  int fd = -1;
  int error = OpenForReading(path, &fd);
  if (error == ENOENT || error == ENOTDIR) return Status();
  if (error == ELOOP || error == EINVAL) {
    // A link or anything but a file is no journal of ours.
    error = RemoveFile(path);
    stays = error != 0;
    return Status();
  }
  if (error == EACCES) return Status::Refused(Status::Interrupted);
  if (error != 0) return Status::Io(error, FileCall::Open, FileStep::Recovery);
  JournalHeader header = {};
  bool valid = false;
  Status status = CheckJournal(file, fd, header, valid);
  if (status.ok() && valid) status = CopyBack(file, fd, header);
  CloseFile(fd);
  if (!status.ok()) return status;
  status = RemoveJournal(path, -1);
  // A torn journal this user cannot remove is harmless; a valid one that
  // stays would undo the next change.
  if (!status.ok() && !valid) {
    stays = true;
    return Status();
  }
  if (!status.ok()) status.step = FileStep::Recovery;
  return status;
}

Status JournalIsValid(AliasFile& file, bool& valid) {
  valid = false;
  char path[PATH_MAX];
  if (!JournalPath(file, path)) return Status();
  int fd = -1;
  const int error = OpenForReading(path, &fd);
  if (error == EACCES) {
    valid = true;  // it may be: nothing can be read until it is rolled back
    return Status();
  }
  if (error != 0) return Status();
  JournalHeader header = {};
  const Status status = CheckJournal(file, fd, header, valid);
  CloseFile(fd);
  return status;
}
