// The journal's steps on the disk that its writer's roll-back and the
// recovery of a journal found beside the file both take: its removal and
// the copy of its old bytes back into the file.
#include "datafile/journal_format.h"

#include <errno.h>

#include "system/file_io.h"

Status ClearJournal(const char* path, int fd, FileStep step, bool* emptied) {
  *emptied = false;
  int error = RemoveFile(path);
  if (error == ENOENT) error = 0;
  if (NoRoomForJournal(error) && fd >= 0) {
    error = CutFile(fd, 0);
    if (error == 0) error = SyncFile(fd);
    *emptied = error == 0;
    return Status::Of(error, FileCall::Remove, step);
  }
  if (error != 0) return Status::Io(error, FileCall::Remove, step);
  return Status::Of(SyncFolderOf(path), FileCall::FolderSync, step);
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
