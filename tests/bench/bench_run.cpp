// What the benchmark's runs share (bench.h): starting and timing a
// program, the files it works on, a scenario's runs and its line.
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"

// Times child programs against their floors and keeps the folder they work in. A scenario's pass
// puts its files in place, spawns the subject, corrects its time from a stamp file where one is
// named, then does the same for the floor and keeps both times if the pass counts. The folder and
// the helper's path are globals: the folder must be made before a peak is measured, and the
// helper's path set. Errors end the whole process through one exit that also removes the folder.
extern char** environ;

std::string folder;
std::string peak_memory;

namespace {

long long Nanoseconds(const timespec& at) {
  return static_cast<long long>(at.tv_sec) * 1000000000LL + at.tv_nsec;
}

}  // namespace

// RemoveFolder reports its own trouble and does not call back here, so a failed removal cannot
// loop.
void Fail(const std::string& what) {
  fprintf(stderr, "bench: %s\n", what.c_str());
  RemoveFolder();
  exit(1);
}

// Runs args with standard input from input_path and output to /dev/null.
// environment's NAME=value entries are added to the benchmark's own.
Sample Run(const std::vector<std::string>& args, const std::string& input_path,
           int expected_status, const std::vector<std::string>& environment) {
  // The vectors hold borrowed pointers into environ and the callers' strings, which stay alive
  // until the child has been waited for.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    envp.push_back(*entry);
  }
  for (const std::string& entry : environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY,
                                   0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  timespec start, end;
  // The clock is read after all the lists are built, so the sample covers only starting, running
  // and reaping the child. Stamps are subtracted from these readings directly, so they must come
  // from the same monotonic clock, in nanoseconds.
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = -1;
  // argv[0] is taken as a path; PATH is not searched.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) !=
      0) {
    Fail("cannot start " + args[0]);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait failed");
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  // A child killed by a signal fails here too, whatever status was expected.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
    Fail(args[0] + " did not end with status " +
         std::to_string(expected_status));
  }
  Sample sample;
  sample.ms = static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
              static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
  sample.start = start;
  sample.end = end;
  return sample;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr ||
      fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      fclose(file) != 0) {
    Fail("cannot write " + path);
  }
}

// Writes a data file of count records USER<i> / ALIAS<i>.
void WriteDataFile(const std::string& path, int count) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot create " + path);
  for (int i = 1; i <= count; ++i) {
    // Each text is a length byte followed by its bytes, at 0 and at 256, and the zeroed array pads
    // the rest. For i = 12, byte 0 is 6 before USER12 and byte 256 is 7 before ALIAS12.
    unsigned char record[RecordSize] = {};
    std::string real = "USER" + std::to_string(i);
    std::string alias = "ALIAS" + std::to_string(i);
    record[0] = static_cast<unsigned char>(real.size());
    memcpy(record + 1, real.data(), real.size());
    record[256] = static_cast<unsigned char>(alias.size());
    memcpy(record + 257, alias.data(), alias.size());
    record[513] = 'N';
    if (fwrite(record, 1, RecordSize, file) != RecordSize) Fail("write failed");
  }
  if (fclose(file) != 0) Fail("cannot close " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY);
  // Truncating matters: a run may have left the work file longer than its master.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) Fail("cannot copy " + from);
  static char block[1 << 20];
  ssize_t got;
  while ((got = read(in, block, sizeof(block))) > 0) {
    if (write(out, block, static_cast<size_t>(got)) != got) Fail("copy failed");
  }
  close(in);
  if (close(out) != 0) Fail("copy failed");
}

Scenario MakeScenario(const std::string& name, const std::string& floor_name,
                      int records, const std::vector<std::string>& subject,
                      const std::string& input,
                      const std::vector<std::string>& floor, bool fresh_copy,
                      const std::string& master, const std::string& work) {
  // What is not a parameter keeps its default: expected status 0, no bound, no stamp, nothing to
  // clean up.
  Scenario s;
  s.name = name;
  s.floor_name = floor_name;
  s.records = records;
  s.subject = subject;
  s.input = input;
  s.floor = floor;
  s.fresh_copy = fresh_copy;
  s.master = master;
  s.work = work;
  return s;
}

// Sorts its own copy, so the caller's samples stay in run order. It needs at least one value; of
// 15 it takes index 7, the middle one.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

namespace {

// The peak memory of one run of args, in KiB.
long PeakOf(const std::vector<std::string>& args, const std::string& input,
            int expected_status, const std::vector<std::string>& environment) {
  const std::string out = folder + "/peak.txt";
  std::vector<std::string> measured = {peak_memory, out};
  measured.insert(measured.end(), args.begin(), args.end());
  // The status checked is the helper's, so it has to end with the status of the program it
  // measures.
  Run(measured, input, expected_status, environment);
  FILE* file = fopen(out.c_str(), "r");
  long kib = 0;
  if (file == nullptr || fscanf(file, "%ld", &kib) != 1) Fail("no peak");
  fclose(file);
  unlink(out.c_str());
  return kib;
}

// The time from the stamp written at path (its first number, or with
// second its second) to end.
double StampedMs(const std::string& path, bool second, const Sample& run) {
  FILE* stamp = fopen(path.c_str(), "r");
  long long at[2] = {0, 0};
  if (stamp == nullptr || fscanf(stamp, "%lld", &at[0]) != 1) Fail("no stamp");
  if (second && fscanf(stamp, "%lld", &at[1]) != 1) Fail("no second stamp");
  fclose(stamp);
  // Removed once read, so that a later run which writes no stamp fails instead of being timed from
  // this one.
  unlink(path.c_str());
  return static_cast<double>(Nanoseconds(run.end) - at[second ? 1 : 0]) / 1e6;
}

// Puts the work file as the scenario's run must find it.
void Prepare(const Scenario& s) {
  for (const std::string& path : s.cleanup) {
    // unlink refuses a folder, and rmdir then takes it only if empty, which is why files are
    // listed before their folders. A path that is not there is no error.
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
  if (s.missing) {
    unlink(s.work.c_str());
  } else if (s.fresh_copy) {
    CopyFile(s.master, s.work);
  }
}

}  // namespace

void RunScenario(Scenario& s, bool timed) {
  // Zero means not measured yet, so the extra run happens once, on the first timed pass. It may
  // change the work file and leave a stamp, hence the unlink and the second Prepare.
  if (timed && s.peak_kib == 0) {
    Prepare(s);
    s.peak_kib = PeakOf(s.subject, s.input, s.subject_status, s.environment);
    if (!s.stamp.empty()) unlink(s.stamp.c_str());
  }
  Prepare(s);
  Sample subject = Run(s.subject, s.input, s.subject_status, s.environment);
  if (s.until_editor) {
    FILE* stamp = fopen(s.stamp.c_str(), "r");
    long long started = 0;
    if (stamp == nullptr || fscanf(stamp, "%lld", &started) != 1) {
      Fail("no stamp");
    }
    fclose(stamp);
    unlink(s.stamp.c_str());
    // The stamp's first number is the editor's start: with the subject started at 1,000,000,000 ns
    // and a stamp of 1,003,500,000, the time is 3.5 ms.
    subject.ms =
        static_cast<double>(started - Nanoseconds(subject.start)) / 1e6;
  } else if (!s.stamp.empty()) {
    subject.ms = StampedMs(s.stamp, true, subject);
  }
  Sample floor;
  if (!s.floor.empty()) {
    // The floor meets the same starting files as the subject, not what the subject left.
    Prepare(s);
    floor = Run(s.floor, "/dev/null");
    if (!s.floor_stamp.empty())
      floor.ms = StampedMs(s.floor_stamp, false, floor);
  }
  if (!timed) return;
  s.subject_ms.push_back(subject.ms);
  s.floor_ms.push_back(floor.ms);
}

void PrintHeader() {
  printf(
      "| records | scenario | subject ms | floor | floor ms | ratio | bound |"
      " peak KiB |\n");
  printf("|---:|---|---:|---|---:|---:|---|---:|\n");
  fflush(stdout);
}

namespace {

// The scenario's line: its medians, their ratio and whether its bound
// holds; returns whether it does (or there is none).
bool PrintRow(const Scenario& s) {
  const double subject = Median(s.subject_ms);
  const double floor = Median(s.floor_ms);
  std::string bound = "none";
  bool holds = true;
  if (s.bound > 0) {
    char words[64];
    const double ratio = subject / floor;
    // The scale applies to both kinds of bound. A bound of 1.5 at scale 2 becomes 3, so 6 ms over
    // a 2.5 ms floor, 2.4, holds as an upper bound and misses as a least one.
    const double least = s.bound * BoundScale();
    holds = s.at_least ? ratio >= least : ratio <= least;
    snprintf(words, sizeof(words), "%s %g: %s", s.at_least ? ">=" : "<=", least,
             holds ? "holds" : "MISSED");
    bound = words;
  }
  printf("| %d | %s | %.2f | %s | %.2f | %.2f | %s | %ld |\n", s.records,
         s.name.c_str(), subject, s.floor_name.c_str(), floor, subject / floor,
         bound.c_str(), s.peak_kib);
  fflush(stdout);
  return holds;
}

}  // namespace

bool MeasureScenario(Scenario& s) {
  // Run 0 is the warm-up, whose times are dropped, so 16 passes leave 15 samples.
  for (int run = 0; run <= TimedRuns; ++run) RunScenario(s, run > 0);
  return PrintRow(s);
}

double BoundScale() {
  const char* scale = getenv("QUILLON_BENCH_BOUND_SCALE");
  return scale != nullptr ? atof(scale) : 1.0;
}

void MakeFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string name =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
      "/quillon-bench-XXXXXX";
  // mkdtemp writes the final name over the Xs in place. The global is set only afterwards, so a
  // failure here leaves RemoveFolder nothing to remove.
  if (mkdtemp(&name[0]) == nullptr) Fail("mkdtemp");
  folder = name;
}

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  return remove(path);
}

}  // namespace

void RemoveFolder() {
  // FTW_DEPTH visits contents before their folder, which remove needs, and FTW_PHYS keeps the walk
  // from following symbolic links out of it.
  if (!folder.empty() &&
      nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
    fprintf(stderr, "bench: cannot remove %s\n", folder.c_str());
  }
}

// Keeps this process, and every process it starts, to one processor; the
// number of it.
int UseOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
    Fail("sched_getaffinity");
  }
  // The test decrements before the body runs, so the unsigned index goes from CPU_SETSIZE - 1 down
  // to 0 without wrapping inside the loop. With processors 0, 1 and 3 allowed, 3 is chosen.
  for (size_t cpu = CPU_SETSIZE; cpu-- > 0;) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // Children inherit this mask, so it must be set before the first program is started.
    if (sched_setaffinity(0, sizeof(one), &one) != 0) {
      Fail("sched_setaffinity");
    }
    return static_cast<int>(cpu);
  }
  Fail("no processor to run on");
}
