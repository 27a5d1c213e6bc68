// The hash of stored names and the table of places that the check and the
// import find names carried twice with.
#include "ctl/name_hash.h"

#include <gtest/gtest.h>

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
      changed[at] = '{';  // just past z
      EXPECT_TRUE(HashName(Name(changed, '\0'), &lower) != hash && !lower)
          << "at " << at;
    }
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

}  // namespace
