// The benchmark's scenarios (bench.h): the editor's operations at four
// sizes of file and the sessions of the growth table, quillonctl's
// readings and changes, its edit, the editor's dialogue against the
// import, and the bound each is held to.
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench.h"

namespace {

const int Sizes[] = {0, 1000, 8000, 32767};

// The dialogues the editor is driven with, once and many times over.
void WriteDialogues() {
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
}

// The files of one size: the data file, the copy the changes work on,
// and the listing's dialogues, once and for the growth sessions.
struct SizeFiles {
  int records;
  std::string master;
  std::string work;
  std::string list_in;
  std::string list_many_in;
};

SizeFiles WriteSizeFiles(int records) {
  const std::string tag = std::to_string(records);
  SizeFiles files = {records, folder + "/master" + tag + ".dat",
                     folder + "/work" + tag + ".dat",
                     folder + "/list" + tag + ".in",
                     folder + "/list_many" + tag + ".in"};
  WriteDataFile(files.master, records);
  std::string list = "4\r\ny\r\n";
  for (int page = 0; page < records / 24; ++page) list += "\r\n";
  list += "\r\nq\r\n";
  WriteFile(files.list_in, list);
  std::string list_many;
  for (int i = 0; i < GrowthRepeats; ++i) {
    list_many += list.substr(0, list.size() - 3);
  }
  WriteFile(files.list_many_in, list_many + "q\r\n");
  return files;
}

// The growth table's sessions of one size. Their floors do the same
// reading and moving as many times in one process.
void AddGrowthSessions(const Programs& p, const SizeFiles& f, BenchPlan* plan) {
  const int records = f.records;
  const std::string repeats = std::to_string(GrowthRepeats);
  const std::vector<std::string> read_master = {p.read_file, f.master, repeats};
  if (records != 8000) {
    plan->growth.push_back(MakeScenario(
        "search that misses", "read", records, {p.quillon, f.master},
        folder + "/miss_many.in", read_master, false, f.master, f.work));
  }
  if (records != 1000 && records != 32767) return;
  // An addition reads the file three times: the dialogue's check of each
  // name, and the check of both under the lock. At the largest size the
  // session starts from a file with room for its additions.
  std::string add_master = f.master;
  if (records == 32767) {
    add_master = folder + "/master_add.dat";
    WriteDataFile(add_master, records - GrowthRepeats);
  }
  plan->growth.push_back(MakeScenario("full listing", "read", records,
                                      {p.quillon, f.master}, f.list_many_in,
                                      read_master, false, f.master, f.work));
  plan->growth.push_back(
      MakeScenario("addition of one user", "3 reads, append, sync", records,
                   {p.quillon, f.work}, folder + "/add_many.in",
                   {p.write_floor, f.work, "3", "append", repeats}, true,
                   add_master, f.work));
  plan->growth.push_back(
      MakeScenario("removal of record 1", "tail copy, sync", records,
                   {p.quillon, f.work}, folder + "/remove_many.in",
                   {p.tail_copy, f.work, repeats}, true, f.master, f.work));
}

// The companion tool's readings of the whole file, at two sizes, to show
// their memory stays as it is.
void AddReadings(const Programs& p, const SizeFiles& f, BenchPlan* plan) {
  if (f.records != 1000 && f.records != 32767) return;
  const std::string cat = "/bin/cat";
  plan->scenarios.push_back(
      MakeScenario("quillonctl export --format csv", "cat FILE", f.records,
                   {p.ctl, "export", f.master, "--format", "csv"}, "/dev/null",
                   {cat, f.master}, false, f.master, f.work));
  plan->scenarios.push_back(MakeScenario(
      "quillonctl check", "cat FILE", f.records, {p.ctl, "check", f.master},
      "/dev/null", {cat, f.master}, false, f.master, f.work));
  Scenario find =
      MakeScenario("quillonctl find (a name not there)", "cat FILE", f.records,
                   {p.ctl, "find", f.master, "nobody"}, "/dev/null",
                   {cat, f.master}, false, f.master, f.work);
  find.subject_status = 1;
  plan->scenarios.push_back(find);
}

// The editor's own operations on one size.
void AddEditorOperations(const Programs& p, const SizeFiles& f,
                         BenchPlan* plan) {
  const int records = f.records;
  const std::string cat = "/bin/cat";
  plan->scenarios.push_back(MakeScenario(
      "search that misses", "cat FILE", records, {p.quillon, f.master},
      folder + "/miss.in", {cat, f.master}, false, f.master, f.work));
  if (records == 0) return;
  plan->scenarios.push_back(
      MakeScenario("full listing", "cat FILE", records, {p.quillon, f.master},
                   f.list_in, {cat, f.master}, false, f.master, f.work));
  // A full file refuses the addition after the dialogue's two checks.
  if (records == 32767) {
    plan->scenarios.push_back(
        MakeScenario("addition refused: file full", "cat FILE FILE", records,
                     {p.quillon, f.work}, folder + "/add.in",
                     {cat, f.work, f.work}, true, f.master, f.work));
  } else {
    plan->scenarios.push_back(MakeScenario(
        "addition of one user", "3 reads, append, sync", records,
        {p.quillon, f.work}, folder + "/add.in",
        {p.write_floor, f.work, "3", "append"}, true, f.master, f.work));
  }
  // A change of a name reads the file twice: the dialogue's check of the
  // new name, and its check under the lock.
  plan->scenarios.push_back(MakeScenario(
      "change of one name", "2 reads, overwrite, sync", records,
      {p.quillon, f.work}, folder + "/edit.in",
      {p.write_floor, f.work, "2", "overwrite"}, true, f.master, f.work));
  plan->scenarios.push_back(MakeScenario(
      "removal of record 1", "tail copy, sync", records, {p.quillon, f.work},
      folder + "/remove.in", {p.tail_copy, f.work}, true, f.master, f.work));
}

// The editor's operations, and quillonctl's readings, on each size.
void AddEditorScenarios(const Programs& p, BenchPlan* plan) {
  for (int records : Sizes) {
    const SizeFiles files = WriteSizeFiles(records);
    AddGrowthSessions(p, files, plan);
    AddReadings(p, files, plan);
    AddEditorOperations(p, files, plan);
  }
}

// quillonctl's changes, against their floors.
// The sources of new users, as CSV, and the editor's dialogue adding the
// same users, for the comparison; the files the changes start from.
void WriteChangeFiles(const Programs& p) {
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
  WriteDataFile(folder + "/master31000.dat", 31000);
  WriteDataFile(folder + "/master32766.dat", 32766);
  // The file an import of all 32,767 users makes, for cp to copy.
  const std::string work = folder + "/work_ctl.dat";
  Run({p.ctl, "import", work, folder + "/rows32767.csv"}, "/dev/null");
  CopyFile(work, folder + "/imported32767.dat");
  unlink(work.c_str());
  // The same users, 1,000 of them with their Sec changed, spread over the
  // file.
  std::string changed_rows = "real_name,alias,sec\n";
  for (int i = 1, changed = 0; i <= 32767; ++i) {
    const bool change = i % 32 == 1 && changed < 1000;
    changed += change ? 1 : 0;
    changed_rows += "new user " + std::to_string(i) + ",new alias " +
                    std::to_string(i) + (change ? ",1\n" : ",0\n");
  }
  WriteFile(folder + "/changed32767.csv", changed_rows);
}

// quillonctl import and apply of a whole list.
void AddListScenarios(const Programs& p, BenchPlan* plan) {
  const std::string work = folder + "/work_ctl.dat";
  const std::string rows = folder + "/rows32767.csv";
  const std::string imported = folder + "/imported32767.dat";
  Scenario import_all = MakeScenario(
      "quillonctl import of 32,767 users into a missing file",
      "import reference", 0, {p.ctl, "import", work, rows}, "/dev/null",
      {p.import_floor, work, rows}, true, folder + "/master0.dat", work);
  import_all.missing = true;
  import_all.bound = 1.3;
  plan->scenarios.push_back(import_all);
  import_all.floor_name = "cp FILE, journal, sync";
  import_all.floor = {p.append_floor, work, "copy", imported};
  import_all.bound = 2;
  plan->scenarios.push_back(import_all);
  // apply of the same users to the file the import made: with nothing to
  // do, against the check of the file; with 1,000 users' Sec changed,
  // against the import reference.
  plan->scenarios.push_back(
      MakeScenario("quillonctl apply, nothing to do", "quillonctl check", 32767,
                   {p.ctl, "apply", work, rows}, "/dev/null",
                   {p.ctl, "check", work}, true, imported, work));
  plan->scenarios.back().bound = 1.5;
  const std::string floor_import = folder + "/floor_import.dat";
  plan->scenarios.push_back(MakeScenario(
      "quillonctl apply changing 1,000 users", "import reference", 32767,
      {p.ctl, "apply", work, folder + "/changed32767.csv"}, "/dev/null",
      {p.import_floor, floor_import, rows}, true, imported, work));
  plan->scenarios.back().cleanup = {floor_import};
  plan->scenarios.back().bound = 1.3;
}

// quillonctl's changes of a few records, against their floors.
void AddChangeScenarios(const Programs& p, BenchPlan* plan) {
  const std::string work = folder + "/work_ctl.dat";
  const std::string full = folder + "/master32767.dat";
  plan->scenarios.push_back(MakeScenario(
      "quillonctl import of 1,000 users", "cat FILE, append 1,000, sync", 31000,
      {p.ctl, "import", work, folder + "/rows1000.csv"}, "/dev/null",
      {p.append_floor, work, "1000"}, true, folder + "/master31000.dat", work));
  plan->scenarios.back().bound = 3;
  plan->scenarios.push_back(
      MakeScenario("quillonctl add", "3 reads, append, sync", 32766,
                   {p.ctl, "add", work, "new user", "new alias"}, "/dev/null",
                   {p.write_floor, work, "3", "append"}, true,
                   folder + "/master32766.dat", work));
  plan->scenarios.push_back(
      MakeScenario("quillonctl delete of record 1", "tail copy, sync", 32767,
                   {p.ctl, "delete", work, "user1"}, "/dev/null",
                   {p.tail_copy, work}, true, full, work));
  plan->scenarios.push_back(MakeScenario(
      "quillonctl update of record 1", "2 reads, overwrite, sync", 32767,
      {p.ctl, "update", work, "user1", "--real", "new name"}, "/dev/null",
      {p.write_floor, work, "2", "overwrite"}, true, full, work));
  for (size_t i = plan->scenarios.size() - 3; i < plan->scenarios.size(); ++i) {
    plan->scenarios[i].bound = 1.5;
  }
}

// quillonctl edit, after the editor, up to it, and whole.
// The environment of an edit whose editor is the bench's: it makes change
// at once and writes its moments at stamp.
std::vector<std::string> EditEnvironment(const Programs& p,
                                         const std::string& change,
                                         const std::string& stamp) {
  return {"QUILLON_EDITOR=" + p.fake_editor + " " + change + " " + stamp,
          "TMPDIR=" + folder};
}

// quillonctl edit, its editor a program that changes the text at once:
// what the edit does once the editor is done (reads the text back, checks
// it, compares the file, writes what changed), against the reference that
// does the same essential work, or the floor of the journalled change it
// makes; what it does up to the editor's start (reads and checks the
// file, makes the text), against reading the file and writing a text of
// it; and the whole run.
void AddEditScenarios(const Programs& p, BenchPlan* plan) {
  const std::string work = folder + "/work_ctl.dat";
  const std::string full = folder + "/master32767.dat";
  const std::string stamp = folder + "/edit.stamp";
  const std::string floor_folder = folder + "/edit-floor";
  const std::vector<std::string> edit = {p.ctl, "edit", work};
  Scenario changing =
      MakeScenario("quillonctl edit changing record 16,384, after the editor",
                   "edit reference", 32767, edit, "/dev/null",
                   {p.edit_floor, "apply", work, floor_folder, "16384",
                    folder + "/floor.stamp"},
                   true, full, work);
  changing.environment = EditEnvironment(p, "change 16384", stamp);
  changing.stamp = stamp;
  changing.floor_stamp = folder + "/floor.stamp";
  changing.cleanup = {floor_folder + "/list.txt", floor_folder};
  changing.bound = 1.3;
  plan->scenarios.push_back(changing);
  Scenario deleting = MakeScenario(
      "quillonctl edit deleting record 1, after the editor", "tail copy, sync",
      32767, edit, "/dev/null", {p.tail_copy, work}, true, full, work);
  deleting.environment = EditEnvironment(p, "delete 1", stamp);
  deleting.stamp = stamp;
  deleting.bound = 1.2;
  plan->scenarios.push_back(deleting);
  Scenario before = changing;
  before.name = "quillonctl edit, up to the editor's start";
  before.floor_name = "read FILE, write its text";
  before.floor = {p.edit_floor, "show", work, floor_folder};
  before.floor_stamp.clear();
  before.until_editor = true;
  before.bound = 2;
  plan->scenarios.push_back(before);
  for (Scenario whole : {changing, deleting}) {
    whole.name.replace(whole.name.find(", after the editor"), std::string::npos,
                       ", whole run");
    whole.environment = EditEnvironment(
        p,
        whole.name.find("deleting") != std::string::npos ? "delete 1"
                                                         : "change 16384",
        folder + "/whole.stamp");
    whole.stamp.clear();
    whole.floor_stamp.clear();
    whole.floor_name = "none";
    whole.floor = {"/bin/true"};
    whole.cleanup.clear();
    whole.bound = 0;
    plan->scenarios.push_back(whole);
  }
}

// The editor's dialogue against the import, and the bounds of the editor's
// operations and quillonctl's readings at the largest size.
void AddBounds(const Programs& p, BenchPlan* plan) {
  const std::string work = folder + "/work_ctl.dat";
  const std::string empty = folder + "/master0.dat";
  // Not against a floor: the editor's dialogue against the import, adding
  // the same 4,000 users to an empty file.
  plan->scenarios.push_back(MakeScenario(
      "editor adding 4,000 users", "quillonctl import of them", 0,
      {p.quillon, work}, folder + "/add4000.in",
      {p.ctl, "import", work, folder + "/rows4000.csv"}, true, empty, work));
  plan->scenarios.back().bound = 100;
  plan->scenarios.back().at_least = true;
  // The editor's own operations and the companion tool's readings at the
  // largest size.
  for (Scenario& s : plan->scenarios) {
    if (s.records != 32767) continue;
    if (s.subject[0] == p.quillon) {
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
      MakeScenario("start-up to the syntax line", "/bin/true", 0, {p.quillon},
                   "/dev/null", {"/bin/true"}, false, "", "");
  startup.bound = 3;
}

}  // namespace

BenchPlan MakePlan(const Programs& p) {
  WriteDialogues();
  BenchPlan plan;
  AddEditorScenarios(p, &plan);
  WriteChangeFiles(p);
  AddListScenarios(p, &plan);
  AddChangeScenarios(p, &plan);
  AddEditScenarios(p, &plan);
  AddBounds(p, &plan);
  plan.startup =
      MakeScenario("start-up to the syntax line", "/bin/true", 0, {p.quillon},
                   "/dev/null", {"/bin/true"}, false, "", "");
  plan.startup.bound = 3;
  return plan;
}
