#include <algorithm>
#include <string>
#include <vector>

#include "graph_test_support.h"

namespace window_engine_test {

using namespace graphtest;
using ev_graph::EvWindow;
using ev_graph::GetFirstWindow;
using ev_graph::GetWindowMgr;
using Lines = std::vector<std::string>;

namespace {

const char kEngines[] = "[base.engine]\ntap=local,GraphLogTap\nwindow=local,EvWindowMgr\n";

std::string LibraryPath() { return std::string(EV_TEST_BINARY_DIR) + "/ev_graph_testlib.dll"; }

bool Logged(const std::string& line) {
  return std::find(LogLines().begin(), LogLines().end(), line) != LogLines().end();
}

std::string TitleOf(HWND hwnd) {
  char16_t text[64] = {};
  int n = GetWindowTextW(hwnd, text, 64);
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return out;
}

}  // namespace

TEST_F(GraphTest, WithoutAWindowSectionTheEngineStartsInClassModeAndMakesNoWindow) {
  ASSERT_TRUE(Start(kEngines)) << evBaseError;
  ASSERT_NE(GetWindowMgr(), nullptr);
  EXPECT_FALSE(GetWindowMgr()->IsDynamic());
  EXPECT_STREQ(GetWindowMgr()->GetWindowClassName(), "EvWindowInst");
  EXPECT_EQ(GetFirstWindow(), nullptr);
  EXPECT_EQ(EvGetBase()->GetMainWindow(), nullptr);
}

TEST_F(GraphTest, TheMessageLoopOfAWindowNeverMadeIsAnAssertion) {
  EvWin32Window window;
  std::string thrown;
  try {
    window.MessageLoop(0);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("Assert: m_hWnd!=NULL\n"), std::string::npos) << thrown;
}

TEST_F(GraphTest, AnEmptyWindowSectionGivesTheDefaultWindow) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni("[main]\n"))) << evBaseError;
  EvWindow* w = GetFirstWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w, GetWindowMgr()->GetMainWindow());
  EXPECT_EQ(TitleOf(w->GetHandle()), "Window");
  EXPECT_EQ(w->m_rcClient.right, 640);
  EXPECT_EQ(w->m_rcClient.bottom, 480);
  // Outer (0, 0): the client starts inside the frame (4) and caption (19).
  EXPECT_EQ((std::vector<LONG>{w->m_rcWindow.left, w->m_rcWindow.top}), (std::vector<LONG>{0, 0}));
  EXPECT_TRUE(w->m_bDoubleClick);
  EXPECT_TRUE(w->m_bActive);
  EXPECT_EQ(EvGetBase()->GetMainWindow(), w->GetHandle());
  EXPECT_TRUE(Logged("Create window 'Window' succeed\n"));
}

TEST_F(GraphTest, ANegativeXCentresTheWindowOnTheDisplay) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni("[main]\nx=-1\ny=5\n"))) << evBaseError;
  EvWindow* w = GetFirstWindow();
  ASSERT_NE(w, nullptr);
  // Outer size 648 x 507 on the 1024 x 768 screen.
  EXPECT_EQ(w->m_rcWindow.left, (1024 - 648) / 2);
  EXPECT_EQ(w->m_rcWindow.top, (768 - 507) / 2);
}

TEST_F(GraphTest, AWindowLargerThanTheDisplayIsCentredAtNegativeCoordinates) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni("[main]\nx=-1\nw=1200\nh=900\n"))) << evBaseError;
  EvWindow* w = GetFirstWindow();
  ASSERT_NE(w, nullptr);
  // Outer size 1208 x 927 (the frame adds 8 x 27) on the 1024 x 768 screen.
  EXPECT_EQ(w->m_rcWindow.left, (1024 - 1208) / 2);
  EXPECT_EQ(w->m_rcWindow.top, (768 - 927) / 2);
  EXPECT_LT(w->m_rcWindow.left, 0);
  EXPECT_LT(w->m_rcWindow.top, 0);
}

TEST_F(GraphTest, AnImageKeyLeavesTheTitleAsItIs) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni("[main]\nTitle=Hello\nImage=logo.bmp\n")))
      << evBaseError;
  EXPECT_EQ(TitleOf(GetFirstWindow()->GetHandle()), "Hello");
}

struct TitleCase {
  const char* label;
  const char* given;
  const char* shown;
};

TEST_F(GraphTest, TitlesAreReadFromTheirOptionFormAndCutTo50Units) {
  const std::string fifty(50, 'x');
  const std::string longer = fifty + "yyyy";
  const TitleCase cases[] = {
      {"plain", "Plain", "Plain"},
      {"option form", "?title=\"Opt\";image=\"a.bmp\"", "Opt"},
      {"question mark without a title option", "?what", "?what"},
      {"long", longer.c_str(), fifty.c_str()},
  };
  ASSERT_TRUE(Start(std::string(kEngines) + "[window.device]\nClassName=EvWin32Window\n")) << evBaseError;
  for (const TitleCase& c : cases) {
    EvWindow* w = GetWindowMgr()->NewWindow(c.given, 0, 0, 100, 100, true);
    ASSERT_NE(w, nullptr) << c.label;
    EXPECT_EQ(TitleOf(w->GetHandle()), c.shown) << c.label;
    DestroyWindow(w->GetHandle());
    delete w;
  }
}

struct BadWindowCase {
  const char* label;
  std::string ini;
  const char* line;
};

TEST_F(GraphTest, AWindowThatCannotBeMadeFailsStartUpWithItsLine) {
  const BadWindowCase cases[] = {
      {"unknown class", "[window.device]\nClassName=NoSuchWindow\nCreateWnd=main\n[main]\n",
       "Create window 'NoSuchWindow' failed\n"},
      {"class of another kind", "[window.device]\nClassName=NotAnything\nCreateWnd=main\n[main]\n",
       "Create window 'NotAnything' failed\n"},
      {"abstract class", "[window.device]\nClassName=EvWindow\nCreateWnd=main\n[main]\n",
       "Create window 'EvWindow' failed\n"},
      {"absurd width", WindowEngineIni("[main]\nTitle=big\nw=100000\n"), "创建窗口 'big' 失败。\n"},
      {"negative height", WindowEngineIni("[main]\nTitle=neg\nh=-20\n"), "创建窗口 'neg' 失败。\n"},
  };
  for (const BadWindowCase& c : cases) {
    SetUp();
    EXPECT_FALSE(Start(std::string(kEngines) + c.ini)) << c.label;
    EXPECT_TRUE(Logged(c.line)) << c.label;
    EXPECT_TRUE(Logged("The main window create failure。\n")) << c.label;
    EXPECT_EQ(GetFirstWindow(), nullptr) << c.label;
    TearDown();
  }
}

TEST_F(GraphTest, ANegativePositionAwayFromXIsKept) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni("[main]\nx=10\ny=-30\n"))) << evBaseError;
  EXPECT_EQ(GetFirstWindow()->m_rcWindow.top, -30);
}

TEST_F(GraphTest, TheFirstWindowStaysTheMainWindowAndTheListKeepsTheOrderOfMaking) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni())) << evBaseError;
  EvWindow* first = GetFirstWindow();
  EvWindow* second = GetWindowMgr()->NewWindow("second", 0, 0, 50, 50, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetFirstWindow(), first);
  EXPECT_EQ(first->m_link.pNext->pOwner, second);
  EXPECT_EQ(EvGetBase()->GetMainWindow(), first->GetHandle());
  DestroyWindow(second->GetHandle());
  delete second;
  EXPECT_EQ(first->m_link.pNext, nullptr);
}

TEST_F(GraphTest, AWindowLibraryMakesTheWindowOnceAndAttachesWithoutATitle) {
  const std::string ini = std::string(kEngines) + "[window.device]\nIsDynamic=1\nDynamicLib=\"" + LibraryPath() +
                          "\"\nCreateFunc=EvTestCreateWnd\nCreateWnd=main\n[main]\nTitle=lib\n";
  ASSERT_TRUE(Start(ini)) << evBaseError;
  EXPECT_TRUE(GetWindowMgr()->IsDynamic());
  EvWindow* w = GetFirstWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(TitleOf(w->GetHandle()), "lib");
  // One native window, made by the library's function.
  int made = 0;
  for (const std::string& line : EvPlatNullCallLog()) made += line.rfind("create ", 0) == 0;
  EXPECT_EQ(made, 1);
  EvWindow* attached = GetWindowMgr()->AttachWindow(w->GetHandle(), false);
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetHandle(), w->GetHandle());
  delete attached;
}

namespace {

std::vector<UINT>& OldProcMessages() {
  static std::vector<UINT> messages;
  return messages;
}
LRESULT OldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  OldProcMessages().push_back(message);
  return message == WM_TIMER ? 77 : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Attaching with subclassing puts the shared procedure in front of the
// native window's own: the window's events are raised, then the message
// goes on to the procedure it had.
TEST_F(GraphTest, AnAttachedSubclassedWindowRaisesItsEventsAndPassesMessagesOn) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni())) << evBaseError;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = OldProc;
  wc.lpszClassName = u"attachold";
  RegisterClassExW(&wc);
  HWND native = CreateWindowExW(0, u"attachold", u"a", WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(native, nullptr);
  EvWindow* first = GetFirstWindow();
  EvWindow* attached = GetWindowMgr()->AttachWindow(native, true);
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetHandle(), native);
  EXPECT_TRUE(attached->m_bActive);
  EXPECT_EQ(GetFirstWindow(), first) << "the attached window is listed after the main window";
  EXPECT_EQ(first->m_link.pNext->pOwner, attached);
  EXPECT_EQ(EvGetBase()->GetMainWindow(), first->GetHandle());

  struct KeyTap : ev_base::EvObject {
    EvWindow* seen = nullptr;
    int key = 0;
    void OnKey(EvWindow* w, uint8_t vk) { seen = w, key = vk; }
  } tap;
  GetEventBroadcast()->Subscribe(&g_evWindowKeyDown, &tap, EV_HANDLER(&KeyTap::OnKey));
  OldProcMessages().clear();
  SendMessageW(native, WM_KEYDOWN, 0x41, 0);
  EXPECT_EQ(tap.seen, attached);
  EXPECT_EQ(tap.key, 0x41);
  EXPECT_TRUE(attached->m_abKeyDown[0x41]);
  EXPECT_EQ(OldProcMessages(), std::vector<UINT>{WM_KEYDOWN});
  // The old procedure's answer is the answer.
  EXPECT_EQ(SendMessageW(native, WM_TIMER, 1, 0), 77);
  delete attached;
  DestroyWindow(native);
}

TEST_F(GraphTest, AWindowLibraryWithoutItsFunctionFailsStartUp) {
  const std::string ini = std::string(kEngines) + "[window.device]\nIsDynamic=1\nDynamicLib=\"" + LibraryPath() +
                          "\"\nCreateFunc=NoSuchFunction\n";
  EXPECT_FALSE(Start(ini));
  EXPECT_EQ(GetWindowMgr(), nullptr);
  EXPECT_FALSE(Start(std::string(kEngines) + "[window.device]\nIsDynamic=1\nDynamicLib=no_such_window.dll\n"));
}

TEST_F(GraphTest, WindowsLeftAtShutDownAreReported) {
  ASSERT_TRUE(Start(std::string(kEngines) + WindowEngineIni())) << evBaseError;
  EvWindow* extra = GetWindowMgr()->NewWindow("extra", 0, 0, 50, 50, true);
  ASSERT_NE(extra, nullptr);
  evBaseExit();
  m_started = false;
  EXPECT_TRUE(Logged("EvWindowMgr::Shutdown: 尚有窗口未被删除\n"));
  delete extra;
}

TEST_F(GraphTest, TheAbstractWindowClassMakesNothing) {
  ASSERT_TRUE(Start(kEngines)) << evBaseError;
  EXPECT_EQ(EvClassType::CreateInstanceByName("EvWindow"), nullptr);
  EXPECT_TRUE(Logged("Cannot instanciate abstract class EvWindow."));
}

// The graphics classes made by name: the abstract ones make nothing and say
// so, the others are made with their registered kind.
TEST_F(GraphTest, TheGraphicsClassesAreKnownByNameAndTheAbstractOnesMakeNothing) {
  ASSERT_TRUE(Start(kEngines)) << evBaseError;
  const struct {
    const char* name;
    const char* base;
    bool abstract;
  } cases[] = {{"EvWindow", "EvObject", true},     {"EvgDevice", "EvObject", true},
               {"EvWindowMgr", "EvEngine", false}, {"EvGraph", "EvEngine", false},
               {"EvWin32Window", "EvWindow", false}, {"EvFramework", "EvObject", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EvClassType* type = EvClassType::FindByName(c.name);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->GetBase(), nullptr);
    EXPECT_STREQ(type->GetBase()->GetName(), c.base);
    LogLines().clear();
    ev_base::EvObject* object = EvClassType::CreateInstanceByName(c.name);
    if (c.abstract) {
      EXPECT_EQ(object, nullptr);
      EXPECT_TRUE(Logged(std::string("Cannot instanciate abstract class ") + c.name + "."));
    } else {
      ASSERT_NE(object, nullptr);
      EXPECT_STREQ(object->GetClassType()->GetName(), c.name);
      EXPECT_TRUE(LogLines().empty());
    }
    delete object;
  }
}

TEST_F(GraphTest, DisplayAdaptersAreListedWithTheirModesDepthsAndRefreshRates) {
  std::vector<EvDisplayAdapter> adapters;
  EvEnumDisplayAdapters(adapters, false);
  ASSERT_EQ(adapters.size(), 1u);
  const EvDisplayAdapter& a = adapters[0];
  EXPECT_EQ(std::vector<uint8_t>(a.identifier, a.identifier + 16), std::vector<uint8_t>(16, 0));
  EXPECT_STREQ(a.description, "Null Display Adapter");
  EXPECT_STREQ(a.driverName, "\\\\.\\DISPLAY1");
  std::vector<std::pair<int, int>> sizes;
  for (const EvDisplayModeRecord& m : a.modes) {
    sizes.push_back({m.width, m.height});
    EXPECT_TRUE(m.depths.empty());
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}}));

  EvEnumDisplayAdapters(adapters, true);
  const EvDisplayModeRecord& m = adapters[0].modes[2];
  ASSERT_EQ(m.depths.size(), 2u);
  EXPECT_EQ(m.depths[0].bits, 16);
  EXPECT_EQ(m.depths[1].bits, 32);
  EXPECT_EQ(m.depths[1].refreshRates, (std::vector<int32_t>{60, 75}));
  // A callback without a list to fill goes on harmlessly.
  EXPECT_TRUE(EvEnumAdapterCallback(nullptr, "x", "\\\\.\\DISPLAY1", nullptr));
  EXPECT_TRUE(EvEnumModeCallback(nullptr, &adapters[0]));
}

}  // namespace window_engine_test
