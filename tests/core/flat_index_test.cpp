// The open-addressing index: one probe that finds a key or indexes a new
// entry, while the index grows from nothing.
#include "core/flat_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FlatIndex, FindOrAddIndexesNewKeysAcrossGrowthAndFindsTheFirstOfARepeat) {
  std::vector<std::string> keys;
  const auto keyAt = [&keys](std::size_t position) { return std::string_view(keys[position]); };
  FlatIndex index;  // no room made: the index grows as entries come
  for (int i = 0; i < 3000; ++i) {
    keys.push_back("N" + std::to_string(i * 7919));
    ASSERT_EQ(index.findOrAdd(keys.back(), FlatIndex::hashOf(keys.back()), keys.size() - 1, keyAt), FlatIndex::npos)
        << i;
  }
  // A repeat gives the position of the first; it is not indexed itself.
  keys.push_back("N7919");
  EXPECT_EQ(index.findOrAdd(keys.back(), FlatIndex::hashOf(keys.back()), keys.size() - 1, keyAt), 1u);
  keys.pop_back();
  for (std::size_t position = 0; position < keys.size(); ++position) {
    ASSERT_EQ(index.find(keys[position], FlatIndex::hashOf(keys[position]), keyAt), position);
  }
  EXPECT_EQ(index.find("N1", FlatIndex::hashOf("N1"), keyAt), FlatIndex::npos);
}

}  // namespace
