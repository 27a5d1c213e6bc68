// Kills, for real: quillonctl is killed with SIGKILL, which nothing can
// hold off, at moments spread over the time its change takes, and the next
// program to open the file must find it exactly as before the change or
// exactly as after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "datafile/alias_record.h"
#include "support/test_support.h"

namespace {

struct KilledChange {
  const char* title;
  std::string before;
  std::vector<std::string> args;
  std::string source;  // rows.csv, for an import
  bool must_land;      // long enough that some kill lands in the middle
  std::string editor;  // edit: the editor script's commands
};

std::string Rows(int count) {
  std::string rows = "real_name,alias\n";
  for (int i = 1; i <= count; ++i) {
    rows += "New" + std::to_string(i) + ",new" + std::to_string(i) + "\n";
  }
  return rows;
}

// The users of a numbered file of count records but the first, each with
// Sec 1, as apply's source.
std::string AppliedUsers(int count) {
  return NumberedUsers(
      2, count, [](int) { return 1; }, 0);
}

// The users of a numbered file of count records, every eighth one's Sec
// changed, and 100 new ones: an apply that updates in place and appends.
std::string SpreadUsers(int count) {
  return NumberedUsers(
      1, count, [](int i) { return i % 8 == 0 ? 1 : 0; }, 100);
}

std::vector<KilledChange> KilledChanges() {
  const std::string thirty = NumberedFile(30000);
  return {
      {"import of 32,767 rows into no file",
       "",
       {"import", "aliases.dat", "rows.csv"},
       Rows(MaxRecordCount),
       true},
      {"removal of record 1 of 30,000",
       thirty,
       {"delete", "aliases.dat", "user1"},
       "",
       true},
      {"update of record 2 of 30,000",
       thirty,
       {"update", "aliases.dat", "user2", "--alias", "second"},
       "",
       false},
      {"ensure changing record 20,000's Sec, of 30,000",
       thirty,
       {"ensure", "aliases.dat", "user20000", "alias20000", "--sec", "7"},
       "",
       false},
      // Record 1 stands twice, as an interrupted removal leaves it.
      {"repair of 30,000 records",
       thirty.substr(0, 514) + thirty,
       {"repair", "aliases.dat"},
       "",
       true},
      {"apply of 30,000 users to 30,000 records, record 1 pruned and each "
       "other one's Sec changed",
       thirty,
       {"apply", "aliases.dat", "rows.csv", "--prune"},
       AppliedUsers(30000),
       true},
      {"apply of 30,000 users to 30,000 records, every eighth one's Sec "
       "changed, and 100 new ones",
       thirty,
       {"apply", "aliases.dat", "rows.csv"},
       SpreadUsers(30000),
       true},
      {"edit deleting record 1 of 30,000 and changing record 2",
       thirty,
       {"edit", "aliases.dat"},
       "",
       true,
       "sed -i '/^ *1 |/d; s/| USER2 /| SECOND /' \"$1\""},
  };
}

TEST(KillTest, AKilledChangeIsBeforeOrAfterOnceTheFileIsNextOpened) {
  for (const KilledChange& change : KilledChanges()) {
    SCOPED_TRACE(change.title);
    TempDir dir;
    const std::string path = dir.File("aliases.dat");
    if (!change.source.empty())
      WriteWholeFile(dir.File("rows.csv"), change.source);
    const auto place = [&] {
      if (change.before.empty()) {
        std::remove(path.c_str());
      } else {
        WriteWholeFile(path, change.before);
      }
    };
    place();
    RunOptions options;
    options.binary = CtlBinary;
    if (!change.editor.empty()) {
      const std::string script = dir.File("editor.sh");
      WriteWholeFile(script, "#!/bin/sh\n" + change.editor + "\n");
      chmod(script.c_str(), 0755);
      mkdir(dir.File("tmp").c_str(), 0700);
      options.environment = {"QUILLON_EDITOR=" + script,
                             "TMPDIR=" + dir.File("tmp")};
    }
    const auto clean_run = [&] {
      place();
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(Ctl(dir, change.args, "", options).status, 0);
      return std::chrono::steady_clock::now() - started;
    };
    auto took = clean_run();
    const std::string after = ReadWholeFile(path);
    ASSERT_NE(after, change.before);
    options.stderr_path = dir.File("stderr.txt");
    // A journal appears only once it is whole, so the change's window is
    // no longer than its writes to the file: enough kills to meet it.
    const int trials = 40;
    int middle = 0;
    // A pass of kills spread over the time a clean run takes; when none
    // landed in the change, which a loaded machine can shift, another pass
    // over a clean run timed again, up to three.
    int kills = 0;
    for (int pass = 0;
         pass < 3 && (pass == 0 || (change.must_land && middle == 0)); ++pass) {
      if (pass > 0) took = clean_run();
      for (int trial = 0; trial < trials; ++trial, ++kills) {
        place();
        {
          Session session(dir.path(), change.args, options);
          // From the start to a little past the clean run's end.
          std::this_thread::sleep_for(took * trial / (trials - 4));
          session.Signal(SIGKILL);
          session.Finish();
        }
        const std::string left = ReadWholeFile(path);
        if ((left != after && left != change.before) ||
            FileExists(path + "-journal")) {
          ++middle;
        }
        Ctl(dir, {"check", "aliases.dat"});
        const std::string now = ReadWholeFile(path);
        EXPECT_TRUE(now == after || now == change.before) << "kill " << kills;
        EXPECT_FALSE(FileExists(path + "-journal")) << "kill " << kills;
      }
    }
    std::printf("%s: %d kills over %.1f ms, %d in the middle of the change\n",
                change.title, kills,
                std::chrono::duration<double, std::milli>(took).count(),
                middle);
    if (change.must_land) {
      EXPECT_GT(middle, 0) << "no kill landed in the middle of the change";
    }
  }
}

}  // namespace
