#include <algorithm>
#include <string>
#include <vector>

#include "user_test_support.h"

using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

// Client position (x, y) as the lParam of a mouse message.
std::string Pos(int x, int y) {
  char text[16];
  snprintf(text, sizeof text, "%X", static_cast<unsigned>((y << 16) | (x & 0xFFFF)));
  return text;
}

}  // namespace

TEST_F(UserTest, AVisibleWindowIsCreatedShownActivatedFocusedSizedAndMovedInThatOrder) {
  const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  HWND hwnd = CreateWindowExW(0, u"usertest", u"t", style, 10, 20, 648, 507, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Client origin: 4 of frame to the left, 4 + 19 of frame and caption above.
  EXPECT_EQ(Seen(), (Lines{"WM_NCCREATE 0 0", "WM_CREATE 0 0", "WM_SHOWWINDOW 1 0", "WM_ACTIVATE 1 0",
                           "WM_SETFOCUS 0 0", "WM_SIZE 0 " + Pos(640, 480), "WM_MOVE 0 " + Pos(14, 43)}));
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  EXPECT_EQ((std::vector<LONG>{client.left, client.top, client.right, client.bottom}),
            (std::vector<LONG>{0, 0, 640, 480}));
  EXPECT_EQ((std::vector<LONG>{outer.left, outer.top, outer.right, outer.bottom}),
            (std::vector<LONG>{10, 20, 658, 527}));
  EXPECT_EQ(GetFocus(), hwnd);
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(EvPlatNullCallLog().front(), "create 640x480 at 14,43 \"t\"");
}

TEST_F(UserTest, TheLastActivePopupOfAWindowIsTheWindowItself) {
  HWND main = Make(u"usertest", 0, 0, 320, 200);
  HWND child = CreateWindowExW(0, u"usertest", u"c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Pump();
  // Only top-level windows are ever active; what they hold is not a pop-up.
  SetActiveWindow(child);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetLastActivePopup(main), main);
  EXPECT_EQ(GetLastActivePopup(child), child);
  DestroyWindow(main);
  Pump();
  EXPECT_EQ(GetLastActivePopup(main), nullptr);
}

struct KeyCase {
  const char* label;
  int vk;
  char16_t character;
  Lines expected;
};

TEST_F(UserTest, AScriptedKeyPressGivesKeyDownCharacterKeyUp) {
  const KeyCase cases[] = {
      {"letter with its character", 'A', u'a', {"WM_KEYDOWN 41 1", "WM_CHAR 61 1", "WM_KEYUP 41 C0000001"}},
      {"Enter gets its character from the translation", VK_RETURN, 0,
       {"WM_KEYDOWN D 1", "WM_CHAR D 1", "WM_KEYUP D C0000001"}},
      {"Escape likewise", VK_ESCAPE, 0, {"WM_KEYDOWN 1B 1", "WM_CHAR 1B 1", "WM_KEYUP 1B C0000001"}},
      {"Backspace likewise", VK_BACK, 0, {"WM_KEYDOWN 8 1", "WM_CHAR 8 1", "WM_KEYUP 8 C0000001"}},
      {"Tab likewise", VK_TAB, 0, {"WM_KEYDOWN 9 1", "WM_CHAR 9 1", "WM_KEYUP 9 C0000001"}},
      {"a function key has no character", VK_F5, 0, {"WM_KEYDOWN 74 1", "WM_KEYUP 74 C0000001"}},
  };
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  for (const KeyCase& c : cases) {
    Seen().clear();
    ASSERT_TRUE(EvPlatNullKeyPress(hwnd, c.vk, c.character)) << c.label;
    Pump();
    EXPECT_EQ(Seen(), c.expected) << c.label;
  }
}

TEST_F(UserTest, ControlLetterIsTranslatedToAControlCharacterAndKeyStateFollowsTakenMessages) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullKey(hwnd, VK_LCONTROL, true));
  // Not taken yet: the thread's key state has not seen it.
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
  Pump();
  EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_NE(GetKeyState(VK_LCONTROL) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_RCONTROL) & 0x8000, 0);
  Seen().clear();
  ASSERT_TRUE(EvPlatNullKeyPress(hwnd, 'C'));
  ASSERT_TRUE(EvPlatNullKey(hwnd, VK_LCONTROL, false));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"WM_KEYDOWN 43 1", "WM_CHAR 3 1", "WM_KEYUP 43 C0000001", "WM_KEYUP 11 C01D0001"}));
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  // Each press toggles the low bit.
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 1, 1);
}

TEST_F(UserTest, AltKeysAreSystemKeys) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullKey(hwnd, VK_LMENU, true));
  ASSERT_TRUE(EvPlatNullKeyPress(hwnd, 'X'));
  ASSERT_TRUE(EvPlatNullKey(hwnd, VK_LMENU, false));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"WM_SYSKEYDOWN 12 20380001", "WM_SYSKEYDOWN 58 20000001", "WM_SYSKEYUP 58 E0000001",
                           "WM_SYSKEYUP 12 C0380001"}));
}

TEST_F(UserTest, TypedTextArrivesAsOneCharacterMessagePerUtf16Unit) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullType(hwnd, u"中a"));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"WM_CHAR 4E2D 1", "WM_CHAR 61 1"}));
}

TEST_F(UserTest, AClickAsksForTheCursorThenPressesAndReleases) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullClick(hwnd, 0, 30, 40));
  Pump();
  char setCursor[64];
  snprintf(setCursor, sizeof setCursor, "WM_SETCURSOR %llX %X", (unsigned long long)(uintptr_t)hwnd,
           (WM_LBUTTONDOWN << 16) | 1);
  EXPECT_EQ(Seen(), (Lines{setCursor, "WM_LBUTTONDOWN 1 " + Pos(30, 40), "WM_LBUTTONUP 0 " + Pos(30, 40)}));
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

struct DoubleCase {
  const char* label;
  const char16_t* cls;
  DWORD gapMs;
  int secondX;
  const char* secondDown;
};

TEST_F(UserTest, ASecondPressIsADoubleClickOnlyForDoubleClickClassesSoonAndNearby) {
  const DoubleCase cases[] = {
      {"double-click class, at once", u"usertest.dbl", 0, 30, "WM_LBUTTONDBLCLK"},
      {"double-click class, within the time", u"usertest.dbl", 500, 31, "WM_LBUTTONDBLCLK"},
      {"double-click class, too late", u"usertest.dbl", 501, 30, "WM_LBUTTONDOWN"},
      {"double-click class, too far", u"usertest.dbl", 0, 33, "WM_LBUTTONDOWN"},
      {"plain class", u"usertest", 0, 30, "WM_LBUTTONDOWN"},
  };
  for (const DoubleCase& c : cases) {
    EvPlatNullReset();
    SetUp();
    HWND hwnd = Make(c.cls, 0, 0, 320, 200);
    ASSERT_TRUE(EvPlatNullClick(hwnd, 0, 30, 40));
    EvPlatNullAdvanceTime(c.gapMs);
    ASSERT_TRUE(EvPlatNullClick(hwnd, 0, c.secondX, 40));
    Pump();
    std::vector<std::string> presses;
    for (const std::string& line : Seen())
      if (line.find("BUTTONDOWN") != std::string::npos || line.find("DBLCLK") != std::string::npos)
        presses.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(presses, (Lines{"WM_LBUTTONDOWN", c.secondDown})) << c.label;
  }
}

TEST_F(UserTest, TheWheelGives120PerNotchAtTheScreenPosition) {
  HWND hwnd = Make(u"usertest", 100, 50, 320, 200);
  ASSERT_TRUE(EvPlatNullWheel(hwnd, 2, 5, 6));
  ASSERT_TRUE(EvPlatNullWheel(hwnd, -1, 5, 6));
  Pump();
  // Client origin (104, 73): the point is (109, 79) on the screen.
  EXPECT_EQ(Seen(), (Lines{"WM_MOUSEWHEEL F00000 " + Pos(109, 79), "WM_MOUSEWHEEL FF880000 " + Pos(109, 79)}));
}

TEST_F(UserTest, TheCloseButtonGoesThroughSysCommandCloseAndDestroyToTheQuitMessage) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullClose(hwnd));
  EXPECT_EQ(Pump(), 7);
  EXPECT_EQ(Seen(), (Lines{"WM_SYSCOMMAND F060 0", "WM_CLOSE 0 0", "WM_DESTROY 0 0", "WM_NCDESTROY 0 0"}));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(EvPlatNullCallLog().back(), "destroy");
  // The quit message is taken once.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, AQuitMessageComesOnlyAfterThePostedMessagesBeforeIt) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, 5, 6));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(UserTest, FocusMovesWithKillFocusBeforeSetFocusNamingEachOther) {
  HWND a = Make(u"usertest", 0, 0, 100, 100, "a:");
  HWND b = Make(u"usertest", 200, 0, 100, 100, "b:");
  ASSERT_EQ(GetFocus(), b);
  Seen().clear();
  EXPECT_EQ(SetFocus(a), b);
  char kill[64], set[64];
  snprintf(kill, sizeof kill, "b:WM_KILLFOCUS %llX 0", (unsigned long long)(uintptr_t)a);
  snprintf(set, sizeof set, "a:WM_SETFOCUS %llX 0", (unsigned long long)(uintptr_t)b);
  EXPECT_EQ(Seen(), (Lines{kill, set}));
  // Keys follow the focus.
  Seen().clear();
  ASSERT_TRUE(EvPlatNullKeyPress(b, VK_F2));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"a:WM_KEYDOWN 71 1", "a:WM_KEYUP 71 C0000001"}));
}

TEST_F(UserTest, LosingAndRegainingActivationFromOutside) {
  HWND a = Make(u"usertest", 0, 0, 100, 100, "a:");
  ASSERT_TRUE(EvPlatNullActivate(a, false));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"a:WM_ACTIVATE 0 0", "a:WM_KILLFOCUS 0 0"}));
  EXPECT_EQ(GetFocus(), nullptr);
  Seen().clear();
  ASSERT_TRUE(EvPlatNullActivate(a, true));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"a:WM_ACTIVATE 1 0", "a:WM_SETFOCUS 0 0"}));
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(UserTest, CaptureSendsMouseToTheCapturingWindowInItsCoordinatesUntilReleased) {
  HWND a = Make(u"usertest", 0, 0, 100, 100, "a:");
  HWND b = Make(u"usertest", 300, 0, 100, 100, "b:");
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  ASSERT_TRUE(EvPlatNullMouseMove(b, 10, 10));
  Pump();
  // b's client (10, 10) is (314, 33) on the screen, a's (310, 10).
  EXPECT_EQ(Seen(), (Lines{"a:WM_MOUSEMOVE 0 " + Pos(310, 10)}));
  Seen().clear();
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(Seen(), (Lines{"a:WM_CAPTURECHANGED 0 0"}));
  EXPECT_EQ(GetCapture(), nullptr);
  Seen().clear();
  ASSERT_TRUE(EvPlatNullMouseMove(b, 10, 10));
  Pump();
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[1], "b:WM_MOUSEMOVE 0 " + Pos(10, 10));
}

TEST_F(UserTest, AClippedPointerIsPutBackOnTheEdgeOfItsRectangle) {
  HWND a = Make(u"usertest", 0, 0, 100, 100, "a:");
  POINT origin = {0, 0};
  ClientToScreen(a, &origin);
  const RECT keep = {origin.x + 20, origin.y + 10, origin.x + 60, origin.y + 40};
  ASSERT_TRUE(ClipCursor(&keep));
  RECT got;
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
            std::vector<LONG>({keep.left, keep.top, keep.right, keep.bottom}));
  struct Move {
    int x, y;      // where the user takes the pointer (client)
    int gx, gy;    // where it is (client)
    bool warped;   // the real pointer was moved back
  };
  const Move moves[] = {{30, 20, 30, 20, false}, {95, 5, 59, 10, true}, {0, 90, 20, 39, true}, {60, 40, 59, 39, true}};
  for (const Move& m : moves) {
    Seen().clear();
    EvPlatNullClearCallLog();
    ASSERT_TRUE(EvPlatNullMouseMove(a, m.x, m.y));
    Pump();
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(Seen().back(), "a:WM_MOUSEMOVE 0 " + Pos(m.gx, m.gy)) << m.x << "," << m.y;
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + m.gx);
    EXPECT_EQ(p.y, origin.y + m.gy);
    const std::vector<std::string> log = EvPlatNullCallLog();
    const std::string warp = "cursorpos " + std::to_string(origin.x + m.gx) + "," + std::to_string(origin.y + m.gy);
    EXPECT_EQ(std::find(log.begin(), log.end(), warp) != log.end(), m.warped) << warp;
  }
  // An empty rectangle is refused; null frees the pointer.
  const RECT empty = {10, 10, 10, 40};
  EXPECT_FALSE(ClipCursor(&empty));
  ASSERT_TRUE(ClipCursor(nullptr));
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
            std::vector<LONG>({0, 0, EVPLAT_NULL_SCREEN_WIDTH, EVPLAT_NULL_SCREEN_HEIGHT}));
  Seen().clear();
  ASSERT_TRUE(EvPlatNullMouseMove(a, 95, 5));
  Pump();
  EXPECT_EQ(Seen().back(), "a:WM_MOUSEMOVE 0 " + Pos(95, 5));
}

TEST_F(UserTest, AResizeDragSizesStepByStepBetweenOneEnterAndOneExit) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullResizeDrag(hwnd, {SIZE{330, 200}, SIZE{350, 210}}));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"WM_ENTERSIZEMOVE 0 0", "WM_SIZE 0 " + Pos(330, 200), "WM_SIZE 0 " + Pos(350, 210),
                           "WM_EXITSIZEMOVE 0 0"}));
  RECT r;
  ASSERT_TRUE(GetClientRect(hwnd, &r));
  EXPECT_EQ(r.right, 350);
  EXPECT_EQ(r.bottom, 210);
}

TEST_F(UserTest, MinimisingAndRestoringFromOutsideSizeTheWindow) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(EvPlatNullMinimize(hwnd, true));
  ASSERT_TRUE(EvPlatNullMinimize(hwnd, false));
  Pump();
  EXPECT_EQ(Seen(), (Lines{"WM_SIZE 1 0", "WM_SIZE 0 " + Pos(320, 200)}));
}

WNDPROC g_oldProc = nullptr;
LRESULT Subclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 5) Seen().push_back("subclass saw it");
  return CallWindowProcW(g_oldProc, hwnd, m, w, l);
}

TEST_F(UserTest, ASubclassSeesMessagesFirstAndPassesThemToTheOldProcedure) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_oldProc, RecordingProc);
  // The 32-bit form cannot carry a procedure here.
  EXPECT_EQ(SetWindowLongW(hwnd, GWL_WNDPROC, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SendMessageW(hwnd, WM_USER + 5, 1, 2);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(Seen(), (Lines{"subclass saw it", "WM_CLOSE 0 0", "WM_DESTROY 0 0", "WM_NCDESTROY 0 0"}));
}

TEST_F(UserTest, HandlesOfNoLiveWindowFailWithTheWindowHandleError) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_TRUE(DestroyWindow(hwnd));
  RECT r;
  SetLastError(0);
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_FALSE(EvPlatNullClick(hwnd, 0, 1, 1));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(GetClientRect(reinterpret_cast<HWND>(0x1234), &r));
}

TEST_F(UserTest, ClassesAreUniqueByNameAndWindowsNeedOne) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"usertest";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, u"nosuchclass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_TRUE(UnregisterClassW(u"usertest", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"usertest", nullptr));
}

struct GeometryCase {
  const char* label;
  int x, y, w, h;
  bool made;
};

TEST_F(UserTest, AbsurdGeometryIsRefusedWithoutHarm) {
  const GeometryCase cases[] = {
      {"ordinary", 10, 10, 200, 100, true},
      {"negative position", -50, -20, 200, 100, true},
      {"size past any screen", 0, 0, 100000, 100, false},
      {"height past any screen", 0, 0, 100, 1 << 20, false},
  };
  for (const GeometryCase& c : cases) {
    HWND hwnd = CreateWindowExW(0, u"usertest", u"", WS_CAPTION, c.x, c.y, c.w, c.h, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_EQ(hwnd != nullptr, c.made) << c.label;
    if (hwnd) {
      EXPECT_FALSE(MoveWindow(hwnd, 0, 0, -5, 10, TRUE)) << c.label;
      EXPECT_FALSE(MoveWindow(hwnd, 0, 0, 10, 1 << 16, TRUE)) << c.label;
      DestroyWindow(hwnd);
    }
  }
}

TEST_F(UserTest, MovingAWindowSendsMoveAndSizeAndTellsTheBackEnd) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  EvPlatNullClearCallLog();
  ASSERT_TRUE(MoveWindow(hwnd, 20, 30, 408, 327, TRUE));
  EXPECT_EQ(Seen(), (Lines{"WM_MOVE 0 " + Pos(24, 53), "WM_SIZE 0 " + Pos(400, 300)}));
  EXPECT_EQ(EvPlatNullCallLog(), (Lines{"move 24,53 400x300"}));
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(Seen().size(), 2u);
}

TEST_F(UserTest, AnAnsiCaptionIsReadInTheAnsiCodePageAndReachesTheBackEnd) {
  HWND hwnd = Make(u"usertest", 0, 0, 320, 200);
  ASSERT_NE(hwnd, nullptr);
  EvPlatNullClearCallLog();
  const struct {
    const char* text;
    BOOL ok;
    std::u16string title;
  } cases[] = {
      {"\xbf\xcd\xbb\xa7\xb6\xcb | 1.2.1188.0", TRUE, u"客户端 | 1.2.1188.0"},  // GBK bytes
      {"", TRUE, u""},
      {nullptr, TRUE, u""},
      {"\x81", FALSE, u""},  // a lead byte without its trail: the caption stays
  };
  for (const auto& k : cases) {
    EXPECT_EQ(SetWindowTextA(hwnd, k.text), k.ok);
    char16_t got[64] = {};
    GetWindowTextW(hwnd, got, 64);
    EXPECT_EQ(std::u16string(got), k.title);
  }
  const std::vector<std::string> log = EvPlatNullCallLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), u8"title \"客户端 | 1.2.1188.0\"");
  EXPECT_EQ(log.size(), 3u) << "the refused caption never reached the back end";
  EXPECT_FALSE(SetWindowTextA(reinterpret_cast<HWND>(0x1234), "x"));
}
