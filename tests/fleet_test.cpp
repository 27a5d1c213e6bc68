// The collection (contrib/ansible_collections/veltrane/quillon) as a
// fleet's operator uses it: built and installed with ansible-galaxy, its
// modules run by their full names against two machines over ssh (sshd on
// two loopback addresses, an unprivileged user who becomes root through
// sudo, each host's data file in its host_vars), and the example playbook
// of contrib/ansible run on hosts that have nothing yet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/loopback_hosts.h"
#include "support/test_support.h"

namespace {

const char* const Playbook = "/usr/bin/ansible-playbook";
const char* const Galaxy = "/usr/bin/ansible-galaxy";

std::string Source(const std::string& path) {
  return std::string(QUILLON_SOURCE_DIR) + "/" + path;
}

// The controller's side: the engine's own settings for every run.
std::vector<std::string> EngineEnvironment(const LoopbackHosts& hosts,
                                           const std::string& collections) {
  return {"HOME=" + hosts.Home(),
          "PATH=/usr/bin:/bin",
          "ANSIBLE_COLLECTIONS_PATH=" + collections,
          "ANSIBLE_NOCOLOR=1",
          "ANSIBLE_FORKS=1",  // the hosts' lines in the inventory's order
          "ANSIBLE_RETRY_FILES_ENABLED=0"};
}

CtlRun Engine(const TempDir& dir, const char* program,
              const std::vector<std::string>& args,
              const std::vector<std::string>& environment) {
  RunOptions options;
  options.binary = program;
  options.environment = environment;
  return Ctl(dir, args, "", options);
}

// Builds the collection from the source tree and installs it under dir;
// returns the collections path, or empty after a failure.
std::string InstallCollection(const TempDir& dir,
                              const std::vector<std::string>& environment) {
  const CtlRun build =
      Engine(dir, Galaxy,
             {"collection", "build",
              Source("contrib/ansible_collections/veltrane/quillon"),
              "--output-path", dir.path()},
             environment);
  EXPECT_EQ(build.status, 0) << build.out << build.err;
  const CtlRun install = Engine(
      dir, Galaxy,
      {"collection", "install", dir.File("veltrane-quillon-1.0.0.tar.gz"), "-p",
       dir.File("collections")},
      environment);
  EXPECT_EQ(install.status, 0) << install.out << install.err;
  const std::string installed =
      dir.File("collections/ansible_collections/veltrane/quillon");
  EXPECT_TRUE(FileExists(installed + "/plugins/modules/quillon_aliases.py"));
  return build.status == 0 && install.status == 0 ? dir.File("collections")
                                                  : "";
}

// The PLAY RECAP's line of each host, blanks between the counts squeezed.
std::vector<std::string> Recap(const std::string& output) {
  std::vector<std::string> recap;
  bool in_recap = false;
  for (const std::string& line : SplitLines(output)) {
    if (line.rfind("PLAY RECAP", 0) == 0) {
      in_recap = true;
    } else if (in_recap && !line.empty()) {
      std::istringstream words(line);
      std::string word;
      std::string squeezed;
      while (words >> word) {
        squeezed += (squeezed.empty() ? "" : " ") + word;
      }
      recap.push_back(squeezed);
    }
  }
  return recap;
}

std::string RecapLine(const std::string& host, int ok, int changed, int failed,
                      int skipped = 0) {
  return host + " : ok=" + std::to_string(ok) +
         " changed=" + std::to_string(changed) +
         " unreachable=0 failed=" + std::to_string(failed) +
         " skipped=" + std::to_string(skipped) + " rescued=0 ignored=0";
}

// The result the engine printed for a failed task of host.
nlohmann::json Failure(const std::string& output, const std::string& host) {
  const std::string mark = "fatal: [" + host + "]: FAILED! => ";
  for (const std::string& line : SplitLines(output)) {
    if (line.rfind(mark, 0) == 0) {
      return nlohmann::json::parse(line.substr(mark.size()), nullptr, false);
    }
  }
  return nullptr;
}

// The text without trailing blanks on its lines and blank lines at its
// ends, as a README can show it.
std::string Trimmed(const std::string& text) {
  std::string trimmed;
  for (const std::string& line : SplitLines(text)) {
    const size_t end = line.find_last_not_of(' ');
    const std::string kept =
        end == std::string::npos ? "" : line.substr(0, end + 1);
    if (!trimmed.empty() || !kept.empty()) trimmed += kept + "\n";
  }
  while (trimmed.size() >= 2 && trimmed.substr(trimmed.size() - 2) == "\n\n") {
    trimmed.pop_back();
  }
  return trimmed;
}

// The last count lines of text, as `| tail -count` leaves them.
std::string Tail(const std::string& text, size_t count) {
  const std::vector<std::string> lines = SplitLines(text);
  std::string tail;
  for (size_t i = lines.size() > count ? lines.size() - count : 0;
       i < lines.size(); ++i) {
    tail += lines[i] + "\n";
  }
  return tail;
}

// The records of a diff as the engine shows them for one file.
std::string DiffOf(const std::string& path, const std::string& hunk) {
  return "--- before: " + path + "\n+++ after: " + path + "\n" + hunk;
}

// What a README shows a command print: the indented lines after the
// nth "    $ command" line, up to the next command or the block's end,
// without indent, trailing blanks or blank lines at either end.
std::string Shown(const std::string& readme, const std::string& command,
                  int nth = 0) {
  std::vector<std::string> shown;
  bool in_block = false;
  for (const std::string& line : SplitLines(ReadWholeFile(readme))) {
    if (line == "    $ " + command && nth-- == 0) {
      in_block = true;
    } else if (in_block && (line.rfind("    $ ", 0) == 0 ||
                            (!line.empty() && line.rfind("    ", 0) != 0))) {
      break;
    } else if (in_block) {
      shown.push_back(line.empty() ? "" : line.substr(4));
    }
  }
  std::string text;
  for (const std::string& line : shown) text += line + "\n";
  return Trimmed(text);
}

std::string Unusable() {
  if (access(Playbook, X_OK) != 0 || access(Galaxy, X_OK) != 0) {
    return "ansible-playbook is missing (Debian: ansible-core)";
  }
  return LoopbackHosts::Unusable();
}

const char* const FleetPlay =
    "- hosts: fleet\n"
    "  become: true\n"
    "  gather_facts: false\n"
    "  tasks:\n"
    "    - name: The list\n"
    "      veltrane.quillon.quillon_aliases:\n"
    "        path: '{{ data }}'\n"
    "        users:\n"
    "          - {real_name: Ann Lee, alias: al}\n"
    "          - {real_name: Max Rowe, alias: mr, sec: '{{ max_sec }}'}\n"
    "        quillonctl: '{{ quillonctl }}'\n"
    "    - name: One user\n"
    "      veltrane.quillon.quillon_alias:\n"
    "        path: '{{ data }}'\n"
    "        real_name: Jane Doe\n"
    "        alias: jd\n"
    "        quillonctl: '{{ quillonctl }}'\n";

// The two hosts started and the collection installed, or the test skipped.
class FleetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unusable = Unusable();
    if (!unusable.empty()) GTEST_SKIP() << unusable;
    hosts_ = std::make_unique<LoopbackHosts>();
    if (!hosts_->started()) GTEST_SKIP() << hosts_->started_error();
    environment_ = EngineEnvironment(*hosts_, "");
    const std::string collections = InstallCollection(dir_, environment_);
    ASSERT_FALSE(collections.empty());
    environment_ = EngineEnvironment(*hosts_, collections);
  }

  // Runs ansible-playbook in folder with args.
  CtlRun Play(const TempDir& folder,
              const std::vector<std::string>& args) const {
    return Engine(folder, Playbook, args, environment_);
  }

  TempDir dir_;
  std::unique_ptr<LoopbackHosts> hosts_;
  std::vector<std::string> environment_;
};

TEST_F(FleetTest, TheCollectionKeepsEachHostsOwnFile) {
  const TempDir& dir = dir_;
  WriteWholeFile(dir.File("inventory.ini"), hosts_->Inventory("fleet"));
  WriteWholeFile(dir.File("play.yml"), FleetPlay);
  mkdir(dir.File("host_vars").c_str(), 0755);
  for (const std::string& host : LoopbackHosts::Names()) {
    mkdir(dir.File(host).c_str(), 0755);
    WriteWholeFile(dir.File("host_vars/" + host + ".yml"),
                   "data: " + dir.File(host + "/aliases.dat") +
                       "\nquillonctl: " + CtlBinary + "\nmax_sec: 3\n");
  }
  const std::vector<std::string> play = {"-i", "inventory.ini", "play.yml"};
  auto run = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = play;
    args.insert(args.end(), options.begin(), options.end());
    return Play(dir, args);
  };
  const std::string kept =
      FileBytes({MakeRecord("ANN LEE", "AL"), MakeRecord("MAX ROWE", "MR", 3),
                 MakeRecord("JANE DOE", "JD")});

  // First run: both hosts change; second: neither.
  CtlRun played = run({});
  EXPECT_EQ(Recap(played.out),
            (std::vector<std::string>{RecapLine("alpha", 2, 2, 0),
                                      RecapLine("beta", 2, 2, 0)}))
      << played.out << played.err;
  played = run({});
  EXPECT_EQ(Recap(played.out),
            (std::vector<std::string>{RecapLine("alpha", 2, 0, 0),
                                      RecapLine("beta", 2, 0, 0)}))
      << played.out << played.err;
  for (const std::string& host : LoopbackHosts::Names()) {
    EXPECT_EQ(ReadWholeFile(dir.File(host + "/aliases.dat")), kept) << host;
  }

  // Check and diff: each host says what would change, before and after,
  // and no file changes.
  played = run({"--check", "--diff", "-e", "max_sec=4"});
  EXPECT_EQ(Recap(played.out),
            (std::vector<std::string>{RecapLine("alpha", 2, 1, 0),
                                      RecapLine("beta", 2, 1, 0)}))
      << played.out << played.err;
  for (const std::string& host : LoopbackHosts::Names()) {
    EXPECT_NE(played.out.find(DiffOf(
                  dir.File(host + "/aliases.dat"),
                  "@@ -1 +1 @@\n"
                  "-#2    R: MAX ROWE                   A: MR             "
                  "            Sec:3   Exp:N\n"
                  "+#2    R: MAX ROWE                   A: MR             "
                  "            Sec:4   Exp:N\n")),
              std::string::npos)
        << played.out;
    EXPECT_EQ(ReadWholeFile(dir.File(host + "/aliases.dat")), kept) << host;
  }

  // A damaged file fails its host with quillonctl's words, and the other
  // host goes on.
  WriteWholeFile(dir.File("beta/aliases.dat"), kept + "torn");
  WriteWholeFile(dir.File("users.json"),
                 "{\"real_name\": \"Ann Lee\", \"alias\": \"al\"}\n");
  const CtlRun refusal =
      Ctl(dir, {"apply", dir.File("beta/aliases.dat"), dir.File("users.json"),
                "--format", "json", "--dry-run"});
  ASSERT_EQ(refusal.status, 3) << refusal.err;
  played = run({"-e", "max_sec=4"});
  EXPECT_EQ(Recap(played.out),
            (std::vector<std::string>{RecapLine("alpha", 2, 1, 0),
                                      RecapLine("beta", 0, 0, 1)}))
      << played.out << played.err;
  const nlohmann::json failure = Failure(played.out, "beta");
  ASSERT_TRUE(failure.is_object()) << played.out;
  EXPECT_EQ(failure.value("msg", ""),
            refusal.err.substr(0, refusal.err.find_last_not_of('\n') + 1));
  EXPECT_EQ(ReadWholeFile(dir.File("beta/aliases.dat")), kept + "torn");
  EXPECT_EQ(
      ReadWholeFile(dir.File("alpha/aliases.dat")),
      FileBytes({MakeRecord("ANN LEE", "AL"), MakeRecord("MAX ROWE", "MR", 4),
                 MakeRecord("JANE DOE", "JD")}));
}

// The example playbook and its group_vars, with an inventory of the two
// hosts whose host_vars give each its own path: alpha where the fleet keeps
// it, beta elsewhere, both in folders that are not there yet.
TEST_F(FleetTest, TheExampleRunsOnFreshHosts) {
  const TempDir& dir = dir_;
  TempDir example;
  // The engine reads no ansible.cfg of a folder that anyone may write.
  chmod(example.path().c_str(), 0755);
  for (const char* folder : {"group_vars", "host_vars"}) {
    mkdir(example.File(folder).c_str(), 0755);
  }
  for (const char* file :
       {"site.yml", "ansible.cfg", "group_vars/veltrane.yml"}) {
    WriteWholeFile(
        example.File(file),
        ReadWholeFile(Source(std::string("contrib/ansible/") + file)));
  }
  WriteWholeFile(example.File("inventory.ini"), hosts_->Inventory("veltrane"));
  const std::string alpha = dir.File("srv/veltrane/aliases.dat");
  const std::string beta = dir.File("var/lib/veltrane/aliases.dat");
  auto place = [&](const std::string& alpha_quillonctl) {
    WriteWholeFile(example.File("host_vars/alpha.yml"),
                   "quillon_alias_file: " + alpha +
                       "\nquillon_quillonctl: " + alpha_quillonctl + "\n");
    WriteWholeFile(example.File("host_vars/beta.yml"),
                   "quillon_alias_file: " + beta +
                       "\nquillon_quillonctl: " + CtlBinary + "\n");
  };
  place(CtlBinary);
  auto run = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = {"site.yml"};
    args.insert(args.end(), options.begin(), options.end());
    CtlRun played = Play(example, args);
    Replace(played.out, dir.path(), "");
    return played;
  };
  const std::string readme =
      Source("contrib/ansible_collections/veltrane/quillon/README.md");
  const std::string front = Source("README.md");
  const std::string guide = Source("doc/fleet.md");

  // Check mode first, on hosts that have nothing: what it would do, and
  // nothing made.
  CtlRun played = run({"--check", "--diff"});
  EXPECT_EQ(played.status, 0) << played.out << played.err;
  EXPECT_EQ(Trimmed(played.out),
            Shown(readme, "ansible-playbook site.yml --check --diff"));
  for (const std::string& document : {front, guide}) {
    EXPECT_EQ(
        Trimmed(Tail(played.out, 4)),
        Shown(document, "ansible-playbook site.yml --check --diff | tail -4"));
  }
  EXPECT_FALSE(FileExists(dir.File("srv")));
  EXPECT_FALSE(FileExists(dir.File("var")));

  // The run makes the folders and the files; the next changes nothing.
  const std::string kept = FileBytes(
      {MakeRecord("ANN LEE", "AL"), MakeRecord("MAX ROWE", "MR", 3, 'Y'),
       MakeRecord("NIGHT OPERATOR", "NIGHTOP", 9)});
  for (int round = 0; round < 2; ++round) {
    played = run({});
    EXPECT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_EQ(Trimmed(Tail(played.out, 4)),
              Shown(readme, "ansible-playbook site.yml | tail -4", round));
    for (const std::string& document : {front, guide}) {
      EXPECT_EQ(Trimmed(Tail(played.out, 4)),
                Shown(document, "ansible-playbook site.yml | tail -4", round));
    }
    for (const std::string& path : {alpha, beta}) {
      EXPECT_EQ(ReadWholeFile(path), kept) << path;
      struct stat made;
      ASSERT_EQ(stat(path.c_str(), &made), 0) << path;
      EXPECT_EQ(made.st_mode & 07777, 0640U) << path;
    }
  }

  // A host without quillonctl stops with words that say what to do; the
  // other goes on.
  place("/opt/none/quillonctl");
  played = run({"--check"});
  EXPECT_EQ(played.status, 2) << played.out << played.err;
  EXPECT_EQ(Recap(played.out),
            (std::vector<std::string>{RecapLine("alpha", 1, 0, 1, 1),
                                      RecapLine("beta", 3, 0, 0, 2)}));
  const nlohmann::json failure = Failure(played.out, "alpha");
  ASSERT_TRUE(failure.is_object()) << played.out;
  EXPECT_EQ(failure.value("msg", ""),
            "quillonctl (/opt/none/quillonctl) is not on alpha: install the "
            "quillon package there, or set quillon_install to true to let "
            "this play install it, or give its path in quillon_quillonctl");
}

}  // namespace
