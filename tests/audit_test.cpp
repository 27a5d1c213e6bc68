// The audit trail: each kind of change that lands, from either program,
// writes its lines to the system log (authpriv), read here from a socket
// that the programs reach as /dev/log in a mount namespace of their own;
// a refused change writes none, and a change lands all the same where no
// system log is there.
#include <gtest/gtest.h>
#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/system_log.h"
#include "support/test_support.h"

namespace {

// The kernel's login identity of this session, as the lines name it, or
// "" when none is set.
std::string LoginWords() {
  const std::string uid = ReadWholeFile("/proc/self/loginuid");
  if (uid.empty() || uid == "4294967295") return "";
  return " login_uid=" + uid;
}

// What every line begins with: the operator and the file. SUDO_USER is
// op, which only a process of root's believes.
std::string Head(const TempDir& dir) {
  // The test has one thread, so the plain lookup is safe.
  // cppcheck-suppress getpwuidCalled
  const passwd* user = getpwuid(getuid());
  return "user=\"" + std::string(user != nullptr ? user->pw_name : "?") +
         "\" uid=" + std::to_string(getuid()) +
         (getuid() == 0 ? " sudo_user=\"op\"" : "") + LoginWords() +
         " file=\"" + dir.File("aliases.dat") + "\" ";
}

// The programs by the names the table uses.
std::string Binary(const std::string& name) {
  return name == "quillon" ? QUILLON_BINARY : CtlBinary;
}

const char* const SedEditor = "sed -i -E -f edit.sed \"$1\"";

struct AuditCase {
  const char* name;
  std::vector<AliasRecord> before;
  std::vector<std::string> command;  // the program's name, then its words
  std::string input;
  std::map<std::string, std::string> files;  // written in the folder first
  std::vector<std::string> lines;            // each after Head()
};

// The tests' own changes reach no system log of the machine's: what a
// program a test starts finds at /dev/log is no socket.
TEST(AuditTest, TheTestsWriteNothingToTheMachinesLog) {
  if (!WhyTheMachinesLogIsReached().empty()) {
    GTEST_SKIP() << WhyTheMachinesLogIsReached();
  }
  TempDir dir;
  RunOptions options;
  options.binary = "/bin/sh";
  const CtlRun run = Ctl(dir, {"-c", "test -S /dev/log"}, "", options);
  EXPECT_EQ(run.status, 1) << "a program the tests start finds a log";
}

TEST(AuditTest, EachChangeThatLandsWritesItsLines) {
  const std::string why = WhyNoPrivateDev();
  if (!why.empty()) GTEST_SKIP() << why;
  const AliasRecord jane = MakeRecord("JANE DOE", "JD");
  const AliasRecord ann = MakeRecord("ANN", "A1");
  const AliasRecord bob = MakeRecord("BOB", "B1", 7, 'Y');
  const std::string jane_words =
      "real=\"JANE\\x20DOE\" alias=\"JD\" sec=0 exp=\"N\"";
  const std::string ann_words = "real=\"ANN\" alias=\"A1\" sec=0 exp=\"N\"";
  const std::string bob_words = "real=\"BOB\" alias=\"B1\" sec=7 exp=\"Y\"";
  const AuditCase cases[] = {
      {"the editor's Add",
       {},
       {"quillon", "aliases.dat"},
       "1\nAnn Lee\nal\nn\nq\n",
       {},
       {"add: added #1 real=\"ANN\\x20LEE\" alias=\"AL\" sec=0 exp=\"N\""}},
      {"the editor's Edit",
       {jane},
       {"quillon", "aliases.dat"},
       "3\njd\ny\n\njane\ny\nn\nq\n",
       {},
       {"edit: changed #1 " + jane_words +
        " -> real=\"JANE\\x20DOE\" alias=\"JANE\" sec=0 exp=\"N\""}},
      {"the editor's Delete",
       {ann, bob},
       {"quillon", "aliases.dat"},
       "2\nb1\ny\nn\nq\n",
       {},
       {"delete: deleted #2 " + bob_words}},
      {"the editor's refused Add writes nothing",
       {ann},
       {"quillon", "aliases.dat"},
       "1\nann\nx\nn\nq\n",
       {},
       {}},
      {"add, with bytes escaped",
       {ann},
       {"quillonctl", "add", "aliases.dat", "Zo\u00eb \"Q\"", "z", "--sec", "3",
        "--exp", "Y"},
       "",
       {},
       {"add: added #2 real=\"ZO\\x89\\x20\\x22Q\\x22\" alias=\"Z\" sec=3 "
        "exp=\"Y\""}},
      {"update",
       {jane},
       {"quillonctl", "update", "aliases.dat", "jd", "--sec", "5"},
       "",
       {},
       {"update: changed #1 " + jane_words +
        " -> real=\"JANE\\x20DOE\" alias=\"JD\" sec=5 exp=\"N\""}},
      {"delete",
       {ann, jane},
       {"quillonctl", "delete", "aliases.dat", "jd"},
       "",
       {},
       {"delete: deleted #2 " + jane_words}},
      {"a refused delete writes nothing",
       {ann},
       {"quillonctl", "delete", "aliases.dat", "nobody"},
       "",
       {},
       {}},
      {"import, by its counts and range, then each record added",
       {ann},
       {"quillonctl", "import", "aliases.dat", "users.csv"},
       "",
       {{"users.csv", "real_name,alias\nBob,b1\nCarl,c1\n"}},
       {"import: added 2 records, #2 to #3",
        "import: added #2 real=\"BOB\" alias=\"B1\" sec=0 exp=\"N\"",
        "import: added #3 real=\"CARL\" alias=\"C1\" sec=0 exp=\"N\""}},
      {"repair, each record removed",
       {MakeRecord("USER1", "ALIAS1"), MakeRecord("USER2", "ALIAS2"),
        MakeRecord("USER2", "ALIAS2")},
       {"quillonctl", "repair", "aliases.dat"},
       "",
       {},
       {"repair: deleted #3 real=\"USER2\" alias=\"ALIAS2\" sec=0 exp=\"N\""}},
      {"edit, its summary and each record",
       {ann, bob},
       {"quillonctl", "edit", "aliases.dat"},
       "",
       {{"edit.sed", "s/^( +1 \\| ANN +\\| )A1 /\\1AX /\n/^ +2 \\|/d\n"}},
       {"edit: 1 changed, 0 added, 1 deleted, 0 renumbered (2 -> 1 records)",
        "edit: changed #1 " + ann_words +
            " -> real=\"ANN\" alias=\"AX\" sec=0 exp=\"N\"",
        "edit: deleted #2 " + bob_words}},
      {"ensure, added",
       {ann},
       {"quillonctl", "ensure", "aliases.dat", "Jane Doe", "jd"},
       "",
       {},
       {"ensure: added #2 " + jane_words}},
      {"ensure, updated",
       {bob},
       {"quillonctl", "ensure", "aliases.dat", "bob", "b1", "--sec", "0"},
       "",
       {},
       {"ensure: changed #1 " + bob_words +
        " -> real=\"BOB\" alias=\"B1\" sec=0 exp=\"Y\""}},
      {"ensure, unchanged, writes nothing",
       {bob},
       {"quillonctl", "ensure", "aliases.dat", "bob", "b1"},
       "",
       {},
       {}},
      {"apply, its counts and each record added, changed or deleted, each "
       "by its number before the apply, an added one by the number it gets",
       {ann, bob},
       {"quillonctl", "apply", "aliases.dat", "users.csv", "--prune"},
       "",
       {{"users.csv", "real_name,alias,sec,exp\nAnn,a1,4,N\nCarl,c1,0,N\n"}},
       {"apply: 1 added, 1 updated, 1 deleted, 0 unchanged (2 -> 2 records), "
        "added #2 to #2",
        "apply: changed #1 " + ann_words +
            " -> real=\"ANN\" alias=\"A1\" sec=4 exp=\"N\"",
        "apply: added #2 real=\"CARL\" alias=\"C1\" sec=0 exp=\"N\"",
        "apply: deleted #2 " + bob_words}},
  };
  for (const AuditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteWholeFile(dir.File("aliases.dat"), FileBytes(c.before));
    for (const auto& file : c.files) {
      WriteWholeFile(dir.File(file.first), file.second);
    }
    WriteWholeFile(dir.File("editor.sh"), SedEditor);
    SystemLog log(dir);
    std::vector<std::string> command = c.command;
    command[0] = Binary(command[0]);
    const CtlRun run = RunWithLog(
        dir, log.path(), command, c.input,
        {"SUDO_USER=op", "QUILLON_EDITOR=sh " + dir.File("editor.sh")});
    EXPECT_LE(run.status, 1) << run.err;
    std::vector<std::string> texts;
    for (const LogEntry& entry : log.Received()) {
      EXPECT_EQ(entry.facility, LOG_AUTHPRIV >> 3) << entry.text;
      EXPECT_EQ(entry.severity, LOG_NOTICE) << entry.text;
      EXPECT_EQ(entry.identity, c.command[0]);
      texts.push_back(entry.text);
    }
    std::vector<std::string> expected;
    for (const std::string& line : c.lines)
      expected.push_back(Head(dir) + line);
    EXPECT_EQ(texts, expected);
  }
}

// Without a system log the changes land as they would with one, and say
// nothing more.
TEST(AuditTest, AChangeLandsWhereNoSystemLogIs) {
  const std::string why = WhyNoPrivateDev();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  CtlRun run =
      RunWithLog(dir, "", {CtlBinary, "add", "aliases.dat", "Jane Doe", "jd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.err, "");
  run = RunWithLog(dir, "", {QUILLON_BINARY, "aliases.dat"},
                   "1\nAnn Lee\nal\nn\nq\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Writing User #2..."), std::string::npos);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      ReadWholeFile(dir.File("aliases.dat")),
      FileBytes({MakeRecord("JANE DOE", "JD"), MakeRecord("ANN LEE", "AL")}));
}

// How many fields named name a reader that splits the line at blanks
// finds in it.
int FieldsNamed(const std::string& line, const std::string& name) {
  int count = 0;
  for (size_t at = 0; at < line.size();) {
    const size_t blank = line.find(' ', at);
    const std::string word = line.substr(at, blank - at);
    if (word.compare(0, name.size() + 1, name + "=") == 0) ++count;
    at = blank == std::string::npos ? line.size() : blank + 1;
  }
  return count;
}

// SUDO_USER is believed only in a process of root's, and no value (the
// environment's, a name, a path) can make a field or a line.
TEST(AuditTest, NoValueMakesOrFakesAField) {
  std::string why = WhyNoPrivateDev();
  if (why.empty() && geteuid() != 0) why = "needs root to run as nobody";
  if (!why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* what;
    bool as_nobody;
    std::string sudo_user;  // as set
    std::string operator_words;
  } rows[] = {
      {"a plain user who sets SUDO_USER", true, "fleetop",
       "user=\"nobody\" uid=65534"},
      {"root, with field words in SUDO_USER", false,
       "op file=\"/etc/shadow\" user=root uid=0",
       "user=\"root\" uid=0 sudo_user=\"op\\x20file=\\x22/etc/shadow\\x22"
       "\\x20user=root\\x20uid=0\""},
      {"root, with a line end and a backslash in SUDO_USER", false,
       "op\nuser=x\\", "user=\"root\" uid=0 sudo_user=\"op\\x0auser=x\\x5c\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    const std::string folder = dir.File("a b");
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    SystemLog log(dir);
    chmod(log.path().c_str(), 0666);
    std::vector<std::string> command = {CtlBinary, "add", "a b/aliases.dat",
                                        "Jane file=x", "jd\"uid=1"};
    if (row.as_nobody) {
      command.insert(command.begin(),
                     {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                      "--clear-groups", "--"});
    }
    const CtlRun run = RunWithLog(dir, log.path(), command, "",
                                  {"SUDO_USER=" + row.sudo_user});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<LogEntry> entries = log.Received();
    ASSERT_EQ(entries.size(), 1U);
    const std::string& line = entries[0].text;
    EXPECT_EQ(line, row.operator_words + LoginWords() + " file=\"" +
                        dir.File("a\\x20b/aliases.dat") +
                        "\" add: added #1 real=\"JANE\\x20FILE=X\" "
                        "alias=\"JD\\x22UID=1\" sec=0 exp=\"N\"");
    for (const char* field : {"user", "uid", "file", "real", "alias"}) {
      EXPECT_EQ(FieldsNamed(line, field), 1) << field << " in " << line;
    }
    EXPECT_EQ(FieldsNamed(line, "sudo_user"), row.as_nobody ? 0 : 1) << line;
  }
}

}  // namespace
