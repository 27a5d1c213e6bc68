// Looking at, judging, rolling back and clearing a journal found beside the
// data file.
#include "datafile/journal_site.h"

#include <errno.h>

#include "datafile/alias_file.h"
#include "datafile/journal_format.h"
#include "system/accounts.h"
#include "system/file_io.h"

namespace {

int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }

Status Io(int error, FileCall call) {
  return Status::Io(error, call, FileStep::Recovery);
}

// Whether the owner of a journal could have made the data file's change.
bool MayChangeFile(unsigned owner, const FileFacts& data) {
  return owner == 0 || owner == data.Owner || (data.Permissions & 0002) != 0 ||
         ((data.Permissions & 0020) != 0 && UserInGroup(owner, data.Group));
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

// Whether the pieces of a journal are as a change writes them: the first
// at the header's offset, each after the one before and within the old
// length, together its count exactly; for a change that shortens the
// file, the last saving everything it cuts.
Status PiecesBounded(int fd, const JournalHeader& header, bool* bounded) {
  *bounded = true;
  JournalPiece last = {-1, 0};
  const Status status = EachPiece(
      fd, header, FileStep::Recovery, [&](const JournalPiece& piece, int64_t) {
        const bool first = last.Offset < 0;
        if (piece.Offset < 0 || piece.Offset < last.Offset + last.Count ||
            piece.Count > header.Length - piece.Offset ||
            (first && piece.Offset != header.Offset)) {
          *bounded = false;
        }
        last = piece;
        return Status();
      });
  if (header.GoesTo < header.Length &&
      (last.Offset + last.Count != header.Length ||
       last.Offset > header.GoesTo)) {
    *bounded = false;
  }
  if (status.kind == Status::Partial) {
    *bounded = false;
    return Status();
  }
  return status;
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
JournalFinding FindingOfFile(const PlaceFacts& place, const FileFacts& data) {
  if (place.Links != 1) return JournalFinding::HardLinked;
  if (!MayChangeFile(place.Owner, data)) return JournalFinding::Foreign;
  return JournalFinding::None;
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
  if (!status.ok()) return status;
  finding_ = FindingOfFile(place, data);
  if (finding_ != JournalFinding::None) return Status();
  error = OpenPlacedFile(path, fd_.Receive(), &writable_, &place);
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
  // Judged again by the descriptor read.
  owner_ = place.Owner;
  finding_ = FindingOfFile(place, data);
  if (finding_ != JournalFinding::None) {
    Close();
    return Status();
  }
  return Classify(file, place.Size, block);
}

// Judges the open file of ours, size bytes long, against the data file.
Status JournalSite::Classify(AliasFile& file, int64_t size,
                             RecordBlock& block) {
  finding_ = JournalFinding::Torn;
  if (size == 0) return Status();
  header_ = JournalHeader{};
  size_t got = 0;
  const size_t want = static_cast<size_t>(Smaller(size, JournalHeaderBytes));
  int error = ReadFileAt(fd_.get(), &header_, want, 0, &got);
  if (error != 0) return Io(error, FileCall::Read);
  const size_t magic = got < sizeof(JournalMagic) ? got : sizeof(JournalMagic);
  if (!BeginsJournal(header_.Magic, magic)) {
    finding_ = JournalFinding::NotJournal;
    return Status();
  }
  if (got < sizeof(header_) || header_.Count < 0 ||
      header_.Count != size - JournalHeaderBytes) {
    return Status();
  }
  JournalDigest digest(header_);
  for (int64_t at = 0; at < header_.Count;) {
    const size_t bytes = static_cast<size_t>(
        Smaller(header_.Count - at, static_cast<int64_t>(RecordBlock::Bytes)));
    error = ReadFileAt(fd_.get(), block.Records, bytes, JournalHeaderBytes + at,
                       &got);
    if (error != 0) return Io(error, FileCall::Read);
    if (got < bytes) return Status();
    digest.Add(block.Records, bytes);
    at += static_cast<int64_t>(bytes);
  }
  if (digest.Value() != header_.Checksum) return Status();
  finding_ = JournalFinding::Unfit;
  bounded_ = Bounded(header_);
  if (bounded_ && IsPiecesJournal(header_)) {
    const Status pieces = PiecesBounded(fd_.get(), header_, &bounded_);
    if (!pieces.ok()) return pieces;
  }
  if (!bounded_) return Status();
  FileFacts data = {};
  int64_t length = 0;
  Status status = file.Facts(data);
  if (status.ok()) status = file.Length(length);
  uint64_t before = 0;
  if (status.ok()) {
    status = DigestBefore(file, header_.Offset, FileStep::Recovery, before);
  }
  if (!status.ok()) return status;
  if (header_.Inode == data.Inode &&
      length >= Smaller(header_.Length, header_.GoesTo) &&
      length <= Larger(header_.Length, header_.GoesTo) &&
      before == header_.Before) {
    finding_ = JournalFinding::Valid;
  }
  return Status();
}

Status JournalSite::CopyBack(AliasFile& file, RecordBlock& block) {
  return CopyJournalBack(file, fd_.get(), header_, block);
}

Status JournalSite::Clear(const char* path, bool& emptied) {
  return ClearJournal(path, writable_ ? fd_.get() : -1, FileStep::Recovery,
                      &emptied);
}

void JournalSite::RemoveTorn(const char* path, bool& removed) {
  removed = RemoveFile(path) == 0;
  // The folder's sync is only for a power cut to find it gone too; a torn
  // journal found again is removed again.
  if (removed) SyncFolderOf(path);
}
