#include "shared/misc/value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live copies, so a test sees when the list lets a value go.
struct Tracked {
  static int live;
  int id;
  explicit Tracked(int i) : id(i) { ++live; }
  Tracked(const Tracked& o) : id(o.id) { ++live; }
  Tracked& operator=(const Tracked& o) = default;
  ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(ValueList, PopsInPushOrderAndEndsEmpty) {
  CValueList list;
  list.PushInt(5).PushBool(true).PushInt(7);
  EXPECT_EQ(list.Size(), 3u);
  int a = 0, c = 0;
  bool b = false;
  testing::internal::CaptureStdout();
  list.PopInt(a).PopBool(b).PopInt(c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(a, 5);
  EXPECT_TRUE(b);
  EXPECT_EQ(c, 7);
  EXPECT_TRUE(list.Empty());
}

TEST(ValueList, AMismatchReportsBothTypesKeepsTheDefaultAndStillDropsTheFront) {
  struct Case {
    bool pushInt;  // else a bool is stored
    std::string line;
  };
  const Case cases[] = {
      {true, "[Error: ][int] and [bool]is not match!!\n"},
      {false, "[Error: ][bool] and [int]is not match!!\n"},
  };
  for (const Case& c : cases) {
    CValueList list;
    if (c.pushInt) list.PushInt(3); else list.PushBool(true);
    list.PushInt(9);
    int i = -1;
    bool b = false;
    testing::internal::CaptureStdout();
    if (c.pushInt) list.PopBool(b); else list.PopInt(i);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(b);
    int next = 0;
    list.PopInt(next);
    EXPECT_EQ(next, 9) << "the mistyped value was not removed";
  }
}

TEST(ValueList, PoppingAnEmptyListReportsAndChangesNothing) {
  CValueList list;
  int i = 42;
  bool b = true;
  testing::internal::CaptureStdout();
  list.PopInt(i).PopBool(b);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Error: ]Value list is empty,get value false.\n[Error: ]Value list is empty,get value false.\n");
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(b);
}

TEST(ValueList, ACopySharesItsValuesUntilTheLastListLetsThemGo) {
  Tracked::live = 0;
  {
    CValueList* first = new CValueList();
    first->Push(Tracked(1)).Push(Tracked(2));
    ASSERT_EQ(Tracked::live, 2);
    CValueList copy(*first);
    EXPECT_EQ(Tracked::live, 2) << "copying a list copied its values";
    delete first;
    EXPECT_EQ(Tracked::live, 2) << "the copy lost its values with the first list";
    Tracked out(0);
    copy.Pop(out);
    EXPECT_EQ(out.id, 1);
    EXPECT_EQ(Tracked::live, 2);  // the out variable and the second value
    copy.Clear();
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(CountedPtr, CountsCopiesAndDeletesTheObjectWithTheLastRelease) {
  Tracked::live = 0;
  CountedPtr<Tracked> a(new Tracked(5));
  EXPECT_EQ(a.GetCount(), 1);
  {
    CountedPtr<Tracked> b(a);
    CountedPtr<Tracked> c(b);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(c.Get(), a.Get());
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(Tracked::live, 1);
  a.Release();
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(a.Get(), nullptr);
}

TEST(ValueList, AssigningAListSharesTheOtherListsValuesAndLetsItsOwnGo) {
  Tracked::live = 0;
  CValueList first, second;
  first.Push(Tracked(1));
  second.Push(Tracked(2)).Push(Tracked(3));
  ASSERT_EQ(Tracked::live, 3);
  second = first;
  EXPECT_EQ(Tracked::live, 1);
  EXPECT_EQ(second.Size(), 1u);
  first.Clear();
  EXPECT_EQ(Tracked::live, 1);
  second.Clear();
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ValueList, AValueCanBeReadAndReplacedThroughItsTypedClass) {
  aide::CValueImp<aide::CValueStdErr, std::string> value("a");
  EXPECT_EQ(value.GetType(), typeid(std::string));
  EXPECT_EQ(aide::ValueTypeName(value.GetType()), "std::string");
  value.Set("b");
  std::string out;
  value.Get(out);
  EXPECT_EQ(out, "b");
  value.SetValue("c");
  value.GetValue(out);
  EXPECT_EQ(out, "c");
}

TEST(ValueList, TextsUnsignedLongsAndChannelsPopAsTheyWerePushed) {
  CValueList list;
  list.PushULong(0xFFFFFFFFul).PushString("a").PushString("b").PushChannel(static_cast<EChannel>(7)).PushInt(5);
  unsigned long id = 0;
  std::string a, b;
  int five = 0, wrong = -1;
  testing::internal::CaptureStdout();
  list.PopULong(id).PopString(a).PopString(b).PopInt(wrong);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error: ][EChannel] and [int]is not match!!\n");
  EXPECT_EQ(wrong, -1);
  list.PopInt(five);
  EXPECT_EQ(id, 0xFFFFFFFFul);
  EXPECT_EQ(a, "a");
  EXPECT_EQ(b, "b");
  EXPECT_EQ(five, 5);
  EXPECT_TRUE(list.Empty());
}

TEST(ValueList, MismatchTextsNameTheHeldAndTheAskedTypes) {
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"text from an unsigned long", "[Error: ][unsigned long] and [std::string]is not match!!\n"},
      {"unsigned long from a text", "[Error: ][std::string] and [unsigned long]is not match!!\n"},
  };
  for (int i = 0; i < 2; ++i) {
    CValueList list;
    std::string text = "kept";
    unsigned long number = 3;
    if (i == 0) list.PushULong(9).PushString("next"); else list.PushString("x").PushULong(8);
    testing::internal::CaptureStdout();
    if (i == 0) list.PopString(text); else list.PopULong(number);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), cases[i].line) << cases[i].what;
    EXPECT_EQ(text, "kept") << cases[i].what;
    EXPECT_EQ(number, 3u) << cases[i].what;
    if (i == 0) {
      list.PopString(text);
      EXPECT_EQ(text, "next") << "the mismatched value was consumed";
    }
  }
}

TEST(ValueList, AnUnsignedLongHoldsA32BitValue) {
  CValueList list;
  list.PushULong(static_cast<unsigned long>(0x1234567890ull));
  unsigned long out = 0;
  list.PopULong(out);
  EXPECT_EQ(out, 0x34567890ul);
}

TEST(CountedPtr, AnEmptyPointerOwnsACountAndCopiesLikeAnyOther) {
  CountedPtr<Tracked> empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_EQ(empty.GetCount(), 1);
  CountedPtr<Tracked> copy(empty);
  EXPECT_EQ(empty.GetCount(), 2);
  copy.Release();
  CountedPtr<Tracked> fromReleased(copy);
  EXPECT_TRUE(fromReleased.IsNull());
  EXPECT_EQ(fromReleased.GetCount(), 1);
  empty = copy;
  EXPECT_EQ(empty.GetCount(), 1);
}

TEST(CountedPtr, AMoveHandsTheShareOverAndLeavesAReleasedHolder) {
  Tracked::live = 0;
  {
    std::vector<CountedPtr<Tracked>> list;
    CountedPtr<Tracked> a(new Tracked(7));
    CountedPtr<Tracked> b(a);
    list.push_back(std::move(a));
    EXPECT_EQ(list.back().GetCount(), 2) << "the share moved, no holder was added";
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.GetCount(), 0);
    CountedPtr<Tracked> fromMoved(a);  // a released holder copies as an empty pointer
    EXPECT_TRUE(fromMoved.IsNull());
    EXPECT_EQ(fromMoved.GetCount(), 1);
    a = b;
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(a->id, 7);
    for (int i = 0; i < 20; ++i) list.emplace_back(new Tracked(i));  // moved on growth
    EXPECT_EQ(list.front().GetCount(), 3);
    EXPECT_EQ(Tracked::live, 21);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(CountedPtr, RepointingLeavesTheOldShareAndTheLastHolderDeletesIt) {
  Tracked::live = 0;
  CountedPtr<Tracked> a(new Tracked(1));
  CountedPtr<Tracked> b(a);
  a.Reset(new Tracked(2));
  EXPECT_EQ(Tracked::live, 2) << "b still holds the first";
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(b.GetCount(), 1);
  EXPECT_EQ(a->id, 2);
  EXPECT_EQ((*b).id, 1);
  b.Reset(new Tracked(3));
  EXPECT_EQ(Tracked::live, 2) << "the first went with its last holder";
  b = a;
  EXPECT_EQ(Tracked::live, 1);
  EXPECT_EQ(a.GetCount(), 2);
  a.Reset(nullptr);
  b.Reset(nullptr);
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
