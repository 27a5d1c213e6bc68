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

// The editor's operations, and quillonctl's readings, on each size.
void AddEditorScenarios(const Programs& p, BenchPlan* plan) {
  const std::string cat = "/bin/cat";
  for (int records : Sizes) {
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
    const std::vector<std::string> read_master = {p.read_file, master, repeats};
    // An addition reads the file three times: the dialogue's check of each
    // name, and the check of both under the lock. At the largest size the
    // session starts from a file with room for its additions.
    std::string add_master = master;
    if (records == 32767) {
      add_master = folder + "/master_add.dat";
      WriteDataFile(add_master, records - GrowthRepeats);
    }
    const std::vector<std::string> add_floor = {p.write_floor, work, "3",
                                                "append", repeats};
    if (records != 8000) {
      plan->growth.push_back(MakeScenario(
          "search that misses", "read", records, {p.quillon, master},
          folder + "/miss_many.in", read_master, false, master, work));
    }
    if (records == 1000 || records == 32767) {
      plan->growth.push_back(MakeScenario("full listing", "read", records,
                                          {p.quillon, master}, list_many_in,
                                          read_master, false, master, work));
      plan->growth.push_back(
          MakeScenario("addition of one user", "3 reads, append, sync", records,
                       {p.quillon, work}, folder + "/add_many.in", add_floor,
                       true, add_master, work));
      plan->growth.push_back(
          MakeScenario("removal of record 1", "tail copy, sync", records,
                       {p.quillon, work}, folder + "/remove_many.in",
                       {p.tail_copy, work, repeats}, true, master, work));
    }
    // The companion tool's readings of the whole file, at two sizes, to
    // show their memory stays as it is.
    if (records == 1000 || records == 32767) {
      plan->scenarios.push_back(
          MakeScenario("quillonctl export --format csv", "cat FILE", records,
                       {p.ctl, "export", master, "--format", "csv"},
                       "/dev/null", {cat, master}, false, master, work));
      plan->scenarios.push_back(MakeScenario(
          "quillonctl check", "cat FILE", records, {p.ctl, "check", master},
          "/dev/null", {cat, master}, false, master, work));
      Scenario find =
          MakeScenario("quillonctl find (a name not there)", "cat FILE",
                       records, {p.ctl, "find", master, "nobody"}, "/dev/null",
                       {cat, master}, false, master, work);
      find.subject_status = 1;
      plan->scenarios.push_back(find);
    }
    plan->scenarios.push_back(MakeScenario(
        "search that misses", "cat FILE", records, {p.quillon, master},
        folder + "/miss.in", {cat, master}, false, master, work));
    if (records == 0) continue;
    plan->scenarios.push_back(MakeScenario("full listing", "cat FILE", records,
                                           {p.quillon, master}, list_in,
                                           {cat, master}, false, master, work));
    // A full file refuses the addition after the dialogue's two checks.
    if (records == 32767) {
      plan->scenarios.push_back(
          MakeScenario("addition refused: file full", "cat FILE FILE", records,
                       {p.quillon, work}, folder + "/add.in", {cat, work, work},
                       true, master, work));
    } else {
      plan->scenarios.push_back(MakeScenario(
          "addition of one user", "3 reads, append, sync", records,
          {p.quillon, work}, folder + "/add.in",
          {p.write_floor, work, "3", "append"}, true, master, work));
    }
    // A change of a name reads the file twice: the dialogue's check of the
    // new name, and its check under the lock.
    plan->scenarios.push_back(MakeScenario(
        "change of one name", "2 reads, overwrite, sync", records,
        {p.quillon, work}, folder + "/edit.in",
        {p.write_floor, work, "2", "overwrite"}, true, master, work));
    plan->scenarios.push_back(MakeScenario(
        "removal of record 1", "tail copy, sync", records, {p.quillon, work},
        folder + "/remove.in", {p.tail_copy, work}, true, master, work));
  }
}

// quillonctl's changes, against their floors.
void AddChangeScenarios(const Programs& p, BenchPlan* plan) {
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
  Run({p.ctl, "import", work, folder + "/rows32767.csv"}, "/dev/null");
  CopyFile(work, folder + "/imported32767.dat");
  unlink(work.c_str());
  Scenario import_all = MakeScenario(
      "quillonctl import of 32,767 users into a missing file",
      "import reference", 0, {p.ctl, "import", work, folder + "/rows32767.csv"},
      "/dev/null", {p.import_floor, work, folder + "/rows32767.csv"}, true,
      empty, work);
  import_all.missing = true;
  import_all.bound = 1.3;
  plan->scenarios.push_back(import_all);
  import_all.floor_name = "cp FILE, journal, sync";
  import_all.floor = {p.append_floor, work, "copy",
                      folder + "/imported32767.dat"};
  import_all.bound = 2;
  plan->scenarios.push_back(import_all);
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
  plan->scenarios.push_back(
      MakeScenario("quillonctl apply, nothing to do", "quillonctl check", 32767,
                   {p.ctl, "apply", work, folder + "/rows32767.csv"},
                   "/dev/null", {p.ctl, "check", work}, true, imported, work));
  plan->scenarios.back().bound = 1.5;
  const std::string floor_import = folder + "/floor_import.dat";
  plan->scenarios.push_back(MakeScenario(
      "quillonctl apply changing 1,000 users", "import reference", 32767,
      {p.ctl, "apply", work, folder + "/changed32767.csv"}, "/dev/null",
      {p.import_floor, floor_import, folder + "/rows32767.csv"}, true, imported,
      work));
  plan->scenarios.back().cleanup = {floor_import};
  plan->scenarios.back().bound = 1.3;
  plan->scenarios.push_back(MakeScenario(
      "quillonctl import of 1,000 users", "cat FILE, append 1,000, sync", 31000,
      {p.ctl, "import", work, folder + "/rows1000.csv"}, "/dev/null",
      {p.append_floor, work, "1000"}, true, room, work));
  plan->scenarios.back().bound = 3;
  plan->scenarios.push_back(
      MakeScenario("quillonctl add", "3 reads, append, sync", 32766,
                   {p.ctl, "add", work, "new user", "new alias"}, "/dev/null",
                   {p.write_floor, work, "3", "append"}, true, almost, work));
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
void AddEditScenarios(const Programs& p, BenchPlan* plan) {
  const std::string work = folder + "/work_ctl.dat";
  const std::string full = folder + "/master32767.dat";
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
  const std::vector<std::string> edit = {p.ctl, "edit", work};
  const auto edit_environment = [&](const std::string& change,
                                    const std::string& stamp_path) {
    return std::vector<std::string>{
        "QUILLON_EDITOR=" + p.fake_editor + " " + change + " " + stamp_path,
        "TMPDIR=" + folder};
  };
  Scenario changing = MakeScenario(
      "quillonctl edit changing record 16,384, after the editor",
      "edit reference", 32767, edit, "/dev/null",
      {p.edit_floor, "apply", work, floor_folder, "16384", floor_stamp}, true,
      full, work);
  changing.environment = edit_environment("change 16384", stamp);
  changing.stamp = stamp;
  changing.floor_stamp = floor_stamp;
  changing.cleanup = floor_leaves;
  changing.bound = 1.3;
  plan->scenarios.push_back(changing);
  Scenario deleting = MakeScenario(
      "quillonctl edit deleting record 1, after the editor", "tail copy, sync",
      32767, edit, "/dev/null", {p.tail_copy, work}, true, full, work);
  deleting.environment = edit_environment("delete 1", stamp);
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
  AddChangeScenarios(p, &plan);
  AddEditScenarios(p, &plan);
  AddBounds(p, &plan);
  plan.startup =
      MakeScenario("start-up to the syntax line", "/bin/true", 0, {p.quillon},
                   "/dev/null", {"/bin/true"}, false, "", "");
  plan.startup.bound = 3;
  return plan;
}
