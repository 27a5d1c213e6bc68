// What the whole-process benchmark's parts share: a scenario, the
// programs it runs, and the steps of a run. bench.cpp measures and says
// what held; bench_scenarios.cpp makes the scenarios; bench_run.cpp runs
// them.
#ifndef QUILLON_TESTS_BENCH_BENCH_H_
#define QUILLON_TESTS_BENCH_BENCH_H_

#include <time.h>

#include <string>
#include <vector>

constexpr int TimedRuns = 15;
constexpr int RecordSize = 514;
// Operations per session in the growth measurement: enough that what grows
// with the file outweighs the jitter of starting a process at 1,000 records.
constexpr int GrowthRepeats = 50;
constexpr double GrowthBound = 40;

// The folder that holds the data files and the input scripts, made in
// TMPDIR (or /tmp) and removed, whole, at the end.
extern std::string folder;
// The helper that measures a run's peak memory.
extern std::string peak_memory;

// One scenario on one file size: the editor's run and its floor's, each
// with the copy of the data file it needs made first (not timed).
struct Scenario {
  int subject_status = 0;  // the status the subject must end with
  int records = 0;
  // The run changes the file: each starts from a copy of the master.
  bool fresh_copy = false;
  // With stamp: the subject is timed from its start to the moment its
  // editor started, not from the editor's end to its own.
  bool until_editor = false;
  // The work file is removed before each run: the command makes it.
  bool missing = false;
  // The bound is a least ratio (the floor then is the faster program).
  bool at_least = false;
  // The bound of the ratio, at most (or at least) it; 0 when none.
  double bound = 0;
  long peak_kib = 0;
  std::string name;
  std::string floor_name;
  std::vector<std::string> subject;
  std::string input;
  std::vector<std::string> floor;
  std::string master;
  std::string work;
  std::vector<double> subject_ms;
  std::vector<double> floor_ms;
  // Added to the subject's environment.
  std::vector<std::string> environment;
  // When set, the subject is timed from the moment its fake editor was
  // done, which the editor writes there, to its end (see until_editor).
  std::string stamp;
  // When set, the floor is timed from the moment it writes there to its
  // end.
  std::string floor_stamp;
  // Files, then folders, that a run leaves and the next must not find.
  std::vector<std::string> cleanup;
};

// One timed run.
struct Sample {
  double ms = 0;  // wall-clock time from start to end
  timespec start = {};
  timespec end = {};
};

// The programs a run starts: the built ones and the floors.
struct Programs {
  std::string quillon;
  std::string tail_copy;
  std::string read_file;
  std::string write_floor;
  std::string ctl;
  std::string append_floor;
  std::string fake_editor;
  std::string import_floor;
  std::string edit_floor;
};

// The scenarios of a run: the start-up, each of the table's, and the
// sessions of the growth table, measured together.
struct BenchPlan {
  Scenario startup;
  std::vector<Scenario> scenarios;
  std::vector<Scenario> growth;
};

// Makes the folder's files and every scenario.
BenchPlan MakePlan(const Programs& programs);

// Says why the benchmark cannot go on, removes the folder, ends with 1.
[[noreturn]] void Fail(const std::string& what);

// Runs args with standard input from input_path and output to /dev/null;
// environment's NAME=value entries are added to the benchmark's own.
Sample Run(const std::vector<std::string>& args, const std::string& input_path,
           int expected_status = 0,
           const std::vector<std::string>& environment = {});

void WriteFile(const std::string& path, const std::string& bytes);
// Writes a data file of count records USER<i> / ALIAS<i>.
void WriteDataFile(const std::string& path, int count);
void CopyFile(const std::string& from, const std::string& to);

Scenario MakeScenario(const std::string& name, const std::string& floor_name,
                      int records, const std::vector<std::string>& subject,
                      const std::string& input,
                      const std::vector<std::string>& floor, bool fresh_copy,
                      const std::string& master, const std::string& work);

double Median(std::vector<double> values);

// One run of the scenario and of its floor, kept when timed.
void RunScenario(Scenario& s, bool timed);

void PrintHeader();

// Warms the caches with one run, then times the scenario's runs and prints
// its line; returns whether its bound holds.
bool MeasureScenario(Scenario& s);

// What every bound is multiplied by: QUILLON_BENCH_BOUND_SCALE, else 1 (0
// makes every upper bound one that cannot hold, to see a miss said).
double BoundScale();

void MakeFolder();
void RemoveFolder();

// Keeps this process, and every process it starts, to one processor; the
// number of it.
int UseOneProcessor();

#endif  // QUILLON_TESTS_BENCH_BENCH_H_
