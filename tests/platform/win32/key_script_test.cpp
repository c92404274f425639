// The key script: its lines read into commands, its bad lines refused with
// the line and the reason, and a script played into a window on the null
// back end, its waits held until the program's resolver answers.
#include <evplat/win32/key_script.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "user_test_support.h"

namespace {

using usertest::Pump;
using usertest::Seen;

TEST(KeyScriptParseTest, EachCommandReadsItsArguments) {
  const std::string text =
      "# a comment, then a blank line\n"
      "\n"
      "type loopback\n"
      u8"  type 环回 剑客  \n"
      "key RETURN\n"
      "key F5\n"
      "key 0x2C\n"
      "key A\n"
      "click 10,20\n"
      "click layLogin.frmLogin.btOK\n"
      "wait stage gs_game\n"
      "wait widget laySelectChar.btEnterGame 500\n"
      "sleep 250\r\n"
      "quit\n";
  std::vector<EvPlatKeyCommand> c;
  std::string error;
  ASSERT_TRUE(EvPlatKeyScriptParse(text, &c, &error)) << error;
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[0].kind, EvPlatKeyCommand::TYPE);
  EXPECT_EQ(c[0].text, u"loopback");
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].text, u"环回 剑客");
  EXPECT_EQ(c[2].vk, VK_RETURN);
  EXPECT_EQ(c[3].vk, VK_F5);
  EXPECT_EQ(c[4].vk, 0x2C);
  EXPECT_EQ(c[5].vk, 'A');
  EXPECT_EQ(c[6].kind, EvPlatKeyCommand::CLICK_AT);
  EXPECT_EQ(c[6].x, 10);
  EXPECT_EQ(c[6].y, 20);
  EXPECT_EQ(c[7].kind, EvPlatKeyCommand::CLICK_ON);
  EXPECT_EQ(c[7].name, "layLogin.frmLogin.btOK");
  EXPECT_EQ(c[8].kind, EvPlatKeyCommand::WAIT_STAGE);
  EXPECT_EQ(c[8].ms, static_cast<DWORD>(EVPLAT_KEY_SCRIPT_WAIT_MS));
  EXPECT_EQ(c[9].kind, EvPlatKeyCommand::WAIT_WIDGET);
  EXPECT_EQ(c[9].ms, 500u);
  EXPECT_EQ(c[10].kind, EvPlatKeyCommand::SLEEP);
  EXPECT_EQ(c[10].ms, 250u);
  EXPECT_EQ(c[11].kind, EvPlatKeyCommand::QUIT);
  EXPECT_EQ(c[11].line, 14);
}

TEST(KeyScriptParseTest, ASeekReadsItsCursorAndRectangleAndARightClickCanBeWhereThePointerIs) {
  std::vector<EvPlatKeyCommand> c;
  std::string error;
  ASSERT_TRUE(EvPlatKeyScriptParse("seek 158.cursor 312,184 712,584\nrclick here\nseek a.cursor 0,0 9,9 700\n", &c,
                                   &error))
      << error;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].kind, EvPlatKeyCommand::SEEK);
  EXPECT_EQ(c[0].name, "158.cursor");
  EXPECT_EQ(c[0].x, 312);
  EXPECT_EQ(c[0].y, 184);
  EXPECT_EQ(c[0].x2, 712);
  EXPECT_EQ(c[0].y2, 584);
  EXPECT_EQ(c[0].ms, static_cast<DWORD>(EVPLAT_KEY_SCRIPT_WAIT_MS));
  EXPECT_EQ(c[1].kind, EvPlatKeyCommand::RCLICK_HERE);
  EXPECT_EQ(c[2].ms, 700u);
}

TEST(KeyScriptParseTest, AModifierIsHeldAndReleasedByName) {
  const struct {
    const char* name;
    int vk;
  } cases[] = {{"ALT", VK_MENU}, {"SHIFT", VK_SHIFT}, {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL}};
  for (const auto& k : cases) {
    std::vector<EvPlatKeyCommand> c;
    std::string error;
    const std::string name = k.name;
    ASSERT_TRUE(EvPlatKeyScriptParse("hold " + name + "\nclick 1,2\nrelease " + name + "\n", &c, &error)) << error;
    ASSERT_EQ(c.size(), 3u) << k.name;
    EXPECT_EQ(c[0].kind, EvPlatKeyCommand::HOLD) << k.name;
    EXPECT_EQ(c[0].vk, k.vk) << k.name;
    EXPECT_EQ(c[2].kind, EvPlatKeyCommand::RELEASE) << k.name;
    EXPECT_EQ(c[2].vk, k.vk) << k.name;
  }
  // Two held together, let go in any order; a key held again after its release.
  std::vector<EvPlatKeyCommand> c;
  std::string error;
  EXPECT_TRUE(EvPlatKeyScriptParse("hold ALT\nhold SHIFT\nrelease ALT\nrelease SHIFT\nhold ALT\n", &c, &error))
      << error;
  EXPECT_EQ(c.size(), 5u);
}

TEST(KeyScriptParseTest, ABadLineIsRefusedWithItsNumberAndReason) {
  const struct {
    std::string line;
    const char* error;
  } cases[] = {
      {"bogus", "line 3: unknown command 'bogus'"},
      {"type", "line 3: type needs a text"},
      {"type \xff\xfe", "line 3: type: the text is not UTF-8"},
      {"key", "line 3: key needs one key name"},
      {"key RETURN TAB", "line 3: key needs one key name"},
      {"key a", "line 3: unknown key 'a'"},
      {"key F13", "line 3: unknown key 'F13'"},
      {"key 0x00", "line 3: unknown key '0x00'"},
      {"click", "line 3: click needs X,Y or a name"},
      {"click 1,x", "line 3: click: '1,x' is no position"},
      {"click -1,5", "line 3: click: '-1,5' is no position"},
      {"click a b", "line 3: click needs X,Y or a name"},
      {"wait", "line 3: wait needs 'stage' or 'widget', a name and maybe milliseconds"},
      {"wait stage", "line 3: wait needs 'stage' or 'widget', a name and maybe milliseconds"},
      {"wait frame x", "line 3: wait for 'frame': only 'stage' or 'widget'"},
      {"wait stage x 0", "line 3: wait: '0' is no time in milliseconds"},
      {"wait stage x -5", "line 3: wait: '-5' is no time in milliseconds"},
      {"wait stage x 5 6", "line 3: wait needs 'stage' or 'widget', a name and maybe milliseconds"},
      {"sleep", "line 3: sleep needs milliseconds"},
      {"sleep 1s", "line 3: sleep needs milliseconds"},
      {"quit now", "line 3: quit takes nothing"},
      {"hold", "line 3: hold needs one of ALT, SHIFT, CONTROL"},
      {"hold ALT SHIFT", "line 3: hold needs one of ALT, SHIFT, CONTROL"},
      {"hold F1", "line 3: hold: 'F1' is not ALT, SHIFT or CONTROL"},
      {"hold alt", "line 3: hold: 'alt' is not ALT, SHIFT or CONTROL"},
      {"release", "line 3: release needs one of ALT, SHIFT, CONTROL"},
      {"release A", "line 3: release: 'A' is not ALT, SHIFT or CONTROL"},
      // A release with nothing held before it.
      {"release ALT", "line 3: ALT is not held"},
      {"hold CTRL\nrelease CONTROL\nrelease CTRL", "line 5: CONTROL is not held"},
      {"hold SHIFT\nhold SHIFT", "line 4: SHIFT is held already"},
      {"hold ALT\nrelease SHIFT", "line 4: SHIFT is not held"},
      {"press", "line 3: press needs X,Y"},
      {"press 5", "line 3: press needs X,Y"},
      {"move 5,y", "line 3: move needs X,Y"},
      {"lift now", "line 3: lift takes nothing"},
      {"rclick", "line 3: rclick needs X,Y"},
      {"rclick 5,y", "line 3: rclick needs X,Y"},
      {"rclick 1,2 3", "line 3: rclick needs X,Y"},
      {"rclick there", "line 3: rclick needs X,Y"},
      {"seek", "line 3: seek needs a cursor's file, X1,Y1 X2,Y2 and maybe milliseconds"},
      {"seek 158.cursor 1,2", "line 3: seek needs a cursor's file, X1,Y1 X2,Y2 and maybe milliseconds"},
      {"seek 158.cursor 1,2 x,4", "line 3: seek needs a cursor's file, X1,Y1 X2,Y2 and maybe milliseconds"},
      {"seek 158.cursor 1,2 3,4 5 6", "line 3: seek needs a cursor's file, X1,Y1 X2,Y2 and maybe milliseconds"},
      {"seek 158.cursor 5,5 5,9", "line 3: seek: the rectangle is empty"},
      {"seek 158.cursor 5,9 8,2", "line 3: seek: the rectangle is empty"},
      {"seek 158.cursor 1,2 3,4 0", "line 3: seek: '0' is no time in milliseconds"},
      {"lift", "line 3: the button is not down"},
      {"press 1,2\npress 3,4", "line 4: the button is down already"},
      {"press 1,2\nlift\nlift", "line 5: the button is not down"},
      {std::string(EVPLAT_KEY_SCRIPT_LINE_MAX + 1, 'x'), "line 3: longer than 1024"},
  };
  for (const auto& k : cases) {
    std::vector<EvPlatKeyCommand> c(1);
    std::string error;
    EXPECT_FALSE(EvPlatKeyScriptParse("# one\nquit\n" + k.line + "\nquit\n", &c, &error)) << k.line;
    EXPECT_EQ(error, k.error) << k.line;
    EXPECT_EQ(c.size(), 1u) << "the caller's list is left alone";
  }
}

// What the resolver answers, set by each test.
std::string g_stage;
RECT g_button = {0, 0, 0, 0};
bool g_buttonShown = false;

bool Resolve(const char* kind, const char* name, RECT* where) {
  if (std::string(kind) == "stage") return g_stage == name;
  if (std::string(kind) != "widget" || std::string(name) != "button" || !g_buttonShown) return false;
  if (where) *where = g_button;
  return true;
}

class KeyScriptPlayTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    EvPlatKeyScriptReset();
    EvPlatKeyScriptSetResolver(&Resolve);
    g_stage.clear();
    g_buttonShown = false;
    g_button = RECT{100, 200, 140, 220};
    char dir[] = "/tmp/key_script_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_window = Make(u"usertest", 0, 0, 640, 480);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override {
    EvPlatKeyScriptReset();
    UserTest::TearDown();
    (void)!system(("rm -rf '" + m_dir + "'").c_str());
  }
  std::string Write(const std::string& text) {
    const std::string path = m_dir + "/script.keys";
    std::ofstream(path) << text;
    return path;
  }
  // Loads the script, keeping what it says on stderr.
  bool Load(const std::string& path, std::string* said) {
    testing::internal::CaptureStderr();
    const bool loaded = EvPlatKeyScriptLoad(path.c_str());
    *said = testing::internal::GetCapturedStderr();
    return loaded;
  }
  // Pumps the window a few times, keeping what the script says.
  std::string PumpSome(int times = 3) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < times; ++i) Pump();
    return testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> Input() const {
    std::vector<std::string> out;
    for (const std::string& s : Seen())
      if (s.rfind("WM_CHAR", 0) == 0 || s.rfind("WM_KEY", 0) == 0 || s.rfind("WM_SYSKEY", 0) == 0 || s.rfind("WM_LBUTTON", 0) == 0 || s.rfind("WM_RBUTTON", 0) == 0 ||
          s.rfind("WM_MOUSEMOVE", 0) == 0 || s.rfind("WM_SYSCOMMAND", 0) == 0)
        out.push_back(s);
    return out;
  }

  std::string m_dir;
  HWND m_window = nullptr;
};

TEST_F(KeyScriptPlayTest, InputWaitsForTheStageAndClicksWhereTheWidgetIs) {
  std::string said;
  ASSERT_TRUE(Load(Write("wait stage gs_start\ntype ab\nclick button\nkey RETURN\nclick 5,6\nquit\n"), &said)) << said;
  EXPECT_EQ(said, "");
  ASSERT_TRUE(EvPlatKeyScriptRunning());
  // Nothing is typed before the stage shows.
  said = PumpSome();
  EXPECT_TRUE(Input().empty());
  EXPECT_EQ(said, "");
  g_stage = "gs_start";
  g_buttonShown = true;
  said = PumpSome();
  EXPECT_EQ(Input(), (std::vector<std::string>{
                         "WM_CHAR 61 1", "WM_CHAR 62 1",
                         // The centre of the widget's rectangle.
                         "WM_MOUSEMOVE 0 D20078", "WM_LBUTTONDOWN 1 D20078", "WM_LBUTTONUP 0 D20078",
                         "WM_KEYDOWN D 1", "WM_CHAR D 1", "WM_KEYUP D C0000001",
                         "WM_MOUSEMOVE 0 60005", "WM_LBUTTONDOWN 1 60005", "WM_LBUTTONUP 0 60005",
                         "WM_SYSCOMMAND F060 0"}));
  EXPECT_EQ(said,
            "evplat: key script: line 1: stage gs_start shown\n"
            "evplat: key script: line 6: quit\n"
            "evplat: key script: played to its end\n");
  EXPECT_FALSE(EvPlatKeyScriptRunning());
}

// Whether the program's key state says the key is down: the queue's (as the
// messages so far left it) and the asynchronous one.
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
bool AsyncDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

TEST_F(KeyScriptPlayTest, AHeldModifierStaysDownForTheInputAfterItUntilItsRelease) {
  std::string said;
  ASSERT_TRUE(Load(Write("hold ALT\nhold SHIFT\nclick 5,6\nsleep 40\nrelease SHIFT\nkey A\nsleep 40\n"
                         "release ALT\nhold SHIFT\nkey B\nrelease SHIFT\n"),
                   &said))
      << said;
  PumpSome();
  // Alt makes the keys after it system keys; the click comes while both
  // are held (MK_SHIFT in the mouse messages).
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_SYSKEYDOWN 12 20000001", "WM_SYSKEYDOWN 10 20000001",
                                               "WM_MOUSEMOVE 4 60005", "WM_LBUTTONDOWN 5 60005",
                                               "WM_LBUTTONUP 4 60005"}));
  for (int vk : {VK_MENU, VK_SHIFT}) {
    EXPECT_TRUE(Down(vk)) << vk;
    EXPECT_TRUE(AsyncDown(vk)) << vk;
  }
  EXPECT_FALSE(Down(VK_CONTROL));
  Seen().clear();
  usleep(60 * 1000);
  PumpSome();
  EXPECT_FALSE(Down(VK_SHIFT));
  EXPECT_FALSE(AsyncDown(VK_SHIFT));
  EXPECT_TRUE(Down(VK_MENU)) << "Alt is still held";
  // Alt and a letter type no character.
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_SYSKEYUP 10 E0000001", "WM_SYSKEYDOWN 41 20000001",
                                               "WM_SYSKEYUP 41 E0000001"}));
  Seen().clear();
  usleep(60 * 1000);
  PumpSome();
  EXPECT_FALSE(Down(VK_MENU));
  EXPECT_FALSE(AsyncDown(VK_MENU));
  // Shift and a letter type its capital.
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_SYSKEYUP 12 C0000001", "WM_KEYDOWN 10 1", "WM_KEYDOWN 42 1",
                                               "WM_CHAR 42 1", "WM_KEYUP 42 C0000001", "WM_KEYUP 10 C0000001"}));
}

TEST_F(KeyScriptPlayTest, AModifierStillHeldIsLetGoWhenTheScriptEndsOrStops) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"played to its end", "hold CONTROL\nhold ALT\ntype x\n"},
      {"stopped by a click on nothing", "hold CONTROL\nhold ALT\nclick nowhere\ntype x\n"},
  };
  for (const auto& k : cases) {
    std::string said;
    ASSERT_TRUE(Load(Write(k.script), &said)) << said;
    PumpSome(6);
    EXPECT_FALSE(EvPlatKeyScriptRunning()) << k.what;
    for (int vk : {VK_MENU, VK_CONTROL}) {
      EXPECT_FALSE(Down(vk)) << k.what << " " << vk;
      EXPECT_FALSE(AsyncDown(vk)) << k.what << " " << vk;
    }
  }
}

TEST_F(KeyScriptPlayTest, APressedButtonStaysDownThroughMovesUntilItsLift) {
  std::string said;
  ASSERT_TRUE(Load(Write("press 5,6\nmove 7,8\nsleep 40\nlift\npress 9,10\n"), &said)) << said;
  PumpSome();
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_MOUSEMOVE 0 60005", "WM_LBUTTONDOWN 1 60005",
                                               "WM_MOUSEMOVE 1 80007"}));
  EXPECT_TRUE(Down(VK_LBUTTON));
  Seen().clear();
  usleep(60 * 1000);
  // The lift comes where the pointer moved to; the last press is let go
  // when the script ends.
  PumpSome(6);
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_LBUTTONUP 0 80007", "WM_MOUSEMOVE 0 A0009",
                                               "WM_LBUTTONDOWN 1 A0009", "WM_LBUTTONUP 0 A0009"}));
  EXPECT_FALSE(EvPlatKeyScriptRunning());
  EXPECT_FALSE(Down(VK_LBUTTON));
}

TEST_F(KeyScriptPlayTest, AClickHereClicksWhereThePointerRestsWithoutAMoveBeforeIt) {
  std::vector<EvPlatKeyCommand> c;
  std::string error;
  ASSERT_TRUE(EvPlatKeyScriptParse("click here\n", &c, &error)) << error;
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, EvPlatKeyCommand::CLICK_HERE);
  std::string said;
  ASSERT_TRUE(Load(Write("move 5,6\nclick here\n"), &said)) << said;
  PumpSome(6);
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_MOUSEMOVE 0 60005", "WM_LBUTTONDOWN 1 60005",
                                               "WM_LBUTTONUP 0 60005"}));
  EXPECT_FALSE(EvPlatKeyScriptRunning());
}

TEST_F(KeyScriptPlayTest, ARightClickPressesAndLetsGoOfTheRightButtonWhereItPoints) {
  std::string said;
  ASSERT_TRUE(Load(Write("rclick 5,6\nclick 7,8\n"), &said)) << said;
  PumpSome(6);
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_MOUSEMOVE 0 60005", "WM_RBUTTONDOWN 2 60005", "WM_RBUTTONUP 0 60005",
                                               "WM_MOUSEMOVE 0 80007", "WM_LBUTTONDOWN 1 80007",
                                               "WM_LBUTTONUP 0 80007"}));
  EXPECT_FALSE(EvPlatKeyScriptRunning());
  EXPECT_FALSE(Down(VK_RBUTTON));
}

// A window whose cursor is `g_seekFound` while the pointer is over g_seekSpot and
// `g_seekPlain` elsewhere, as a program sets its cursor by what lies under it.
HCURSOR g_seekFound = nullptr, g_seekPlain = nullptr;
RECT g_seekSpot = {0, 0, 0, 0};
LRESULT SeekSpotProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEMOVE) {
    const int x = static_cast<short>(l & 0xFFFF), y = static_cast<short>((l >> 16) & 0xFFFF);
    SetCursor(x >= g_seekSpot.left && x < g_seekSpot.right && y >= g_seekSpot.top && y < g_seekSpot.bottom ? g_seekFound : g_seekPlain);
  }
  return usertest::RecordingProc(hwnd, m, w, l);
}

class KeyScriptSeekTest : public KeyScriptPlayTest {
 protected:
  void SetUp() override {
    KeyScriptPlayTest::SetUp();
    for (const char* name : {"found.cursor", "plain.cursor"})
      std::ofstream(m_dir + "/" + name) << "size 1 1\nhotspot 0 0\ncolor X FF000000\npixels\nX\n";
    g_seekFound = LoadCursorFromFileA((m_dir + "/found.cursor").c_str());
    g_seekPlain = LoadCursorFromFileA((m_dir + "/plain.cursor").c_str());
    ASSERT_NE(g_seekFound, nullptr);
    ASSERT_NE(g_seekPlain, nullptr);
    SetWindowLongPtrW(m_window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SeekSpotProc));
  }
  // Pumps and presents frames until the script ends or the time is up,
  // keeping what it says.
  std::string Play(int ms) {
    testing::internal::CaptureStderr();
    for (int waited = 0; EvPlatKeyScriptRunning() && waited < ms; waited += 5) {
      Pump();
      EvPlatNullPresented(m_window);
      usleep(5 * 1000);
    }
    Pump();
    return testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> RightClicks() const {
    std::vector<std::string> out;
    for (const std::string& s : Seen())
      if (s.rfind("WM_RBUTTON", 0) == 0) out.push_back(s);
    return out;
  }
};

TEST_F(KeyScriptSeekTest, ACursorLoadedFromAFileKnowsTheFilesName) {
  EXPECT_STREQ(EvPlatGetIconSource(g_seekFound), "found.cursor");
  EXPECT_STREQ(EvPlatGetIconSource(nullptr), "");
}

TEST_F(KeyScriptSeekTest, TheSeekStopsWhereTheCursorChangesAndTheRightClickComesThere) {
  // Off the rectangle's centre (320,240), a step away on both axes.
  g_seekSpot = RECT{330, 250, 342, 262};
  std::string said;
  ASSERT_TRUE(Load(Write("seek found.cursor 120,40 520,440 5000\nrclick here\n"), &said)) << said;
  said = Play(8000);
  EXPECT_FALSE(EvPlatKeyScriptRunning()) << said;
  EXPECT_EQ(said,
            "evplat: key script: line 1: cursor found.cursor at 336,256\n"
            "evplat: key script: played to its end\n");
  EXPECT_EQ(GetCursor(), g_seekFound);
  // 336,256: lParam 0x1000150.
  EXPECT_EQ(RightClicks(), (std::vector<std::string>{"WM_RBUTTONDOWN 2 1000150", "WM_RBUTTONUP 0 1000150"}));
  // The pointer looked near the centre first: no point beyond the one found
  // was visited.
  for (const std::string& s : Seen())
    if (s.rfind("WM_MOUSEMOVE", 0) == 0) {
      const unsigned long l = strtoul(s.c_str() + s.rfind(' ') + 1, nullptr, 16);
      const int x = static_cast<int>(l & 0xFFFF), y = static_cast<int>(l >> 16);
      EXPECT_LE((x - 320) * (x - 320) + (y - 240) * (y - 240), 24 * 24 + 16 * 16) << s;
    }
}

// A loaded machine presents its frames late: each point then takes longer
// than its rest, yet the seek looks over as many points before it gives up
// as it does at full speed. The spot is the sixth point from the centre
// (320,240): five points without it at full speed take 600 ms, within the
// seek's 700; with a frame every 150 ms they take 1.5 s.
TEST_F(KeyScriptSeekTest, ASeekWhoseFramesComeLateLooksOverAsManyPointsAsAtFullSpeed) {
  g_seekSpot = RECT{304, 224, 316, 236};
  std::string said;
  ASSERT_TRUE(Load(Write("seek found.cursor 120,40 520,440 700\nrclick here\n"), &said)) << said;
  testing::internal::CaptureStderr();
  for (int waited = 0; EvPlatKeyScriptRunning() && waited < 6000; waited += 5) {
    Pump();
    if (waited % 150 == 0) EvPlatNullPresented(m_window);
    usleep(5 * 1000);
  }
  Pump();
  said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(EvPlatKeyScriptRunning()) << said;
  EXPECT_EQ(said,
            "evplat: key script: line 1: cursor found.cursor at 304,224\n"
            "evplat: key script: played to its end\n");
  EXPECT_EQ(RightClicks(), (std::vector<std::string>{"WM_RBUTTONDOWN 2 E00130", "WM_RBUTTONUP 0 E00130"}));
}

// A second look for what the first found (a corpse right-clicked once,
// looked for again to open it) begins where the pointer rests: far from the
// centre, past what the seek's 300 ms would reach from there.
TEST_F(KeyScriptSeekTest, ASeekLooksFirstWhereThePointerRestsInItsRectangle) {
  g_seekSpot = RECT{440, 360, 452, 372};
  std::string said;
  ASSERT_TRUE(Load(Write("move 444,364\nseek found.cursor 120,40 520,440 300\nrclick here\n"), &said)) << said;
  said = Play(3000);
  EXPECT_FALSE(EvPlatKeyScriptRunning()) << said;
  EXPECT_EQ(said,
            "evplat: key script: line 2: cursor found.cursor at 444,364\n"
            "evplat: key script: played to its end\n");
  // 444,364: lParam 0x16C01BC.
  EXPECT_EQ(RightClicks(), (std::vector<std::string>{"WM_RBUTTONDOWN 2 16C01BC", "WM_RBUTTONUP 0 16C01BC"}));
}

// A pointer resting outside the rectangle changes nothing: the seek begins at
// the centre.
TEST_F(KeyScriptSeekTest, APointerRestingOutsideTheRectangleIsNotLookedAt) {
  g_seekSpot = RECT{0, 0, 12, 12};
  std::string said;
  ASSERT_TRUE(Load(Write("move 4,4\nseek found.cursor 120,40 520,440 300\nrclick here\n"), &said)) << said;
  said = Play(3000);
  EXPECT_EQ(said,
            "evplat: key script: line 2: cursor found.cursor not shown after 300 ms; the script ends and closes the "
            "window\n");
  EXPECT_TRUE(RightClicks().empty());
}

TEST_F(KeyScriptSeekTest, ASeekThatNeverMeetsItsCursorEndsTheScript) {
  g_seekSpot = RECT{0, 0, 0, 0};
  std::string said;
  ASSERT_TRUE(Load(Write("seek found.cursor 10,10 60,60 300\nrclick here\n"), &said)) << said;
  said = Play(3000);
  EXPECT_FALSE(EvPlatKeyScriptRunning());
  EXPECT_EQ(said,
            "evplat: key script: line 1: cursor found.cursor not shown after 300 ms; the script ends and closes the "
            "window\n");
  EXPECT_TRUE(RightClicks().empty());
}

TEST_F(KeyScriptPlayTest, AWaitThatIsNotMetInTimeEndsTheScript) {
  std::string said;
  ASSERT_TRUE(Load(Write("wait widget button 30\ntype never\n"), &said)) << said;
  said = PumpSome();
  usleep(60 * 1000);
  said += PumpSome();
  EXPECT_EQ(said, "evplat: key script: line 1: widget button not shown after 30 ms; the script ends and closes the window\n");
  EXPECT_FALSE(EvPlatKeyScriptRunning());
  // The run ends; the lines after the wait stay unplayed.
  EXPECT_EQ(Input(), std::vector<std::string>{"WM_SYSCOMMAND F060 0"});
}

TEST_F(KeyScriptPlayTest, AClickOnANameThatIsNotShownEndsTheScript) {
  std::string said;
  ASSERT_TRUE(Load(Write("type a\nclick button\ntype b\n"), &said)) << said;
  said = PumpSome();
  EXPECT_EQ(Input(), (std::vector<std::string>{"WM_CHAR 61 1", "WM_SYSCOMMAND F060 0"}));
  EXPECT_EQ(said, "evplat: key script: line 2: click button: not shown; the script ends and closes the window\n");
  EXPECT_FALSE(EvPlatKeyScriptRunning());
}

TEST_F(KeyScriptPlayTest, ASleepHoldsTheLinesAfterIt) {
  std::string said;
  ASSERT_TRUE(Load(Write("sleep 40\ntype z\n"), &said)) << said;
  PumpSome();
  EXPECT_TRUE(Input().empty());
  usleep(60 * 1000);
  PumpSome();
  EXPECT_EQ(Input(), std::vector<std::string>{"WM_CHAR 7A 1"});
}

TEST_F(KeyScriptPlayTest, AMissingOrMalformedScriptIsOneLineAndNoScript) {
  const struct {
    const char* what;
    std::string path;
    const char* said;
  } cases[] = {
      {"missing", m_dir + "/none.keys", "cannot be read (No such file or directory); running without one\n"},
      {"malformed", Write("type a\nwait for ever\n"),
       ": line 2: wait for 'for': only 'stage' or 'widget'; running without one\n"},
  };
  for (const auto& k : cases) {
    std::string said;
    EXPECT_FALSE(Load(k.path, &said)) << k.what;
    EXPECT_EQ(said, "evplat: key script " + k.path + (k.said[0] == ':' ? "" : ": ") + k.said) << k.what;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << k.what;
    EXPECT_FALSE(EvPlatKeyScriptRunning()) << k.what;
    // None of it plays, not even the good line before the bad one.
    PumpSome();
    EXPECT_TRUE(Input().empty()) << k.what;
  }
}

}  // namespace
