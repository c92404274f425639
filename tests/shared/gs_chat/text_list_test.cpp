// List cells split in place into numbers and texts.
#include "shared/gs_chat/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ListCase {
  const char* name;
  std::string text;
  std::vector<int> ints;
};

class SplitIntListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(SplitIntListTest, AppendsOneNumberPerPiece) {
  const ListCase& c = GetParam();
  std::vector<char> buffer(c.text.begin(), c.text.end());
  buffer.push_back('\0');
  std::vector<int> out = {-9};
  SplitIntList(buffer.data(), out);
  std::vector<int> want = {-9};
  want.insert(want.end(), c.ints.begin(), c.ints.end());
  EXPECT_EQ(out, want) << "earlier contents stay in front";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitIntListTest,
    ::testing::Values(ListCase{"Empty", "", {}}, ListCase{"OnlySeparators", ";;;", {}},
                      ListCase{"DoubleSeparator", "1;;2", {1, 2}}, ListCase{"Leading", ";5", {5}},
                      ListCase{"Trailing", "5;", {5}}, ListCase{"NotANumber", "a;7", {0, 7}},
                      ListCase{"BlanksAndSigns", " 3; -4;+5x", {3, -4, 5}},
                      ListCase{"Beyond32Bits", "99999999999;-99999999999", {2147483647, -2147483647 - 1}}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

TEST(SplitLists, FloatsAndTexts) {
  char floats[] = "1.5;2;x";
  std::vector<float> f;
  SplitFloatList(floats, f);
  EXPECT_EQ(f, (std::vector<float>{1.5f, 2.0f, 0.0f}));
  char texts[] = ",a b,,c;d,";
  std::vector<std::string> s;
  SplitStringList(texts, s, ", ");
  EXPECT_EQ(s, (std::vector<std::string>{"a", "b", "c;d"}));
  SplitStringList(nullptr, s, ",");
  EXPECT_EQ(s.size(), 3u);
}

TEST(SplitLists, TheTextHoldsNulsWhereTheSeparatorsStood) {
  char text[] = "1;2;3";
  std::vector<int> out;
  SplitIntList(text, out);
  EXPECT_EQ(std::string(text, 5), std::string("1\0" "2\0" "3", 5));
}

}  // namespace
