// The hash of stored names, the table of places and the sightings that the
// check and the import find names carried twice with.
#include "ctl/name_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

ShortString Name(const std::string& text, char filler) {
  ShortString name;
  memset(&name, filler, sizeof(name));
  name.Length = static_cast<uint8_t>(text.size());
  memcpy(name.Chars, text.data(), text.size());
  return name;
}

// Short names take one round of the hash and long ones several: the bytes
// past the length must count in neither, and every character in both.
TEST(HashNameTest, SeesEveryCharacterAndNothingPastThem) {
  for (size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    const std::string upper(length, 'Q');
    bool lower = true;
    const uint64_t hash = HashName(Name(upper, 'z'), &lower);
    EXPECT_FALSE(lower);
    EXPECT_EQ(HashName(Name(upper, '\0')), hash);
    if (length < 255) {
      EXPECT_NE(HashName(Name(upper + "Q", 'z')), hash);
    }
    for (size_t at = 0; at < length; ++at) {
      std::string changed = upper;
      changed[at] = 'q';
      EXPECT_TRUE(HashName(Name(changed, '\0'), &lower) != hash && lower)
          << "at " << at;
      for (char other : {'{', '`', '\xE1'}) {  // just past z, before a
        changed[at] = other;
        EXPECT_TRUE(HashName(Name(changed, '\0'), &lower) != hash && !lower)
            << "at " << at << ": " << other;
      }
    }
  }
}

// A long name is read sixteen bytes at a time: its length byte may be a
// letter's code, and no two of its bytes may make a letter together.
TEST(HashNameTest, FindsLettersOnlyWhereTheyAre) {
  const struct {
    std::string name;
    bool lower;
  } cases[] = {
      {std::string(97, 'A'), false},                         // length 'a'
      {std::string(122, 'Z'), false},                        // length 'z'
      {std::string(16, 'A') + std::string(16, ' '), false},  // A | ' ' is a
      {std::string(254, 'X') + "x", true},
      {std::string(255, '\xFA'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool lower = !c.lower;
    HashName(Name(c.name, 'a'), &lower);
    EXPECT_EQ(lower, c.lower);
  }
}

// With places up to 2^31 a slot keeps a single bit of the hash, so nearly
// every slot met is a candidate and only the caller's comparison tells the
// names apart; with few places it keeps many bits.
TEST(NamePlacesTest, GivesEachNameTheFirstPlaceItWasEnteredAt) {
  std::vector<ShortString> names;
  names.reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    names.push_back(Name("USER" + std::to_string(i % 1100), 'x'));
  }
  for (uint32_t most : {3000u, 1u << 31}) {
    SCOPED_TRACE(most);
    NamePlaces places(names.size(), most);
    std::map<std::string, uint32_t> first;
    for (uint32_t place = 1; place <= names.size(); ++place) {
      const ShortString& name = names[place - 1];
      const std::string text(reinterpret_cast<const char*>(name.Chars),
                             name.Length);
      auto same = [&](uint32_t earlier) {
        return StringsEqual(names[earlier - 1], name);
      };
      const uint64_t hash = HashName(name);
      const uint32_t expected = first.count(text) ? first[text] : 0;
      ASSERT_EQ(places.Find(hash, same), expected);
      ASSERT_EQ(places.FindOrEnter(hash, place, same), expected);
      if (expected == 0) first[text] = place;
    }
  }
}

// A full file's names, some carried twice, far apart and near: each of
// those must be a suspect, the names carried once mostly not, and the
// kept hashes of a name carried twice must agree.
TEST(NameSightingsTest, SuspectsEveryNameCarriedTwice) {
  constexpr uint32_t Names = 65534;
  std::vector<uint64_t> hashes;
  hashes.reserve(Names);
  for (uint32_t i = 0; i < Names; ++i) {
    hashes.push_back(HashName(Name("USER" + std::to_string(i), 'x')));
  }
  const std::vector<std::pair<uint32_t, uint32_t>> twice = {
      {1, 65534}, {5, 6}, {3000, 40000}, {40000, 40001}};
  for (const auto& pair : twice)
    hashes[pair.second - 1] = hashes[pair.first - 1];
  NameSightings sightings(Names);
  // In runs of places, as a reading's blocks come.
  for (uint32_t first = 1; first <= Names; first += 1000) {
    sightings.Sight(&hashes[first - 1],
                    std::min<uint32_t>(1000, Names - first + 1), first);
  }
  const std::vector<uint32_t> suspects = sightings.Suspects();
  EXPECT_TRUE(std::is_sorted(suspects.begin(), suspects.end()));
  for (const auto& pair : twice) {
    for (uint32_t place : {pair.first, pair.second}) {
      EXPECT_TRUE(std::binary_search(suspects.begin(), suspects.end(), place))
          << place;
    }
    EXPECT_EQ(sightings.KeptHash(pair.first), sightings.KeptHash(pair.second));
  }
  EXPECT_LT(suspects.size(), Names / 8);
  EXPECT_NE(sightings.KeptHash(7), sightings.KeptHash(8));
}

// A reading that ends early has sighted only its first places; names all
// different leave no suspect that was not sighted.
TEST(NameSightingsTest, KnowsOnlyThePlacesSighted) {
  const uint64_t hash = HashName(Name("ANN", ' '));
  {
    // The places not sighted are left as the memory was: here, as likely
    // as not, full of the very hash a suspect has.
    std::vector<uint32_t> stale(1000, static_cast<uint32_t>(hash));
  }
  NameSightings sightings(1000);
  const uint64_t sighted[] = {hash, HashName(Name("BOB", ' ')), hash};
  sightings.Sight(sighted, 3, 1);
  EXPECT_EQ(sightings.Suspects(), (std::vector<uint32_t>{1, 3}));
  NameSightings once(10);
  once.Sight(&hash, 1, 1);
  EXPECT_TRUE(once.Suspects().empty());
}

}  // namespace
