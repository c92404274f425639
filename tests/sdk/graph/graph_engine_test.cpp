#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "graph_test_support.h"

using namespace graphtest;
using ev_graph::EvFramework;
using ev_graph::EvGraph;
using ev_graph::EvWindow;
using ev_graph::GetFirstWindow;
using Lines = std::vector<std::string>;

namespace {

const char kTap[] = "[base.engine]\ntap=local,GraphLogTap\n";

std::string LibraryPath() { return std::string(EV_TEST_BINARY_DIR) + "/ev_graph_testlib.dll"; }

// Window engine, then graph engine, with a main window and an auto-created device.
std::string FullIni(const char* device = "[graph.device]\nClassName=TestDevice\nFramework=TestFramework\nAutoCreate=1\n") {
  return std::string(kTap) + "window=local,EvWindowMgr\ngraph=local,EvGraph\n" + WindowEngineIni() + device;
}

EvGraph* Graph() { return static_cast<EvGraph*>(EvGetBase()->FindEngine("Graph")); }

bool Logged(const std::string& line) {
  return std::find(LogLines().begin(), LogLines().end(), line) != LogLines().end();
}

// The calls from the first that starts with prefix on.
Lines From(const std::string& prefix) {
  Lines out;
  bool on = false;
  for (const std::string& c : Calls()) {
    on = on || c.rfind(prefix, 0) == 0;
    if (on) out.push_back(c);
  }
  return out;
}

// Counts base ticks.
class TickCounter : public ev_base::EvObject {
 public:
  void OnTickBegin() { Calls().push_back("EngineTickBegin"); }
};

}  // namespace

TEST_F(GraphTest, TheGraphEngineStartsDeviceAndFrameworkInOrder) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EXPECT_EQ(Calls(), (Lines{"OnDeviceInit", "CreateDevice", "OnDeviceCreate", "OnDeviceReset",
                            "OnInit window=1 published=1"}));
  ASSERT_NE(Graph(), nullptr);
  EXPECT_EQ(EvGraph_GetDevice(), Graph()->GetDevice());
  EXPECT_EQ(EvGraph_GetDeviceChecked(), Graph()->GetDevice());
  EvFramework* fw = Graph()->GetFramework();
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->GetWindow(), GetFirstWindow());
  EXPECT_EQ(fw->GetDevice(), Graph()->GetDevice());
}

TEST_F(GraphTest, TheGraphEngineBeforeTheWindowEngineLeavesTheFrameworkWithoutAWindow) {
  const std::string ini = std::string(kTap) + "graph=local,EvGraph\nwindow=local,EvWindowMgr\n" + WindowEngineIni() +
                          "[graph.device]\nClassName=TestDevice\nFramework=TestFramework\n";
  ASSERT_TRUE(Start(ini)) << evBaseError;
  EXPECT_EQ(Graph()->GetFramework()->GetWindow(), nullptr);
  // Without AutoCreate the device waits for an explicit creation.
  EXPECT_FALSE(Graph()->GetDevice()->IsCreated());
  Calls().clear();
  ASSERT_TRUE(Graph()->CreateDevice(GetFirstWindow()));
  EXPECT_EQ(Graph()->GetFramework()->GetWindow(), GetFirstWindow());
  EXPECT_EQ(Calls(), (Lines{"CreateDevice", "OnDeviceCreate", "OnDeviceReset", "OnInit window=1 published=1"}));
}

TEST_F(GraphTest, AutoCreateWithTheWindowEngineAfterTheGraphEngineFailsStartUp) {
  const std::string ini = std::string(kTap) + "graph=local,EvGraph\nwindow=local,EvWindowMgr\n" + WindowEngineIni() +
                          "[graph.device]\nClassName=TestDevice\nFramework=TestFramework\nAutoCreate=1\n";
  EXPECT_FALSE(Start(ini));
  EXPECT_STREQ(evBaseError, "Startup engine [Graph] failed.");
  EXPECT_EQ(EvGraph_GetDevice(), nullptr);
  EXPECT_TRUE(std::find(Calls().begin(), Calls().end(), "~TestDevice") != Calls().end());
}

struct StartFailure {
  const char* label;
  std::string device;
  const char* line;
};

TEST_F(GraphTest, GraphStartUpFailuresLogTheirLineAndFail) {
  const std::string lib = LibraryPath();
  const StartFailure cases[] = {
      {"no section: the default class is not registered", "", "Create class 'EvDeviceInst' failed\n"},
      {"unknown class", "[graph.device]\nClassName=NoSuchDevice\n", "Create class 'NoSuchDevice' failed\n"},
      {"a class that is no device", "[graph.device]\nClassName=NotAnything\n", "Create class 'NotAnything' failed\n"},
      {"abstract device", "[graph.device]\nClassName=EvgDevice\n", "Create class 'EvgDevice' failed\n"},
      {"framework that is no framework", "[graph.device]\nClassName=TestDevice\nFramework=NotAnything\n",
       "Create framework 'NotAnything' failed, class not found\n"},
      {"unknown framework", "[graph.device]\nClassName=TestDevice\nFramework=Nope\n",
       "Create framework 'Nope' failed, class not found\n"},
      {"library whose function makes nothing",
       "[graph.device]\nIsDynamic=true\nDynamicLib=\"" + lib + "\"\nCreateFunc=EvTestCreateNoDevice\n",
       nullptr},
      {"library without its creation function",
       "[graph.device]\nIsDynamic=true\nDynamicLib=\"" + lib + "\"\nCreateFunc=NoSuchFunction\n", nullptr},
      {"missing library", "[graph.device]\nIsDynamic=true\nDynamicLib=no_such_device.dll\n", nullptr},
  };
  for (const StartFailure& c : cases) {
    SetUp();
    EXPECT_FALSE(Start(FullIni(c.device.c_str()))) << c.label;
    EXPECT_STREQ(evBaseError, "Startup engine [Graph] failed.") << c.label;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.label;
    } else if (std::string(c.label).find("makes nothing") != std::string::npos) {
      EXPECT_TRUE(Logged("Create device [" + lib + "] failed from DLL\n")) << c.label;
    }
    EXPECT_EQ(EvGraph_GetDevice(), nullptr) << c.label;
    TearDown();
  }
}

TEST_F(GraphTest, ADeviceFromALibraryWorksLikeOneByClassName) {
  const std::string device = "[graph.device]\nIsDynamic=1\nDynamicLib=\"" + LibraryPath() +
                             "\"\nCreateFunc=EvTestCreateDevice\nFramework=TestFramework\nAutoCreate=1\n";
  ASSERT_TRUE(Start(FullIni(device.c_str()))) << evBaseError;
  EXPECT_TRUE(Graph()->m_bDynamic);
  ASSERT_NE(EvGraph_GetDevice(), nullptr);
  EXPECT_STREQ(EvGraph_GetDevice()->GetClassType()->GetName(), "TestDevice");
}

TEST_F(GraphTest, AFrameworkThatRefusesToStartFailsStartUpAfterThePublishing) {
  TestFramework::s_initResult = false;
  EXPECT_FALSE(Start(FullIni()));
  EXPECT_EQ(From("OnInit"), (Lines{"OnInit window=1 published=1", "textures.ReleaseAll", "DestroyDevice",
                                   "OnDeviceDestroy", "OnDeviceShutdown", "~TestDevice"}));
  EXPECT_EQ(EvGraph_GetDevice(), nullptr);
}

TEST_F(GraphTest, WithoutAFrameworkTheDeviceRunsAlone) {
  ASSERT_TRUE(Start(FullIni("[graph.device]\nClassName=TestDevice\n"))) << evBaseError;
  EXPECT_EQ(Graph()->GetFramework(), nullptr);
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(GraphTest, OneFrameIsOneWindowTickOneBaseTickAndTheRenderEventsInOrder) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  TickCounter counter;
  GetEventBroadcast()->Subscribe(&g_evEngineTickBegin, &counter, EV_HANDLER(&TickCounter::OnTickBegin));
  Calls().clear();
  EvWindow* w = GetFirstWindow();
  // A close waits behind two idle passes' worth of nothing: the loop runs
  // frames until the limit, then stops.
  w->MessageLoop(1);
  ASSERT_GE(Calls().size(), 8u);
  const Lines frame = {"EngineTickBegin", "Tick", "OnFrameMove 0.016", "RenderScene", "Clear 1 1 3030A030",
                       "OnRenderBegin", "OnRenderScene", "OnRenderEnd"};
  ASSERT_EQ(Calls().size() % frame.size(), 0u);
  for (size_t i = 0; i < Calls().size(); ++i) EXPECT_EQ(Calls()[i], frame[i % frame.size()]) << i;
}

TEST_F(GraphTest, WithoutADeviceTheFrameworkRendersNothingAtTheTickEnd) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvFramework* framework = Graph()->GetFramework();
  ASSERT_NE(framework, nullptr);
  ev_graph::EvgDevice* device = framework->GetDevice();
  ASSERT_NE(device, nullptr);
  TickCounter counter;
  GetEventBroadcast()->Subscribe(&g_evEngineTickBegin, &counter, EV_HANDLER(&TickCounter::OnTickBegin));
  Calls().clear();
  EvGetBase()->Tick();
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "RenderScene"), Calls().end()) << "with its device";
  framework->SetDevice(nullptr);
  Calls().clear();
  EvGetBase()->Tick();
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "EngineTickBegin"), Calls().end());
  EXPECT_EQ(std::find(Calls().begin(), Calls().end(), "RenderScene"), Calls().end());
  framework->SetDevice(device);
}

TEST_F(GraphTest, ATextureIdHolderReleasesWhatItHeldBeforeItCreates) {
  ev_graph::EvgTextureId held;
  held.Set(7);
  EXPECT_EQ(held.Create("grass", 0, false, 1, 0, true), 0u) << "no device: nothing to create on";
  EXPECT_EQ(held.Get(), 0u);
  // Two texture files the device's manager can find (made lazily, never read).
  const std::string dir = "/tmp/evg_texture_id_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const char* name : {"grass", "stone"}) std::ofstream(dir + "/" + name + ".bmp") << "BM";
  ASSERT_TRUE(Start(FullIni() + "[graph.texture.path]\ndir=\"" + dir + "\"\n")) << evBaseError;
  held.Set(7);
  Calls().clear();
  const uint32_t first = held.Create("grass", 0, false, 1, 0, true);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(held.Get(), first);
  EXPECT_EQ(Calls(), (Lines{"textures.Release 7"}));
  Calls().clear();
  const uint32_t second = held.Create("stone", 0, false, 1, 0, true);
  EXPECT_NE(second, first);
  EXPECT_EQ(held.Get(), second);
  EXPECT_EQ(Calls(), (Lines{"textures.Release " + std::to_string(first)}));
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST_F(GraphTest, ClosingTheWindowEndsTheLoopWithExitCodeZero) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvWindow* w = GetFirstWindow();
  ASSERT_TRUE(EvPlatNullClose(w->GetHandle()));
  Calls().clear();
  EXPECT_EQ(w->MessageLoop(0), 0);
  EXPECT_EQ(Calls(), (Lines{"OnWindowDestroy"}));
  EXPECT_FALSE(IsWindow(w->GetHandle()));
}

TEST_F(GraphTest, WithTheCloseEventTheCloseButtonRaisesWndCloseAndTheWindowStays) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  int closes = 0;
  struct Listener : ev_base::EvObject {
    int* count;
    void OnClose() { ++*count; }
  } listener;
  listener.count = &closes;
  GetEventBroadcast()->Subscribe(&g_evWndClose, &listener, EV_HANDLER(&Listener::OnClose));
  EvWindow* w = GetFirstWindow();
  w->m_bCloseEvent = true;
  ASSERT_TRUE(EvPlatNullClose(w->GetHandle()));
  Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindow(w->GetHandle()));
}

TEST_F(GraphTest, AQuitMessageWaitingAtTheStartEndsTheLoopAtOnce) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  PostQuitMessage(9);
  Calls().clear();
  EXPECT_EQ(GetFirstWindow()->MessageLoop(0), 9);
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(GraphTest, ScriptedInputReachesTheFrameworkWithItsExactArguments) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvWindow* w = GetFirstWindow();
  HWND hwnd = w->GetHandle();
  w->m_bMouseMoveEvent = true;
  w->m_bCaptureMouse = true;
  w->m_bCursorEvent = true;
  Calls().clear();
  EvPlatNullMouseMove(hwnd, 10, 20);
  EvPlatNullMouseButton(hwnd, 0, true, 30, 40);
  EvPlatNullMouseMove(hwnd, 35, 47);
  EvPlatNullMouseButton(hwnd, 0, false, 36, 48);
  EvPlatNullWheel(hwnd, 2, 5, 6);
  EvPlatNullKeyPress(hwnd, 'A', u'a');
  EvPlatNullType(hwnd, u"中");
  Pump();
  EXPECT_EQ(Calls(), (Lines{"OnSetCursor", "OnMouseMove 10 20 10 20", "OnSetCursor", "OnLButtonDown 30 40",
                            "OnSetCursor", "OnLDrag 35 47 5 7", "OnLButtonUp 36 48", "OnMouseWheel 240 5 6", "OnKeyDown 41",
                            "OnChar 61", "OnKeyUp 41", "OnChar D6", "OnChar D0"}));
  // The drag captured the mouse and the release let it go.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GraphTest, TheSecondPressOfADoubleClickIsAPressToo) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  HWND hwnd = GetFirstWindow()->GetHandle();
  Calls().clear();
  // The main window's class takes double clicks: the second quick press of
  // each button comes as a double-click message.
  for (int button : {0, 1, 2}) {
    EvPlatNullMouseButton(hwnd, button, true, 30, 40);
    EvPlatNullMouseButton(hwnd, button, false, 30, 40);
    EvPlatNullMouseButton(hwnd, button, true, 31, 41);
    EvPlatNullMouseButton(hwnd, button, false, 31, 41);
  }
  Pump();
  Lines pressed;
  for (const std::string& call : Calls())
    if (call.find("ButtonDown") != std::string::npos || call.find("ButtonUp") != std::string::npos)
      pressed.push_back(call);
  EXPECT_EQ(pressed, (Lines{"OnLButtonDown 30 40", "OnLButtonUp 30 40", "OnLButtonDown 31 41", "OnLButtonUp 31 41",
                            "OnRButtonDown 30 40", "OnRButtonUp 30 40", "OnRButtonDown 31 41", "OnRButtonUp 31 41",
                            "OnMButtonDown 30 40", "OnMButtonUp 30 40", "OnMButtonDown 31 41", "OnMButtonUp 31 41"}));
}

TEST_F(GraphTest, AResizeDragRaisesOneSizeAfterTheDeviceAdapted) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  HWND hwnd = GetFirstWindow()->GetHandle();
  Calls().clear();
  ASSERT_TRUE(EvPlatNullResizeDrag(hwnd, {SIZE{330, 210}, SIZE{400, 300}}));
  Pump();
  EXPECT_EQ(Calls(), (Lines{"OnActivate 1", "OnActivate 1", "OnWindowResized", "OnWindowSize 400 300"}));
  // A drag back to the same size raises nothing.
  Calls().clear();
  ASSERT_TRUE(EvPlatNullResizeDrag(hwnd, {SIZE{500, 300}, SIZE{400, 300}}));
  Pump();
  EXPECT_EQ(Calls(), (Lines{"OnActivate 1", "OnActivate 1"}));
}

TEST_F(GraphTest, MinimisingDeactivatesAndRestoringActivates) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvWindow* w = GetFirstWindow();
  Calls().clear();
  EvPlatNullMinimize(w->GetHandle(), true);
  Pump();
  EXPECT_FALSE(w->m_bActive);
  EvPlatNullMinimize(w->GetHandle(), false);
  Pump();
  EXPECT_TRUE(w->m_bActive);
  EXPECT_EQ(Calls(), (Lines{"OnActivate 0", "OnActivate 1"}));
}

// The loop's pauses, counted rather than timed: over a run of 300 ms a pass
// that pauses 100 ms can tick at most four times (machine load only makes
// it fewer), where a loop without the pause ticks thousands of times.
TEST_F(GraphTest, AnInactiveWindowAndAFrameIntervalPauseTheLoopBetweenTicks) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvWindow* w = GetFirstWindow();
  auto ticks = [] { return std::count(Calls().begin(), Calls().end(), std::string("Tick")); };
  struct Case {
    const char* what;
    bool active;
    uint32_t frameInterval;
  };
  const Case cases[] = {{"inactive: 100 ms every pass", false, 0}, {"a frame interval of 100 ms", true, 100}};
  for (const Case& c : cases) {
    w->m_bActive = c.active;
    w->m_dwFrameInterval = c.frameInterval;
    Calls().clear();
    w->MessageLoop(300);
    EXPECT_GE(ticks(), 1) << c.what;
    EXPECT_LE(ticks(), 5) << c.what;
  }
  w->m_bActive = true;
  w->m_dwFrameInterval = 0;
}

struct ConsoleStep {
  const char* label;
  int vk;
  bool control;
  Lines expected;
  bool openAfter;
};

TEST_F(GraphTest, TheConsoleSwitchStandsInFrontOfTheKeyboardHandlers) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvFramework* fw = Graph()->GetFramework();
  HWND hwnd = GetFirstWindow()->GetHandle();
  const ConsoleStep disabled = {"disabled: Control+0xC0 is a key", 0xC0, true,
                                {"OnKeyDown C0", "OnKeyUp C0"}, false};
  const ConsoleStep steps[] = {
      {"0xC0 alone is a key", 0xC0, false, {"OnKeyDown C0", "OnKeyUp C0"}, false},
      {"Control+0xC0 opens", 0xC0, true, {}, true},
      {"keys and characters are the console's", 'A', false, {}, true},
      {"Control+0xC0 closes", 0xC0, true, {"OnKeyUp C0"}, false},
      {"keys reach the application again", 'B', false, {"OnKeyDown 42", "OnChar 62", "OnKeyUp 42"}, false},
  };
  auto press = [&](const ConsoleStep& s) {
    if (s.control) EvPlatNullKey(hwnd, VK_LCONTROL, true);
    EvPlatNullKeyPress(hwnd, s.vk, s.vk >= 'A' && s.vk <= 'Z' ? static_cast<char16_t>(s.vk + 32) : 0);
    if (s.control) EvPlatNullKey(hwnd, VK_LCONTROL, false);
    Calls().clear();
    Pump();
    Lines seen;
    for (const std::string& c : Calls())
      if (c != "OnKeyDown 11" && c != "OnKeyUp 11") seen.push_back(c);
    EXPECT_EQ(seen, s.expected) << s.label;
    EXPECT_EQ(fw->IsConsoleOpen(), s.openAfter) << s.label;
  };
  press(disabled);
  fw->m_bConsoleEnabled = true;
  for (const ConsoleStep& s : steps) press(s);
  EXPECT_EQ(fw->m_pConsoleLog->GetName(), "InGameConsole");
}

TEST_F(GraphTest, ShutDownTellsTheFrameworkWhileTheDeviceExistsAndAgainAfterIt) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  Calls().clear();
  evBaseExit();
  m_started = false;
  EXPECT_EQ(Calls(), (Lines{"OnShutdown published=1", "textures.ReleaseAll", "DestroyDevice", "OnDeviceDestroy",
                            "OnDeviceShutdown", "~TestDevice", "OnExit published=0"}));
  EXPECT_EQ(EvGraph_GetDevice(), nullptr);
  EXPECT_EQ(GetFirstWindow(), nullptr);
  EXPECT_EQ(ev_graph::GetWindowMgr(), nullptr);
}

TEST_F(GraphTest, DeviceLossAndResetReachTheFramework) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  Calls().clear();
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  device->FireDeviceLost();
  device->FireDeviceReset();
  device->m_iClearDepthAfterRender = 1;
  device->RenderScene();
  EXPECT_EQ(Calls(), (Lines{"OnDeviceLost", "OnDeviceReset", "RenderScene", "Clear 1 1 3030A030", "OnRenderBegin",
                            "OnRenderScene", "OnRenderEnd", "OnRenderClearZ"}));
}

TEST_F(GraphTest, TheDeviceAccessorAssertsBeforeADeviceExists) {
  EXPECT_EQ(EvGraph_GetDevice(), nullptr);
  std::string thrown;
  try {
    EvGraph_GetDeviceChecked();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("没有初始化图形引擎"), std::string::npos) << thrown;
}

TEST_F(GraphTest, ShutDownAndCreateDeviceWithoutADeviceAreAssertions) {
  for (int which = 0; which < 2; ++which) {
    EvGraph graph;
    std::string thrown;
    try {
      if (which == 0)
        graph.Shutdown();
      else
        graph.CreateDevice(nullptr);
    } catch (const char* text) {
      thrown = text;
    }
    EXPECT_NE(thrown.find("Assert: m_pGraphDevice!=NULL\n"), std::string::npos) << which << ": " << thrown;
  }
}

TEST_F(GraphTest, CreatingTheDeviceTwiceIsReportedAndStillSucceeds) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  Calls().clear();
  EXPECT_TRUE(EvGraph_GetDevice()->Create(GetFirstWindow()));
  EXPECT_EQ(Calls(), Lines{});
  EXPECT_TRUE(Logged("重复初始化Device '已经初始化'\n"));
}

struct CommandCase {
  const char* line;
  Lines output;
};

TEST_F(GraphTest, GstatSwitchesAStatisticWithTwoArgumentsAndAlwaysPrintsItsUsage) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  const char* usage = " gstat [option] [on/off]\n   option = [fps/vmem/vbuf/render/tex/coll/mem/file/all";
  const CommandCase cases[] = {
      {"gstat fps on", {" set OK!", usage}},
      {"gstat fps TRUE", {" set OK!", usage}},
      {"gstat vmem off", {" set FAILED!", usage}},
      {"gstat", {usage}},
      {"gstat fps", {usage}},
      {"gstat fps on now", {usage}},
  };
  ev_base::SmartPtr<ev_base::EvLog> out(new ev_base::EvLog("out"));
  std::vector<std::string> lines;
  struct Keep : ev_base::EvLogOutput {
    std::vector<std::string>* lines;
    Keep(std::vector<std::string>* l) : ev_base::EvLogOutput("keep"), lines(l) {}
    void DoAppend(const EvLogEvent& e) override { lines->push_back(e.m_message); }
  };
  out->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Keep(&lines)));
  for (const CommandCase& c : cases) {
    lines.clear();
    Calls().clear();
    EXPECT_TRUE(EvGetBase()->ExecuteCommand(c.line, out)) << c.line;
    EXPECT_EQ(lines, c.output) << c.line;
  }
  Calls().clear();
  EXPECT_TRUE(EvGetBase()->ExecuteCommand("gstat fps 1", out));
  EXPECT_EQ(Calls(), (Lines{"EnableStat fps 1"}));
  Calls().clear();
  EXPECT_TRUE(EvGetBase()->ExecuteCommand("dumptex", out));
  EXPECT_EQ(Calls(), (Lines{"textures.Dump 1"}));
}

// The device's display slots on the null display: a switch to what is in
// force does nothing; the full-screen window changes the desktop mode (with
// no frequency asked for a refresh of 0) and going back restores it once.
TEST_F(GraphTest, DisplaySlotSwitchesChangeAndRestoreTheDesktopModeOnce) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->GetDisplaySlot(0).valid);
  ASSERT_TRUE(device->GetDisplaySlot(1).valid);
  EXPECT_FALSE(device->GetDisplaySlot(2).valid);
  EXPECT_EQ(device->GetSlotWindow(0), GetFirstWindow());
  EXPECT_EQ(device->GetSlotWindow(7), GetFirstWindow()) << "an index outside the slots reads slot 0";
  EXPECT_EQ(device->GetDisplaySlot(1).style, 0x92800000u);
  HWND hwnd = GetFirstWindow()->GetHandle();
  device->m_iDisplayWidth = 320;
  device->m_iDisplayHeight = 200;
  device->m_iDisplayBits = 32;
  device->m_iDisplayRefresh = 60;
  auto displayLines = [] {
    Lines out;
    for (const std::string& l : EvPlatNullCallLog())
      if (l.rfind("display ", 0) == 0) out.push_back(l);
    return out;
  };

  // The slot and mode in force: true, and neither the window nor the desktop moves.
  EvPlatNullClearCallLog();
  Calls().clear();
  EXPECT_TRUE(device->SwitchDisplayMode(0, 320, 200, 32, 60));
  EXPECT_TRUE(EvPlatNullCallLog().empty());
  EXPECT_TRUE(Calls().empty());

  // A slot that was never set up: nothing at all.
  EXPECT_FALSE(device->SwitchDisplayMode(2, 800, 600, 32, 60));
  EXPECT_EQ(device->m_iCurrentSlot, 0);
  EXPECT_TRUE(displayLines().empty());

  // To the full-screen window with a refresh of 0.
  LogLines().clear();
  device->SwitchDisplayMode(1, 800, 600, 32, 0);
  EXPECT_EQ(device->m_iCurrentSlot, 1);
  EXPECT_TRUE(Logged("EvgDevice: 切换分辨率 800x600x32x0.\n"));
  // Without a frequency the display keeps the refresh it runs at.
  EXPECT_EQ(displayLines(), Lines{"display 800x600x32@60"});
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_STYLE)), 0x92800000u);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 600);

  // Back to the window: the desktop mode comes back once.
  EvPlatNullClearCallLog();
  LogLines().clear();
  device->SwitchDisplayMode(0, 320, 200, 32, 60);
  EXPECT_EQ(device->m_iCurrentSlot, 0);
  EXPECT_TRUE(Logged("ResumeDefaultDisplayMode.\n"));
  ASSERT_EQ(displayLines().size(), 1u);
  EvPlatNullClearCallLog();
  LogLines().clear();
  device->ResumeDefaultDisplayMode();
  EXPECT_TRUE(displayLines().empty());
  EXPECT_FALSE(Logged("ResumeDefaultDisplayMode.\n"));
}

TEST_F(GraphTest, TheExclusiveSlotGoesThroughTheDeviceAndAWindowSlotComesBackWhereItWas) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  EvWindow* window = GetFirstWindow();
  HWND hwnd = window->GetHandle();
  device->m_iDisplayWidth = 320;
  device->m_iDisplayHeight = 200;
  device->m_iDisplayBits = 32;
  device->m_iDisplayRefresh = 60;
  device->InitDisplaySlot(2, window, true);
  ASSERT_TRUE(device->GetDisplaySlot(2).valid);
  // The window stands somewhere of the user's choosing; leaving its slot
  // keeps that corner for the way back.
  ASSERT_TRUE(MoveWindow(hwnd, 37, 45, 330, 240, TRUE));
  POINT corner = {0, 0};
  ClientToScreen(hwnd, &corner);
  Calls().clear();
  EXPECT_TRUE(device->SwitchDisplayMode(2, 800, 600, 16, 60));
  EXPECT_EQ(device->GetDisplaySlot(0).left, corner.x);
  EXPECT_EQ(device->GetDisplaySlot(0).top, corner.y);
  EXPECT_EQ(From("SetFullscreenMode"), (Lines{"SetFullscreenMode 800 600 16", "ToggleFullscreen"}));
  EXPECT_EQ(device->m_iCurrentSlot, 2);
  // Another mode on the same exclusive slot: the device is reset in it.
  device->m_iDisplayWidth = 800;
  device->m_iDisplayHeight = 600;
  device->m_iDisplayBits = 16;
  Calls().clear();
  EXPECT_TRUE(device->SwitchDisplayMode(2, 1024, 768, 32, 60));
  EXPECT_EQ(From("ResetDevice"), (Lines{"ResetDevice 1 1024 768 32"}));
  // Leaving it for the window: toggled back, no full-screen mode set.
  Calls().clear();
  EXPECT_TRUE(device->SwitchDisplayMode(0, 320, 200, 32, 60));
  EXPECT_EQ(From("ToggleFullscreen"), (Lines{"ToggleFullscreen"}));
  EXPECT_TRUE(From("SetFullscreenMode").empty());
  EXPECT_EQ(device->m_iCurrentSlot, 0);
  // Through the full-screen window and back: the window returns to its corner.
  device->SwitchDisplayMode(1, 800, 600, 32, 60);
  device->SwitchDisplayMode(0, 320, 200, 32, 60);
  POINT back = {0, 0};
  ClientToScreen(hwnd, &back);
  EXPECT_EQ(back.x, corner.x);
  EXPECT_EQ(back.y, corner.y);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, 320);
  EXPECT_EQ(client.bottom - client.top, 200);
}

TEST_F(GraphTest, AChildSlotWindowIsPlacedInItsParentsCoordinates) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"slotparent";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"slotparent", u"p", WS_VISIBLE, 100, 80, 600, 500, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(parent, nullptr);
  HWND child = CreateWindowExW(0, u"slotparent", u"c", WS_VISIBLE | WS_CHILD, 30, 20, 320, 200, parent, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EvWin32Window slotWindow;
  ASSERT_NE(slotWindow.Attach(child, false), nullptr);
  device->InitDisplaySlot(0, &slotWindow, true);
  device->m_iCurrentSlot = 0;
  device->m_iDisplayWidth = 320;
  device->m_iDisplayHeight = 200;
  device->m_iDisplayBits = 32;
  device->m_iDisplayRefresh = 60;
  POINT corner = {0, 0};
  ClientToScreen(child, &corner);
  device->SwitchDisplayMode(1, 800, 600, 32, 60);
  device->SwitchDisplayMode(0, 320, 200, 32, 60);
  // Placed from its saved screen corner through the parent's client area.
  POINT back = {0, 0};
  ClientToScreen(child, &back);
  EXPECT_EQ(back.x, corner.x);
  EXPECT_EQ(back.y, corner.y);
  device->InitDisplaySlot(0, GetFirstWindow(), true);
  DestroyWindow(parent);
}

TEST_F(GraphTest, ADisplayModeThatCannotBeSetIsWarnedAndTheSwitchGoesOn) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  HWND hwnd = GetFirstWindow()->GetHandle();
  device->m_iDisplayWidth = 320;
  device->m_iDisplayHeight = 200;
  device->m_iDisplayBits = 32;
  device->m_iDisplayRefresh = 60;
  LogLines().clear();
  Calls().clear();
  // No display runs 333 x 222.
  EXPECT_FALSE(device->SwitchDisplayMode(1, 333, 222, 32, 60));
  EXPECT_TRUE(Logged("EvgDevice: 切换分辨率 333x222x32x60.\n"));
  EXPECT_TRUE(Logged("EvgDevice: 切换分辨率失败.\n"));
  EXPECT_EQ(device->m_iCurrentSlot, 1);
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_STYLE)), 0x92800000u);
  EXPECT_EQ(From("OnWindowResized"), (Lines{"OnWindowResized"}));
  // Nothing was changed, so nothing is restored on the way back.
  LogLines().clear();
  device->SwitchDisplayMode(0, 320, 200, 32, 60);
  EXPECT_FALSE(Logged("ResumeDefaultDisplayMode.\n"));
}

namespace {

// Writes the window events it hears into Calls(), with their arguments.
class WindowEventTap : public ev_base::EvObject {
 public:
  explicit WindowEventTap(EvWindow* self) : m_self(self) {
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->Subscribe(&g_evWindowSetFocus, this, EV_HANDLER(&WindowEventTap::SetFocus));
    b->Subscribe(&g_evWindowKillFocus, this, EV_HANDLER(&WindowEventTap::KillFocus));
    b->Subscribe(&g_evWindowCopyData, this, EV_HANDLER(&WindowEventTap::CopyData));
    b->Subscribe(&g_evWindowShowWindow, this, EV_HANDLER(&WindowEventTap::Show));
    b->Subscribe(&g_evWindowTimer, this, EV_HANDLER(&WindowEventTap::Timer));
    b->Subscribe(&g_evWindowEnterIdle, this, EV_HANDLER(&WindowEventTap::EnterIdle));
    b->Subscribe(&g_evWindowMouseHover, this, EV_HANDLER(&WindowEventTap::Hover));
    b->Subscribe(&g_evWindowMouseLeave, this, EV_HANDLER(&WindowEventTap::Leave));
    b->Subscribe(&g_evWindowMouseEnter, this, EV_HANDLER(&WindowEventTap::Enter));
    b->Subscribe(&g_evWindowPaint, this, EV_HANDLER(&WindowEventTap::Paint));
  }
  std::string Name(EvWindow* w) const {
    if (!w) return "null";
    if (w == m_self) return "self";
    return Fmt("other %p", static_cast<void*>(w->GetHandle()));
  }
  void SetFocus(EvWindow*, EvWindow* lost) { Calls().push_back("WindowSetFocus " + Name(lost)); }
  void KillFocus(EvWindow*, EvWindow* gets) { Calls().push_back("WindowKillFocus " + Name(gets)); }
  void CopyData(EvWindow*, const void* data, int32_t bytes) {
    Calls().push_back(Fmt("WindowCopyData %s %d", static_cast<const char*>(data), bytes));
  }
  void Show(EvWindow*, bool shown) { Calls().push_back(Fmt("WindowShowWindow %d", shown ? 1 : 0)); }
  void Timer(EvWindow*) { Calls().push_back("WindowTimer"); }
  void EnterIdle(EvWindow*) { Calls().push_back("WindowEnterIdle"); }
  void Hover(EvWindow*) { Calls().push_back("WindowMouseHover"); }
  void Leave(EvWindow*) { Calls().push_back("WindowMouseLeave"); }
  void Enter(EvWindow*) { Calls().push_back("WindowMouseEnter"); }
  void Paint(EvWindow*) { Calls().push_back("WindowPaint"); }

 private:
  EvWindow* m_self;
};

}  // namespace

// The rows of the window procedure that scripted input does not reach: each
// message, what it raises and what it answers.
TEST_F(GraphTest, TheWindowProcedureTurnsEachMessageIntoItsEventAndAnswer) {
  ASSERT_TRUE(Start(FullIni())) << evBaseError;
  EvWindow* w = GetFirstWindow();
  HWND hwnd = w->GetHandle();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"procother";
  RegisterClassExW(&wc);
  HWND other = CreateWindowExW(0, u"procother", u"o", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"procother", u"c", WS_VISIBLE | WS_CHILD, 0, 0, 10, 10, hwnd, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(child, nullptr);
  const std::string otherName = Fmt("other %p", static_cast<void*>(other));
  WindowEventTap tap(w);
  COPYDATASTRUCT copy{};
  static char payload[] = "hello";
  copy.lpData = payload;
  copy.cbData = 6;
  w->m_bCursorEvent = true;
  w->m_bActive = true;

  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Lines events;
    int answer;  // -1: whatever the default procedure says
  } cases[] = {
      {"focus from nowhere", WM_SETFOCUS, 0, 0, {"WindowSetFocus null"}, -1},
      {"focus from another window", WM_SETFOCUS, WPARAM(other), 0, {"WindowSetFocus " + otherName}, -1},
      {"focus to nowhere", WM_KILLFOCUS, 0, 0, {"WindowKillFocus null"}, -1},
      {"focus to another window", WM_KILLFOCUS, WPARAM(other), 0, {"WindowKillFocus " + otherName}, -1},
      {"focus to a child of this window", WM_KILLFOCUS, WPARAM(child), 0, {}, -1},
      {"copied data", WM_COPYDATA, 0, LPARAM(&copy), {"WindowCopyData hello 6"}, -1},
      {"shown", WM_SHOWWINDOW, 1, 0, {"WindowShowWindow 1"}, -1},
      {"hidden", WM_SHOWWINDOW, 0, 0, {"WindowShowWindow 0"}, -1},
      {"timer", WM_TIMER, 1, 0, {"WindowTimer"}, -1},
      {"idle", WM_ENTERIDLE, 0, 0, {"WindowEnterIdle"}, -1},
      {"hover", WM_MOUSEHOVER, 0, 0, {"WindowMouseHover"}, -1},
      {"leave", WM_MOUSELEAVE, 0, 0, {"WindowMouseLeave"}, -1},
      {"mouse activation", WM_MOUSEACTIVATE, 0, 0, {"WindowMouseEnter"}, -1},
      {"paint raises nothing", WM_PAINT, 0, 0, {}, 0},
      {"background", WM_ERASEBKGND, 0, 0, {}, 0},
      {"cursor request", WM_SETCURSOR, 0, 0, {"OnSetCursor"}, 1},
      {"suspend query", WM_POWERBROADCAST, 0, 0, {}, 1},
      {"suspend", WM_POWERBROADCAST, 7, 0, {}, 1},
      {"Alt released", WM_SYSKEYUP, VK_MENU, 0, {"OnKeyUp 12"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Calls().clear();
    const LRESULT answer = w->WindowProc(hwnd, c.message, c.wParam, c.lParam);
    EXPECT_EQ(Calls(), c.events);
    if (c.answer >= 0) {
      EXPECT_EQ(answer, c.answer);
    }
  }

  // Without the cursor switch the request passes on and raises nothing.
  w->m_bCursorEvent = false;
  Calls().clear();
  w->WindowProc(hwnd, WM_SETCURSOR, 0, 0);
  EXPECT_TRUE(Calls().empty());

  // The swallowed system commands, by the switch.
  w->m_bSysCommand = false;
  for (WPARAM command : {WPARAM(SC_SIZE), WPARAM(SC_MOVE), WPARAM(SC_MAXIMIZE), WPARAM(SC_KEYMENU),
                         WPARAM(SC_MONITORPOWER)})
    EXPECT_EQ(w->WindowProc(hwnd, WM_SYSCOMMAND, command, 0), 1) << command;
  w->m_bSysCommand = true;

  // Key states follow the key messages by the code's low byte.
  w->WindowProc(hwnd, WM_KEYDOWN, 0x141, 0);
  EXPECT_TRUE(w->m_abKeyDown[0x41]);
  w->WindowProc(hwnd, WM_KEYUP, 0x41, 0);
  EXPECT_FALSE(w->m_abKeyDown[0x41]);

  // Moves without the move switch raise nothing and keep the last position.
  w->m_bMouseMoveEvent = false;
  w->m_iLastMouseX = 3;
  w->m_iLastMouseY = 4;
  Calls().clear();
  w->WindowProc(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(w->m_iLastMouseX, 3);

  // One drag per move: left over middle over right; the deltas from the last position.
  w->m_bMouseMoveEvent = true;
  const struct {
    WPARAM buttons;
    const char* event;
  } drags[] = {{MK_LBUTTON | MK_RBUTTON, "OnLDrag 13 24 10 20"},
               {MK_MBUTTON | MK_RBUTTON, "OnMDrag 13 24 10 20"},
               {MK_RBUTTON, "OnRDrag 13 24 10 20"},
               {0, "OnMouseMove 13 24 10 20"}};
  for (const auto& d : drags) {
    w->m_iLastMouseX = 3;
    w->m_iLastMouseY = 4;
    Calls().clear();
    w->WindowProc(hwnd, WM_MOUSEMOVE, d.buttons, MAKELPARAM(13, 24));
    EXPECT_EQ(Calls(), Lines{d.event});
    EXPECT_EQ(w->m_iLastMouseX, 13);
    EXPECT_EQ(w->m_iLastMouseY, 24);
  }
  DestroyWindow(child);
  DestroyWindow(other);
}
