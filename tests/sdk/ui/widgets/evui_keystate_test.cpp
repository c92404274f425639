// IsKeyDown reads the window's key state on the null back end: a key is
// down from its taken press to its taken release.
#include "edit_test_support.h"

namespace uitest {
namespace {

TEST(KeyStateTest, IsKeyDownFollowsTakenPressesAndReleases) {
  EvPlatNullReset();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"keystate";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"keystate", u"k", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  const struct {
    int pressed;
    int asked;
    bool down;
  } cases[] = {
      {VK_LCONTROL, VK_CONTROL, true}, {VK_LCONTROL, VK_LCONTROL, true}, {VK_LCONTROL, VK_RCONTROL, false},
      {VK_SHIFT, VK_SHIFT, true},      {'A', 'A', true},                 {'A', 'B', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_TRUE(EvPlatNullKey(hwnd, c.pressed, true));
    EXPECT_FALSE(ui::IsKeyDown(c.asked));  // not yet taken from the queue
    pump();
    EXPECT_EQ(ui::IsKeyDown(c.asked), c.down);
    ASSERT_TRUE(EvPlatNullKey(hwnd, c.pressed, false));
    pump();
    EXPECT_FALSE(ui::IsKeyDown(c.asked));
  }
  EXPECT_FALSE(ui::IsKeyDown(0));
  EXPECT_FALSE(ui::IsKeyDown(300));
  DestroyWindow(hwnd);
  EvPlatNullReset();
}

}  // namespace
}  // namespace uitest
