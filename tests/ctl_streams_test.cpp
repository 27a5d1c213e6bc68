// quillonctl and its standard streams: closed ones never become the data
// file, and an output left non-blocking gets every byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(CtlStreamsTest, AClosedStreamNeverTakesTheDataFilesPlace) {
  // Each change is refused with a complaint on standard error; were the
  // data file opened on descriptor 2, 1 or 0, the complaint or the record
  // line would be written over record 1.
  struct Change {
    const char* title;
    std::vector<std::string> args;
    bool shows_carrier;  // writes the record that carries the name
  };
  const Change changes[] = {
      {"add", {"add", "a.dat", "USER1", "zz"}, true},
      {"update", {"update", "a.dat", "USER2", "--real", "USER1"}, true},
      {"import", {"import", "a.dat", "rows.csv"}, false},
  };
  struct Closed {
    const char* title;
    bool input, output, error;
  };
  const Closed closings[] = {{"2>&-", false, false, true},
                             {">&-", false, true, false},
                             {"<&-", true, false, false},
                             {"all three", true, true, true}};
  TempDir dir;
  WriteWholeFile(dir.File("rows.csv"), "real_name,alias\nnew,ALIAS1\n");
  const std::string before = NumberedFile(3);
  for (const Change& change : changes) {
    for (const Closed& closed : closings) {
      SCOPED_TRACE(std::string(change.title) + " " + closed.title);
      WriteWholeFile(dir.File("a.dat"), before);
      RunOptions options;
      options.binary = CtlBinary;
      options.close_stdin = closed.input;
      options.close_stdout = closed.output;
      options.close_stderr = closed.error;
      const RunResult run = RunQuillon(dir.path(), change.args, "", options);
      // Refused; a record line that cannot be written is an output error.
      EXPECT_EQ(run.exit_status, closed.output && change.shows_carrier ? 3 : 1);
      EXPECT_TRUE(ReadWholeFile(dir.File("a.dat")) == before);
    }
  }
}

// An import from a standard input that is closed cannot read its source:
// a file error, never an empty source refused, and no file is made.
TEST(CtlStreamsTest, AnImportFromAClosedStandardInputIsAFileError) {
  TempDir dir;
  RunOptions options;
  options.close_stdin = true;
  const CtlRun closed = Ctl(dir, {"import", "a.dat", "-"}, "", options);
  EXPECT_EQ(closed.status, 3);
  EXPECT_EQ(closed.err, "quillonctl: standard input: Bad file descriptor\n");
  EXPECT_FALSE(FileExists(dir.File("a.dat")));
  // An empty one is a source without rows.
  const CtlRun empty = Ctl(dir, {"import", "a.dat", "-"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_FALSE(FileExists(dir.File("a.dat")));
}

TEST(CtlStreamsTest, ExportIntoANonBlockingPipeWritesEveryByte) {
  TempDir dir;
  WriteWholeFile(dir.File("full.dat"), NumberedFile(32767));
  const CtlRun whole = Ctl(dir, {"export", "full.dat", "--format", "csv"});
  ASSERT_EQ(whole.status, 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // The pipe's writing end is left non-blocking, as a program sharing it
  // may leave it; the reader comes late, so the pipe is full at once.
  ASSERT_EQ(fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    execl(CtlBinary, CtlBinary, "export", "full.dat", "--format", "csv",
          static_cast<char*>(nullptr));
    _exit(121);
  }
  close(pipe_ends[1]);
  usleep(200 * 1000);
  std::string got;
  char block[4096];
  for (ssize_t n; (n = read(pipe_ends[0], block, sizeof(block))) > 0;) {
    got.append(block, static_cast<size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got.size(), whole.out.size());
  EXPECT_TRUE(got == whole.out);
}

}  // namespace
