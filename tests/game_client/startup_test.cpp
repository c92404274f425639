// Program entry and the client's start-up: the launcher check, an engine that
// does not start, each start-up step that fails with its line and without a
// shut-down, and a whole run that ends by its frame limit.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user_null.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_engine.h"
#include "base/core/ev_random.h"
#include "graph/evg_console.h"
#include "graph/evg_device.h"
#include "graph/window.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "support/call_log.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/camera.h"
#include "present/user_operation.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "shared/gs_task/traffic_manager.h"
#include "ui/evui_desktop.h"

namespace {

using clienttest::Put;

// "Caption|Text" of each message box of the last run.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

class StartupTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Boxes().clear();
    Put("client_engine.ini", clienttest::EngineIni(true));
    setenv("EV_CLIENT_FRAME_LIMIT", "5", 1);
  }
  void TearDown() override {
    unsetenv("EV_CLIENT_FRAME_LIMIT");
    unsetenv("EVPLAT_RES");
    ClientTest::TearDown();
  }
  // Runs the entry. Message boxes are written to the standard error (the
  // engine takes the box hook while it runs), so they are read from there.
  int Run(const char* commandLine) {
    fflush(stderr);
    const int saved = dup(2);
    const int file = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    int result = -1;
    try {
      result = WinMain(nullptr, nullptr, commandLine, 0);
    } catch (...) {
      fflush(stderr);
      dup2(saved, 2);
      close(saved);
      throw;
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::istringstream lines(clienttest::Read("stderr.txt"));
    for (std::string line; std::getline(lines, line);) {
      const size_t colon = line.find(": ");
      if (colon != std::string::npos && (line.compare(0, colon, "Error") == 0 || line.compare(0, colon, "Information") == 0))
        Boxes().push_back(line.substr(0, colon) + "|" + line.substr(colon + 2));
    }
    return result;
  }
};

TEST_F(StartupTest, WithoutTheLauncherMarkerTheLauncherIsStartedAndNothingElse) {
  EXPECT_EQ(Run("ra=10.0.0.1"), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Information|Please run [game.exe]");
  EXPECT_FALSE(clienttest::Exists("config.ini"));
  EXPECT_TRUE(CallLog().empty());
}

TEST_F(StartupTest, AnEngineThatDoesNotStartShowsItsErrorAndEnds) {
  std::remove("client_engine.ini");
  EXPECT_EQ(Run("tamrivel"), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].substr(0, 6), "Error|");
  EXPECT_GT(Boxes()[0].size(), 6u);
  EXPECT_FALSE(clienttest::Exists("config.ini"));
}

// Both random generators start from the time: the C library's and the
// engine's own (idle poses, random picks), which otherwise drew the same
// numbers every run.
TEST_F(StartupTest, BothRandomGeneratorsAreSeededWithTheTime) {
  std::remove("client_engine.ini");  // the run ends at the engine's start, drawing nothing
  EvSRand(12345);
  srand(12345);
  const time_t before = time(nullptr);
  EXPECT_EQ(Run("tamrivel"), 0);
  const time_t after = time(nullptr);
  const int engineNext = EvRand();
  const int libraryNext = rand();
  bool seeded = false;
  for (time_t t = before; t <= after && !seeded; ++t) {
    EvSRand(static_cast<uint32_t>(t));
    srand(static_cast<unsigned>(t));
    const int engine = EvRand();
    const int library = rand();
    seeded = engine == engineNext && library == libraryNext;
  }
  EXPECT_TRUE(seeded);
}

// The crash report goes to the address the launcher gives with "ra", and to
// this machine without one (one run of the entry per test, as in the other
// tests here).
class CrashAddressTest : public StartupTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(CrashAddressTest, TheCrashReportAddressComesFromTheCommandLineOrIsThisMachine) {
  const char* commandLine = GetParam().first;
  const char* address = GetParam().second;
  ResetCrashDumpForTest();
  EXPECT_EQ(Run(commandLine), 0);
  char line[256];
  ASSERT_TRUE(BuildCrashCommandLine(line, sizeof line, "x.dmp"));
  EXPECT_EQ(std::string(line).rfind(std::string(" -rp:") + address + ":8889:\"x.dmp\"", 0), 0u) << line;
  ResetCrashDumpForTest();
}

INSTANTIATE_TEST_SUITE_P(StartupTest, CrashAddressTest,
                         ::testing::Values(std::make_pair("TAMRIVEL", "127.0.0.1"),
                                           std::make_pair("TAMRIVEL;ra=10.0.0.5", "10.0.0.5")));

TEST_F(StartupTest, AWholeRunInitialisesTicksShutsDownAndSavesTheSettings) {
  // The first stage's login scene writes down that it started and drew.
  Put("local/common/loginsession/login.lua",
      "local function note(t) local f = io.open('scene.txt', 'a') f:write(t) f:close() end\n"
      "function OnStart() note('start ') end\n"
      "function OnAfterRender() note('render ') end\n"
      "function OnStop() note('stop') end\n");
  EvPlatNullClearCallLog();
  // The marker is matched whatever its case.
  EXPECT_EQ(Run("TAMRIVEL"), 0);
  // The first stage names the game and its version in the window's caption.
  const std::vector<std::string> windowCalls = EvPlatNullCallLog();
  EXPECT_NE(std::find(windowCalls.begin(), windowCalls.end(), "title \"test game | test game 1.2.1188.0 \""),
            windowCalls.end());
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  const std::vector<std::string>& calls = CallLog();
  auto index = [&](const std::string& call) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call) return static_cast<int>(i);
    return -1;
  };
  // The loading picture is made, drawn as one centred 512 by 512 fan, released.
  // The id is the device's next one: earlier runs in this process may have used some.
  std::string picture;
  for (const std::string& call : calls)
    if (call.rfind("Device::CreateTexture login_loading 0 1 1 0 0 -> ", 0) == 0) picture = call.substr(call.rfind(' ') + 1);
  ASSERT_FALSE(picture.empty());
  ASSERT_NE(picture, "0");
  const int draw = index("Device::DrawPrimitive 1 4 2 format 26");
  ASSERT_GE(draw, 0);
  const float cx = 1024 / 2.0f, cy = 768 / 2.0f;
  char expected[4][96];
  snprintf(expected[0], 96, "  vertex %g %g 0 1 FF303030 0.004 0.004", cx - 256, cy - 256);
  snprintf(expected[1], 96, "  vertex %g %g 0 1 FF303030 0.004 0.996", cx - 256, cy + 256);
  snprintf(expected[2], 96, "  vertex %g %g 0 1 FF303030 0.996 0.996", cx + 256, cy + 256);
  snprintf(expected[3], 96, "  vertex %g %g 0 1 FF303030 0.996 0.004", cx + 256, cy - 256);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[draw + 1 + i], expected[i]);
  EXPECT_GE(index("Device::BeginRenderParam stages 1 blend 0 texture " + picture + " op 1 alpha 1"), 0);
  EXPECT_GE(index("Device::ReleaseTexture " + picture), 0);
  // Then the first stage, ticks with the stage drawn, and the orderly end.
  EXPECT_EQ(clienttest::Read("scene.txt").compare(0, 13, "start render "), 0) << clienttest::Read("scene.txt");
  // The present system's shut-down lets its helpers go after the last frame.
  std::string numbers;
  for (const std::string& call : calls)
    if (call.rfind("Device::CreateTexture float_number.tga 0 1 1 0 0 -> ", 0) == 0)
      numbers = call.substr(call.rfind(' ') + 1);
  ASSERT_FALSE(numbers.empty());
  const int exit = index("Device::ReleaseTexture " + numbers);
  EXPECT_GT(exit, draw);
  // The frame limit keeps the last frame as one screenshot, taken after that
  // frame is drawn and before the shut-down.
  int saves = 0, save = -1, lastRender = -1;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("Device::SaveRenderTargetToFile screenshots/ScrnShot_", 0) == 0) ++saves, save = int(i);
    if (calls[i] == "gs_start Render") lastRender = int(i);
  }
  EXPECT_EQ(saves, 1);
  EXPECT_GT(save, lastRender);
  EXPECT_LT(save, exit);
  EXPECT_TRUE(clienttest::Exists("config.ini"));
  EXPECT_NE(clienttest::Read("config.ini").find("ServerIp = \"10.1.1.1\""), std::string::npos);
  EXPECT_TRUE(clienttest::Exists("misc/account"));
  EXPECT_TRUE(clienttest::Exists("screenshots"));
  EXPECT_EQ(GetGameClient(), nullptr);
  EXPECT_EQ(GetNetPacket(), nullptr);
}

// One failing start-up step: what breaks it, and the line it leaves.
struct FailingStep {
  const char* what;
  void (*arrange)();
  const char* line;  // "" for a step that fails without a line of its own
};

const FailingStep kFailingSteps[] = {
    {"no UI script", [] { std::remove("script/ui_script.lua"); }, "ERRO [CGameClient::DoInit] Init ScriptRegMgr Error!\n"},
    {"no client_game.ini", [] { std::remove("client_game.ini"); }, "ERRO load client_game.ini FAILED\n"},
    {"no localisation ini", [] { std::remove("local/local_and_language.ini"); }, "ERRO load local/local_and_language.ini failed!\n"},
    {"no common settings", [] { std::remove("local/chs/config/client_user_common.ini"); },
     "ERRO local/chs/config/client_user_common.ini FAILED\n"},
    {"unknown game system", [] { Put("client_game.ini", "[game system]\nx = \"NoSuchSystem\"\n"); },
     "ERRO create game system failed, x = NoSuchSystem\n"},
    {"no special settings", [] { std::remove("local/chs/game_special.ini"); }, "ERRO Can not find the game special file.\r\n"},
    {"a fare grid with a row but no station",
     [] { Put("local/common/traffic/traffic_fare.csv", "station\nA,0\n"); }, "ERRO 初始化交通路线失败"},
    {"present fails", [] { CCamera::s_bFailInit = true; }, "ERRO 初始化显示系统失败\n"},
    {"no configuration script", [] { std::remove("local/common/game_client_config.lua"); },
     "ERRO GameClient Init FAILED! Load game_client_config.lua ERROR!\n"},
};

TEST_F(StartupTest, EachFailingStartUpStepLogsItsLineAndSkipsTheLoopAndTheShutDown) {
  for (const FailingStep& step : kFailingSteps) {
    SCOPED_TRACE(step.what);
    TearDown();
    SetUp();
    step.arrange();
    // The client's own lines reach the log file of the run.
    EXPECT_EQ(Run("tamrivel"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Error|Client init failed");
    const std::string log = clienttest::Read(std::string("log/") + [] {
      std::string newest;
      for (const auto& e : std::filesystem::directory_iterator("log")) newest = e.path().filename().string();
      return newest;
    }());
    if (*step.line) {
      EXPECT_NE(log.find(step.line + 5), std::string::npos) << log;
    }
    EXPECT_NE(log.find("client init failed"), std::string::npos) << log;
    EXPECT_FALSE(clienttest::Exists("config.ini"));
    EXPECT_TRUE(Calls("Uninit").empty());
  }
}

// A start-up that stops after the present system took the number texture
// never runs the client's shut-down; the texture still goes back to its
// device before the engine takes that device down, so the next start does
// not hand it to a freed one.
TEST_F(StartupTest, AStartUpThatStopsLateGivesTheNumberTextureBackToItsDevice) {
  std::remove("local/common/game_client_config.lua");
  EXPECT_EQ(Run("tamrivel"), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  const std::vector<std::string> made = Calls("Device::CreateTexture float_number.tga");
  ASSERT_EQ(made.size(), 1u);
  const std::string id = made[0].substr(made[0].rfind("-> ") + 3);
  EXPECT_EQ(Calls("Device::ReleaseTexture " + id).size(), 1u);
  EXPECT_TRUE(Calls("Uninit").empty());
}

TEST_F(StartupTest, AMissingCursorResourceStopsStartUpWithItsAssertion) {
  std::filesystem::create_directories("empty_res");
  // The UI engine starts on the fonts; only the cursors are missing.
  std::filesystem::copy_file(EV_CLIENT_DIR "/../platform/res/fonts.ini", "empty_res/fonts.ini");
  setenv("EVPLAT_RES", "empty_res", 1);
  std::string thrown;
  try {
    Run("tamrivel");
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("m_ahCursor[game_cursor_none] != NULL"), std::string::npos) << thrown;
  evBaseExit();
}

// Stands last in the engine list of a run through the entry and plays the
// hand on the main window, one step a frame: a move with no button (the
// pointer's shape is first taken away), a press with a drag out of the
// window, the release, then the close button. It notes what the client saw.
class WindowOptionProbe : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(WindowOptionProbe)

 public:
  WindowOptionProbe() { strcpy(m_szName, "probe"); }
  ~WindowOptionProbe() override { FreeAllSubscriptions(this); }
  bool Init(ev_base::EvIni&) override { return true; }
  void Shutdown() override { FreeAllSubscriptions(this); }
  bool WantsTick() override { return true; }
  void OnClose() { ++s_closes; }
  void Tick(int) override {
    ev_graph::EvWindow* window = ev_graph::GetFirstWindow();
    // The hand waits for the started client, and gives the window a few
    // ticks to take in each step.
    if (!GetGameClient() || !GetGameClient()->IsInitialized() || !window || s_wait++ % 5 != 0) return;
    const HWND hwnd = window->GetHandle();
    CGameCursor* cursor = GetGameCursor();
    switch (s_frames++) {
      case 0:
        GetEventBroadcast()->Subscribe(&g_evWndClose, this, EV_HANDLER(&WindowOptionProbe::OnClose));
        ::SetCursor(nullptr);
        EvPlatNullMouseMove(hwnd, 300, 200);
        break;
      case 1:
        s_gameCursorBack = GetCursor() != nullptr && GetCursor() == cursor->GetCursorOf(cursor->GetCurrentKind());
        s_moveSeen = ui::EvUiGetDesktop().GetMouseX() == 300 && ui::EvUiGetDesktop().GetMouseY() == 200;
        EvPlatNullMouseButton(hwnd, 0, true, 300, 200);
        EvPlatNullMouseMove(hwnd, 1500, 200);
        break;
      case 2:
        s_capturedWhileHeld = GetCapture() == hwnd;
        EvPlatNullMouseButton(hwnd, 0, false, 1500, 200);
        break;
      case 3:
        s_releasedAfter = GetCapture() == nullptr;
        EvPlatNullClose(hwnd);
        break;
      default:
        break;
    }
  }
  static void Reset() {
    s_frames = s_closes = s_wait = 0;
    s_gameCursorBack = s_moveSeen = s_capturedWhileHeld = s_releasedAfter = false;
  }
  static int s_frames, s_closes, s_wait;
  static bool s_gameCursorBack, s_moveSeen, s_capturedWhileHeld, s_releasedAfter;
};
EV_OBJECT_IMPLEMENT(WindowOptionProbe, ev_base::EvEngine, 0, nullptr)
int WindowOptionProbe::s_frames = 0;
int WindowOptionProbe::s_closes = 0;
int WindowOptionProbe::s_wait = 0;
bool WindowOptionProbe::s_gameCursorBack = false;
bool WindowOptionProbe::s_moveSeen = false;
bool WindowOptionProbe::s_capturedWhileHeld = false;
bool WindowOptionProbe::s_releasedAfter = false;

// The entry switches on the main window's four options: the client hears
// the pointer move and asks for its own cursor, the window keeps the mouse
// while a button is held, and the close button becomes the "wnd_close"
// event, which the login screen answers by quitting in good order.
TEST_F(StartupTest, TheMainWindowTellsTheClientOfMovesCursorsAndTheCloseButtonAndKeepsADraggedMouse) {
  std::string ini = clienttest::EngineIni(true);
  const std::string ui = "ui = \"local,EvUi\"\n";
  ASSERT_NE(ini.find(ui), std::string::npos);
  ini.insert(ini.find(ui) + ui.size(), "probe = \"local,WindowOptionProbe\"\n");
  Put("client_engine.ini", ini);
  setenv("EV_CLIENT_FRAME_LIMIT", "600", 1);
  WindowOptionProbe::Reset();
  try {
    EXPECT_EQ(Run("tamrivel"), 0);
  } catch (const char* text) {
    FAIL() << text;
  }
  EXPECT_TRUE(WindowOptionProbe::s_moveSeen) << "the move reaches the client";
  EXPECT_TRUE(WindowOptionProbe::s_gameCursorBack) << "the window asks for the game's cursor";
  EXPECT_TRUE(WindowOptionProbe::s_capturedWhileHeld) << "the drag keeps the mouse";
  EXPECT_TRUE(WindowOptionProbe::s_releasedAfter);
  EXPECT_EQ(WindowOptionProbe::s_closes, 1);
  // The client's answer ends the run at once, far short of its frame limit.
  EXPECT_LE(WindowOptionProbe::s_frames, 6);
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_TRUE(clienttest::Exists("config.ini")) << "the orderly shut-down saved the settings";
}

// Stands last in the engine list of a run through the entry: on the first
// frame it presses Control with the console key on the main window, then
// notes each frame whether the client's console is open and how far its panel
// has slid out.
class ConsoleKeyProbe : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(ConsoleKeyProbe)

 public:
  ConsoleKeyProbe() { strcpy(m_szName, "probe"); }
  bool Init(ev_base::EvIni&) override { return true; }
  void Shutdown() override {}
  bool WantsTick() override { return true; }
  void Tick(int) override {
    CGameClient* client = GetGameClient();
    ev_graph::EvWindow* window = ev_graph::GetFirstWindow();
    if (!client || !window) return;
    if (s_frames++ == 0) {
      const HWND hwnd = window->GetHandle();
      EvPlatNullKey(hwnd, VK_LCONTROL, true);
      EvPlatNullKeyPress(hwnd, 0xC0);
      EvPlatNullKey(hwnd, VK_LCONTROL, false);
      return;
    }
    s_seen.push_back(std::string(client->IsConsoleOpen() ? "open " : "closed ") +
                     std::to_string(ev_graph::EvGetConsoleState().step));
  }
  static int s_frames;
  static std::vector<std::string> s_seen;
};
EV_OBJECT_IMPLEMENT(ConsoleKeyProbe, ev_base::EvEngine, 0, nullptr)
int ConsoleKeyProbe::s_frames = 0;
std::vector<std::string> ConsoleKeyProbe::s_seen;

// The console flag file decides whether Control with the console key opens
// the console over the running client.
TEST_F(StartupTest, TheConsoleFlagFileLetsControlWithTheConsoleKeyOpenTheConsole) {
  std::string ini = clienttest::EngineIni(true);
  const std::string ui = "ui = \"local,EvUi\"\n";
  ASSERT_NE(ini.find(ui), std::string::npos);
  ini.insert(ini.find(ui) + ui.size(), "probe = \"local,ConsoleKeyProbe\"\n");
  for (bool flagged : {false, true}) {
    SCOPED_TRACE(flagged ? "with the flag file" : "without it");
    // Each run through the entry needs a fresh process state.
    TearDown();
    SetUp();
    Put("client_engine.ini", ini);
    setenv("EV_CLIENT_FRAME_LIMIT", "8", 1);
    ev_graph::EvResetConsoleState();
    if (flagged) Put("_hdump_cflags.txt", "");
    ConsoleKeyProbe::s_frames = 0;
    ConsoleKeyProbe::s_seen.clear();
    try {
      EXPECT_EQ(Run("tamrivel"), 0);
    } catch (const char* text) {
      FAIL() << text;
    }
    ASSERT_GE(ConsoleKeyProbe::s_seen.size(), 3u);
    const std::string last = ConsoleKeyProbe::s_seen.back();
    if (flagged) {
      // Open from the frame after the key; the panel grows a step a frame.
      EXPECT_EQ(last.compare(0, 5, "open "), 0) << last;
      EXPECT_GT(ev_graph::EvGetConsoleState().step, 1);
    } else {
      EXPECT_EQ(last, "closed 0");
      EXPECT_EQ(ev_graph::EvGetConsoleState().step, 0);
    }
  }
  std::remove("_hdump_cflags.txt");
  ev_graph::EvResetConsoleState();
}

}  // namespace
