#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "script/ev_script_var.h"

namespace {

TEST(ScriptVarTest, ConstructionSetsKindAndField) {
  EXPECT_EQ(EvScriptVar().GetKind(), EV_SCRIPTVAR_NIL);
  EXPECT_EQ(EvScriptVar(2.5).GetNumber(), 2.5);
  EXPECT_EQ(EvScriptVar(7).GetKind(), EV_SCRIPTVAR_NUMBER);
  EXPECT_EQ(EvScriptVar::ConstructFromInt(-3).GetNumber(), -3.0);
  EXPECT_TRUE(EvScriptVar(true).GetBool());
  EXPECT_EQ(EvScriptVar("abc").GetString(), "abc");
  EXPECT_EQ(EvScriptVar::ConstructFromString(nullptr).GetKind(), EV_SCRIPTVAR_NIL);
  EvScriptVar kind(EV_SCRIPTVAR_STRING);
  EXPECT_EQ(kind.GetKind(), EV_SCRIPTVAR_STRING);
  EXPECT_EQ(kind.GetString(), "");
  EXPECT_EQ(EvScriptVar(EV_SCRIPTVAR_TABLE).GetTable().size(), 0u);
}

TEST(ScriptVarTest, SixtyFourBitIntegersTravelAsBitPatterns) {
  const int64_t values[] = {0, 1, -1, 0x123456789ABCDEF0LL, std::numeric_limits<int64_t>::min()};
  for (int64_t v : values) {
    EvScriptVar var(v);
    uint64_t bits;
    double number = var.GetNumber();
    memcpy(&bits, &number, sizeof bits);
    EXPECT_EQ(bits, static_cast<uint64_t>(v));
    int64_t back = 42;
    EXPECT_EQ(EvScriptVar_ToInt64(back, var), v);
  }
  EvScriptVar raw(1.0);
  raw.SetRawBits(0x89ABCDEFu, 0x01234567u);
  int64_t out = 0;
  EXPECT_EQ(EvScriptVar_ToInt64(out, raw), 0x0123456789ABCDEFLL);
}

TEST(ScriptVarTest, NumericReaders) {
  struct Case {
    double in;
    int asInt;
    unsigned asUInt;
    short asShort;
    unsigned char asUChar;
  };
  const Case cases[] = {
      {2.9, 2, 2u, 2, 2},
      {-2.9, -2, 4294967294u, -2, 254},
      {-1, -1, 4294967295u, -1, 255},
      {65537.5, 65537, 65537u, 1, 1},
      {4294967296.0 + 5, std::numeric_limits<int>::min(), 5u, 0, 0},
      {std::nan(""), std::numeric_limits<int>::min(), 0u, 0, 0},
  };
  for (const Case& c : cases) {
    EvScriptVar v(c.in);
    int i = 99;
    unsigned u = 99;
    short s = 99;
    unsigned char uc = 99;
    EXPECT_EQ(EvScriptVar_ToInt(i, v), c.asInt) << c.in;
    EXPECT_EQ(EvScriptVar_ToUInt(u, v), c.asUInt) << c.in;
    EXPECT_EQ(EvScriptVar_ToShort(s, v), c.asShort) << c.in;
    EXPECT_EQ(EvScriptVar_ToUChar(uc, v), c.asUChar) << c.in;
  }
  float f = 0;
  EXPECT_EQ(EvScriptVar_ToFloat(f, EvScriptVar(0.1)), 0.1f);
  double d = 0;
  EXPECT_EQ(EvScriptVar_ToDouble(d, EvScriptVar(0.1)), 0.1);
  char c = 0;
  EXPECT_EQ(EvScriptVar_ToChar(c, EvScriptVar(65)), 'A');
}

TEST(ScriptVarTest, ReadersGiveDefaultsForOtherKinds) {
  EvScriptVar text("12");
  EvScriptVar number(1);
  int i = 5;
  EXPECT_EQ(EvScriptVar_ToInt(i, text), 0);
  bool b = true;
  // A number is not a boolean, not even 1.
  EXPECT_FALSE(EvScriptVar_ToBool(b, number));
  EXPECT_TRUE(EvScriptVar_ToBool(b, EvScriptVar(true)));
  const char* cs = "x";
  EXPECT_EQ(EvScriptVar_ToConstCStr(cs, number), nullptr);
  EXPECT_STREQ(EvScriptVar_ToConstCStr(cs, text), "12");
  char* mutableText = nullptr;
  EXPECT_STREQ(EvScriptVar_ToCStr(mutableText, text), "12");
  std::string s = "keep";
  EXPECT_EQ(EvScriptVar_ToStdString(s, number), "");
  void* p = &i;
  EXPECT_EQ(EvScriptVar_ToPointer(p, text), nullptr);
  int* typed = &i;
  EvScriptVar ptr;
  ptr.SetPointer(&i);
  EXPECT_EQ(EvScriptVar_ToPointer(typed, ptr), &i);
  EvScriptTable t;
  t[EvScriptVar(1)] = EvScriptVar(2);
  EXPECT_TRUE(EvScriptVar_ToTable(t, text).empty());
}

TEST(ScriptVarTest, SettersResetOtherFieldsButNotThePointer) {
  int object = 0;
  EvScriptVar v;
  v.SetPointer(&object);
  v.SetString("text");
  EXPECT_EQ(v.GetKind(), EV_SCRIPTVAR_STRING);
  EXPECT_EQ(v.GetPointer(), reinterpret_cast<uintptr_t>(&object));
  v.SetNumber(3);
  EXPECT_EQ(v.GetString(), "");
  v.SetBool(true);
  EXPECT_EQ(v.GetNumber(), 0.0);
  EvScriptTable t;
  t[EvScriptVar("k")] = EvScriptVar("v");
  v.SetTable(t);
  EXPECT_FALSE(v.GetBool());
  EXPECT_EQ(v.GetTable().size(), 1u);
  v.SetInt(4);
  EXPECT_TRUE(v.GetTable().empty());
  v.SetKind(EV_SCRIPTVAR_BOOL);
  EXPECT_EQ(v.GetKind(), EV_SCRIPTVAR_BOOL);
  EXPECT_EQ(v.GetNumber(), 4.0);
}

TEST(ScriptVarTest, CopyValueFromCopiesOnlyTheNamedField) {
  EvScriptVar target("old");
  target.CopyValueFrom(EvScriptVar(9));
  EXPECT_EQ(target.GetKind(), EV_SCRIPTVAR_STRING);
  EXPECT_EQ(target.GetNumber(), 9.0);
  EXPECT_EQ(target.GetString(), "old");
  target.CopyValueFrom(EvScriptVar("new"));
  EXPECT_EQ(target.GetString(), "new");
  EvScriptVar nil;
  target.CopyValueFrom(nil);
  EXPECT_EQ(target.GetString(), "new");
}

TEST(ScriptVarTest, CopiesAreDeep) {
  EvScriptTable inner;
  inner[EvScriptVar("b")] = EvScriptVar(1);
  EvScriptTable outer;
  outer[EvScriptVar("a")] = EvScriptVar(inner);
  EvScriptVar a(outer);
  EvScriptVar b = a;
  (*b.GetMutableTable())[EvScriptVar("a")].GetMutableTable()->clear();
  EXPECT_EQ(a.GetTable().at(EvScriptVar("a")).GetTable().size(), 1u);
  // Setting a value from a part of itself is safe.
  EvScriptVar self(outer);
  self.SetTable(self.GetTable().at(EvScriptVar("a")).GetTable());
  EXPECT_TRUE(self.GetTable().at(EvScriptVar("b")) == 1);
}

TEST(ScriptVarTest, SharedEmptyTableForOtherKinds) {
  EvScriptVar a(1), b("x");
  EXPECT_EQ(&a.GetTable(), &b.GetTable());
  EXPECT_TRUE(a.GetTable().empty());
  EXPECT_EQ(a.GetMutableTable(), nullptr);
}

TEST(ScriptVarTest, Equality) {
  EXPECT_TRUE(EvScriptVar(3) == 3);
  EXPECT_FALSE(EvScriptVar(3.5) == 3);
  EXPECT_FALSE(EvScriptVar("3") == 3);
  // Equal when the difference, as a float, is zero: only a difference below
  // the smallest float is ignored.
  EXPECT_TRUE(EvScriptVar(static_cast<double>(0.1f)) == 0.1f);
  EXPECT_FALSE(EvScriptVar(0.1) == 0.1f);
  EXPECT_TRUE(EvScriptVar(1e-300) == 0.0);
  EXPECT_FALSE(EvScriptVar(1.0) == 1.0 + 1e-12);
  EXPECT_TRUE(EvScriptVar("abc") == "abc");
  EXPECT_TRUE(EvScriptVar("abc") == std::string("abc"));
  EXPECT_FALSE(EvScriptVar("abc") == static_cast<const char*>(nullptr));
  EXPECT_FALSE(EvScriptVar(true) == 1);
}

TEST(ScriptVarTest, KeyOrder) {
  EvScriptVarLess less;
  // Numbers numerically, strings byte-wise as unsigned bytes, prefixes first.
  EXPECT_TRUE(less(EvScriptVar(-1), EvScriptVar(2)));
  EXPECT_FALSE(less(EvScriptVar(2), EvScriptVar(-1)));
  EXPECT_TRUE(less(EvScriptVar("ab"), EvScriptVar("abc")));
  EXPECT_TRUE(less(EvScriptVar("z"), EvScriptVar("\xb0\xa1")));
  EXPECT_FALSE(less(EvScriptVar("b"), EvScriptVar("b")));
  // A number meets a string as if the string were 0.
  EXPECT_TRUE(less(EvScriptVar(-5), EvScriptVar("a")));
  EXPECT_TRUE(less(EvScriptVar("a"), EvScriptVar(5)));

  // 0 and a string are two keys, not one.
  EvScriptTable t;
  t[EvScriptVar(0)] = EvScriptVar("zero");
  t[EvScriptVar("name")] = EvScriptVar("n");
  t[EvScriptVar("")] = EvScriptVar("empty");
  t[EvScriptVar(true)] = EvScriptVar("t");
  t[EvScriptVar(false)] = EvScriptVar("f");
  t[EvScriptVar(1)] = EvScriptVar("one");
  t[EvScriptVar(-1)] = EvScriptVar("minus");
  EXPECT_EQ(t.size(), 7u);
  std::vector<std::string> order;
  for (const auto& e : t) order.push_back(e.second.GetString());
  EXPECT_EQ(order, (std::vector<std::string>{"minus", "zero", "f", "t", "empty", "n", "one"}));
}

TEST(ScriptVarTest, TextForm) {
  EXPECT_EQ(EvScriptVar(1.5).ToText(), "1.5");
  EXPECT_EQ(EvScriptVar(true).ToText(), "1");
  EXPECT_EQ(EvScriptVar("t").ToText(), "t");
  EXPECT_EQ(EvScriptVar().ToText(), "");
  EvScriptTable t;
  t[EvScriptVar(1)] = EvScriptVar("a");
  t[EvScriptVar("k")] = EvScriptVar(2);
  EXPECT_EQ(EvScriptVar(t).ToText(), "\n\tk : 2\n\t1 : a\n");
  std::ostringstream out;
  out << EvScriptVar(7);
  EXPECT_EQ(out.str(), "7");
}

}  // namespace
