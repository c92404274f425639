// The input-method calls: a window keeps its own context until another one
// (or none) is associated, and every call is in the null back end's log.
#include "user_test_support.h"

namespace {

using usertest::UserTest;

TEST_F(UserTest, AWindowKeepsItsContextUntilItIsDetachedAndGivesItBackWhenReattached) {
  HWND hwnd = CreateWindowExW(0, u"usertest", u"t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  HWND other = CreateWindowExW(0, u"usertest", u"o", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
  EvPlatNullClearCallLog();
  const HIMC own = ImmGetContext(hwnd);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(ImmGetContext(other), own);
  EXPECT_EQ(ImmAssociateContext(hwnd, nullptr), own);
  EXPECT_EQ(ImmGetContext(hwnd), nullptr);
  EXPECT_TRUE(ImmReleaseContext(hwnd, own));
  EXPECT_EQ(ImmAssociateContext(hwnd, own), nullptr);
  EXPECT_EQ(ImmGetContext(hwnd), own);
  // A handle that names no window has no context.
  DestroyWindow(other);
  EXPECT_EQ(ImmGetContext(other), nullptr);
  EXPECT_FALSE(ImmReleaseContext(other, nullptr));
  std::vector<std::string> imm;
  for (const std::string& line : EvPlatNullCallLog())
    if (line.rfind("imm ", 0) == 0) imm.push_back(line);
  const std::vector<std::string> expected = {"imm get", "imm get", "imm associate none", "imm get", "imm release",
                                             "imm associate context", "imm get", "imm get", "imm release"};
  EXPECT_EQ(imm, expected);
  DestroyWindow(hwnd);
}

}  // namespace
