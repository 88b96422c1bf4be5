// The sub-model list: names of every length kept end to end across blocks
// and index growth, the oldest of a repeated name found, completion marks
// kept apart from the names, and the last sub-model's words handed out.
#include "compiler/sub_model_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Names of 1 to kMaxSubModelName characters, neighbours often prefixes of
// one another ("12", "12X", "123"), so that a name read with a wrong start
// or end is found under another's; every seventh repeats an older one.
std::string nameAt(size_t i) {
  if (i % 7 == 6) i /= 7;
  std::string name = std::to_string(i);
  name.resize(std::max(name.size(), 1 + i % kMaxSubModelName), 'X');
  return name;
}

TEST(SubModelList, FindsEveryNameAcrossBlocksAndIndexGrowth) {
  SubModelList list;
  // Past 1.6 million names, the index is also rebuilt from the names alone.
  const size_t count = 1900000;
  std::unordered_map<std::string, size_t> oldest;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = nameAt(i);
    oldest.emplace(name, i);
    ASSERT_EQ(i, list.add(name)) << i;
  }
  ASSERT_EQ(count, list.size());
  ASSERT_GT(oldest.size(), 1600000u);  // enough names to rebuild a large index
  ASSERT_LT(oldest.size(), count);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(oldest.at(nameAt(i)), list.find(nameAt(i))) << i;
  }
  for (const char* absent : {"", "Y", "XX", "199999XX", "0XXXXXXXXXXXXXXXXXXXXXX"}) {
    EXPECT_EQ(SubModelList::kNone, list.find(absent)) << absent;
  }
}

TEST(SubModelList, TheOldestOfARepeatedNameIsFoundAndMarksStayApart) {
  SubModelList list;
  EXPECT_EQ(SubModelList::kNone, list.find("A"));
  const std::string longest(kMaxSubModelName, 'Z');
  // The repeats sit at the ends of blocks and straddle index growth.
  for (size_t i = 0; i < 70000; ++i) list.add(i == 65535 || i == 65536 ? longest : "N" + std::to_string(i));
  list.add("N0");
  list.add(longest);
  EXPECT_EQ(0u, list.find("N0"));
  EXPECT_EQ(65535u, list.find(longest));

  // Marking one complete touches neither its neighbours nor the names.
  for (size_t i : {size_t{0}, size_t{65535}, size_t{65536}, list.size() - 1}) list.setComplete(i);
  for (size_t i : {size_t{1}, size_t{65534}, size_t{65537}, list.size() - 2}) EXPECT_FALSE(list.complete(i)) << i;
  for (size_t i : {size_t{0}, size_t{65535}, size_t{65536}, list.size() - 1}) EXPECT_TRUE(list.complete(i)) << i;
  EXPECT_EQ(0u, list.find("N0"));
  EXPECT_EQ(65535u, list.find(longest));
  EXPECT_EQ(65537u, list.find("N65537"));
}

TEST(SubModelList, WordsBelongToTheSubModelAddedBeforeThem) {
  SubModelList list;
  list.add("A");
  list.words().insert(list.words().end(), {1, 2, 3});
  list.add("B");
  list.add("C");
  list.words().insert(list.words().end(), {4, 5});
  EXPECT_EQ(0u, list.firstWord(0));
  EXPECT_EQ(3u, list.endWord(0));
  EXPECT_EQ(list.firstWord(1), list.endWord(1));  // B holds none
  EXPECT_EQ(3u, list.firstWord(2));
  EXPECT_EQ(5u, list.endWord(2));

  list.setComplete(2);
  SubModel last;
  list.takeLast(last);
  EXPECT_EQ("C", last.name);
  EXPECT_TRUE(last.complete);
  EXPECT_EQ((std::vector<uint32_t>{4, 5}), last.buffer);
  EXPECT_TRUE(list.words().empty());
}

}  // namespace
