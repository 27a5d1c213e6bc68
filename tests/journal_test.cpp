// The journal and the users around it: it takes the data file's mode and
// owner; a reader who may not write the file does not read a change left
// half done; and a change that can make no journal goes ahead and says so
// on standard error, the editor's screen staying as it always is.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "support/planted_journals.h"
#include "support/test_support.h"

namespace {

bool FolderIsEmpty(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return false;
  int entries = 0;
  // cppcheck-suppress readdirCalled
  while (readdir(listing) != nullptr) ++entries;
  closedir(listing);
  return entries == 2;
}

// Leaves a valid journal beside dir/aliases.dat: a removal whose journal
// cannot be made void, and whose file cannot then be synced, leaves the
// journal for the next open.
void LeaveJournal(const TempDir& dir) {
  RunOptions options;
  options.binary = FaultyCtlBinary;
  options.environment.push_back("QUILLON_FAULT=sync:4+:EIO");
  const CtlRun run = Ctl(dir, {"delete", "aliases.dat", "user1"}, "", options);
  ASSERT_EQ(run.status, 3) << run.err;
  ASSERT_TRUE(FileExists(dir.File("aliases.dat-journal")));
}

TEST(JournalTest, TheJournalHasTheModeAndTheOwnerOfTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  WriteWholeFile(path, NumberedFile(30));
  passwd entry = {};
  passwd* nobody = nullptr;
  char strings[4096];
  ASSERT_EQ(getpwnam_r("nobody", &entry, strings, sizeof(strings), &nobody), 0);
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  LeaveJournal(dir);
  struct stat journal;
  ASSERT_EQ(stat((path + "-journal").c_str(), &journal), 0);
  EXPECT_EQ(journal.st_mode & 07777, 0640U);
  EXPECT_EQ(journal.st_uid, nobody->pw_uid);
  EXPECT_EQ(journal.st_gid, nobody->pw_gid);
}

TEST(JournalTest, AReaderWhoMayNotWriteTheFileLeavesTheRollBackToOneWhoMay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  TempDir dir;
  const std::string path = dir.File("aliases.dat");
  const std::string whole = NumberedFile(30);
  WriteWholeFile(path, whole);
  LeaveJournal(dir);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  RunOptions nobody;
  nobody.as_nobody = true;
  for (const char* command : {"export", "check"}) {
    SCOPED_TRACE(command);
    const CtlRun run = Ctl(dir, {command, "aliases.dat"}, "", nobody);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "quillonctl: aliases.dat: an interrupted change must be rolled "
              "back by a user who may write the file\n");
    EXPECT_TRUE(FileExists(path + "-journal"));
  }
  const CtlRun check = Ctl(dir, {"check", "aliases.dat"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(ReadWholeFile(path), whole);
  EXPECT_FALSE(FileExists(path + "-journal"));
}

TEST(JournalTest, AChangeThatCanMakeNoJournalSaysItIsNotProtected) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir dir;
  // The folder is root's and closed to others; the file is open to all.
  const std::string folder = dir.File("shut");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/aliases.dat";
  const std::string warning =
      ": not protected against a power cut: no journal can be made in its "
      "folder\n";
  RunOptions nobody;
  nobody.as_nobody = true;

  WriteWholeFile(path, NumberedFile(3));
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const CtlRun added =
      Ctl(dir, {"add", "shut/aliases.dat", "New", "new"}, "", nobody);
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.err, "quillonctl: shut/aliases.dat" + warning);
  const std::string grown = ReadWholeFile(path);
  EXPECT_EQ(grown.size(), 4 * sizeof(AliasRecord));
  EXPECT_EQ(grown.compare(0, 3 * sizeof(AliasRecord), NumberedFile(3)), 0);

  // The editor: the same screen as with a journal, the warning apart.
  const std::string input = "1\r\nnew\r\nnew\r\nn\r\nq\r\n";
  RunOptions root;
  root.stderr_path = dir.File("root.err");
  WriteWholeFile(path, NumberedFile(3));
  const RunResult protected_run =
      RunQuillon(dir.path(), {"shut/aliases.dat"}, input, root);
  const std::string after = ReadWholeFile(path);
  nobody.stderr_path = dir.File("nobody.err");
  WriteWholeFile(path, NumberedFile(3));
  const RunResult run =
      RunQuillon(dir.path(), {"shut/aliases.dat"}, input, nobody);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, protected_run.output);
  EXPECT_EQ(ReadWholeFile(path), after);
  EXPECT_NE(after, NumberedFile(3));
  EXPECT_EQ(ReadWholeFile(root.stderr_path), "");
  EXPECT_EQ(ReadWholeFile(nobody.stderr_path),
            "quillon: shut/aliases.dat" + warning);

  // An edit, which may rewrite every record, is never made unprotected.
  WriteWholeFile(path, NumberedFile(3));
  const std::string texts = dir.File("texts");
  ASSERT_EQ(mkdir(texts.c_str(), 0777), 0);
  ASSERT_EQ(chmod(texts.c_str(), 01777), 0);
  const std::string editor = dir.File("editor.sh");
  WriteWholeFile(editor, "#!/bin/sh\nsed -i 's/| USER2 /| CHANGED /' \"$1\"\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  RunOptions edit = nobody;
  edit.environment = {"QUILLON_EDITOR=" + editor, "TMPDIR=" + texts};
  // It is refused before the operator edits anything.
  const CtlRun edited = Ctl(dir, {"edit", "shut/aliases.dat"}, "", edit);
  EXPECT_EQ(edited.status, 3);
  EXPECT_EQ(edited.err,
            "quillonctl: shut/aliases.dat: no journal can be made in its "
            "folder (Permission denied); nothing to edit\n");
  EXPECT_EQ(ReadWholeFile(path), NumberedFile(3));
  EXPECT_TRUE(FolderIsEmpty(texts));
}

}  // namespace

// The journal's bytes are laid out one way on every machine: the magic,
// then seven 64-bit numbers least significant byte first; a piece's head
// two of them.
TEST(JournalCodecTest, NumbersAreWrittenLittleEndianAtTheirPlaces) {
  JournalHeader header = {};
  memcpy(header.Magic, JournalPiecesUnitsMagic, sizeof(header.Magic));
  header.Inode = 0x0102030405060708;
  header.Length = 514;
  header.GoesTo = -1;
  header.Offset = 0x10;
  header.Count = 0x7F00;
  header.Before = 0xA1;
  header.Checksum = 0xFFEEDDCCBBAA9988;
  std::string expected = "QLNJRNL5";
  const auto number = [&](std::initializer_list<int> bytes) {
    std::string eight(8, '\0');
    size_t i = 0;
    for (const int byte : bytes) eight[i++] = static_cast<char>(byte);
    expected += eight;
  };
  number({8, 7, 6, 5, 4, 3, 2, 1});
  number({0x02, 0x02});
  number({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  number({0x10});
  number({0x00, 0x7F});
  number({0xA1});
  number({0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  EXPECT_EQ(HeaderBytes(header), expected);
  unsigned char bytes[JournalHeaderBytes];
  memcpy(bytes, expected.data(), sizeof(bytes));
  const JournalHeader back = DecodeHeader(bytes);
  EXPECT_EQ(memcmp(back.Magic, header.Magic, sizeof(back.Magic)), 0);
  EXPECT_EQ(back.Inode, header.Inode);
  EXPECT_EQ(back.Length, header.Length);
  EXPECT_EQ(back.GoesTo, header.GoesTo);
  EXPECT_EQ(back.Offset, header.Offset);
  EXPECT_EQ(back.Count, header.Count);
  EXPECT_EQ(back.Before, header.Before);
  EXPECT_EQ(back.Checksum, header.Checksum);

  unsigned char head[JournalPieceBytes];
  EncodePiece({RecordSize * 3, RecordSize}, head);
  const unsigned char laid[JournalPieceBytes] = {0x06, 0x06, 0, 0, 0, 0, 0, 0,
                                                 0x02, 0x02, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(head, laid, sizeof(head)), 0);
  const JournalPiece piece = DecodePiece(laid);
  EXPECT_EQ(piece.Offset, RecordSize * 3);
  EXPECT_EQ(piece.Count, RecordSize);
}
