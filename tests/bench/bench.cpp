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
// Processes are timed as posix_spawn starts them. A program started so from
// the benchmark is charged the benchmark's own peak memory, so each
// scenario's peak is measured in one more run, untimed, through the small
// peak_memory helper.
#include <fcntl.h>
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

extern char** environ;

namespace {

constexpr int TimedRuns = 15;
constexpr int RecordSize = 514;
// Operations per session in the growth measurement: enough that what grows
// with the file outweighs the jitter of starting a process at 1,000 records.
constexpr int GrowthRepeats = 50;
constexpr double GrowthBound = 40;

// The folder that holds the data files and the input scripts.
std::string folder;
// The helper that measures a run's peak memory.
std::string peak_memory;

struct Sample {
  double ms = 0;  // wall-clock time from start to end
  timespec start = {};
  timespec end = {};
};

long long Nanoseconds(const timespec& at) {
  return static_cast<long long>(at.tv_sec) * 1000000000LL + at.tv_nsec;
}

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "bench: %s\n", what.c_str());
  exit(1);
}

// Runs args with standard input from input_path and output to /dev/null.
// environment's NAME=value entries are added to the benchmark's own.
Sample Run(const std::vector<std::string>& args, const std::string& input_path,
           int expected_status = 0,
           const std::vector<std::string>& environment = {}) {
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
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) !=
      0) {
    Fail("cannot start " + args[0]);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait failed");
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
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

Scenario MakeScenario(const std::string& name, const std::string& floor_name,
                      int records, const std::vector<std::string>& subject,
                      const std::string& input,
                      const std::vector<std::string>& floor, bool fresh_copy,
                      const std::string& master, const std::string& work) {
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak memory of one run of args, in KiB.
long PeakOf(const std::vector<std::string>& args, const std::string& input,
            int expected_status, const std::vector<std::string>& environment) {
  const std::string out = folder + "/peak.txt";
  std::vector<std::string> measured = {peak_memory, out};
  measured.insert(measured.end(), args.begin(), args.end());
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
  unlink(path.c_str());
  return static_cast<double>(Nanoseconds(run.end) - at[second ? 1 : 0]) / 1e6;
}

// Puts the work file as the scenario's run must find it.
void Prepare(const Scenario& s) {
  for (const std::string& path : s.cleanup) {
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
  if (s.missing) {
    unlink(s.work.c_str());
  } else if (s.fresh_copy) {
    CopyFile(s.master, s.work);
  }
}

void RunScenario(Scenario& s, bool timed) {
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
    subject.ms =
        static_cast<double>(started - Nanoseconds(subject.start)) / 1e6;
  } else if (!s.stamp.empty()) {
    subject.ms = StampedMs(s.stamp, true, subject);
  }
  Sample floor;
  if (!s.floor.empty()) {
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

// The scenario's line: its medians, their ratio and whether its bound
// holds.
void PrintRow(const Scenario& s) {
  const double subject = Median(s.subject_ms);
  const double floor = Median(s.floor_ms);
  std::string bound = "none";
  if (s.bound > 0) {
    char words[64];
    const double ratio = subject / floor;
    const bool holds = s.at_least ? ratio >= s.bound : ratio <= s.bound;
    snprintf(words, sizeof(words), "%s %g: %s",
             s.at_least ? ">=" : "<=", s.bound, holds ? "holds" : "MISSED");
    bound = words;
  }
  printf("| %d | %s | %.2f | %s | %.2f | %.2f | %s | %ld |\n", s.records,
         s.name.c_str(), subject, s.floor_name.c_str(), floor, subject / floor,
         bound.c_str(), s.peak_kib);
  fflush(stdout);
}

// Warms the caches with one run, then times the scenario's runs and prints
// its line.
void MeasureScenario(Scenario& s) {
  for (int run = 0; run <= TimedRuns; ++run) RunScenario(s, run > 0);
  PrintRow(s);
}

}  // namespace

// Keeps this process, and every process it starts, to one processor; the
// number of it.
int UseOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
    Fail("sched_getaffinity");
  }
  for (size_t cpu = CPU_SETSIZE; cpu-- > 0;) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0) {
      Fail("sched_setaffinity");
    }
    return static_cast<int>(cpu);
  }
  Fail("no processor to run on");
}

int main(int argc, char** argv) {
  printf("On processor %d alone.\n\n", UseOneProcessor());
  fflush(stdout);
  const std::string quillon = argc > 1 ? argv[1] : QUILLON_BINARY;
  const std::string tail_copy = argc > 2 ? argv[2] : TAIL_COPY_BINARY;
  const std::string read_file = argc > 3 ? argv[3] : READ_FILE_BINARY;
  const std::string write_floor = argc > 4 ? argv[4] : WRITE_FLOOR_BINARY;
  const std::string ctl = argc > 5 ? argv[5] : QUILLONCTL_BINARY;
  const std::string append_floor = argc > 6 ? argv[6] : APPEND_FLOOR_BINARY;
  peak_memory = argc > 7 ? argv[7] : PEAK_MEMORY_BINARY;
  const std::string fake_editor = argc > 8 ? argv[8] : FAKE_EDITOR_BINARY;
  const std::string import_floor = argc > 9 ? argv[9] : IMPORT_FLOOR_BINARY;
  const std::string edit_floor = argc > 10 ? argv[10] : EDIT_FLOOR_BINARY;
  char name[] = "/tmp/quillon-bench-XXXXXX";
  if (mkdtemp(name) == nullptr) Fail("mkdtemp");
  folder = name;
  const std::string cat = "/bin/cat";

  WriteFile(folder + "/miss.in", "4\r\nn\r\nnobody\r\nn\r\nq\r\n");
  WriteFile(folder + "/add.in", "1\r\nnew user\r\nnew alias\r\nn\r\nq\r\n");
  WriteFile(folder + "/remove.in", "2\r\nuser1\r\ny\r\nn\r\nq\r\n");
  WriteFile(folder + "/edit.in",
            "3\r\nuser1\r\ny\r\nnew name\r\n\r\ny\r\nn\r\nq\r\n");

  // The growth sessions repeat each operation GrowthRepeats times.
  std::string miss_many = "4\r\nn\r\n";
  std::string add_many = "1\r\n";
  std::string remove_many = "2\r\n";
  for (int i = 1; i <= GrowthRepeats; ++i) {
    const char* more = i < GrowthRepeats ? "y\r\n" : "n\r\n";
    const std::string n = std::to_string(i);
    miss_many += std::string("nobody\r\n") + more;
    add_many += "new user " + n + "\r\nnew alias " + n + "\r\n" + more;
    remove_many += "user" + n + "\r\ny\r\n" + more;
  }
  WriteFile(folder + "/miss_many.in", miss_many + "q\r\n");
  WriteFile(folder + "/add_many.in", add_many + "q\r\n");
  WriteFile(folder + "/remove_many.in", remove_many + "q\r\n");

  std::vector<Scenario> scenarios;
  std::vector<Scenario> growth;
  const int sizes[] = {0, 1000, 8000, 32767};
  for (int records : sizes) {
    const std::string tag = std::to_string(records);
    const std::string master = folder + "/master" + tag + ".dat";
    const std::string work = folder + "/work" + tag + ".dat";
    WriteDataFile(master, records);
    std::string list = "4\r\ny\r\n";
    for (int page = 0; page < records / 24; ++page) list += "\r\n";
    list += "\r\nq\r\n";
    const std::string list_in = folder + "/list" + tag + ".in";
    WriteFile(list_in, list);
    std::string list_many;
    for (int i = 0; i < GrowthRepeats; ++i)
      list_many += list.substr(0, list.size() - 3);
    const std::string list_many_in = folder + "/list_many" + tag + ".in";
    WriteFile(list_many_in, list_many + "q\r\n");
    // The floors of the growth sessions do the same reading and moving as
    // many times in one process.
    const std::string repeats = std::to_string(GrowthRepeats);
    const std::vector<std::string> read_master = {read_file, master, repeats};
    // An addition reads the file three times: the dialogue's check of each
    // name, and the check of both under the lock. At the largest size the
    // session starts from a file with room for its additions.
    std::string add_master = master;
    if (records == 32767) {
      add_master = folder + "/master_add.dat";
      WriteDataFile(add_master, records - GrowthRepeats);
    }
    const std::vector<std::string> add_floor = {write_floor, work, "3",
                                                "append", repeats};
    if (records != 8000) {
      growth.push_back(MakeScenario("search that misses", "read", records,
                                    {quillon, master}, folder + "/miss_many.in",
                                    read_master, false, master, work));
    }
    if (records == 1000 || records == 32767) {
      growth.push_back(MakeScenario("full listing", "read", records,
                                    {quillon, master}, list_many_in,
                                    read_master, false, master, work));
      growth.push_back(MakeScenario("addition of one user",
                                    "3 reads, append, sync", records,
                                    {quillon, work}, folder + "/add_many.in",
                                    add_floor, true, add_master, work));
      growth.push_back(
          MakeScenario("removal of record 1", "tail copy, sync", records,
                       {quillon, work}, folder + "/remove_many.in",
                       {tail_copy, work, repeats}, true, master, work));
    }
    // The companion tool's readings of the whole file, at two sizes, to
    // show their memory stays as it is.
    if (records == 1000 || records == 32767) {
      scenarios.push_back(
          MakeScenario("quillonctl export --format csv", "cat FILE", records,
                       {ctl, "export", master, "--format", "csv"}, "/dev/null",
                       {cat, master}, false, master, work));
      scenarios.push_back(MakeScenario("quillonctl check", "cat FILE", records,
                                       {ctl, "check", master}, "/dev/null",
                                       {cat, master}, false, master, work));
      Scenario find =
          MakeScenario("quillonctl find (a name not there)", "cat FILE",
                       records, {ctl, "find", master, "nobody"}, "/dev/null",
                       {cat, master}, false, master, work);
      find.subject_status = 1;
      scenarios.push_back(find);
    }
    scenarios.push_back(MakeScenario("search that misses", "cat FILE", records,
                                     {quillon, master}, folder + "/miss.in",
                                     {cat, master}, false, master, work));
    if (records == 0) continue;
    scenarios.push_back(MakeScenario("full listing", "cat FILE", records,
                                     {quillon, master}, list_in, {cat, master},
                                     false, master, work));
    // A full file refuses the addition after the dialogue's two checks.
    if (records == 32767) {
      scenarios.push_back(MakeScenario("addition refused: file full",
                                       "cat FILE FILE", records,
                                       {quillon, work}, folder + "/add.in",
                                       {cat, work, work}, true, master, work));
    } else {
      scenarios.push_back(
          MakeScenario("addition of one user", "3 reads, append, sync", records,
                       {quillon, work}, folder + "/add.in",
                       {write_floor, work, "3", "append"}, true, master, work));
    }
    // A change of a name reads the file twice: the dialogue's check of the
    // new name, and its check under the lock.
    scenarios.push_back(MakeScenario(
        "change of one name", "2 reads, overwrite, sync", records,
        {quillon, work}, folder + "/edit.in",
        {write_floor, work, "2", "overwrite"}, true, master, work));
    scenarios.push_back(MakeScenario(
        "removal of record 1", "tail copy, sync", records, {quillon, work},
        folder + "/remove.in", {tail_copy, work}, true, master, work));
  }
  // The companion tool's changes. Sources of new users, as CSV, and the
  // editor's dialogue adding the same users, for the comparison.
  auto write_rows = [](const std::string& path, int first, int last) {
    std::string rows = "real_name,alias\n";
    for (int i = first; i <= last; ++i) {
      rows += "new user " + std::to_string(i) + ",new alias " +
              std::to_string(i) + "\n";
    }
    WriteFile(path, rows);
  };
  write_rows(folder + "/rows32767.csv", 1, 32767);
  write_rows(folder + "/rows4000.csv", 1, 4000);
  write_rows(folder + "/rows1000.csv", 1, 1000);
  std::string dialogue = "1\r\n";
  for (int i = 1; i <= 4000; ++i) {
    dialogue += "new user " + std::to_string(i) + "\r\nnew alias " +
                std::to_string(i) + "\r\n" + (i < 4000 ? "y\r\n" : "n\r\n");
  }
  WriteFile(folder + "/add4000.in", dialogue + "q\r\n");
  const std::string empty = folder + "/master0.dat";
  const std::string full = folder + "/master32767.dat";
  const std::string room = folder + "/master31000.dat";
  const std::string almost = folder + "/master32766.dat";
  const std::string work = folder + "/work_ctl.dat";
  WriteDataFile(room, 31000);
  WriteDataFile(almost, 32766);
  // The file an import of all 32,767 users makes, for cp to copy.
  Run({ctl, "import", work, folder + "/rows32767.csv"}, "/dev/null");
  CopyFile(work, folder + "/imported32767.dat");
  unlink(work.c_str());
  Scenario import_all = MakeScenario(
      "quillonctl import of 32,767 users into a missing file",
      "import reference", 0, {ctl, "import", work, folder + "/rows32767.csv"},
      "/dev/null", {import_floor, work, folder + "/rows32767.csv"}, true, empty,
      work);
  import_all.missing = true;
  import_all.bound = 1.3;
  scenarios.push_back(import_all);
  import_all.floor_name = "cp FILE, journal, sync";
  import_all.floor = {append_floor, work, "copy",
                      folder + "/imported32767.dat"};
  import_all.bound = 2;
  scenarios.push_back(import_all);
  // quillonctl apply of the same users to the file the import made: with
  // nothing to do, against the check of the file; with 1,000 users' Sec
  // changed, spread over the file, against the import reference.
  std::string changed_rows = "real_name,alias,sec\n";
  for (int i = 1, changed = 0; i <= 32767; ++i) {
    const bool change = i % 32 == 1 && changed < 1000;
    changed += change ? 1 : 0;
    changed_rows += "new user " + std::to_string(i) + ",new alias " +
                    std::to_string(i) + (change ? ",1\n" : ",0\n");
  }
  WriteFile(folder + "/changed32767.csv", changed_rows);
  const std::string imported = folder + "/imported32767.dat";
  scenarios.push_back(
      MakeScenario("quillonctl apply, nothing to do", "quillonctl check", 32767,
                   {ctl, "apply", work, folder + "/rows32767.csv"}, "/dev/null",
                   {ctl, "check", work}, true, imported, work));
  scenarios.back().bound = 1.5;
  const std::string floor_import = folder + "/floor_import.dat";
  scenarios.push_back(MakeScenario(
      "quillonctl apply changing 1,000 users", "import reference", 32767,
      {ctl, "apply", work, folder + "/changed32767.csv"}, "/dev/null",
      {import_floor, floor_import, folder + "/rows32767.csv"}, true, imported,
      work));
  scenarios.back().cleanup = {floor_import};
  scenarios.back().bound = 1.3;
  scenarios.push_back(MakeScenario(
      "quillonctl import of 1,000 users", "cat FILE, append 1,000, sync", 31000,
      {ctl, "import", work, folder + "/rows1000.csv"}, "/dev/null",
      {append_floor, work, "1000"}, true, room, work));
  scenarios.back().bound = 3;
  scenarios.push_back(
      MakeScenario("quillonctl add", "3 reads, append, sync", 32766,
                   {ctl, "add", work, "new user", "new alias"}, "/dev/null",
                   {write_floor, work, "3", "append"}, true, almost, work));
  scenarios.push_back(MakeScenario("quillonctl delete of record 1",
                                   "tail copy, sync", 32767,
                                   {ctl, "delete", work, "user1"}, "/dev/null",
                                   {tail_copy, work}, true, full, work));
  scenarios.push_back(MakeScenario(
      "quillonctl update of record 1", "2 reads, overwrite, sync", 32767,
      {ctl, "update", work, "user1", "--real", "new name"}, "/dev/null",
      {write_floor, work, "2", "overwrite"}, true, full, work));
  for (size_t i = scenarios.size() - 3; i < scenarios.size(); ++i) {
    scenarios[i].bound = 1.5;
  }
  // quillonctl edit, its editor a program that changes the text at once:
  // what the edit does once the editor is done (reads the text back,
  // checks it, compares the file, writes what changed), against the
  // reference that does the same essential work, or the floor of the
  // journalled change it makes; what it does up to the editor's start
  // (reads and checks the file, makes the text), against reading the file
  // and writing a text of it; and the whole run.
  const std::string stamp = folder + "/edit.stamp";
  const std::string floor_stamp = folder + "/floor.stamp";
  const std::string floor_folder = folder + "/edit-floor";
  const std::vector<std::string> floor_leaves = {floor_folder + "/list.txt",
                                                 floor_folder};
  const std::vector<std::string> edit = {ctl, "edit", work};
  const auto edit_environment = [&](const std::string& change,
                                    const std::string& stamp_path) {
    return std::vector<std::string>{
        "QUILLON_EDITOR=" + fake_editor + " " + change + " " + stamp_path,
        "TMPDIR=" + folder};
  };
  Scenario changing = MakeScenario(
      "quillonctl edit changing record 16,384, after the editor",
      "edit reference", 32767, edit, "/dev/null",
      {edit_floor, "apply", work, floor_folder, "16384", floor_stamp}, true,
      full, work);
  changing.environment = edit_environment("change 16384", stamp);
  changing.stamp = stamp;
  changing.floor_stamp = floor_stamp;
  changing.cleanup = floor_leaves;
  changing.bound = 1.3;
  scenarios.push_back(changing);
  Scenario deleting = MakeScenario(
      "quillonctl edit deleting record 1, after the editor", "tail copy, sync",
      32767, edit, "/dev/null", {tail_copy, work}, true, full, work);
  deleting.environment = edit_environment("delete 1", stamp);
  deleting.stamp = stamp;
  deleting.bound = 1.2;
  scenarios.push_back(deleting);
  Scenario before = changing;
  before.name = "quillonctl edit, up to the editor's start";
  before.floor_name = "read FILE, write its text";
  before.floor = {edit_floor, "show", work, floor_folder};
  before.floor_stamp.clear();
  before.until_editor = true;
  before.bound = 2;
  scenarios.push_back(before);
  for (Scenario whole : {changing, deleting}) {
    whole.name.replace(whole.name.find(", after the editor"), std::string::npos,
                       ", whole run");
    whole.environment = edit_environment(
        whole.name.find("deleting") != std::string::npos ? "delete 1"
                                                         : "change 16384",
        folder + "/whole.stamp");
    whole.stamp.clear();
    whole.floor_stamp.clear();
    whole.floor_name = "none";
    whole.floor = {"/bin/true"};
    whole.cleanup.clear();
    whole.bound = 0;
    scenarios.push_back(whole);
  }
  // Not against a floor: the editor's dialogue against the import, adding
  // the same 4,000 users to an empty file.
  scenarios.push_back(MakeScenario(
      "editor adding 4,000 users", "quillonctl import of them", 0,
      {quillon, work}, folder + "/add4000.in",
      {ctl, "import", work, folder + "/rows4000.csv"}, true, empty, work));
  scenarios.back().bound = 100;
  scenarios.back().at_least = true;
  // The editor's own operations and the companion tool's readings at the
  // largest size.
  for (Scenario& s : scenarios) {
    if (s.records != 32767) continue;
    if (s.subject[0] == quillon) {
      s.bound = s.name == "full listing" ? 1.3 : 1.5;
    } else if (s.subject[1] == "export") {
      s.bound = 2;
    } else if (s.subject[1] == "check") {
      s.bound = 1.8;
    } else if (s.subject[1] == "find") {
      s.bound = 1.5;
    }
  }

  Scenario startup =
      MakeScenario("start-up to the syntax line", "/bin/true", 0, {quillon},
                   "/dev/null", {"/bin/true"}, false, "", "");
  startup.bound = 3;
  // QUILLON_BENCH_ONLY=TEXT runs only the scenarios whose names hold TEXT
  // (the growth table then needs its sessions: it is left out).
  if (const char* only = getenv("QUILLON_BENCH_ONLY")) {
    std::vector<Scenario> chosen;
    for (const Scenario& s : scenarios) {
      if (s.name.find(only) != std::string::npos) chosen.push_back(s);
    }
    scenarios = chosen;
    growth.clear();
  }

  PrintHeader();
  MeasureScenario(startup);
  for (Scenario& s : scenarios) MeasureScenario(s);
  // The growth sessions are measured together, interleaved: their table
  // is of differences between them.
  // They print nothing until the last run: their progress goes to
  // standard error, apart from the table.
  for (int run = 0; run <= TimedRuns && !growth.empty(); ++run) {
    fprintf(stderr, "bench: growth sessions, run %d of %d\n", run + 1,
            TimedRuns + 1);
    for (Scenario& s : growth) RunScenario(s, run > 0);
  }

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
  const double base = growth.empty() ? 0 : Median(growth[0].subject_ms);
  const double floor_base = growth.empty() ? 0 : Median(growth[0].floor_ms);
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
      printf("| %s | %.2f | %.2f | %.1f: %s | %s | %.2f | %.2f | %.1f | %s |\n",
             big.name.c_str(), subject_small, subject_big, grew,
             grew <= GrowthBound ? "holds" : "MISSED", big.floor_name.c_str(),
             floor_small, floor_big, floor_grew,
             grew <= floor_grew ? "yes" : "no");
    }
  }
  printf("(%d misses on an empty file: %.2f ms; its floor: %.2f ms)\n",
         GrowthRepeats, base, floor_base);
  // The editor's largest peak at each end, and each reading of the
  // companion tool's at its two sizes.
  long editor_empty = 0;
  long editor_full = 0;
  for (const Scenario& s : scenarios) {
    if (s.subject.empty() || s.subject[0] != quillon) continue;
    if (s.records == 0) editor_empty = std::max(editor_empty, s.peak_kib);
    if (s.records == 32767) editor_full = std::max(editor_full, s.peak_kib);
  }
  printf("\nPeak memory: quillon %ld KiB at 0 records, %ld KiB at 32,767",
         editor_empty, editor_full);
  for (const Scenario& big : scenarios) {
    if (big.records != 32767 || big.subject[0] != ctl) continue;
    for (const Scenario& small : scenarios) {
      if (small.records == 1000 && small.name == big.name) {
        printf("; %s %ld KiB at 1,000, %ld KiB at 32,767", big.name.c_str(),
               small.peak_kib, big.peak_kib);
      }
    }
  }
  printf("\n");

  for (int records : sizes) {
    const std::string tag = std::to_string(records);
    unlink((folder + "/master" + tag + ".dat").c_str());
    unlink((folder + "/work" + tag + ".dat").c_str());
    unlink((folder + "/list" + tag + ".in").c_str());
    unlink((folder + "/list_many" + tag + ".in").c_str());
    unlink((folder + "/master_add.dat").c_str());
  }
  for (const char* made :
       {"/rows32767.csv", "/rows4000.csv", "/rows1000.csv", "/add4000.in",
        "/master31000.dat", "/master32766.dat", "/imported32767.dat",
        "/work_ctl.dat", "/whole.stamp", "/edit-floor/list.txt",
        "/edit-floor"}) {
    if (unlink((folder + made).c_str()) != 0) rmdir((folder + made).c_str());
  }
  for (const char* made : {"/edit.stamp", "/floor.stamp"}) {
    unlink((folder + made).c_str());
  }
  for (const char* in : {"/miss.in", "/add.in", "/remove.in", "/edit.in",
                         "/miss_many.in", "/add_many.in", "/remove_many.in"}) {
    unlink((folder + in).c_str());
  }
  rmdir(folder.c_str());
  return 0;
}
