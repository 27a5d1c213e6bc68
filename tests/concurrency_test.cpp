// Several copies of the editor at once on one real file, each a real process
// driven by its own piped dialogue. Afterwards the file must hold exactly
// what the copies' outputs report, nothing else, in order, and no copy may
// end with a run-time error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each pass of a command begins with its prompt, so the tests cut a copy's output at these texts
// and match pass k with the k-th name fed in. They must equal the editor's own prompts to the last
// space, or PassesOf finds no passes and the counts asserted in each test fail.
const std::string AddPrompt = "Enter Real name of User: ";
const std::string DeletePrompt =
    "Enter Name to Delete (either Real or Alias): ";
const std::string EditPrompt = "Enter Name to Edit (either Real or Alias): ";

// The parts of an output that follow each occurrence of prompt: one for
// each pass of the command that prompt starts.
std::vector<std::string> PassesOf(const std::string& output,
                                  const std::string& prompt) {
  // Text before the first prompt is dropped, and the last pass runs to the end of the output. With
  // the prompt P, "menuPaPb" gives "a" and "b"; an output without the prompt gives an empty list.
  std::vector<std::string> passes;
  size_t at = output.find(prompt);
  while (at != std::string::npos) {
    size_t next = output.find(prompt, at + prompt.size());
    passes.push_back(
        output.substr(at + prompt.size(), next == std::string::npos
                                              ? std::string::npos
                                              : next - at - prompt.size()));
    at = next;
  }
  return passes;
}

// The number in "Writing User #N...", or 0 when the pass wrote nothing.
long WrittenAs(const std::string& pass) {
  // Record numbers start at 1, so 0 is free to mean that nothing was written, and callers read the
  // record at number - 1.
  long number = 0;
  size_t at = pass.find("Writing User #");
  if (at != std::string::npos) {
    std::sscanf(pass.c_str() + at, "Writing User #%ld...", &number);
  }
  return number;
}

// Cuts a file into its 514-byte records. A tail shorter than a record is left out: 1,130 bytes
// give two records, from 0 and from 514.
std::vector<std::string> RecordsOf(const std::string& file) {
  std::vector<std::string> records;
  for (size_t at = 0; at + 514 <= file.size(); at += 514) {
    records.push_back(file.substr(at, 514));
  }
  return records;
}

std::string Rec(const std::string& real, const std::string& alias) {
  return Bytes(MakeRecord(real, alias));
}

// The names of a stored record and its two small fields, which is all that
// the editor sets: the bytes after a name hold what its buffer held before.
std::string Names(const std::string& record) {
  // The two length bytes, at 0 and 256, are read as unsigned, since a plain char could turn a
  // length above 127 negative. The record must be a whole 514 bytes, because the last field read
  // is the one at 513.
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(record.data());
  return record.substr(1, bytes[0]) + "/" + record.substr(257, bytes[256]) +
         "/" + std::to_string(bytes[512]) + record.substr(513, 1);
}

// The dialogue that adds these users in one Add command.
std::string AddInput(
    const std::vector<std::pair<std::string, std::string>>& users) {
  // Each answer takes one line, so a missing or extra one would shift all later answers to the
  // wrong prompts. Two users give: 1, real, alias, y, real, alias, n, q. The n after the last user
  // ends the command, and q is then read by the menu.
  std::string input = "1\r\n";
  for (size_t i = 0; i < users.size(); ++i) {
    input += users[i].first + "\r\n" + users[i].second + "\r\n" +
             (i + 1 < users.size() ? "y\r\n" : "n\r\n");
  }
  return input + "q\r\n";
}

void ExpectNoRuntimeError(const std::vector<RunResult>& runs) {
  for (const RunResult& run : runs) {
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.find("Runtime error"), std::string::npos);
  }
}

// No name is shared and nothing is deleted, so all 400 additions must succeed and a record keeps
// the number it was reported under. That is what lets the finished file be checked by those
// numbers.
TEST(ConcurrencyTest, CopiesAddingDistinctUsers) {
  constexpr int Copies = 4;
  constexpr int Users = 100;
  TempDir dir;
  std::vector<std::vector<std::pair<std::string, std::string>>> users(Copies);
  std::vector<std::string> inputs;
  for (int c = 0; c < Copies; ++c) {
    for (int i = 1; i <= Users; ++i) {
      const std::string tag = std::to_string(c) + "N" + std::to_string(i);
      // User 17 of copy 2 becomes C2N17 with the alias A2N17; the leading letters keep real names
      // and aliases from ever being equal.
      users[c].push_back({"C" + tag, "A" + tag});
    }
    inputs.push_back(AddInput(users[c]));
  }
  const std::vector<RunResult> runs =
      RunAtOnce(dir.path(), {"aliases.dat"}, inputs);
  ExpectNoRuntimeError(runs);
  const std::vector<std::string> file =
      RecordsOf(ReadWholeFile(dir.File("aliases.dat")));
  ASSERT_EQ(file.size(), static_cast<size_t>(Copies * Users));
  std::set<long> numbers;
  for (int c = 0; c < Copies; ++c) {
    const std::vector<std::string> passes = PassesOf(runs[c].output, AddPrompt);
    ASSERT_EQ(passes.size(), static_cast<size_t>(Users));
    long last = 0;
    for (int i = 0; i < Users; ++i) {
      const long number = WrittenAs(passes[i]);
      // As last starts at 0, this also fails a pass that wrote nothing. The numbers must rise
      // within one copy, though with gaps where other copies added in between.
      ASSERT_GT(number, last) << "copy " << c << " pass " << i;
      last = number;
      numbers.insert(number);
      // The number reported is the record the user got.
      EXPECT_EQ(Names(file[number - 1]),
                Names(Rec(users[c][i].first, users[c][i].second)));
    }
  }
  // Two copies reporting the same number would make the set smaller than 400, which would mean one
  // addition had overwritten another.
  EXPECT_EQ(numbers.size(), static_cast<size_t>(Copies * Users));
}

// All copies add the same 200 users, so each user must be written by exactly one copy and refused
// to the other two, whichever comes first.
TEST(ConcurrencyTest, CopiesAddingTheSameUsersInDifferentOrders) {
  constexpr int Copies = 3;
  constexpr int Users = 200;
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> same;
  for (int i = 1; i <= Users; ++i) {
    same.push_back({"SAME" + std::to_string(i), "ALIAS" + std::to_string(i)});
  }
  std::vector<std::vector<std::pair<std::string, std::string>>> orders = {
      same, same, same};
  // The first copy starts at SAME1 and this one at SAME200, so each can win some names before they
  // meet. The third order is shuffled from a fixed seed, so it does not change from run to run.
  std::reverse(orders[1].begin(), orders[1].end());
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
  std::vector<std::string> inputs;
  inputs.reserve(orders.size());
  for (const auto& order : orders) inputs.push_back(AddInput(order));
  const std::vector<RunResult> runs =
      RunAtOnce(dir.path(), {"aliases.dat"}, inputs);
  ExpectNoRuntimeError(runs);
  const std::vector<std::string> file =
      RecordsOf(ReadWholeFile(dir.File("aliases.dat")));
  std::map<std::string, int> writers;  // real name -> copies that wrote it
  // Depends on how the copies happen to interleave, so it is printed at the end and not asserted;
  // zero is a valid result.
  int refused_under_lock = 0;
  for (int c = 0; c < Copies; ++c) {
    const std::vector<std::string> passes = PassesOf(runs[c].output, AddPrompt);
    ASSERT_EQ(passes.size(), static_cast<size_t>(Users));
    for (int i = 0; i < Users; ++i) {
      const auto& user = orders[c][i];
      const long number = WrittenAs(passes[i]);
      if (number == 0) {
        // Refused: by the dialogue's check or by the one under the lock,
        // naming the record of the same user.
        EXPECT_NE(passes[i].find("Duplicate Entry! : " + user.first + ", " +
                                 user.second + "\r\nRecord NOT added."),
                  std::string::npos)
            << passes[i];
        // The dialogue's checks passed; the one under the lock refused.
        if (passes[i].find("Enter Alias of User    : \r\nDuplicate") !=
            std::string::npos) {
          ++refused_under_lock;
        }
        continue;
      }
      ++writers[user.first];
      // Stops the test before a number past the end is used as an index below.
      ASSERT_LE(number, static_cast<long>(file.size()));
      EXPECT_EQ(Names(file[number - 1]), Names(Rec(user.first, user.second)));
    }
  }
  // The three checks work together: 200 records, 200 different names written, and each written
  // once. So no user is lost and none is stored twice.
  EXPECT_EQ(file.size(), static_cast<size_t>(Users));
  EXPECT_EQ(writers.size(), static_cast<size_t>(Users));
  for (const auto& entry : writers) EXPECT_EQ(entry.second, 1) << entry.first;
  std::printf("%d additions refused by the check under the lock\n",
              refused_under_lock);
}

// A deletion moves the later records up, so a record one copy has found may have moved by the time
// its user confirms. The editor may then refuse, and the test accepts either outcome as long as
// the file agrees with it.
TEST(ConcurrencyTest, CopiesDeletingDisjointSets) {
  constexpr int Copies = 3;
  constexpr int Records = 3000;
  constexpr int Each = 100;
  TempDir dir;
  const std::string before = NumberedFile(Records);
  WriteWholeFile(dir.File("aliases.dat"), before);
  std::vector<std::string> inputs;
  std::vector<std::vector<int>> targets(Copies);
  for (int c = 0; c < Copies; ++c) {
    std::string input = "2\r\n";
    for (int k = 0; k < Each; ++k) {
      // Deals records 1 to 300 out in turn: copy 0 gets 1, 4, 7 up to 298, copy 1 gets 2, 5 up to
      // 299, copy 2 gets 3, 6 up to 300. No target is shared, yet neighbouring records belong to
      // different copies.
      const int i = 1 + c + Copies * k;
      targets[c].push_back(i);
      input += "user" + std::to_string(i) + "\r\ny\r\n" +
               (k + 1 < Each ? "y\r\n" : "n\r\n");
    }
    inputs.push_back(input + "q\r\n");
  }
  const std::vector<RunResult> runs =
      RunAtOnce(dir.path(), {"aliases.dat"}, inputs);
  ExpectNoRuntimeError(runs);
  std::set<int> deleted;
  int refused = 0;
  for (int c = 0; c < Copies; ++c) {
    const std::vector<std::string> passes =
        PassesOf(runs[c].output, DeletePrompt);
    ASSERT_EQ(passes.size(), static_cast<size_t>(Each));
    for (int k = 0; k < Each; ++k) {
      if (passes[k].find("Record DELETED.") != std::string::npos) {
        deleted.insert(targets[c][k]);
      } else {
        EXPECT_NE(passes[k].find("Record changed by another program.  "
                                 "Record NOT Deleted."),
                  std::string::npos)
            << passes[k];
        ++refused;
      }
    }
  }
  // What must be left is the old file without the records reported deleted. A refused target is
  // not in the set, so it must still be there.
  std::string expected;
  for (int i = 1; i <= Records; ++i) {
    if (deleted.count(i) == 0) expected += before.substr((i - 1) * 514, 514);
  }
  // No record is edited here, so whole bytes can be compared. EXPECT_TRUE keeps a mismatch from
  // printing both files, about 1.5 MB each.
  EXPECT_TRUE(ReadWholeFile(dir.File("aliases.dat")) == expected);
  std::printf("%zu deleted, %d refused as changed by another copy\n",
              deleted.size(), refused);
}

// The deletions aim at records 1 to 150, the edits at 401 to 500, and the additions go to the end.
// The records between and after those ranges must come through unchanged.
TEST(ConcurrencyTest, OneAddingOneDeletingOneEditing) {
  constexpr int Records = 600;
  TempDir dir;
  const std::string before = NumberedFile(Records);
  WriteWholeFile(dir.File("aliases.dat"), before);
  std::vector<std::pair<std::string, std::string>> added;
  for (int i = 1; i <= 300; ++i) {
    added.push_back({"NEW" + std::to_string(i), "NEWA" + std::to_string(i)});
  }
  std::string deleting = "2\r\n";
  for (int i = 1; i <= 150; ++i) {
    deleting += "user" + std::to_string(i) + "\r\ny\r\n" +
                (i < 150 ? "y\r\n" : "n\r\n");
  }
  std::string editing = "3\r\n";
  for (int i = 401; i <= 500; ++i) {
    // For record 401 the answers are user401, y, an empty line that keeps the real name, edited401
    // as the new alias, y to save, and y to edit another.
    editing += "user" + std::to_string(i) + "\r\ny\r\n\r\nedited" +
               std::to_string(i) + "\r\ny\r\n" + (i < 500 ? "y\r\n" : "n\r\n");
  }
  const std::vector<RunResult> runs =
      RunAtOnce(dir.path(), {"aliases.dat"},
                {AddInput(added), deleting + "q\r\n", editing + "q\r\n"});
  ExpectNoRuntimeError(runs);
  const std::vector<std::string> add_passes =
      PassesOf(runs[0].output, AddPrompt);
  const std::vector<std::string> delete_passes =
      PassesOf(runs[1].output, DeletePrompt);
  const std::vector<std::string> edit_passes =
      PassesOf(runs[2].output, EditPrompt);
  ASSERT_EQ(add_passes.size(), 300u);
  ASSERT_EQ(delete_passes.size(), 150u);
  ASSERT_EQ(edit_passes.size(), 100u);
  std::vector<std::string> expected;
  for (int i = 1; i <= Records; ++i) {
    std::string record = before.substr((i - 1) * 514, 514);
    if (i <= 150) {
      // The names were fed in ascending order, so record i belongs to pass i - 1 here, and to pass
      // i - 401 among the edits.
      const std::string& pass = delete_passes[i - 1];
      if (pass.find("Record DELETED.") != std::string::npos) continue;
      EXPECT_NE(pass.find("Record NOT Deleted."), std::string::npos) << pass;
    }
    if (i >= 401 && i <= 500) {
      const std::string& pass = edit_passes[i - 401];
      if (pass.find("Saving Changes...") != std::string::npos) {
        // The alias was typed as edited401 but is expected as EDITED401, since the editor stores
        // it in capitals.
        record = Rec("USER" + std::to_string(i), "EDITED" + std::to_string(i));
      } else {
        EXPECT_NE(pass.find("Record Unchanged."), std::string::npos) << pass;
      }
    }
    expected.push_back(record);
  }
  for (size_t i = 0; i < added.size(); ++i) {
    // Only success is checked, not the number, because later deletions move the added records up.
    // Their order still holds: one copy adds them all, so they follow the old records in the order
    // of its passes.
    ASSERT_GT(WrittenAs(add_passes[i]), 0) << add_passes[i];
    expected.push_back(Rec(added[i].first, added[i].second));
  }
  std::vector<std::string> got =
      RecordsOf(ReadWholeFile(dir.File("aliases.dat")));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(Names(got[i]), Names(expected[i])) << "record " << i + 1;
  }
}

}  // namespace
