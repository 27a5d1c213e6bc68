// The configuration engine's modules (the collection veltrane.quillon of
// contrib/ansible_collections) run by their full names by the engine itself
// against this machine over the local connection: a first
// run changes, a second changes nothing, check mode changes nothing and
// says what it would, diff mode shows before and after, and a refusal
// fails the task with quillonctl's message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const Playbook = "/usr/bin/ansible-playbook";

// Runs the play of tasks (YAML, indented for a play's task list, each
// registering its result as r0, r1, ... in order) with the options, and
// returns the results on localhost, in order. They are written by a last
// task that runs in check mode too: ansible-core alone has no stdout
// callback that writes JSON.
std::vector<nlohmann::json> RunPlay(const TempDir& dir,
                                    const std::string& tasks, size_t count,
                                    const std::vector<std::string>& options) {
  std::string results = "[";
  for (size_t i = 0; i < count; ++i) {
    results += (i == 0 ? "r" : ", r") + std::to_string(i);
  }
  results += "]";
  WriteWholeFile(dir.File("play.yml"),
                 "- hosts: localhost\n"
                 "  connection: local\n"
                 "  gather_facts: false\n"
                 "  vars:\n"
                 "    dir: " +
                     dir.path() +
                     "\n"
                     "  tasks:\n" +
                     tasks +
                     "    - copy:\n"
                     "        dest: '{{ dir }}/results.json'\n"
                     "        content: '{{ " +
                     results +
                     " | to_json }}'\n"
                     "      check_mode: false\n"
                     "      diff: false\n");
  unlink(dir.File("results.json").c_str());
  RunOptions run_options;
  run_options.binary = Playbook;
  run_options.environment = {
      "HOME=" + dir.path(),
      "PATH=" + FolderOf(CtlBinary) + ":/usr/bin:/bin",
      "ANSIBLE_COLLECTIONS_PATH=" + std::string(QUILLON_SOURCE_DIR) +
          "/contrib",
      "ANSIBLE_LOCAL_TEMP=" + dir.File(".ansible-tmp"),
      "ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3",
      "ANSIBLE_NOCOLOR=1",
      "ANSIBLE_LOCALHOST_WARNING=0",
      "ANSIBLE_INVENTORY_UNPARSED_WARNING=0",
  };
  std::vector<std::string> args = {"-i", "localhost,", dir.File("play.yml")};
  args.insert(args.end(), options.begin(), options.end());
  const CtlRun run = Ctl(dir, args, "", run_options);
  const nlohmann::json output = nlohmann::json::parse(
      ReadWholeFile(dir.File("results.json")), nullptr, false);
  if (output.is_discarded() || !output.is_array()) {
    ADD_FAILURE() << "no results: " << run.out << run.err;
    return {};
  }
  return std::vector<nlohmann::json>(output.begin(), output.end());
}

std::vector<bool> Changed(const std::vector<nlohmann::json>& results) {
  std::vector<bool> changed;
  changed.reserve(results.size());
  for (const auto& result : results) {
    changed.push_back(result.value("changed", false));
  }
  return changed;
}

const char* const Tasks =
    "    - veltrane.quillon.quillon_aliases:\n"
    "        path: '{{ dir }}/aliases.dat'\n"
    "        src: '{{ dir }}/users.csv'\n"
    "      register: r0\n"
    "    - veltrane.quillon.quillon_alias:\n"
    "        path: '{{ dir }}/aliases.dat'\n"
    "        real_name: Jane Doe\n"
    "        alias: jd\n"
    "        sec: 3\n"
    "      register: r1\n"
    "    - veltrane.quillon.quillon_alias:\n"
    "        path: '{{ dir }}/aliases.dat'\n"
    "        real_name: Old User\n"
    "        state: absent\n"
    "      register: r2\n";

TEST(AnsibleTest, TheModulesChangeOnceAndSayWhatTheyWould) {
  if (access(Playbook, X_OK) != 0) {
    GTEST_SKIP() << "ansible-playbook is missing (Debian: ansible-core)";
  }
  TempDir dir;
  WriteWholeFile(dir.File("aliases.dat"),
                 FileBytes({MakeRecord("OLD USER", "OU")}));
  WriteWholeFile(dir.File("users.csv"),
                 "real_name,alias,sec,exp\nAnn Lee,al,0,N\nMax Rowe,mr,3,Y\n");
  const std::string done = FileBytes({MakeRecord("ANN LEE", "AL"),
                                      MakeRecord("MAX ROWE", "MR", 3, 'Y'),
                                      MakeRecord("JANE DOE", "JD", 3, 'N')});

  // The first run makes every change, the second none.
  std::vector<nlohmann::json> results = RunPlay(dir, Tasks, 3, {});
  EXPECT_EQ(Changed(results), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), done);
  results = RunPlay(dir, Tasks, 3, {});
  EXPECT_EQ(Changed(results), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), done);

  // Check and diff mode: what would change, and nothing changed.
  WriteWholeFile(dir.File("users.csv"),
                 "real_name,alias,sec,exp\nAnn Lee,al,0,N\nMax Rowe,mr,4,Y\n");
  const std::string tasks = std::string(Tasks) +
                            "    - veltrane.quillon.quillon_alias:\n"
                            "        path: '{{ dir }}/aliases.dat'\n"
                            "        real_name: Jane Doe\n"
                            "        state: absent\n"
                            "      register: r3\n";
  results = RunPlay(dir, tasks, 4, {"--check", "--diff"});
  EXPECT_EQ(Changed(results), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), done);
  ASSERT_EQ(results.size(), 4U);
  // The diff of the list: the records touched, before and after.
  EXPECT_EQ(results[0]["diff"].value("before", ""),
            "#2    R: MAX ROWE                   A: MR                         "
            "Sec:3   Exp:Y\n");
  EXPECT_EQ(results[0]["diff"].value("after", ""),
            "#2    R: MAX ROWE                   A: MR                         "
            "Sec:4   Exp:Y\n");
  const std::string gone = results[3]["diff"].dump();
  EXPECT_NE(gone.find("JANE DOE | JD | Sec 3 | Exp N"), std::string::npos)
      << gone;

  // A refusal fails the task with quillonctl's own words.
  WriteWholeFile(dir.File("bad.csv"), "real_name,alias,sec\nZed,z,300\n");
  results = RunPlay(dir,
                    "    - veltrane.quillon.quillon_alias:\n"
                    "        path: '{{ dir }}/aliases.dat'\n"
                    "        real_name: Ann Lee\n"
                    "        alias: zz\n"
                    "      ignore_errors: true\n"
                    "      register: r0\n"
                    "    - veltrane.quillon.quillon_aliases:\n"
                    "        path: '{{ dir }}/aliases.dat'\n"
                    "        src: '{{ dir }}/bad.csv'\n"
                    "      ignore_errors: true\n"
                    "      register: r1\n",
                    2, {});
  ASSERT_EQ(results.size(), 2U);
  EXPECT_TRUE(results[0].value("failed", false));
  EXPECT_EQ(results[0].value("msg", ""),
            "quillonctl: " + dir.File("aliases.dat") +
                ": 'Ann Lee' is carried by record 1, with another partner; "
                "not changed");
  EXPECT_TRUE(results[1].value("failed", false));
  EXPECT_NE(results[1].value("msg", "").find("1 bad row; nothing applied"),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), done);
}

// Every outcome says what it did in msg; a list may be given in the task
// itself; absent with both names removes only the record of both; a file
// a task makes takes the mode asked for.
TEST(AnsibleTest, TheModulesSayWhatTheyDid) {
  if (access(Playbook, X_OK) != 0) {
    GTEST_SKIP() << "ansible-playbook is missing (Debian: ansible-core)";
  }
  TempDir dir;
  const std::string tasks =
      "    - veltrane.quillon.quillon_aliases:\n"
      "        path: '{{ dir }}/made.dat'\n"
      "        users:\n"
      "          - {real_name: Ann Lee, alias: al}\n"
      "          - {real_name: Max Rowe, alias: mr, sec: 3}\n"
      "        mode: '0640'\n"
      "      register: r0\n"
      "    - veltrane.quillon.quillon_alias:\n"
      "        path: '{{ dir }}/made.dat'\n"
      "        real_name: Ann Lee\n"
      "        alias: mr\n"
      "        state: absent\n"
      "      register: r1\n"
      "    - veltrane.quillon.quillon_alias:\n"
      "        path: '{{ dir }}/made.dat'\n"
      "        real_name: Max Rowe\n"
      "        alias: mr\n"
      "        state: absent\n"
      "      register: r2\n"
      "    - veltrane.quillon.quillon_alias:\n"
      "        path: '{{ dir }}/made.dat'\n"
      "        real_name: Jane Doe\n"
      "        alias: jd\n"
      "      register: r3\n";
  // Check mode first: the inline list is seen, and nothing is made.
  std::vector<nlohmann::json> results = RunPlay(dir, tasks, 4, {"--check"});
  ASSERT_EQ(results.size(), 4U);
  EXPECT_EQ(results[0].value("msg", ""),
            dir.File("made.dat") +
                ": 2 added, 0 updated, 0 deleted, 0 unchanged (0 -> 2 "
                "records); nothing written (--dry-run)");
  EXPECT_FALSE(FileExists(dir.File("made.dat")));

  results = RunPlay(dir, tasks, 4, {});
  ASSERT_EQ(results.size(), 4U);
  EXPECT_EQ(Changed(results), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(results[0].value("msg", ""),
            dir.File("made.dat") +
                ": 2 added, 0 updated, 0 deleted, 0 unchanged (0 -> 2 "
                "records)");
  EXPECT_EQ(results[1].value("msg", ""),
            "no record carries real_name and alias");
  EXPECT_EQ(results[2].value("msg", ""),
            "removed record 2, found by real_name and alias");
  EXPECT_EQ(results[3].value("msg", ""), "added record 2");
  EXPECT_EQ(
      ReadWholeFile(dir.File("made.dat")),
      FileBytes({MakeRecord("ANN LEE", "AL"), MakeRecord("JANE DOE", "JD")}));
  struct stat made;
  ASSERT_EQ(stat(dir.File("made.dat").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640U);

  // Once the user is there, the words say so.
  results = RunPlay(dir, tasks, 4, {});
  ASSERT_EQ(results.size(), 4U);
  EXPECT_EQ(results[3].value("msg", ""), "record 2 holds the values already");
  EXPECT_FALSE(results[3].value("changed", true));
}

// A name longer than the editor keeps is looked up whole, so it removes
// no record of its first 25 characters; check mode plans for a list or a
// folder that a task before it would make, instead of failing.
TEST(AnsibleTest, TheModulesFindNamesWholeAndPlanForWhatIsNotThereYet) {
  if (access(Playbook, X_OK) != 0) {
    GTEST_SKIP() << "ansible-playbook is missing (Debian: ansible-core)";
  }
  TempDir dir;
  const std::string cut =
      FileBytes({MakeRecord("EXACTLY TWENTY-FIVE CHARS", "E25")});
  WriteWholeFile(dir.File("aliases.dat"), cut);
  const std::string tasks =
      "    - veltrane.quillon.quillon_alias:\n"
      "        path: '{{ dir }}/aliases.dat'\n"
      "        real_name: Exactly Twenty-Five Chars Plus\n"
      "        state: absent\n"
      "      register: r0\n"
      "    - veltrane.quillon.quillon_aliases:\n"
      "        path: '{{ dir }}/aliases.dat'\n"
      "        src: '{{ dir }}/copied.csv'\n"
      "      register: r1\n"
      "    - veltrane.quillon.quillon_aliases:\n"
      "        path: '{{ dir }}/new/aliases.dat'\n"
      "        users: [{real_name: Ann Lee, alias: al}]\n"
      "      register: r2\n"
      "    - veltrane.quillon.quillon_alias:\n"
      "        path: '{{ dir }}/new/aliases.dat'\n"
      "        real_name: Max Rowe\n"
      "        alias: mr\n"
      "      register: r3\n";
  std::vector<nlohmann::json> results = RunPlay(dir, tasks, 4, {"--check"});
  ASSERT_EQ(results.size(), 4U);
  EXPECT_EQ(Changed(results), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(results[0].value("msg", ""), "no record carries real_name");
  EXPECT_FALSE(results[1].value("failed", false));
  EXPECT_EQ(results[1].value("msg", ""),
            dir.File("copied.csv") + " is not there yet; it would be applied");
  EXPECT_EQ(results[2].value("msg", ""),
            dir.File("new/aliases.dat") +
                ": 1 added, 0 updated, 0 deleted, 0 unchanged (0 -> 1 "
                "records); nothing written (--dry-run)");
  EXPECT_EQ(results[3].value("msg", ""), "would have added record 1");
  EXPECT_EQ(ReadWholeFile(dir.File("aliases.dat")), cut);
  EXPECT_FALSE(FileExists(dir.File("new")));
}

}  // namespace
