// Looking at, judging, rolling back and clearing a journal found beside the
// data file.
#include "datafile/journal_site.h"

#include <errno.h>

#include "datafile/alias_file.h"
#include "datafile/journal_format.h"
#include "system/file_access.h"
#include "system/file_io.h"

namespace {

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

Status Io(int error, FileCall call) {
  return Status::Io(error, call, FileStep::Recovery);
}

// Whether the owner of a journal could have made the data file's change:
// root, the file's owner (who may give itself the right), or a user its
// access rules, ACL entries included, let write it.
Status MayChangeFile(AliasFile& file, unsigned owner, const FileFacts& data,
                     bool& may) {
  may = owner == 0 || owner == data.Owner;
  if (may) return Status();
  return file.MayWrite(owner, may);
}

// Whether a header's counts are those a change could have written: the
// saved bytes within the old length, a change that shortens the file
// saving everything it cuts, and one that lengthens it staying within the
// most records a file is given. The pieces of a journal of pieces are
// looked at by PiecesBounded.
bool Bounded(const JournalHeader& header) {
  if (header.Length < 0 || header.GoesTo < 0 || header.Offset < 0 ||
      header.Count < 0) {
    return false;
  }
  const bool pieces = IsPiecesJournal(header);
  if (!pieces && header.Offset > header.Length - header.Count) return false;
  if (header.GoesTo < header.Length) {
    return pieces || (header.Offset + header.Count == header.Length &&
                      header.Offset <= header.GoesTo);
  }
  return header.GoesTo <= static_cast<int64_t>(MaxRecordCount) * RecordSize;
}

// The finding for what stands at a journal's place that is no file.
JournalFinding FindingOfKind(PlaceKind kind) {
  switch (kind) {
    case PlaceKind::Nothing:
      return JournalFinding::None;
    case PlaceKind::Link:
      return JournalFinding::Link;
    case PlaceKind::Folder:
      return JournalFinding::Folder;
    case PlaceKind::Socket:
      return JournalFinding::Socket;
    case PlaceKind::Fifo:
      return JournalFinding::Fifo;
    case PlaceKind::File:
      break;
    case PlaceKind::Device:
      return JournalFinding::Device;
  }
  return JournalFinding::None;
}

// The finding for a file there, from who owns it and how many names it
// has; None when it may be ours.
Status FindingOfFile(AliasFile& file, const PlaceFacts& place,
                     const FileFacts& data, JournalFinding& finding) {
  finding = JournalFinding::HardLinked;
  if (place.Links != 1) return Status();
  bool may = false;
  const Status status = MayChangeFile(file, place.Owner, data, may);
  finding = may ? JournalFinding::None : JournalFinding::Foreign;
  return status;
}

}  // namespace

void JournalSite::Close() {
  fd_.Reset();
  writable_ = false;
}

Status JournalSite::Look(AliasFile& file, RecordBlock& block) {
  Close();
  finding_ = JournalFinding::None;
  owner_ = 0;
  bounded_ = false;
  const char* path = file.journal_path();
  if (path[0] == '\0') return Status();
  PlaceFacts place = {};
  int error = LookAtPlace(path, &place);
  if (error != 0) return Io(error, FileCall::Open);
  owner_ = place.Owner;
  finding_ = FindingOfKind(place.Kind);
  if (place.Kind != PlaceKind::File) return Status();
  FileFacts data = {};
  Status status = file.Facts(data);
  if (status.ok()) status = FindingOfFile(file, place, data, finding_);
  if (!status.ok() || finding_ != JournalFinding::None) return status;
  error = OpenPlacedFile(path, &fd_, &writable_, &place);
  if (error != 0) {
    if (error == ENOENT) return Status();
    // Replaced between the look and the open by what is no file.
    if (error == ELOOP || error == EINVAL) {
      finding_ = error == ELOOP ? JournalFinding::Link : JournalFinding::Device;
      return Status();
    }
    if (error == EACCES || error == EPERM) {
      finding_ = JournalFinding::Unreadable;
      return Status();
    }
    return Io(error, FileCall::Open);
  }
  // Judged again by the descriptor read, its ACL included.
  owner_ = place.Owner;
  status = FindingOfFile(file, place, data, finding_);
  bool shared = false;
  if (status.ok() && finding_ == JournalFinding::None) {
    status = Status::Of(OthersMayWrite(fd_.get(), place.Owner, &shared),
                        FileCall::Open, FileStep::Recovery);
    if (shared) finding_ = JournalFinding::Shared;
  }
  if (!status.ok() || finding_ != JournalFinding::None) {
    Close();
    return status;
  }
  return Classify(file, place.Size, block);
}

// Judges the open file of ours, size bytes long, against the data file.
Status JournalSite::Classify(AliasFile& file, int64_t size,
                             RecordBlock& block) {
  finding_ = JournalFinding::Torn;
  if (size == 0) return Status();
  unsigned char bytes[JournalHeaderBytes] = {};
  size_t got = 0;
  const size_t want = static_cast<size_t>(Smaller(size, JournalHeaderBytes));
  const int error = ReadFileAt(fd_.get(), bytes, want, 0, &got);
  if (error != 0) return Io(error, FileCall::Read);
  // A short header is judged by its magic alone, the rest read as zeros.
  header_ = DecodeHeader(bytes);
  const size_t magic = got < sizeof(JournalMagic) ? got : sizeof(JournalMagic);
  // A commit empties a journal; a power cut during it may leave it as
  // long as it was, but zeros.
  if (IsVoided(header_.Magic, magic)) return Status();
  if (!BeginsJournal(header_.Magic, magic)) {
    finding_ = JournalFinding::NotJournal;
    return Status();
  }
  // Longer than any change writes: judged without a look at the rest.
  if (size > MaxJournalBytes) {
    finding_ = JournalFinding::Unfit;
    return Status();
  }
  if (got < sizeof(bytes)) return Status();
  bool whole = false;
  Status status = Whole(size, block, &whole);
  if (!status.ok() || !whole) return status;
  finding_ = JournalFinding::Unfit;
  bounded_ = Bounded(header_) && (!HasUnits(header_) || written_last_ >= 0);
  if (bounded_) {
    int64_t units = 0;
    status = CheckPieces(fd_.get(), header_, written_last_, &bounded_, &units);
    if (!status.ok()) return status;
    // The digests are exactly those of the pieces' units.
    if (HasUnits(header_) && size != JournalHeaderBytes + header_.Count +
                                         JournalWrittenBytes +
                                         units * JournalUnitBytes) {
      bounded_ = false;
    }
  }
  if (!bounded_) return Status();
  return Fit(file, block);
}

// Sets whole to whether the journal is whole: its counts those of its
// size, its checksum right. Reads written_last_ from a journal with
// digests.
Status JournalSite::Whole(int64_t size, RecordBlock& block, bool* whole) {
  *whole = false;
  written_last_ = -1;
  const int64_t rest = size - JournalHeaderBytes;
  const int64_t trailer = rest - header_.Count;
  if (header_.Count < 0 || trailer < 0) return Status();
  if (HasUnits(header_)
          ? trailer < JournalWrittenBytes ||
                (trailer - JournalWrittenBytes) % JournalUnitBytes != 0
          : trailer != 0) {
    return Status();
  }
  JournalDigest digest(header_);
  for (int64_t at = 0; at < rest;) {
    const size_t bytes = static_cast<size_t>(
        Smaller(rest - at, static_cast<int64_t>(RecordBlock::Bytes)));
    size_t got = 0;
    const int error = ReadFileAt(fd_.get(), block.Records, bytes,
                                 JournalHeaderBytes + at, &got);
    if (error != 0) return Io(error, FileCall::Read);
    if (got < bytes) return Status();
    digest.Add(block.Records, bytes);
    at += static_cast<int64_t>(bytes);
  }
  // The trailer begins with what the change writes from the last piece.
  if (HasUnits(header_)) {
    unsigned char written[JournalWrittenBytes] = {};
    size_t got = 0;
    const int error = ReadFileAt(fd_.get(), written, sizeof(written),
                                 JournalHeaderBytes + header_.Count, &got);
    if (error != 0) return Io(error, FileCall::Read);
    written_last_ =
        static_cast<int64_t>(DecodeNumber(written, sizeof(written)));
  }
  *whole = digest.Value() == header_.Checksum;
  return Status();
}

// Whether a bounded journal fits the file as it is now: its inode, a
// length between the two, the record before its bytes, and each unit.
Status JournalSite::Fit(AliasFile& file, RecordBlock& block) {
  FileFacts data = {};
  int64_t length = 0;
  Status status = file.Facts(data);
  if (status.ok()) status = file.Length(length);
  uint64_t before = 0;
  if (status.ok()) {
    status = DigestBefore(file, header_.Offset, FileStep::Recovery, before);
  }
  if (!status.ok()) return status;
  if (header_.Inode != data.Inode ||
      length < Smaller(header_.Length, header_.GoesTo) ||
      length > Larger(header_.Length, header_.GoesTo) ||
      before != header_.Before) {
    return Status();
  }
  bool fit = true;
  if (HasUnits(header_)) {
    status = UnitsFit(file, fd_.get(), header_, written_last_, block, &fit);
  }
  if (status.ok() && fit) finding_ = JournalFinding::Valid;
  return status;
}

Status JournalSite::CopyBack(AliasFile& file, RecordBlock& block) {
  return CopyJournalBack(file, fd_.get(), header_, block);
}

Status JournalSite::Clear(const char* path, JournalEnd& end) {
  return ClearJournal(path, writable_ ? fd_.get() : -1, header_.Magic,
                      FileStep::Recovery, end);
}

void JournalSite::RemoveTorn(const char* path, bool& removed) {
  removed = RemoveFile(path) == 0;
  // The folder's sync is only for a power cut to find it gone too; a torn
  // journal found again is removed again.
  if (removed) SyncFolderOf(path);
}
