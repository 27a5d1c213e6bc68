// The journal's steps on the disk that its writer's roll-back and the
// recovery of a journal found beside the file both take: its removal and
// the copy of its old bytes back into the file.
#include "datafile/journal_format.h"

#include <errno.h>

#include "system/file_io.h"

Status ClearJournal(const char* path, int fd, const char (&magic)[8],
                    FileStep step, JournalEnd& end) {
  end = JournalEnd();
  if (fd < 0) {
    int error = RemoveFile(path);
    if (error == ENOENT) error = 0;
    if (error != 0) return Status::Io(error, FileCall::Remove, step);
    return Status::Of(SyncFolderOf(path), FileCall::FolderSync, step);
  }
  // Its magic zeroed: a sector, written whole or not at all.
  const char zeros[sizeof(magic)] = {};
  int error = WriteFileAt(fd, zeros, sizeof(zeros), 0);
  if (error != 0) return Status::Io(error, FileCall::Write, step);
  error = SyncFile(fd);
  if (error != 0) {
    // Still whole for the roll-back that follows, or for the next open.
    WriteFileAt(fd, magic, sizeof(magic), 0);
    return Status::Io(error, FileCall::Sync, step);
  }
  // Void on the disk: whatever happens to its name now, the change stands.
  bool same = false;
  if (NamesOpenFile(path, fd, &same) != 0) {
    end.Emptied = true;  // left where it is, void: harmless
    return Status();
  }
  if (!same) {
    end.Moved = true;
    return Status();
  }
  // A void journal found again after a power cut is a torn one, which the
  // next open removes: the folder needs no sync.
  end.Emptied = RemoveFile(path) != 0;
  return Status();
}

Status CopyJournalBack(AliasFile& file, int fd, const JournalHeader& header,
                       RecordBlock& block) {
  const auto copy = [&](const JournalPiece& piece, int64_t from) {
    for (int64_t at = 0; at < piece.Count;) {
      const size_t bytes = static_cast<size_t>(
          piece.Count - at < static_cast<int64_t>(RecordBlock::Bytes)
              ? piece.Count - at
              : static_cast<int64_t>(RecordBlock::Bytes));
      size_t got = 0;
      const int error = ReadFileAt(fd, block.Records, bytes, from + at, &got);
      if (error != 0) {
        return Status::Io(error, FileCall::Read, FileStep::Recovery);
      }
      if (got < bytes) return Status::PartialRead(FileStep::Recovery);
      const Status status = file.WriteAt(block.Records, bytes,
                                         piece.Offset + at, FileStep::Recovery);
      if (!status.ok()) return status;
      at += static_cast<int64_t>(bytes);
    }
    return Status();
  };
  Status status = EachPiece(fd, header, FileStep::Recovery, copy);
  if (!status.ok()) return status;
  status = file.Cut(header.Length);
  if (status.ok()) status = file.Sync();
  if (!status.ok()) status.step = FileStep::Recovery;
  return status;
}
