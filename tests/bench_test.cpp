// The bench's own word: a quick run (QUILLON_BENCH_ONLY) prints only what
// it measured, a bound missed ends it with status 1 and names the
// scenario, and either way its temporary folder is gone.
#include <gtest/gtest.h>

#include <string>

#include "support/edit_session.h"
#include "support/test_support.h"

namespace {

// The entries of folder, but the run's own stderr.txt.
size_t EntriesOf(const std::string& folder) {
  size_t count = 0;
  for (const std::string& name : Entries(folder)) {
    if (name != "stderr.txt") ++count;
  }
  return count;
}

// A quick run, its bounds scaled by scale.
CtlRun Bench(const TempDir& tmp, const std::string& scale) {
  RunOptions options;
  options.binary = QUILLON_BENCH_BINARY;
  options.environment = {"TMPDIR=" + tmp.path(),
                         // A name no scenario has: the start-up alone.
                         "QUILLON_BENCH_ONLY=no such scenario",
                         "QUILLON_BENCH_BOUND_SCALE=" + scale};
  return Ctl(tmp, {}, "", options);
}

TEST(BenchTest, AQuickRunPrintsWhatItMeasuredAndLeavesNothing) {
  TempDir tmp;
  // Bounds that hold in any build, the sanitizers' included.
  const CtlRun run = Bench(tmp, "1000");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0].rfind("On processor ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("| records | scenario |", 0), 0u);
  EXPECT_EQ(lines[4].rfind("| 0 | start-up to the syntax line | ", 0), 0u);
  EXPECT_NE(lines[4].find("| <= 3000: holds |"), std::string::npos);
  EXPECT_EQ(run.out.find("Growth"), std::string::npos);
  EXPECT_EQ(run.out.find("Peak memory"), std::string::npos);
  EXPECT_EQ(EntriesOf(tmp.path()), 0u);
}

TEST(BenchTest, AMissedBoundEndsTheRunWithStatusOneAndIsNamed) {
  TempDir tmp;
  const CtlRun run = Bench(tmp, "0");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("| <= 0: MISSED |"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "bench: 1 bound missed:\n  start-up to the syntax line\n");
  EXPECT_EQ(EntriesOf(tmp.path()), 0u);
}

}  // namespace
