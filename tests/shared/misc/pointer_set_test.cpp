#include "shared/misc/pointer_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Adds, removes and asks in a long mixed run, against the library's set:
// the answers, the sizes and the members agree at every step, through
// growth and many removed slots reused.
TEST(PointerSet, AgreesWithTheLibrarySetThroughGrowthAndRemovals) {
  std::vector<int> objects(3000);
  CPointerSet set;
  std::set<const void*> want;
  uint32_t x = 2463534242u;
  for (int step = 0; step < 60000; ++step) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Early steps mostly add, later ones mostly remove, then add again.
    const int phase = step / 20000;
    const void* p = &objects[x % objects.size()];
    const unsigned op = (x >> 16) % 10;
    if ((phase == 1 && op < 7) || (phase != 1 && op < 3)) {
      EXPECT_EQ(set.erase(p), want.erase(p) == 1);
    } else {
      EXPECT_EQ(set.insert(p), want.insert(p).second);
    }
    ASSERT_EQ(set.size(), want.size());
  }
  for (const int& object : objects) EXPECT_EQ(set.contains(&object), want.count(&object) == 1);
  EXPECT_EQ(set.count(&objects[0]), want.count(&objects[0]));
}

TEST(PointerSet, NullIsNeverAMemberAndClearEmptiesTheSet) {
  CPointerSet set;
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_FALSE(set.insert(nullptr));
  EXPECT_FALSE(set.erase(nullptr));
  EXPECT_TRUE(set.empty());
  int a = 0;
  int b = 0;
  EXPECT_FALSE(set.erase(&a));
  EXPECT_TRUE(set.insert(&a));
  EXPECT_FALSE(set.insert(&a));
  EXPECT_TRUE(set.insert(&b));
  EXPECT_EQ(set.size(), 2u);
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(&a));
  EXPECT_TRUE(set.insert(&a));
  EXPECT_TRUE(set.contains(&a));
  EXPECT_FALSE(set.contains(&b));
}

// Room made before or between insertions keeps the members and the answers.
TEST(PointerSet, ReservingKeepsTheMembers) {
  std::vector<int> objects(1000);
  CPointerSet set;
  set.reserve(10);
  for (size_t i = 0; i < 500; ++i) EXPECT_TRUE(set.insert(&objects[i]));
  set.reserve(2000);
  for (size_t i = 0; i < 250; ++i) EXPECT_TRUE(set.erase(&objects[i]));
  set.reserve(1);
  for (size_t i = 500; i < 1000; ++i) EXPECT_TRUE(set.insert(&objects[i]));
  EXPECT_EQ(set.size(), 750u);
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(set.contains(&objects[i]), i >= 250) << i;
}

}  // namespace
