#include <gtest/gtest.h>

#include <string>

#include "base/core/evc_list.h"
#include "sdk/base/base_test_support.h"

using evtest::Thrown;

namespace {

std::string AssertText(const char* expression, int line) {
  return std::string("File: 'sdk/base/core/evc_list.h' Line: ") + std::to_string(line) +
         " \nAssert: " + expression + "\n";
}

TEST(EvcListTest, GrowsInStepsOfTheGranularity) {
  EvcList<int> list(16);
  EXPECT_EQ(list.NumAllocated(), 0);
  EXPECT_EQ(list.Ptr(), nullptr);
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(list.Append(i * 3), i);
    int expected = (i / 16 + 1) * 16;
    EXPECT_EQ(list.NumAllocated(), expected) << i;
  }
  EXPECT_EQ(list.Num(), 40);
  for (int i = 0; i < 40; i++) EXPECT_EQ(list[i], i * 3);
}

TEST(EvcListTest, ResizeKeepsTheFirstElements) {
  EvcList<std::string> list(4);
  for (const char* s : {"a", "b", "c", "d", "e"}) list.Append(s);
  list.Resize(3);
  EXPECT_EQ(list.Num(), 3);
  EXPECT_EQ(list.NumAllocated(), 3);
  EXPECT_EQ(list[2], "c");
  list.Resize(3);  // same size: nothing happens
  EXPECT_EQ(list[0], "a");
  list.Resize(10);
  EXPECT_EQ(list.Num(), 3);
  EXPECT_EQ(list.NumAllocated(), 10);
  list.Resize(0);
  EXPECT_EQ(list.Num(), 0);
  EXPECT_EQ(list.NumAllocated(), 0);
  EXPECT_EQ(list.Ptr(), nullptr);
  EXPECT_EQ(Thrown([&] { list.Resize(-1); }), AssertText("newsize >= 0", 336));
}

TEST(EvcListTest, SetGranularityTrimsToWholeSteps) {
  EvcList<int> list(16);
  for (int i = 0; i < 5; i++) list.Append(i);
  EXPECT_EQ(list.NumAllocated(), 16);
  list.SetGranularity(4);
  EXPECT_EQ(list.NumAllocated(), 8);
  EXPECT_EQ(list[4], 4);
  list.SetGranularity(8);  // already 8: unchanged
  EXPECT_EQ(list.NumAllocated(), 8);
  EvcList<int> empty(16);
  empty.SetGranularity(3);
  EXPECT_EQ(empty.NumAllocated(), 0);
  EXPECT_EQ(empty.GetGranularity(), 3);
  EXPECT_EQ(Thrown([&] { list.SetGranularity(0); }), AssertText("newgranularity > 0", 280));
}

TEST(EvcListTest, SetNum) {
  EvcList<int> list(16);
  list.Append(1);
  list.SetNum(10, false);
  EXPECT_EQ(list.Num(), 10);
  EXPECT_EQ(list.NumAllocated(), 16);
  list.SetNum(20, false);  // more than allocated: resized anyway
  EXPECT_EQ(list.NumAllocated(), 20);
  list.SetNum(5, true);
  EXPECT_EQ(list.NumAllocated(), 5);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(Thrown([&] { list.SetNum(-1); }), AssertText("newnum >= 0", 262));
}

TEST(EvcListTest, GranularityMustBePositive) {
  EXPECT_EQ(Thrown([] { EvcList<int> list(0); }), AssertText("newgranularity > 0", 120));
  EXPECT_EQ(Thrown([] { EvcList<int> list(-3); }), AssertText("newgranularity > 0", 120));
}

TEST(EvcListTest, IndexChecks) {
  EvcList<int> list(2);
  list.Append(7);
  EXPECT_EQ(Thrown([&] { (void)list[-1]; }), AssertText("index >= 0", 550));
  EXPECT_EQ(Thrown([&] { (void)list[1]; }), AssertText("index < num", 551));
  const EvcList<int>& view = list;
  EXPECT_EQ(view[0], 7);
  EXPECT_EQ(Thrown([&] { (void)view[1]; }), AssertText("index < num", 551));
}

TEST(EvcListTest, AppendingOwnElementAcrossGrowth) {
  EvcList<std::string> list(1);
  list.Append("first element, long enough to live on the heap");
  list.Append(list[0]);  // the array is reallocated while the source is read
  ASSERT_EQ(list.Num(), 2);
  EXPECT_EQ(list[1], list[0]);
}

TEST(EvcListTest, CopyAndClear) {
  EvcList<int*> a(4);
  int x = 1, y = 2;
  a.Append(&x);
  a.Append(&y);
  EvcList<int*> b(a);
  b[0] = &y;
  EXPECT_EQ(a[0], &x);
  EXPECT_EQ(b.Num(), 2);
  EvcList<int*> c(8);
  c = a;
  EXPECT_EQ(c.GetGranularity(), 4);
  EXPECT_EQ(c[1], &y);
  a.Clear();
  EXPECT_EQ(a.Num(), 0);
  EXPECT_EQ(a.NumAllocated(), 0);
  EXPECT_EQ(c.Num(), 2);
}

}  // namespace
