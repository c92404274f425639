#include <gtest/gtest.h>

#include <string>

#include "base/core/ev_assert.h"
#include "sdk/base/base_test_support.h"

using evtest::Thrown;

namespace {

struct AssertCase {
  const char* expression;
  const char* file;
  const char* expected;
};

class AssertTextTest : public ::testing::TestWithParam<AssertCase> {};

TEST_P(AssertTextTest, FormatsByWhatIsKnown) {
  const AssertCase& c = GetParam();
  std::string got;
  try {
    EvAssertFailed(c.expression, c.file, 10);
  } catch (const char* text) {
    got = text;
  }
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    All, AssertTextTest,
    ::testing::Values(AssertCase{"a==b", "x.cpp", "File: 'x.cpp' Line: 10 \nAssert: a==b\n"},
                      AssertCase{"a==b", nullptr, "File: Unknown. Line: 10 \nAssert: a==b\n"},
                      AssertCase{nullptr, "x.cpp", "Unknown assert, File: 'x.cpp' Line: 10\n"},
                      AssertCase{nullptr, nullptr, "Unknown assert, File: Unknown Line: 10\n"}));

TEST(AssertMacro, PassesRelativeSourcePathAndExpression) {
  std::string got = Thrown([] {
    int a = 1;
    EV_ASSERT(a == 2);
  });
  EXPECT_EQ(got.rfind("File: 'tests/sdk/base/core/test_assert.cpp' Line: ", 0), 0u) << got;
  EXPECT_NE(got.find("\nAssert: a == 2\n"), std::string::npos) << got;
}

TEST(AssertMacro, TrueConditionDoesNothing) {
  EXPECT_NO_THROW(EV_ASSERT(1 + 1 == 2));
}

TEST(RaiseError, CutsAtFiveHundredCharacters) {
  std::string got = Thrown([] { EvRaiseError("%s", std::string(600, 'x').c_str()); });
  EXPECT_EQ(got, std::string(500, 'x'));
}

TEST(RaiseError, FormatsArguments) {
  std::string got = Thrown([] { EvRaiseError("device call %s failed: %d", "Reset", -3); });
  EXPECT_EQ(got, "device call Reset failed: -3");
}

}  // namespace
