// Whole-process benchmark of the built programs, driven by piped input, on
// data files of 1,000, 8,000 and 32,767 records. Each scenario is timed
// against its floor (what merely reading or moving the bytes costs, or a
// plain reference that does the command's essential work) after a warm-up,
// the two runs interleaved; its line of the table, with the medians, their
// ratio, the bound the ratio is held to and the peak memory, is printed as
// soon as it is measured.
//
// Everything runs on one processor, the last this process may use, so
// that a scenario and its floor meet the same processor: on a virtual
// machine the processors' speeds differ from moment to moment, and a
// ratio between runs on two of them measured that more than the work.
//
// A bound missed is said at the end, and the run ends with status 1.
// QUILLON_BENCH_ONLY=TEXT runs only the scenarios whose names hold TEXT.
//
// Processes are timed as posix_spawn starts them. A program started so from
// the benchmark is charged the benchmark's own peak memory, so each
// scenario's peak is measured in one more run, untimed, through the small
// peak_memory helper.
#include "bench/bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The programs, from the command line or as the build placed them.
Programs ProgramsOf(int argc, char** argv) {
  const auto arg = [&](int i, const char* built) {
    return std::string(argc > i ? argv[i] : built);
  };
  Programs p;
  p.quillon = arg(1, QUILLON_BINARY);
  p.tail_copy = arg(2, TAIL_COPY_BINARY);
  p.read_file = arg(3, READ_FILE_BINARY);
  p.write_floor = arg(4, WRITE_FLOOR_BINARY);
  p.ctl = arg(5, QUILLONCTL_BINARY);
  p.append_floor = arg(6, APPEND_FLOOR_BINARY);
  peak_memory = arg(7, PEAK_MEMORY_BINARY);
  p.fake_editor = arg(8, FAKE_EDITOR_BINARY);
  p.import_floor = arg(9, IMPORT_FLOOR_BINARY);
  p.edit_floor = arg(10, EDIT_FLOOR_BINARY);
  return p;
}

// QUILLON_BENCH_ONLY=TEXT keeps only the scenarios whose names hold TEXT
// (the growth table then needs its sessions: it is left out).
void ChooseScenarios(BenchPlan* plan) {
  const char* only = getenv("QUILLON_BENCH_ONLY");
  if (only == nullptr) return;
  std::vector<Scenario> chosen;
  for (const Scenario& s : plan->scenarios) {
    if (s.name.find(only) != std::string::npos) chosen.push_back(s);
  }
  plan->scenarios = chosen;
  plan->growth.clear();
}

// The growth sessions, measured together, interleaved: their table is of
// differences between them. They print nothing until the last run: their
// progress goes to standard error, apart from the table.
void MeasureGrowth(std::vector<Scenario>* growth) {
  for (int run = 0; run <= TimedRuns; ++run) {
    fprintf(stderr, "bench: growth sessions, run %d of %d\n", run + 1,
            TimedRuns + 1);
    for (Scenario& s : *growth) RunScenario(s, run > 0);
  }
}

void PrintGrowth(const std::vector<Scenario>& growth,
                 std::vector<std::string>* missed) {
  // Growth from 1,000 to 32,767 records, from sessions that repeat each
  // operation, less the same session on an empty file: the cost that does
  // not grow with the file (start-up, dialogue, opening it). The floor's
  // growth, measured the same way, shows what the machine itself gives:
  // a file that fits in the processor's caches is copied faster per byte.
  // The growth is held to GrowthBound.
  printf(
      "\nGrowth from 1,000 to 32,767 records (32.8 times the records), "
      "%d operations per session, less %d misses on an empty file; "
      "bound: growth <= %g:\n",
      GrowthRepeats, GrowthRepeats, GrowthBound);
  printf(
      "| scenario | ms at 1,000 | ms at 32,767 | growth | floor | floor ms at"
      " 1,000 | floor ms at 32,767 | floor growth | within the floor's |\n");
  printf("|---|---:|---:|---:|---|---:|---:|---:|---|\n");
  const double base = Median(growth[0].subject_ms);
  const double floor_base = Median(growth[0].floor_ms);
  auto growth_of = [](double small, double big, double zero) {
    return (big - zero) / std::max(small - zero, 0.001);
  };
  for (const Scenario& big : growth) {
    if (big.records != 32767) continue;
    for (const Scenario& small : growth) {
      if (small.records != 1000 || small.name != big.name) continue;
      const double subject_small = Median(small.subject_ms);
      const double subject_big = Median(big.subject_ms);
      const double floor_small = Median(small.floor_ms);
      const double floor_big = Median(big.floor_ms);
      const double grew = growth_of(subject_small, subject_big, base);
      const double floor_grew = growth_of(floor_small, floor_big, floor_base);
      const bool holds = grew <= GrowthBound * BoundScale();
      if (!holds) missed->push_back("growth of " + big.name);
      printf("| %s | %.2f | %.2f | %.1f: %s | %s | %.2f | %.2f | %.1f | %s |\n",
             big.name.c_str(), subject_small, subject_big, grew,
             holds ? "holds" : "MISSED", big.floor_name.c_str(), floor_small,
             floor_big, floor_grew, grew <= floor_grew ? "yes" : "no");
    }
  }
  printf("(%d misses on an empty file: %.2f ms; its floor: %.2f ms)\n",
         GrowthRepeats, base, floor_base);
}

void PrintPeaks(const std::vector<Scenario>& scenarios,
                const std::string& quillon, const std::string& ctl) {
  // The editor's largest peak at each end, and each reading of the
  // companion tool's at its two sizes.
  long editor_empty = 0;
  long editor_full = 0;
  for (const Scenario& s : scenarios) {
    if (s.subject.empty() || s.subject[0] != quillon) continue;
    if (s.records == 0) editor_empty = std::max(editor_empty, s.peak_kib);
    if (s.records == 32767) editor_full = std::max(editor_full, s.peak_kib);
  }
  // Only what was measured: a quick run may have neither end.
  std::string line;
  if (editor_empty > 0 && editor_full > 0) {
    line += "; quillon " + std::to_string(editor_empty) +
            " KiB at 0 records, " + std::to_string(editor_full) +
            " KiB at 32,767";
  }
  for (const Scenario& big : scenarios) {
    if (big.records != 32767 || big.subject[0] != ctl) continue;
    for (const Scenario& small : scenarios) {
      if (small.records == 1000 && small.name == big.name) {
        line += "; " + big.name + " " + std::to_string(small.peak_kib) +
                " KiB at 1,000, " + std::to_string(big.peak_kib) +
                " KiB at 32,767";
      }
    }
  }
  if (!line.empty()) printf("\nPeak memory: %s\n", line.c_str() + 2);
}

}  // namespace

int main(int argc, char** argv) {
  printf("On processor %d alone.\n\n", UseOneProcessor());
  fflush(stdout);
  const Programs programs = ProgramsOf(argc, argv);
  MakeFolder();
  BenchPlan plan = MakePlan(programs);
  ChooseScenarios(&plan);
  std::vector<std::string> missed;
  PrintHeader();
  if (!MeasureScenario(plan.startup)) missed.push_back(plan.startup.name);
  for (Scenario& s : plan.scenarios) {
    if (!MeasureScenario(s)) missed.push_back(s.name);
  }
  if (!plan.growth.empty()) {
    MeasureGrowth(&plan.growth);
    PrintGrowth(plan.growth, &missed);
  }
  PrintPeaks(plan.scenarios, programs.quillon, programs.ctl);
  RemoveFolder();
  if (missed.empty()) return 0;
  fprintf(stderr, "bench: %zu %s missed:\n", missed.size(),
          missed.size() == 1 ? "bound" : "bounds");
  for (const std::string& name : missed)
    fprintf(stderr, "  %s\n", name.c_str());
  return 1;
}
