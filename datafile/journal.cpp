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
  // A journal with digests knows what its own step writes, and no more.
  if (!active() || HasUnits(header_)) return false;
  // The lengths a journal fits are those between its two.
  if (goes_to < Smaller(header_.Length, header_.GoesTo) ||
      goes_to > Larger(header_.Length, header_.GoesTo)) {
    return false;
  }
  // Bytes past the old end go with the old length.
  if (from >= header_.Length) return true;
  if (IsPiecesJournal(header_)) return false;
  const int64_t saved_to = header_.Offset + header_.Count;
  // A journal that saved everything from its offset to the old end covers
  // all after it.
  return from >= header_.Offset &&
         (to <= saved_to || saved_to == header_.Length);
}

Status Journal::Begin(int64_t length, int64_t goes_to, int64_t from, int64_t to,
                      RecordBlock& block, const ChangeWrites* writes) {
  if (to - from > MostSavedBytes) return Status::Refused(Status::Full);
  Status status = Start(length, goes_to, from);
  if (!status.ok() || !fd_.is_open()) return status;
  header_.Count = to - from;
  if (writes != nullptr) {
    memcpy(header_.Magic, JournalUnitsMagic, sizeof(JournalUnitsMagic));
  }
  return WriteAndPlace(
      {from, to, nullptr, 0, writes != nullptr ? &writes->Bytes : nullptr,
       writes != nullptr ? writes->Count : 0},
      block);
}

Status Journal::BeginPieces(int64_t length, int64_t goes_to,
                            const RecordRun* runs, size_t count,
                            RecordBlock& block, const ChangeBytes& bytes) {
  const int64_t whole = length / RecordSize * RecordSize;
  if (whole > MostSavedBytes) return Status::Refused(Status::Full);
  const int64_t first =
      count > 0 ? (runs[0].First - 1) * static_cast<int64_t>(RecordSize)
                : whole;
  Status status = Start(length, goes_to, first);
  if (!status.ok() || !fd_.is_open()) return status;
  memcpy(header_.Magic, JournalPiecesUnitsMagic,
         sizeof(JournalPiecesUnitsMagic));
  // What the change writes after the runs: the records it adds.
  const int64_t added = goes_to != length ? goes_to - whole : 0;
  return WriteAndPlace({whole, length, runs, count, &bytes, added}, block);
}

// Fills the header of a journal of a change of a file length long that
// the change makes goes_to long, whose saved bytes begin at from, and
// makes the journal's file; with no descriptor, the change goes ahead
// without it (block() says why).
Status Journal::Start(int64_t length, int64_t goes_to, int64_t from) {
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
  status = DigestBefore(file_, from, FileStep::Journal, header_.Before);
  if (!status.ok()) return status;
  // Made without a name and named once whole and synced, so that a journal
  // at its place is always whole; where the file system cannot, made at
  // its place, its magic written first so that a kill leaves it known.
  named_ = false;
  int error = CreateUnnamedFileLike(path, facts, &fd_);
  if (error == EOPNOTSUPP) {
    named_ = true;
    error = CreateFileLike(path, facts, &fd_);
  }
  if (error != 0) return CannotPlace(error);
  return Status();
}

// Writes the journal Start made, syncs it and puts it at its place,
// unless it was made there.
Status Journal::WriteAndPlace(const Saved& saved, RecordBlock& block) {
  const char* path = file_.journal_path();
  Status status;
  if (named_) status = WriteHeader();
  status = status.ok() ? SaveBytes(saved, block) : status;
  if (status.ok()) status = WriteHeader();
  if (status.ok()) {
    status = Status::Of(SyncFile(fd_.get()), FileCall::Sync, FileStep::Journal);
  }
  bool placed = named_;
  if (status.ok() && !named_) {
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
  unsigned char bytes[JournalHeaderBytes];
  EncodeHeader(header_, bytes);
  return Status::Of(WriteFileAt(fd_.get(), bytes, sizeof(bytes), 0),
                    FileCall::Write, FileStep::Journal);
}

// Copies the bytes to save after the header (one run, or each piece after
// where it stood), then the digests of what the change writes, and makes
// the header's checksum of them all.
Status Journal::SaveBytes(const Saved& saved, RecordBlock& block) {
  const bool pieces = IsPiecesJournal(header_);
  if (pieces) {
    // The count is in the checksum: it is known before the pieces are read.
    header_.Count = 0;
    for (size_t i = 0; i < PieceCount(saved); ++i) {
      header_.Count += JournalPieceBytes + Piece(saved, i).Count;
    }
  }
  JournalDigest digest(header_);
  Status status =
      pieces ? SavePieces(saved, block, digest)
             : SaveRun(saved.From, saved.To, JournalHeaderBytes, digest, block);
  if (status.ok() && saved.Bytes != nullptr) {
    status = SaveUnits(saved, block, digest);
  }
  header_.Checksum = digest.Value();
  return status;
}

// The pieces of a journal of pieces: each run, then the bytes after the
// last whole record, when there are any or the change writes there.
size_t Journal::PieceCount(const Saved& saved) {
  if (saved.Runs == nullptr) return 1;
  return saved.Count + (saved.From < saved.To || saved.Written > 0 ? 1 : 0);
}

JournalPiece Journal::Piece(const Saved& saved, size_t i) {
  if (saved.Runs != nullptr && i < saved.Count) {
    return {(saved.Runs[i].First - 1) * static_cast<int64_t>(RecordSize),
            static_cast<int64_t>(saved.Runs[i].Count) * RecordSize};
  }
  return {saved.From, saved.To - saved.From};
}

// How many bytes the change writes from piece i's offset: a run's own,
// and after the runs what the change adds.
int64_t Journal::WrittenOf(const Saved& saved, size_t i) {
  if (saved.Runs != nullptr && i < saved.Count) return Piece(saved, i).Count;
  return saved.Written;
}

// Copies each piece after what stands before it, and the header's count
// and checksum of them.
Status Journal::SavePieces(const Saved& saved, RecordBlock& block,
                           JournalDigest& digest) {
  // The pieces are gathered in block and written a block at a time: a
  // piece is often one record.
  auto* const buffer = reinterpret_cast<unsigned char*>(block.Records);
  size_t filled = 0;
  int64_t at = JournalHeaderBytes;  // where the buffer's bytes go
  const auto flush = [&] {
    digest.Add(buffer, filled);
    const Status written =
        Status::Of(WriteFileAt(fd_.get(), buffer, filled, at), FileCall::Write,
                   FileStep::Journal);
    at += static_cast<int64_t>(filled);
    filled = 0;
    return written;
  };
  Status status;
  for (size_t i = 0; i < PieceCount(saved) && status.ok(); ++i) {
    const JournalPiece piece = Piece(saved, i);
    if (filled + JournalPieceBytes > RecordBlock::Bytes) status = flush();
    EncodePiece(piece, buffer + filled);
    filled += JournalPieceBytes;
    for (int64_t offset = piece.Offset;
         offset < piece.Offset + piece.Count && status.ok();) {
      if (filled == RecordBlock::Bytes) status = flush();
      if (!status.ok()) break;
      const size_t bytes = static_cast<size_t>(
          Smaller(piece.Offset + piece.Count - offset,
                  static_cast<int64_t>(RecordBlock::Bytes - filled)));
      status =
          file_.ReadWhole(buffer + filled, bytes, offset, FileStep::Journal);
      filled += bytes;
      offset += static_cast<int64_t>(bytes);
    }
  }
  if (status.ok() && filled > 0) status = flush();
  return status;
}

// Copies the bytes from to to of the data file to at in the journal,
// adding them to digest.
Status Journal::SaveRun(int64_t from, int64_t to, int64_t at,
                        JournalDigest& digest, RecordBlock& block) {
  Status status;
  for (int64_t offset = from; offset < to && status.ok();) {
    const size_t bytes = static_cast<size_t>(
        Smaller(to - offset, static_cast<int64_t>(RecordBlock::Bytes)));
    status = file_.ReadWhole(block.Records, bytes, offset, FileStep::Journal);
    if (!status.ok()) break;
    digest.Add(block.Records, bytes);
    status = Status::Of(
        WriteFileAt(fd_.get(), block.Records, bytes, at + offset - from),
        FileCall::Write, FileStep::Journal);
    offset += static_cast<int64_t>(bytes);
  }
  return status;
}

Status Journal::Commit() {
  if (!fd_.is_open()) return Status();
  JournalEnd end;
  const Status status = ClearJournal(file_.journal_path(), fd_.get(),
                                     header_.Magic, FileStep::Journal, end);
  if (!status.ok()) return status;
  fd_.Reset();
  // Moved away (or replaced) while the change was under way: void all the
  // same, and what stands at its place is another's.
  if (end.Moved) TellJournalNote(file_, {JournalFinding::Moved});
  return status;
}

Status Journal::RollBack(RecordBlock& block) {
  if (!fd_.is_open()) return Status();
  const Status status = CopyJournalBack(file_, fd_.get(), header_, block);
  return status.ok() ? Commit() : status;
}

JournalBlock JournalCanBeMade(AliasFile& file, int& error) {
  error = 0;
  const char* path = file.journal_path();
  if (path[0] == '\0') return JournalBlock::TooLong;
  if (file.journal_note().Finding != JournalFinding::None) {
    return JournalBlock::Occupied;
  }
  error = MayMakeFileBeside(path);
  return error == 0 ? JournalBlock::None : JournalBlock::NoRoom;
}
