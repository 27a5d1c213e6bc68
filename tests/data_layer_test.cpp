// The data file's types on temporary files, in the test process: what each
// open, reading and change reports, what it leaves in the file, and what it
// lets go of when it ends.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "datafile/alias_file.h"
#include "datafile/file_change.h"
#include "datafile/file_reading.h"
#include "datafile/file_rules.h"
#include "support/test_support.h"

namespace {

// Fixture for the tests that need a file on disk. GoogleTest builds a new one for each test, so no
// file or open passes from one test to the next. Members are destroyed in reverse order, so file_
// goes before dir_, which must outlive it.
class DataLayerTest : public ::testing::Test {
 protected:
  // A file object on aliases.dat in the test's folder, holding bytes.
  AliasFile& FileOf(const std::string& bytes) {
    // The bytes go to disk by plain file writing, not through file_, which is still unopened when
    // it is returned. The test, or the change or reading it makes, does the opening.
    WriteWholeFile(path(), bytes);
    return Unwritten();
  }
  // The same, with nothing written at the path.
  AliasFile& Unwritten() {
    // path() builds a new string on each call, so the pointer given here is good only until this
    // statement ends.
    file_.SetPath(path().data(), path().size());
    return file_;
  }
  std::string path() const { return dir_.File("aliases.dat"); }
  std::string Contents() const { return ReadWholeFile(path()); }

  TempDir dir_;
  AliasFile file_;
};

// Tells whether another open file of path could take an exclusive lock now.
bool LockIsFree(const std::string& path) {
  // A write lock needs a descriptor open for writing. There is no O_CREAT, so a missing file makes
  // the answer false and is not brought into being by the question.
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An open-file-description lock conflicts with one held through another descriptor even within
  // this process, which is what lets a test see its own lock. The zeroed struct matters twice:
  // l_len 0 reaches to the end of the file however long it grows, and l_pid must be 0 for this
  // command. F_OFD_SETLK does not wait, so a held lock gives false at once.
  const bool free = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
  // Closing the sole descriptor of this open also drops the lock just taken, so asking leaves the
  // file as free as it was.
  if (fd >= 0) close(fd);
  return free;
}

// Tells whether SIGINT is blocked in the calling thread. With a null new set, sigprocmask changes
// nothing and only reports the mask.
bool InterruptHeld() {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

TEST_F(DataLayerTest, OpenSaysWhyAFileCannotBeOpened) {
  struct Case {
    const char* title;
    OpenMode mode;
    Status::Kind kind;
    bool missing;
    bool created;
  };
  // A missing file fails the two modes that do not create, with missing set. The two that create
  // succeed, with created set and missing clear.
  const Case cases[] = {
      {"read-only", OpenMode::ReadOnly, Status::CannotOpen, true, false},
      {"read-write", OpenMode::ReadWrite, Status::CannotOpen, true, false},
      {"create if missing", OpenMode::CreateIfMissing, Status::Done, false,
       true},
      {"create if unopened", OpenMode::CreateIfUnopened, Status::Done, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Each row must start with no file. Without this, the file made by the third row would still
    // stand for the fourth, and created would come back false.
    unlink(path().c_str());
    bool created = false;
    const Status status = Unwritten().Open(c.mode, &created);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.missing, c.missing);
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(FileExists(path()), c.created);
    // Lets go of this row's open, so that the next row can open the same object again.
    file_.Abandon();
  }
  // A folder does stand at the path, so the creating mode has nothing to create: the open fails
  // with not_regular set.
  const std::string folder = dir_.File("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  file_.SetPath(folder.data(), folder.size());
  Status status = file_.Open(OpenMode::CreateIfMissing);
  EXPECT_EQ(status.kind, Status::CannotOpen);
  EXPECT_TRUE(status.not_regular);
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(status.failed());
  // One byte over the limit. The test takes no result from SetPath; the refusal is looked for at
  // Open, as ENAMETOOLONG.
  const std::string long_path(PathLimit + 1, 'a');
  file_.SetPath(long_path.data(), long_path.size());
  status = file_.Open(OpenMode::CreateIfUnopened);
  EXPECT_EQ(status.kind, Status::CannotOpen);
  EXPECT_EQ(status.error, ENAMETOOLONG);
}

TEST_F(DataLayerTest, AFileClosesWhenItGoes) {
  WriteWholeFile(path(), NumberedFile(1));
  {
    // A local object, not file_, so that the closing brace destroys it and nothing but its
    // destructor can have freed the lock.
    AliasFile file;
    file.SetPath(path().data(), path().size());
    ASSERT_TRUE(file.Open(OpenMode::ReadWrite).ok());
    ASSERT_TRUE(file.Lock(true).ok());
    EXPECT_FALSE(LockIsFree(path()));
  }
  EXPECT_TRUE(LockIsFree(path()));
}

TEST_F(DataLayerTest, AChangeHoldsTheLockAndSignalsUntilItEnds) {
  AliasFile& file = FileOf(NumberedFile(2));
  {
    // This change is never ended by a call: leaving the block must free both the lock and the
    // signals.
    FileChange change(file, OpenMode::ReadWrite);
    ASSERT_TRUE(change.status().ok());
    EXPECT_EQ(change.record_count(), 2);
    EXPECT_FALSE(LockIsFree(path()));
    EXPECT_TRUE(InterruptHeld());
  }
  EXPECT_TRUE(LockIsFree(path()));
  EXPECT_FALSE(InterruptHeld());
  // Ended on purpose, the same.
  FileChange change(file, OpenMode::ReadWrite);
  // The change stays in scope through the checks below, so what they find let go was let go by
  // End, not by the destructor.
  EXPECT_TRUE(change.End(Status()).ok());
  EXPECT_TRUE(LockIsFree(path()));
  EXPECT_FALSE(InterruptHeld());
  EXPECT_FALSE(file.is_open());
}

// An open belongs to the reading or change that made it: another on the
// same file is refused (EBUSY) and leaves the first its descriptor and its
// lock, through its failure and its end.
TEST_F(DataLayerTest, AnOpenBelongsToTheReadingOrChangeThatMadeIt) {
  AliasFile& file = FileOf(NumberedFile(2));
  FileChange change(file, OpenMode::ReadWrite);
  ASSERT_TRUE(change.status().ok());
  {
    FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
    EXPECT_EQ(reading.status().kind, Status::IoFailed);
    EXPECT_EQ(reading.status().error, EBUSY);
  }
  {
    FileChange another(file, OpenMode::ReadWrite, false);
    EXPECT_EQ(another.status().error, EBUSY);
    // Ending a refused change must not touch the open it failed to get. Its result does not matter
    // here; the checks after the block look at what is left to the first change.
    static_cast<void>(another.End(Status()));
  }
  EXPECT_TRUE(file.is_open());
  EXPECT_FALSE(LockIsFree(path()));
  EXPECT_TRUE(change.End(Status()).ok());
  EXPECT_TRUE(LockIsFree(path()));
}

// A change that goes without End puts back what its steps wrote, itself:
// the file as it was, and no journal left for the next open.
TEST_F(DataLayerTest, AChangeLeftUnendedIsRolledBack) {
  // One row for each kind of step, run against three numbered records. Each step must succeed, so
  // its arguments have to match what NumberedFile puts at that number.
  const struct {
    const char* title;
    std::function<Status(FileChange&)> step;
  } steps[] = {
      {"an overwrite",
       [](FileChange& change) {
         AliasRecord carrier;
         SearchResult carrier_at;
         // Record 2 keeps USER2 and takes NEW2 for ALIAS2. The third argument is the record as the
         // caller last saw it, and must equal the one in the file.
         return change.Overwrite(MakeRecord("USER2", "NEW2"), 2,
                                 MakeRecord("USER2", "ALIAS2"), carrier,
                                 carrier_at);
       }},
      {"a removal",
       [](FileChange& change) {
         // Removing the first of three moves records 2 and 3 down and shortens the file, so the
         // rollback has both places and length to restore.
         return change.Remove(1, MakeRecord("USER1", "ALIAS1"));
       }},
      {"an append",
       [](FileChange& change) {
         RecordNo number = 0;
         AliasRecord carrier;
         SearchResult carrier_at;
         return change.Append(MakeRecord("NEW", "N1"), number, carrier,
                              carrier_at);
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.title);
    AliasFile& file = FileOf(NumberedFile(3));
    {
      FileChange change(file, OpenMode::ReadWrite);
      ASSERT_TRUE(change.status().ok());
      ASSERT_TRUE(s.step(change).ok());
      // Shows that the step has already reached the file, read here through a separate open.
      // Without this, a step that wrote nothing would pass the rollback checks below.
      ASSERT_NE(Contents(), NumberedFile(3));
    }
    EXPECT_EQ(Contents(), NumberedFile(3));
    EXPECT_FALSE(FileExists(path() + "-journal"));
    EXPECT_TRUE(LockIsFree(path()));
  }
}

TEST_F(DataLayerTest, AChangeThatCannotOpenHoldsNothing) {
  // The failed change is still alive during the checks, so it is the failed opening itself that
  // must leave no signal held and no file open.
  FileChange change(Unwritten(), OpenMode::ReadWrite);
  EXPECT_EQ(change.status().kind, Status::CannotOpen);
  EXPECT_TRUE(change.status().missing);
  EXPECT_FALSE(InterruptHeld());
  EXPECT_FALSE(file_.is_open());
}

TEST_F(DataLayerTest, AppendWritesOverStrayBytesAndRefusesATakenName) {
  // Four bytes follow the third record, too few to be a record, so the file counts as three
  // records and the next one appended is number 4.
  AliasFile& file = FileOf(NumberedFile(3) + "tail");
  FileChange change(file, OpenMode::ReadWrite);
  ASSERT_TRUE(change.status().ok());
  RecordNo number = 0;
  AliasRecord carrier;
  SearchResult carrier_at;
  // ALIAS2 already stands in record 2, so the append is refused: carrier and carrier_at tell which
  // record has the name, number keeps its 0, and began stays false because nothing was written.
  Status status =
      change.Append(MakeRecord("NEW", "ALIAS2"), number, carrier, carrier_at);
  EXPECT_EQ(status.kind, Status::Duplicate);
  EXPECT_EQ(carrier_at.RecordNumber, 2);
  EXPECT_EQ(Bytes(carrier), Bytes(MakeRecord("USER2", "ALIAS2")));
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(status.began);
  // The refusal did not spoil the change, so the same one goes on. The record starts where the
  // stray bytes start and covers them, so no trace of them is left at the end.
  status = change.Append(MakeRecord("NEW", "N1"), number, carrier, carrier_at);
  EXPECT_TRUE(status.ok());
  EXPECT_TRUE(status.began);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(change.record_count(), 4);
  EXPECT_TRUE(change.End(status).ok());
  EXPECT_EQ(Contents(), NumberedFile(3) + Bytes(MakeRecord("NEW", "N1")));
}

TEST_F(DataLayerTest, AppendsRefuseWhatAFullFileHasNoRoomFor) {
  WriteWholeFile(path(), NumberedFile(1));
  // Growing the file by truncate leaves room for exactly one more record without writing the rest.
  // The product is taken in 64 bits so that it cannot overflow an int.
  ASSERT_EQ(truncate(path().c_str(), int64_t{MaxRecordCount - 1} * RecordSize),
            0);
  const std::string before = Contents();
  FileChange change(Unwritten(), OpenMode::ReadWrite);
  ASSERT_TRUE(change.status().ok());
  auto make = [](size_t index, AliasRecord& record) {
    record =
        MakeRecord("MADE" + std::to_string(index), "M" + std::to_string(index));
  };
  // Two records do not fit in the one place left, and the call is refused whole: it does not write
  // the first and stop.
  EXPECT_EQ(change.AppendMade(2, make).kind, Status::Full);
  // The index starts again at 0 with each call, so this record is MADE0, the only one expected
  // after the old contents.
  EXPECT_TRUE(change.AppendMade(1, make).ok());
  RecordNo number = 0;
  AliasRecord carrier;
  SearchResult carrier_at;
  EXPECT_EQ(
      change.Append(MakeRecord("ONE", "MORE"), number, carrier, carrier_at)
          .kind,
      Status::Full);
  EXPECT_TRUE(change.End(Status()).ok());
  EXPECT_EQ(Contents(), before + Bytes(MakeRecord("MADE0", "M0")));
}

TEST_F(DataLayerTest, AppendMadeWritesManyBlocksInOrder) {
  AliasFile& file = FileOf("");
  FileChange change(file, OpenMode::ReadWrite);
  // The index counts from 0 and the numbered names from 1, so index 0 gives USER1 with ALIAS1, and
  // 1,300 calls give the contents of NumberedFile(1300).
  auto make = [](size_t index, AliasRecord& record) {
    record = MakeRecord("USER" + std::to_string(index + 1),
                        "ALIAS" + std::to_string(index + 1));
  };
  EXPECT_TRUE(change.AppendMade(1300, make).ok());
  EXPECT_TRUE(change.End(Status()).ok());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full, as EXPECT_EQ
  // would.
  EXPECT_TRUE(Contents() == NumberedFile(1300));
}

TEST_F(DataLayerTest, PatchWritesItsRunsInPlaceAndAppendsTheRest) {
  const std::string before = NumberedFile(1300);
  AliasFile& file = FileOf(before);
  FileChange change(file, OpenMode::ReadWrite);
  auto make = [](size_t index, AliasRecord& record) {
    record =
        MakeRecord("MADE" + std::to_string(index), "M" + std::to_string(index));
  };
  // Runs out of order, overlapping, empty or past the last record.
  const RecordRun refused[][2] = {{{5, 1}, {2, 1}},
                                  {{2, 3}, {4, 1}},
                                  {{2, 0}, {9, 1}},
                                  {{2, 1}, {1300, 2}}};
  for (const auto& runs : refused) {
    EXPECT_EQ(change.Patch(runs, 2, 0, make).kind, Status::Full);
  }
  // In the last refused row the first run is good, so unchanged contents show that the runs are
  // checked before any of them is written.
  EXPECT_EQ(Contents(), before);
  const RecordRun runs[] = {{2, 2}, {1300, 1}};
  // The third argument is how many records to append after the runs. The index runs on through
  // both: 2 + 1 records in place take 0 to 2, and the 600 appended take 3 to 602.
  EXPECT_TRUE(change.Patch(runs, 2, 600, make).ok());
  EXPECT_TRUE(change.End(Status()).ok());
  // Records 2, 3 and 1,300 made 0, 1 and 2; then 600 more, 3 on.
  std::string after = before;
  AliasRecord made;
  // Positions counted from 0, for use as byte offsets: record 1,300 starts at 1299 times the
  // record size.
  const size_t at[] = {1, 2, 1299};
  for (size_t i = 0; i < 3; ++i) {
    make(i, made);
    after.replace(at[i] * sizeof(made), sizeof(made), Bytes(made));
  }
  for (size_t i = 3; i < 603; ++i) {
    make(i, made);
    after += Bytes(made);
  }
  EXPECT_TRUE(Contents() == after);
  EXPECT_FALSE(FileExists(path() + "-journal"));
}

TEST_F(DataLayerTest, OverwriteChecksTheRecordShownAndTheNewNames) {
  AliasFile& file = FileOf(NumberedFile(3));
  FileChange change(file, OpenMode::ReadWrite);
  AliasRecord carrier;
  SearchResult carrier_at;
  const AliasRecord shown = MakeRecord("USER2", "ALIAS2");
  struct Case {
    const char* title;
    AliasRecord record;
    AliasRecord shown;
    Status::Kind kind;
    RecordNo carrier;
  };
  // The rows share one change and their order counts. The first two must leave record 2 alone for
  // the third to match what is shown, and the swap comes last because after it record 2 no longer
  // equals shown. In the swap both names are already in the file, but in the record being
  // replaced, which does not count as a duplicate.
  const Case cases[] = {
      {"not the record shown", MakeRecord("X", "Y"),
       MakeRecord("USER2", "OTHER"), Status::Changed, 0},
      {"a name of another", MakeRecord("USER3", "ALIAS2"), shown,
       Status::Duplicate, 3},
      {"its own names swapped", MakeRecord("ALIAS2", "USER2"), shown,
       Status::Done, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Status status =
        change.Overwrite(c.record, 2, c.shown, carrier, carrier_at);
    EXPECT_EQ(status.kind, c.kind);
    // The second row leaves carrier_at found at 3, so the 0 wanted of the third shows that each
    // call resets the result.
    EXPECT_EQ(carrier_at.Found ? carrier_at.RecordNumber : 0, c.carrier);
  }
  EXPECT_TRUE(change.End(Status()).ok());
  std::string wanted = NumberedFile(3);
  wanted.replace(RecordSize, RecordSize, Bytes(MakeRecord("ALIAS2", "USER2")));
  EXPECT_EQ(Contents(), wanted);
}

TEST_F(DataLayerTest, RemoveMovesLaterRecordsDownAcrossBlocks) {
  AliasFile& file = FileOf(NumberedFile(1200) + "tail");
  FileChange change(file, OpenMode::ReadWrite);
  // Record 2 is USER2 with ALIAS2, not OTHER, so it is not the record the caller means and nothing
  // is removed.
  EXPECT_EQ(change.Remove(2, MakeRecord("USER2", "OTHER")).kind,
            Status::Changed);
  EXPECT_TRUE(change.Remove(2, MakeRecord("USER2", "ALIAS2")).ok());
  // Records 3 to 1,200 now stand at 2 to 1,199. The length is a whole number of records, so the
  // four stray bytes are gone too.
  EXPECT_EQ(change.length(), 1199 * RecordSize);
  // USER1200 moved down to number 1199 and is now the last, so this removal has no later record to
  // move.
  EXPECT_TRUE(change.Remove(1199, MakeRecord("USER1200", "ALIAS1200")).ok());
  EXPECT_TRUE(change.End(Status()).ok());
  std::string wanted = NumberedFile(1199);
  // Two removals leave 1,198 records: USER1, then USER3 to USER1199.
  wanted.erase(RecordSize, RecordSize);
  EXPECT_TRUE(Contents() == wanted);
}

// A file written by other means may hold more records than a 32-bit number
// counts: a sparse one, here, whose last record stands past 2^31.
TEST_F(DataLayerTest, RecordNumbersPastTwoToThe31) {
  // This is 2,147,483,649. The shift is done in RecordNo, since 1 << 31 does not fit a 32-bit int.
  const RecordNo last = (RecordNo{1} << 31) + 1;
  const AliasRecord record = MakeRecord("FAR", "AWAY");
  AliasFile& file = Unwritten();
  {
    std::FILE* out = std::fopen(path().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Seeking past the end and writing there leaves a hole before the record. The cast comes
    // before the multiplication, so the offset is worked out in off_t.
    ASSERT_EQ(fseeko(out, static_cast<off_t>(last - 1) * RecordSize, SEEK_SET),
              0);
    ASSERT_EQ(std::fwrite(&record, sizeof(record), 1, out), 1U);
    ASSERT_EQ(std::fclose(out), 0);
  }
  FileChange change(file, OpenMode::ReadWrite);
  ASSERT_TRUE(change.status().ok());
  EXPECT_EQ(change.record_count(), last);
  bool stands = false;
  // Called on the file while the change holds it open: reads made directly on the file use the
  // open that the change made.
  EXPECT_TRUE(file.RecordStandsAt(last, record, stands).ok());
  EXPECT_TRUE(stands);
  AliasRecord read;
  EXPECT_TRUE(file.ReadRecord(last, read).ok());
  EXPECT_EQ(Bytes(read), Bytes(record));
  EXPECT_TRUE(change.End(Status()).ok());
  unlink(path().c_str());
}

TEST_F(DataLayerTest, CutTailAndCopy) {
  AliasFile& file = FileOf(NumberedFile(600) + "tail");
  const std::string before = Contents();
  const std::string copy = dir_.File("copy");
  FileChange change(file, OpenMode::ReadWrite);
  // Taken before the tail is cut, so the copy must hold the four stray bytes as well.
  EXPECT_TRUE(change.Copy(copy.c_str()).ok());
  EXPECT_TRUE(change.CutTail().ok());
  // With no tail left to cut, the second call must succeed and change nothing.
  EXPECT_TRUE(change.CutTail().ok());
  EXPECT_TRUE(change.End(Status()).ok());
  EXPECT_TRUE(ReadWholeFile(copy) == before);
  EXPECT_TRUE(Contents() == NumberedFile(600));
  // A copy is never made through a link: it takes the link's place.
  ASSERT_EQ(symlink(dir_.File("elsewhere").c_str(), dir_.File("link").c_str()),
            0);
  FileChange again(file, OpenMode::ReadWrite);
  EXPECT_TRUE(again.Copy(dir_.File("link").c_str()).ok());
  EXPECT_FALSE(FileExists(dir_.File("elsewhere")));
  struct stat info;
  // lstat looks at the name itself, where stat would follow a link, so this tells a regular file
  // from a link still in place.
  ASSERT_EQ(lstat(dir_.File("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_TRUE(ReadWholeFile(dir_.File("link")) == NumberedFile(600));
  EXPECT_FALSE(FileExists(dir_.File("link.part")));
}

TEST_F(DataLayerTest, ReadingsRecordByRecordAndBlockByBlock) {
  AliasFile& file = FileOf(NumberedFile(700) + "tail");
  {
    FileReading reading(file, OpenMode::ReadOnly, ReadingLock::EachBlock);
    ASSERT_TRUE(reading.status().ok());
    // Each block's lock is let go once the block is read.
    const AliasRecord* record = nullptr;
    ASSERT_TRUE(reading.Next(record).ok());
    EXPECT_TRUE(LockIsFree(path()));
    // Starts at 1 for the record already taken by Next above.
    int count = 1;
    Status status;
    while ((status = reading.Next(record)).ok() && record != nullptr) ++count;
    // The loop stops on a failure or on a null record. All 700 whole records come first; the stray
    // bytes are reported after them, as Partial, and do not spoil the records before.
    EXPECT_EQ(count, 700);
    EXPECT_EQ(status.kind, Status::Partial);
    EXPECT_FALSE(file.is_open());
  }
  FileReading reading(file, OpenMode::ReadOnly, ReadingLock::WholeReading);
  ASSERT_TRUE(reading.status().ok());
  const AliasRecord* records = nullptr;
  size_t got = 0;
  ASSERT_TRUE(reading.NextBlock(records, got).ok());
  EXPECT_EQ(got, static_cast<size_t>(BlockRecords));
  EXPECT_EQ(Bytes(records[0]), Bytes(MakeRecord("USER1", "ALIAS1")));
  // Unlike the reading above, this one keeps its lock between blocks, and lets go of it at Close.
  EXPECT_FALSE(LockIsFree(path()));
  ASSERT_TRUE(reading.NextBlock(records, got).ok());
  // The second block is short: it holds what is left of the 700 whole records and leaves the stray
  // bytes out.
  EXPECT_EQ(got, 700u - BlockRecords);
  EXPECT_EQ(Bytes(records[got - 1]), Bytes(MakeRecord("USER700", "ALIAS700")));
  AliasRecord record;
  EXPECT_TRUE(reading.ReadRecord(3, record).ok());
  EXPECT_EQ(Bytes(record), Bytes(MakeRecord("USER3", "ALIAS3")));
  // Record 701 would start where the stray bytes start, and four bytes do not fill it.
  EXPECT_EQ(reading.ReadRecord(701, record).kind, Status::Partial);
  EXPECT_TRUE(reading.Close().ok());
  EXPECT_TRUE(LockIsFree(path()));
}

TEST_F(DataLayerTest, ScanFindsTheFirstCarrierEvenWhenTheNameIsTheBuffer) {
  AliasFile& file = FileOf(NumberedFile(600));
  ASSERT_TRUE(file.Open(OpenMode::ReadOnly).ok());
  // The name looked for lives in the buffer the scan fills: a scan that
  // wrote the buffer before the end would look for another name.
  AliasRecord buffer = MakeRecord("USER599", "X");
  // The scan holds a pointer into buffer, not a copy of the name, and buffer is also handed to
  // Scan below.
  const NameScan scan = {&buffer.RealName, 1, 0, true, FileStep::Scan};
  SearchResult result;
  RecordBlock block;
  EXPECT_TRUE(file.Scan(scan, block, buffer, result).ok());
  EXPECT_TRUE(result.Found);
  EXPECT_EQ(result.RecordNumber, 599);
  // The file was opened directly, with no reading or change to close it, so the test lets go of it
  // itself.
  file.Abandon();
}

// What the editor can store: a typed line upper-cased, its trailing blanks
// removed and then cut to 25 characters, which may leave a blank at the end
// of a name of 25, or nothing at all; any byte but those that end a line.
TEST(FileRulesTest, FaultsOfANameAreWhatTheEditorCannotStore) {
  struct Case {
    std::string name;
    bool lower, blank, long_name, line_break;
  };
  // ANN with a blank has a fault, but 24 letters and a blank do not: at 25 characters the blank
  // can be what the cut left. The row of 254 letters and a z has two faults at once, which shows
  // that the check reads on to the last byte after finding the name too long.
  const Case cases[] = {
      {"ANN LEE", false, false, false, false},
      {"", false, false, false, false},
      {"Ann", true, false, false, false},
      {"ANN ", false, true, false, false},
      {std::string(24, 'A') + " ", false, false, false, false},
      {"`{@[", false, false, false, false},  // neighbours of the letters
      {std::string(25, 'A'), false, false, false, false},
      {std::string(26, 'A'), false, false, true, false},
      {std::string(254, 'A') + "z", true, false, true, false},
      {"A\tB\x1B[2J", false, false, false, false},
      {"A\rB", false, false, false, true},
      {"A\nB", false, false, false, true},
      {"A\x1A", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AliasRecord record = MakeRecord(c.name, "X");
    const NameFaults faults = FaultsOfName(record.RealName);
    EXPECT_EQ(faults.LowerCase, c.lower);
    EXPECT_EQ(faults.TrailingBlank, c.blank);
    EXPECT_EQ(faults.TooLong, c.long_name);
    EXPECT_EQ(faults.LineBreak, c.line_break);
    EXPECT_EQ(faults.any(), c.lower || c.blank || c.long_name || c.line_break);
  }
}

// A new user's values from bytes given whole: a name is refused, never cut,
// and a name made always has no fault the check would find.
TEST(FileRulesTest, NewValuesAreMadeOrRefusedByTheRule) {
  struct NameCase {
    std::string bytes;
    ValueFault fault;
    std::string made;
  };
  // Trailing blanks go before the length is measured: 25 letters and 3 blanks are 28 bytes, yet
  // make a name of 25. A leading blank stays. A tab is refused here although the check on stored
  // names accepts it, and bytes from 0x80 up pass unchanged.
  const NameCase names[] = {
      {"ann lee  ", ValueFault::None, "ANN LEE"},
      {std::string(25, 'a') + "   ", ValueFault::None, std::string(25, 'A')},
      {std::string(26, 'a'), ValueFault::TooLong, ""},
      {"   ", ValueFault::Empty, ""},
      {"", ValueFault::Empty, ""},
      {" lead", ValueFault::None, " LEAD"},
      {"A\tB", ValueFault::ControlCharacter, ""},
      {"A\x7F", ValueFault::ControlCharacter, ""},
      {"\x80\xFF", ValueFault::None, "\x80\xFF"},
  };
  for (const NameCase& c : names) {
    SCOPED_TRACE(c.bytes);
    ShortString name = {};
    ASSERT_EQ(MakeNewName(c.bytes.data(), c.bytes.size(), name), c.fault);
    // After a refusal the name is not looked at, so these rows say nothing of what the call leaves
    // in it.
    if (c.fault != ValueFault::None) continue;
    // The length is passed on its own, so the comparison does not depend on a zero byte after the
    // characters.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(name.Chars), name.Length),
        c.made);
    EXPECT_FALSE(FaultsOfName(name).any());
  }
  struct SecCase {
    std::string text;
    ValueFault fault;
    int sec;
  };
  // An empty text means the default. Leading zeros are allowed up to three digits, so 007 is 7,
  // while 0255 is refused although its value would fit. The 0 in the refused rows is not compared.
  const SecCase secs[] = {
      {"", ValueFault::None, NewUserSec}, {"0", ValueFault::None, 0},
      {"255", ValueFault::None, 255},     {"007", ValueFault::None, 7},
      {"256", ValueFault::NotSec, 0},     {"0255", ValueFault::NotSec, 0},
      {"-1", ValueFault::NotSec, 0},      {"1a", ValueFault::NotSec, 0},
      {" 1", ValueFault::NotSec, 0},
  };
  for (const SecCase& c : secs) {
    SCOPED_TRACE(c.text);
    // Starts at a value that the rows for 0, 255 and 7 do not expect, so a call that reported
    // success without storing a number would fail them.
    uint8_t sec = 99;
    ASSERT_EQ(MakeNewSec(c.text.data(), c.text.size(), sec), c.fault);
    if (c.fault == ValueFault::None) EXPECT_EQ(sec, c.sec);
  }
  unsigned char exp = 0;
  EXPECT_EQ(MakeNewExp("", 0, exp), ValueFault::None);
  EXPECT_EQ(exp, NewUserExp);
  // One character is kept as typed: a small y is not raised to a capital, as the letters of a name
  // are.
  EXPECT_EQ(MakeNewExp("y", 1, exp), ValueFault::None);
  EXPECT_EQ(exp, 'y');
  EXPECT_EQ(MakeNewExp("YN", 2, exp), ValueFault::NotOneCharacter);
}

}  // namespace
