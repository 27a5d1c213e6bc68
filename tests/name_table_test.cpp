// The table of names by hash: names whose hashes meet are still told apart,
// and each name keeps the place it was first seen at, also when the names
// are taken a part of the hashes at a time.
#include "ctl/text/name_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(NamePlacesTest, NamesWhoseHashesMeetKeepTheirOwnFirstPlaces) {
  // Every name under one hash, as if all hashes met: only the caller's
  // comparison tells them apart.
  const std::vector<std::string> seen = {"ANN", "BOB", "ANN", "CY",
                                         "BOB", "CY",  "DEE"};
  NamePlaces table(seen.size());
  std::vector<uint32_t> firsts;
  for (uint32_t place = 1; place <= seen.size(); ++place) {
    firsts.push_back(table.FindOrEnter(42, place, [&](uint32_t earlier) {
      return seen[earlier - 1] == seen[place - 1];
    }));
  }
  EXPECT_EQ(firsts, (std::vector<uint32_t>{0, 0, 1, 0, 2, 4, 0}));
  auto find = [&](const std::string& name) {
    return table.Find(42, [&](uint32_t p) { return seen[p - 1] == name; });
  };
  EXPECT_EQ(find("CY"), 4u);
  EXPECT_EQ(find("DEE"), 7u);
  EXPECT_EQ(find("EVE"), 0u);
  EXPECT_EQ(table.Find(43, [](uint32_t) { return true; }), 0u);
}

TEST(NamePlacesTest, EnteredPlacesAreFoundUnderTheirHashes) {
  NamePlaces table(4);
  table.Enter(7, 1);
  table.Enter(9, 2);
  table.Enter(7, 3);
  auto at = [](uint32_t wanted) {
    return [wanted](uint32_t place) { return place == wanted; };
  };
  EXPECT_EQ(table.Find(7, at(3)), 3u);
  EXPECT_EQ(table.Find(7, at(1)), 1u);
  EXPECT_EQ(table.Find(9, at(1)), 0u);
}

TEST(FindRepeatedNamesTest, EachLaterPlaceMeetsItsFirstAcrossAllParts) {
  // Names by place, from 1; hashes that share a part, hashes of other
  // parts, and one hash that two different names meet in.
  const std::vector<std::string> names = {"ANN", "BOB", "ANN", "CY",
                                          "BOB", "ANN", "DEE", "CY"};
  const std::vector<NameHash> hashes = {0x00000001, 0xF0000000, 0x00000001,
                                        0xF0000000, 0xF0000000, 0x00000001,
                                        0x80000000, 0xF0000000};
  std::vector<std::pair<uint32_t, uint32_t>> found;
  auto same = [&](uint32_t a, uint32_t b) {
    return names[a - 1] == names[b - 1];
  };
  FindRepeatedNames(hashes, same, [&](uint32_t first, uint32_t place) {
    found.push_back({first, place});
    return true;
  });
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {1, 3}, {1, 6}, {2, 5}, {4, 8}}));
  // Told to stop, it stops.
  int calls = 0;
  FindRepeatedNames(hashes, same, [&](uint32_t, uint32_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
}

TEST(AnyRepeatedNameTest, OnlyTheSameNameCountsNotTheSameHash) {
  // Names by place, from 1, and their hashes: hashes that meet, hashes of
  // the last slot, from which a look wraps round to the first, and 0.
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<NameHash> hashes;
    bool twice;
  } cases[] = {
      {"all hashes meet, no name twice",
       {"ANN", "BOB", "CY", "DEE"},
       {5, 5, 5, 5},
       false},
      {"all hashes meet, a name twice",
       {"ANN", "BOB", "CY", "BOB"},
       {5, 5, 5, 5},
       true},
      {"the last slot, wrapping round", {"ANN", "BOB", "ANN"}, {7, 7, 7}, true},
      {"hashes of 0", {"ANN", "BOB", "CY"}, {0, 0, 8}, false},
      {"different hashes", {"ANN", "ANN"}, {1, 2}, false},
      {"none at all", {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnyRepeatedName(c.hashes,
                              [&](uint32_t a, uint32_t b) {
                                return c.names[a - 1] == c.names[b - 1];
                              }),
              c.twice);
  }
}

TEST(HashNameTest, TheHashSeesTheLengthAndCharactersAndNothingPast) {
  ShortString a = {};
  ShortString b = {};
  a.Length = b.Length = 3;
  memcpy(a.Chars, "ANNx", 4);
  memcpy(b.Chars, "ANNy", 4);
  EXPECT_EQ(HashName(a), HashName(b));  // bytes past the length
  b.Length = 4;
  EXPECT_NE(HashName(a), HashName(b));
  b.Length = 3;
  b.Chars[2] = 'M';
  EXPECT_NE(HashName(a), HashName(b));
}

}  // namespace
