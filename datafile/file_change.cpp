// The steps of a change but the removal: the search, the appends, the
// overwrite, the cut of a tail and the copy; and the journal around them.
//
// An append writes after the last whole record; when the write or its sync
// fails, the file is cut back to what it was, with any bytes after the last
// whole record as they were, so no partial and no unsynced record is left
// behind. An overwrite that fails writes the record as shown back, so the
// record is never left half new. Both come from the journal, or without
// one from the bytes the step kept.
#include "datafile/file_change.h"

#include <errno.h>
#include <limits.h>

#include <cstdio>
#include <cstring>

#include "datafile/file_rules.h"
#include "datafile/locked_open.h"
#include "system/descriptor.h"
#include "system/file_io.h"

namespace {

// Fills into with count bytes from at of the records make makes from
// offset on, the first of them number first.
void FillMade(RecordMaker make, int64_t offset, size_t first, int64_t at,
              unsigned char* into, size_t count) {
  while (count > 0) {
    const int64_t from = at - offset;
    AliasRecord record;
    make(first + static_cast<size_t>(from / RecordSize), record);
    const size_t within = static_cast<size_t>(from % RecordSize);
    const size_t bytes =
        count < RecordSize - within ? count : RecordSize - within;
    memcpy(into, reinterpret_cast<const unsigned char*>(&record) + within,
           bytes);
    into += bytes;
    at += static_cast<int64_t>(bytes);
    count -= bytes;
  }
}

// The bytes of one record a step writes at offset.
struct OneRecord {
  const AliasRecord& Record;
  int64_t Offset;
  Status operator()(size_t, int64_t at, unsigned char* into,
                    size_t count) const {
    memcpy(into,
           reinterpret_cast<const unsigned char*>(&Record) + (at - Offset),
           count);
    return Status();
  }
};

}  // namespace

FileChange::FileChange(AliasFile& file, OpenMode mode, bool wait,
                       UnfitJournal unfit)
    : file_(file), journal_(file) {
  status_ = file_.Open(mode);
  // A file another reading or change holds open is not this change's.
  opened_ = status_.ok();
  if (!status_.ok()) return;
  status_ = LockAndRecover(file_, block_, true, wait, unfit);
  if (status_.ok()) status_ = file_.Length(length_);
  if (!status_.ok()) {
    file_.Abandon();
    return;
  }
  signals_.Hold();
}

FileChange::~FileChange() {
  // A change that was never ended puts back what it wrote, from its
  // journal, now: no caller's missing End is left to the next open. Should
  // that fail, the next open rolls the journal back.
  if (!ended_ && journal_.active() && !journal_.RollBack(block_).ok()) {
    // The journal stays where it is.
  }
  if (opened_) file_.Abandon();
  signals_.Release();
}

Status FileChange::End(Status outcome) {
  ended_ = true;
  if (outcome.ok() && journal_.active()) {
    const Status committed = journal_.Commit();
    if (!committed.ok()) outcome = Failed(committed);
  }
  committed_ = outcome.ok();
  if (!opened_) {
    // Nothing of the file is this change's to close.
  } else if (outcome.ok() && file_.is_open()) {
    const bool began = outcome.began;
    outcome = file_.Close();
    outcome.began = began;
  } else {
    file_.Abandon();
  }
  signals_.Release();
  return outcome;
}

bool FileChange::HasRoom(int64_t more) const {
  return HasRoomFor(record_count(), more);
}

Status FileChange::Find(const ShortString* names, int count, RecordNo skip,
                        AliasRecord& buffer, SearchResult& result) {
  const NameScan scan = {names, count, skip, false, FileStep::Scan};
  return file_.Scan(scan, block_, buffer, result);
}

Status FileChange::SaveTail() {
  tail_.Offset = length_ / RecordSize * RecordSize;
  tail_.Length = static_cast<size_t>(length_ - tail_.Offset);
  if (tail_.Length == 0) return Status();
  size_t got = 0;
  const Status status = file_.ReadAt(tail_.Bytes, tail_.Length, tail_.Offset,
                                     got, FileStep::Tail);
  tail_.Length = got;
  return status;
}

bool FileChange::PutBackTail() {
  if (tail_.Length > 0 &&
      !file_.WriteAt(tail_.Bytes, tail_.Length, tail_.Offset, FileStep::Main)
           .ok()) {
    return false;
  }
  return file_.Cut(tail_.Offset + static_cast<int64_t>(tail_.Length)).ok();
}

// Journals the bytes from to to before a step writes there, unless the
// journal of the change has them already. A journal that does not can be
// committed: the steps before are done and synced. Its outcome has begun
// set, since the step has.
Status FileChange::Protect(int64_t from, int64_t to, int64_t goes_to,
                           const ChangeWrites* writes) {
  if (journal_.Covers(from, to, goes_to) || journal_.unprotected()) {
    return Status();
  }
  Status status = journal_.Commit();
  if (status.ok()) {
    status = journal_.Begin(length_, goes_to, from, to, block_, writes);
  }
  // The change is under way, though the file is as it was.
  status.began = true;
  return status;
}

Status FileChange::ProtectFrom(RecordNo first) {
  // The steps that follow only take records away, from first on; what
  // they write is not known yet, so the journal keeps no digests.
  const int64_t from = static_cast<int64_t>(first - 1) * RecordSize;
  return Protect(from, length_, from, nullptr);
}

// Puts the file back after a failed step: from the journal, as it was
// before the change; failure is the step's outcome.
Status FileChange::Failed(Status failure) {
  failure.began = true;
  if (journal_.active() && journal_.RollBack(block_).ok()) {
    length_ = journal_.length();
  }
  return failure;
}

// Syncs an append written up to end, or puts the file back as it was.
Status FileChange::AppendWritten(Status written, int64_t end) {
  Status status = written;
  if (status.ok()) status = file_.Sync();
  if (status.ok()) {
    length_ = end;
    status.began = true;
    return status;
  }
  // The step's own failure is what is said; a put-back that does not reach
  // the disk leaves no worse than the step did.
  if (!journal_.active() && PutBackTail()) static_cast<void>(file_.Sync());
  return Failed(status);
}

Status FileChange::Append(const AliasRecord& record, RecordNo& number,
                          AliasRecord& carrier, SearchResult& carrier_at) {
  number = 0;
  carrier_at = SearchResult{false, 0};
  if (!HasRoom(1)) return Status::Refused(Status::Full);
  // A copy: the record may live in the buffer the search fills.
  const AliasRecord added = record;
  const ShortString names[2] = {added.RealName, added.Alias};
  Status status = Find(names, 2, 0, carrier, carrier_at);
  if (!status.ok()) return status;
  if (carrier_at.Found) return Status::Refused(Status::Duplicate);
  status = SaveTail();
  if (!status.ok()) return status;
  number = static_cast<RecordNo>(record_count() + 1);
  const OneRecord written = {added, tail_.Offset};
  const ChangeWrites writes = {RecordSize, written};
  status = Protect(tail_.Offset, length_, tail_.Offset + RecordSize, &writes);
  if (!status.ok()) return status;
  return AppendWritten(
      file_.WriteAt(&added, RecordSize, tail_.Offset, FileStep::Main),
      tail_.Offset + RecordSize);
}

Status FileChange::AppendMade(size_t count, RecordMaker make) {
  if (!HasRoom(static_cast<int64_t>(count))) {
    return Status::Refused(Status::Full);
  }
  Status status = SaveTail();
  const int64_t end = tail_.Offset + static_cast<int64_t>(count) * RecordSize;
  const auto made = [&](size_t, int64_t at, unsigned char* into, size_t n) {
    FillMade(make, tail_.Offset, 0, at, into, n);
    return Status();
  };
  const ChangeWrites writes = {end - tail_.Offset, made};
  if (status.ok()) status = Protect(tail_.Offset, length_, end, &writes);
  if (!status.ok()) return status;
  return AppendWritten(WriteMade(tail_.Offset, count, make), end);
}

// Writes count records made by make at offset, a block at a time.
Status FileChange::WriteMade(int64_t offset, size_t count, RecordMaker make) {
  AliasRecord* const block = block_.Records;
  Status status;
  for (size_t first = 0; first < count && status.ok(); first += BlockRecords) {
    const size_t made =
        count - first < BlockRecords ? count - first : BlockRecords;
    for (size_t i = 0; i < made; ++i) make(first + i, block[i]);
    const size_t bytes = made * sizeof(AliasRecord);
    status = file_.WriteAt(block, bytes, offset, FileStep::Main);
    offset += static_cast<int64_t>(bytes);
  }
  return status;
}

Status FileChange::Overwrite(const AliasRecord& record, RecordNo number,
                             const AliasRecord& shown, AliasRecord& carrier,
                             SearchResult& carrier_at) {
  carrier_at = SearchResult{false, 0};
  // Copies: the caller's records may live in the buffer the search fills.
  const AliasRecord changed = record;
  const AliasRecord before = shown;
  bool stands = false;
  Status status = file_.RecordStandsAt(number, before, stands);
  if (!status.ok()) return status;
  if (!stands) return Status::Refused(Status::Changed);
  // Only the names the record does not carry yet can belong to another.
  ShortString names[2];
  int count = 0;
  if (!StringsEqual(changed.RealName, before.RealName)) {
    names[count++] = changed.RealName;
  }
  if (!StringsEqual(changed.Alias, before.Alias))
    names[count++] = changed.Alias;
  if (count > 0) {
    status = Find(names, count, number, carrier, carrier_at);
    if (!status.ok()) return status;
    if (carrier_at.Found) return Status::Refused(Status::Duplicate);
  }
  const int64_t offset = static_cast<int64_t>(number - 1) * RecordSize;
  const OneRecord written = {changed, offset};
  const ChangeWrites writes = {RecordSize, written};
  status = Protect(offset, offset + RecordSize, length_, &writes);
  if (!status.ok()) return status;
  status = file_.WriteAt(&changed, RecordSize, offset, FileStep::Main);
  if (status.ok()) status = file_.Sync();
  if (status.ok()) {
    status.began = true;
    return status;
  }
  if (!journal_.active() &&
      file_.WriteAt(&before, RecordSize, offset, FileStep::Main).ok()) {
    static_cast<void>(file_.Sync());  // as in AppendWritten
  }
  return Failed(status);
}

Status FileChange::CutTail() {
  const int64_t whole = length_ / RecordSize * RecordSize;
  if (whole == length_) return Status();
  const auto none = [](size_t, int64_t, unsigned char*, size_t) {
    return Status();
  };
  const ChangeWrites writes = {0, none};
  Status status = Protect(whole, length_, whole, &writes);
  if (!status.ok()) return status;
  status = file_.Cut(whole);
  if (status.ok()) status = file_.Sync();
  if (!status.ok()) return Failed(status);
  length_ = whole;
  return status;
}

Status FileChange::Compare(const void* expected, int64_t length) {
  if (length != length_) return Status::Refused(Status::Changed);
  const auto* bytes = static_cast<const unsigned char*>(expected);
  AliasRecord* const block = block_.Records;
  for (int64_t offset = 0; offset < length;) {
    size_t got = 0;
    const Status status =
        file_.ReadAt(block, RecordBlock::Bytes, offset, got, FileStep::Check);
    if (!status.ok()) return status;
    if (got == 0) return Status::Refused(Status::Changed);
    if (got > static_cast<size_t>(length - offset) ||
        memcmp(block, bytes + offset, got) != 0) {
      return Status::Refused(Status::Changed);
    }
    offset += static_cast<int64_t>(got);
  }
  return Status();
}

Status FileChange::Rewrite(RecordNo first, size_t count, bool ends_file,
                           RecordMaker make) {
  const int64_t offset = static_cast<int64_t>(first - 1) * RecordSize;
  const int64_t end = offset + static_cast<int64_t>(count) * RecordSize;
  if (first < 1 || offset > length_ ||
      !HasRoomFor(first - 1, static_cast<int64_t>(count)) ||
      (!ends_file && end > length_)) {
    return Status::Refused(Status::Full);
  }
  journal_.Require();
  const auto made = [&](size_t, int64_t at, unsigned char* into, size_t n) {
    FillMade(make, offset, 0, at, into, n);
    return Status();
  };
  const ChangeWrites writes = {end - offset, made};
  Status status = Protect(offset, ends_file ? length_ : end,
                          ends_file ? end : length_, &writes);
  if (!status.ok()) return status;
  status = WriteMade(offset, count, make);
  if (status.ok() && ends_file && end != length_) status = file_.Cut(end);
  if (status.ok()) status = file_.Sync();
  if (!status.ok()) return Failed(status);
  if (ends_file) length_ = end;
  status.began = true;
  return status;
}

Status FileChange::Patch(const RecordRun* runs, size_t count, size_t added,
                         RecordMaker make) {
  const int64_t records = record_count();
  for (size_t i = 0; i < count; ++i) {
    const RecordNo after =
        i > 0 ? runs[i - 1].First + static_cast<RecordNo>(runs[i - 1].Count)
              : 1;
    if (runs[i].First < after || runs[i].Count == 0 ||
        runs[i].First - 1 + static_cast<RecordNo>(runs[i].Count) > records) {
      return Status::Refused(Status::Full);
    }
  }
  if (!HasRoom(static_cast<int64_t>(added))) {
    return Status::Refused(Status::Full);
  }
  const int64_t whole = records * RecordSize;
  const int64_t goes_to =
      added > 0 ? whole + static_cast<int64_t>(added) * RecordSize : length_;
  journal_.Require();
  // The digests are asked for piece by piece, in order: the records made
  // before a piece are counted as they pass.
  size_t piece_now = 0;
  size_t made_before = 0;
  const auto patched = [&](size_t piece, int64_t at, unsigned char* into,
                           size_t n) {
    for (; piece_now < piece && piece_now < count; ++piece_now) {
      made_before += runs[piece_now].Count;
    }
    const int64_t from =
        piece < count ? (runs[piece].First - 1) * RecordSize : whole;
    FillMade(make, from, made_before, at, into, n);
    return Status();
  };
  Status status = journal_.Commit();
  if (status.ok()) {
    status =
        journal_.BeginPieces(length_, goes_to, runs, count, block_, patched);
  }
  // The change is under way, though the file is as it was.
  status.began = true;
  if (!status.ok()) return status;
  size_t made = 0;
  const auto next = [&](size_t index, AliasRecord& record) {
    make(made + index, record);
  };
  for (size_t i = 0; i < count && status.ok(); ++i) {
    status = WriteMade((runs[i].First - 1) * RecordSize, runs[i].Count, next);
    made += runs[i].Count;
  }
  if (status.ok()) status = WriteMade(whole, added, next);
  if (status.ok()) status = file_.Sync();
  if (!status.ok()) return Failed(status);
  length_ = goes_to;
  status.began = true;
  return status;
}

Status FileChange::Copy(const char* path) {
  // Made whole beside its place and then put there, so that a copy cut
  // short (a full disk, a kill) never stands where an old one stood.
  char part[PATH_MAX];
  if (snprintf(part, sizeof(part), "%s.part", path) >=
      static_cast<int>(sizeof(part))) {
    return Status::Io(ENAMETOOLONG, FileCall::Create);
  }
  FileFacts facts = {};
  Status status = file_.Facts(facts);
  if (!status.ok()) return status;
  int error = RemoveFile(part);  // one an earlier copy left
  if (error != 0 && error != ENOENT) return Status::Io(error, FileCall::Remove);
  Descriptor copy;
  error = CreateFileLike(part, facts, &copy);
  if (error != 0) return Status::Io(error, FileCall::Create);
  AliasRecord* const block = block_.Records;
  for (int64_t offset = 0;;) {
    size_t got = 0;
    status =
        file_.ReadAt(block, RecordBlock::Bytes, offset, got, FileStep::Main);
    if (!status.ok() || got == 0) break;
    error = WriteFileAt(copy.get(), block, got, offset);
    if (error != 0) {
      status = Status::Io(error, FileCall::Write);
      break;
    }
    offset += static_cast<int64_t>(got);
  }
  if (status.ok()) status = Status::Of(SyncFile(copy.get()), FileCall::Sync);
  error = copy.Close();
  if (status.ok()) status = Status::Of(error, FileCall::Close);
  if (status.ok()) {
    status = Status::Of(RenameFile(part, path), FileCall::Rename);
  }
  if (!status.ok()) {
    RemoveFile(part);
    return status;
  }
  return Status::Of(SyncFolderOf(path), FileCall::FolderSync);
}
