// Opening the data file, its file calls as statuses, and the scan for names.
#include "datafile/alias_file.h"

#include <errno.h>
#include <limits.h>

#include <cstring>

#include "system/file_access.h"
#include "system/file_io.h"

namespace {

// Wraps the file calls on one descriptor, fd_, and turns their error numbers into a Status that
// names the call. SetPath comes first, then Open, which sets fd_ and works out the journal's path;
// locks, reads and writes use fd_ until Close or Abandon sets it back to -1. Scan reads through
// block_, the same buffer block() hands out, so it overwrites what a caller left there.
Status CannotOpen(int error, const OpenLook& look) {
  Status status;
  status.kind = Status::CannotOpen;
  status.call = FileCall::Open;
  status.error = error;
  status.missing = look.Missing;
  status.not_regular = look.NotRegular;
  return status;
}

// With a NameCount of 0 nothing matches, and Scan then reads to the end of the file.
bool CarriesName(const AliasRecord& record, const NameScan& scan) {
  for (int i = 0; i < scan.NameCount; ++i) {
    if (StringsEqual(record.RealName, scan.Names[i]) ||
        StringsEqual(record.Alias, scan.Names[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace

void AliasFile::SetPath(const char* chars, size_t length) {
  // A path of exactly PathLimit bytes still fits, as path_ has one byte more for the zero. A
  // longer one is stored as empty, and the flag makes Open fail with ENAMETOOLONG.
  path_too_long_ = length > PathLimit;
  if (path_too_long_) length = 0;
  memcpy(path_, chars, length);
  path_[length] = '\0';
}

Status AliasFile::Open(OpenMode mode, bool* created) {
  if (created != nullptr) *created = false;
  if (is_open()) return Status::Io(EBUSY, FileCall::Open);
  OpenLook look = {false, false, false};
  if (path_too_long_) return CannotOpen(ENAMETOOLONG, look);
  writable_ = mode != OpenMode::ReadOnly;
  journal_note_ = JournalNote();
  int error = OpenResolved(look);
  if (error == 0) return Status();
  // A device failure at the open, or at the look at the path before it,
  // is a failed open like any other: the file is out of reach.
  if (mode == OpenMode::ReadOnly || mode == OpenMode::ReadWrite ||
      (mode == OpenMode::CreateIfMissing && !look.Missing)) {
    return CannotOpen(error, look);
  }
  if (created != nullptr) *created = true;
  const int creation = CreateNewFile(path_, &fd_);
  if (creation == EEXIST) {
    error = OpenResolved(look);
    if (error == 0) {
      if (created != nullptr) *created = false;
      return Status();
    }
    return Status::Io(IsDeviceError(error) ? error : EEXIST, FileCall::Create);
  }
  if (creation != 0) {
    return Status::Io(creation, FileCall::Create);
  }
  const Status synced = Status::Of(SyncFolderOf(path_), FileCall::FolderSync);
  if (!synced.ok()) Abandon();
  // Made at the path itself, never through a link.
  FindJournalPath(path_);
  return synced;
}

// Opens the file at the path and resolves the path once, to the place the
// journal goes beside: the place resolved must name the file opened, or
// the path changed between the two (a link swapped), and both are made
// again; a path that keeps changing is a failed open.
int AliasFile::OpenResolved(OpenLook& look) {
  constexpr int Tries = 3;
  int error = 0;
  for (int round = 0; round < Tries; ++round) {
    error = OpenExistingFile(path_, !writable_, &fd_, &look);
    if (error != 0) return error;
    char resolved[PathLimit + 1];
    bool same = false;
    error = look.Link ? ResolvePath(path_, resolved, sizeof(resolved)) : 0;
    // A place too long for a path has no journal beside it.
    if (error == ENAMETOOLONG) {
      journal_path_[0] = '\0';
      return 0;
    }
    const char* place = look.Link ? resolved : path_;
    if (error == 0) error = NamesOpenFile(place, fd_.get(), &same);
    if (error == 0 && same) {
      FindJournalPath(place);
      return 0;
    }
    fd_.Reset();
    if (error == 0) error = ESTALE;
    if (IsDeviceError(error)) return error;
  }
  return error;
}

Status AliasFile::Close() { return Status::Of(fd_.Close(), FileCall::Close); }

void AliasFile::Abandon() { fd_.Reset(); }

Status AliasFile::Lock(bool exclusive, bool wait) {
  if (!wait && exclusive) {
    const int error = TryLockFile(fd_.get());
    if (error == EAGAIN) return Status::Refused(Status::Busy);
    return Status::Of(error, FileCall::Lock);
  }
  return Status::Of(LockFile(fd_.get(), exclusive), FileCall::Lock);
}

// The journal lies beside the file itself, so that every path to it,
// through a symbolic link or not, finds the same one: resolved is the
// file's own place.
void AliasFile::FindJournalPath(const char* resolved) {
  constexpr char Suffix[] = "-journal";
  journal_path_[0] = '\0';
  const size_t length = strlen(resolved);
  if (length == 0 || length + sizeof(Suffix) > sizeof(journal_path_)) return;
  // Nor may the journal's own name be longer than a folder takes.
  const char* slash = strrchr(resolved, '/');
  const size_t name = slash == nullptr
                          ? length
                          : length - static_cast<size_t>(slash + 1 - resolved);
  if (name + sizeof(Suffix) - 1 > NAME_MAX) return;
  memcpy(journal_path_, resolved, length);
  memcpy(journal_path_ + length, Suffix, sizeof(Suffix));
}

Status AliasFile::Facts(FileFacts& facts) {
  return Status::Of(FactsOf(fd_.get(), &facts), FileCall::Length);
}

Status AliasFile::MayWrite(unsigned user, bool& may) {
  return Status::Of(UserMayWrite(fd_.get(), user, &may), FileCall::Open);
}

Status AliasFile::Unlock() {
  return Status::Of(UnlockFile(fd_.get()), FileCall::Unlock);
}

Status AliasFile::Length(int64_t& length) {
  length = 0;
  return Status::Of(FileLength(fd_.get(), &length), FileCall::Length);
}

Status AliasFile::ReadAt(void* into, size_t bytes, int64_t offset, size_t& got,
                         FileStep step) {
  return Status::Of(ReadFileAt(fd_.get(), into, bytes, offset, &got),
                    FileCall::Read, step);
}

Status AliasFile::ReadWhole(void* into, size_t bytes, int64_t offset,
                            FileStep step) {
  size_t got = 0;
  Status status = ReadAt(into, bytes, offset, got, step);
  // A short read counts as partial only when the call itself succeeded; otherwise its own error
  // stands.
  if (status.ok() && got < bytes) status = Status::PartialRead(step);
  return status;
}

Status AliasFile::WriteAt(const void* bytes, size_t count, int64_t offset,
                          FileStep step) {
  return Status::Of(WriteFileAt(fd_.get(), bytes, count, offset),
                    FileCall::Write, step);
}

Status AliasFile::Cut(int64_t length) {
  return Status::Of(CutFile(fd_.get(), length), FileCall::Cut);
}

Status AliasFile::Sync() {
  return Status::Of(SyncFile(fd_.get()), FileCall::Sync);
}

// Record 3 begins at 2 * RecordSize, worked out in 64 bits. The number is not checked here, so it
// must be at least 1.
Status AliasFile::ReadRecord(RecordNo number, AliasRecord& record) {
  return ReadWhole(&record, sizeof(record),
                   static_cast<int64_t>(number - 1) * RecordSize,
                   FileStep::Main);
}

Status AliasFile::RecordStandsAt(RecordNo number, const AliasRecord& shown,
                                 bool& stands) {
  stands = false;
  if (number < 1) return Status();
  AliasRecord now;
  size_t got = 0;
  const Status status =
      ReadAt(&now, RecordSize, static_cast<int64_t>(number - 1) * RecordSize,
             got, FileStep::Check);
  // A record beyond the end, or only partly there, gives false with a good status; only a failed
  // read is an error.
  stands =
      status.ok() && got == RecordSize && memcmp(&now, &shown, RecordSize) == 0;
  return status;
}

Status AliasFile::Scan(const NameScan& scan, RecordBlock& block,
                       AliasRecord& buffer, SearchResult& result) {
  result.Found = false;
  result.RecordNumber = 0;
  // The last record read goes to buffer only at the end: the names looked
  // for may live there.
  AliasRecord last;
  bool any = false;
  Status status;
  for (int64_t offset = 0;;
       offset += static_cast<int64_t>(RecordBlock::Bytes)) {
    size_t got = 0;
    status = ReadAt(block.Records, RecordBlock::Bytes, offset, got, scan.Step);
    if (!status.ok()) break;
    const int whole = static_cast<int>(got / sizeof(AliasRecord));
    for (int i = 0; i < whole; ++i) {
      ++result.RecordNumber;
      if (result.RecordNumber != scan.Skip &&
          CarriesName(block.Records[i], scan)) {
        result.Found = true;
        buffer = block.Records[i];
        return Status();
      }
    }
    if (whole > 0) {
      last = block.Records[whole - 1];
      any = true;
    }
    // A partial record at the end comes after every whole record before it
    // has been compared.
    if (got % sizeof(AliasRecord) != 0 && scan.PartialIsError) {
      status = Status::PartialRead(scan.Step);
    }
    if (got < RecordBlock::Bytes) break;
  }
  if (any) buffer = last;
  return status;
}
