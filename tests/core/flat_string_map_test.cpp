// The flat text map of the registration codes: entries in the order they
// were added, a repeated key keeping its first value, and every key found
// again after the index has grown many times.
#include "core/flat_string_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(FlatStringMap, KeepsTheFirstValueOfAKeyAndTheOrderOfAdding) {
  FlatStringMap<int> map = {{"PH-BXA", 1}, {"G-EUUA", 2}, {"PH-BXA", 3}};
  EXPECT_THAT(map, ElementsAre(Pair("PH-BXA", 1), Pair("G-EUUA", 2)));
  const auto [at, added] = map.try_emplace("G-EUUA", 4);
  EXPECT_FALSE(added);
  EXPECT_EQ(at->second, 2);
  map["D-E"] = 5;
  map["G-EUUA"] = 6;  // [] gives the entry itself
  EXPECT_THAT(map, ElementsAre(Pair("PH-BXA", 1), Pair("G-EUUA", 6), Pair("D-E", 5)));
  EXPECT_EQ(map.find("PH-BX"), map.end());  // a prefix is another key
  EXPECT_EQ(map.find(""), map.end());
  EXPECT_THROW(static_cast<void>(map.at("N123AB")), std::out_of_range);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find("PH-BXA"), map.end());
}

TEST(FlatStringMap, FindsEveryKeyWithAndWithoutRoomMadeBeforehand) {
  for (const bool reserved : {false, true}) {
    FlatStringMap<int> map;
    if (reserved) {
      map.reserve(5000);
    }
    // Keys long and short, one empty, so that the index grows from its
    // first size through many rebuilds when no room was made.
    for (int i = 0; i < 5000; ++i) {
      EXPECT_TRUE(map.try_emplace(i == 0 ? std::string() : "REG-" + std::to_string(i * 7919), i).second);
    }
    ASSERT_EQ(map.size(), 5000u) << reserved;
    for (int i = 0; i < 5000; ++i) {
      const auto found = map.find(i == 0 ? std::string() : "REG-" + std::to_string(i * 7919));
      ASSERT_NE(found, map.end()) << i << " " << reserved;
      EXPECT_EQ(found->second, i);
    }
    EXPECT_EQ(map.find("REG-1"), map.end());
  }
}

}  // namespace
