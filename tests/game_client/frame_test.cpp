// The client's frame: whole milliseconds with the carried rounding loss, the
// slow-tick log, the drawing order, what each input reaches, and the stages.
#include <evplat/win32/kernel.h>

#include <list>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_stage.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/camera.h"
#include "present/input_monitor.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_object.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_main.h"
#include "ui/evui_desktop.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"

namespace {

// A stage of the test's own that writes every call reaching it to the
// stand-in call log, so the frame's routing and the switch order show.
class ProbeStage : public CGameStage {
 public:
  const char* GetName() const override { return "gs_probe"; }
  bool Init(ev_base::EvIni*) override { return true; }
  void Tick(uint32_t elapsedMs) override { LogCall("gs_probe Tick %u", elapsedMs); }
  void Render(ev_graph::EvgDevice*) override { LogCall("gs_probe Render"); }
  void Uninit() override { LogCall("gs_probe Uninit"); }
  void Enter() override { LogCall("gs_probe Enter"); }
  void Leave() override { LogCall("gs_probe Leave"); }
  void Activate(bool active) override { LogCall("gs_probe Activate %d", active ? 1 : 0); }
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    LogCall("gs_probe OnMouseMove %d %d %d %d", x, y, dx, dy);
  }
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y) override {
    LogCall("gs_probe OnMouseWheel %d %d %d", delta, x, y);
  }
  void OnLButtonDown(int32_t x, int32_t y) override { LogCall("gs_probe OnLButtonDown %d %d", x, y); }
  void OnLButtonUp(int32_t x, int32_t y) override { LogCall("gs_probe OnLButtonUp %d %d", x, y); }
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    LogCall("gs_probe OnLDrag %d %d %d %d", x, y, dx, dy);
  }
  void OnMButtonDown(int32_t x, int32_t y) override { LogCall("gs_probe OnMButtonDown %d %d", x, y); }
  void OnMButtonUp(int32_t x, int32_t y) override { LogCall("gs_probe OnMButtonUp %d %d", x, y); }
  void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    LogCall("gs_probe OnMDrag %d %d %d %d", x, y, dx, dy);
  }
  void OnRButtonDown(int32_t x, int32_t y) override { LogCall("gs_probe OnRButtonDown %d %d", x, y); }
  void OnRButtonUp(int32_t x, int32_t y) override { LogCall("gs_probe OnRButtonUp %d %d", x, y); }
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    LogCall("gs_probe OnRDrag %d %d %d %d", x, y, dx, dy);
  }
  void OnKeyDown(uint8_t key) override { LogCall("gs_probe OnKeyDown %u", key); }
  void OnKeyUp(uint8_t key) override { LogCall("gs_probe OnKeyUp %u", key); }
  void OnChar(uint8_t code) override { LogCall("gs_probe OnChar %u", code); }
};

class FrameTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    // The client only makes its own stages by name; the probe joins its list
    // and is removed (and deleted) before the client goes.
    const_cast<std::list<CGameStage*>&>(client->GetStages()).push_back(new ProbeStage());
    client->SetStage("gs_probe");
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    if (client) client->RemoveStage("gs_probe");
    ClientTest::TearDown();
  }
  // A button of our own on a front layer over (0, 0)-(99, 99), the pointer
  // moved onto it and the button made the keyboard's receiver: the desktop
  // then has a widget for every routed input.
  void CoverTheCorner(bool movePointer = true) {
    ui::EvUiDesktop& d = ui::EvUiGetDesktop();
    ui::EvUiLayer* layer = static_cast<ui::EvUiLayer*>(d.GetWidgetFactory()->CreateWidget(ui::UITYPE_LAYER, "layCover"));
    ASSERT_NE(layer, nullptr);
    d.AddLayer(layer, true);
    ui::EvUiWidget* button = d.GetWidgetFactory()->CreateWidget(ui::UITYPE_BUTTON, "btnCover");
    ASSERT_NE(button, nullptr);
    button->SetRect(ui::SUiRect(0, 0, 99, 99), true, false, false);
    layer->AddChild(button);
    if (movePointer) d.OnMouseMove(3, 4);
    d.SetKeyInputWidget(button);
    button->Release();
    layer->Release();
  }
};

TEST_F(FrameTest, FramesOf16Point7MsPass16AndTheFifteenthCarriesTenMore) {
  std::vector<uint32_t> passed;
  for (int i = 0; i < 16; ++i) {
    client->Tick(0.0167f);
    passed.push_back(client->GetLastTickMs());
  }
  // Each frame loses 0.7 ms; the carry passes 10 ms when it first exceeds them.
  float carry = 0.0f;
  for (int i = 0; i < 16; ++i) {
    carry += 0.0167f - 0.016f;
    uint32_t expected = 16;
    if (carry > 0.01f) {
      carry -= 0.01f;
      expected = 26;
    }
    EXPECT_EQ(passed[i], expected) << "frame " << i + 1;
  }
  EXPECT_EQ(passed[13], 16u);
  EXPECT_EQ(passed[14], 26u);
  EXPECT_EQ(passed[15], 16u);
}

// A game object whose timer takes as long as it is told.
class SlowTimer : public CGameObject {
 public:
  void OnTimer(int32_t) override {
    if (m_iSleepMs) Sleep(static_cast<DWORD>(m_iSleepMs));
  }
  int32_t m_iSleepMs = 0;
};

TEST_F(FrameTest, SlowTicksAreLoggedOverOneHundredMsOrAboveTheSlowestSoFar) {
  SlowTimer timer;
  timer.SetTimer(2, 1);
  struct Step {
    int sleepMs;
    bool logged;
  };
  // Wide gaps between the steps: a loaded machine may stretch a tick by a few
  // milliseconds, never by the tens that separate these.
  const Step steps[] = {{20, true}, {0, false}, {150, true}, {60, true}, {0, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sleepMs);
    timer.m_iSleepMs = step.sleepMs;
    lines.clear();
    client->Tick(0.016f);
    EXPECT_EQ(Count("INFO client tick time = "), step.logged ? 1 : 0) << All();
    if (step.sleepMs == 150 && !lines.empty()) {
      int total = 0, timerMs = 0;
      ASSERT_EQ(sscanf(lines[0].c_str(), "INFO client tick time = %d Timer[%d]", &total, &timerMs), 2);
      EXPECT_GE(timerMs, 150);
      EXPECT_GE(total, timerMs);
    }
  }
  timer.KillAllTimers();
}

TEST_F(FrameTest, RenderDrawsStageThenPresentThenOverlayThenDesktopThenTheDot) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  // The present system draws only a shown scene with the player in it.
  CPresentScene scene;
  GetPresent()->SetScene(&scene);
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  SetUser(user);
  CallLog().clear();
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  client->Render();
  client->SetDevice(nullptr);
  SetUser(nullptr);
  GetPresent()->SetScene(nullptr);
  GetGameWorld()->DestroyObject(user, true);
  // The present system's HUD pass is bracketed by the UI device as well.
  // (the scene's own two passes leave no call behind); the UI root's
  // bulletins follow the desktop in a bracket of their own.
  const std::vector<std::string> expected = {"gs_probe Render", "EvUiDesktop::Draw begin", "EvUiDesktop::Draw end",
                                             "Device::Redraw",
                                             "EvUiDesktop::Draw begin", "EvUiDesktop::Draw end",
                                             "EvUiDesktop::Draw begin", "EvUiDesktop::Draw end",
                                             "Device::DrawText 0 0 00000000 \".\" 0"};
  EXPECT_EQ(CallLog(), expected);
}

// One routed input: the input monitor's kind it reports, the operation and
// the calls it makes with no widget of the desktop under the pointer or
// taking keys, and with one doing both.
struct RoutedInput {
  const char* name;
  int kind;  // the input monitor's kind it reports; -1 for none
  void (*send)(CGameClient*);
  std::vector<std::string> free;
  std::vector<std::string> consumed;
  bool camera = false;  // the free input turns or zooms the camera
};

const std::vector<RoutedInput>& Inputs() {
  static const std::vector<RoutedInput> inputs = {
      {"left down", CInputMonitor::INPUT_LBUTTON_DOWN, [](CGameClient* c) { c->OnLButtonDown(3, 4); },
       {"gs_probe OnLButtonDown 3 4"},
       {}},
      {"left up", CInputMonitor::INPUT_LBUTTON_UP, [](CGameClient* c) { c->OnLButtonUp(3, 4); },
       {"gs_probe OnLButtonUp 3 4"},
       {}},
      {"right down", CInputMonitor::INPUT_RBUTTON_DOWN, [](CGameClient* c) { c->OnRButtonDown(3, 4); },
       {"gs_probe OnRButtonDown 3 4"},
       {}},
      {"right up", CInputMonitor::INPUT_RBUTTON_UP, [](CGameClient* c) { c->OnRButtonUp(3, 4); },
       {"gs_probe OnRButtonUp 3 4"},
       {}},
      {"middle down", CInputMonitor::INPUT_MBUTTON_DOWN, [](CGameClient* c) { c->OnMButtonDown(3, 4); },
       {"gs_probe OnMButtonDown 3 4"},
       {}},
      {"middle up", CInputMonitor::INPUT_MBUTTON_UP, [](CGameClient* c) { c->OnMButtonUp(3, 4); },
       {"gs_probe OnMButtonUp 3 4"},
       // The desktop handles the release of the left and right buttons only.
       {"gs_probe OnMButtonUp 3 4"}},
      {"move", CInputMonitor::INPUT_MOUSE_MOVE, [](CGameClient* c) { c->OnMouseMove(3, 4, 5, 6); },
       {"gs_probe OnMouseMove 3 4 5 6"},
       {"gs_probe OnMouseMove 3 4 5 6"}},
      {"left drag", CInputMonitor::INPUT_LDRAG, [](CGameClient* c) { c->OnLDrag(3, 4, 5, 6); },
       {"gs_probe OnLDrag 3 4 5 6"},
       {"gs_probe OnLDrag 3 4 5 6"}},
      {"middle drag", CInputMonitor::INPUT_MDRAG, [](CGameClient* c) { c->OnMDrag(3, 4, 5, 6); },
       {"gs_probe OnMDrag 3 4 5 6"},
       {"gs_probe OnMDrag 3 4 5 6"}},
      {"right drag", CInputMonitor::INPUT_RDRAG, [](CGameClient* c) { c->OnRDrag(3, 4, 5, 6); },
       {"gs_probe OnRDrag 3 4 5 6"},
       // The camera has had this position already.
       {"gs_probe OnRDrag 3 4 5 6"}, true},
      {"wheel", CInputMonitor::INPUT_MOUSE_WHEEL, [](CGameClient* c) { c->OnMouseWheel(120, 3, 4); },
       {"gs_probe OnMouseWheel 120 3 4"},
       {}, true},
      {"key down", CInputMonitor::INPUT_KEY_DOWN, [](CGameClient* c) { c->OnKeyDown(65); },
       {"gs_probe OnKeyDown 65"},
       {}},
      {"key up", CInputMonitor::INPUT_KEY_UP, [](CGameClient* c) { c->OnKeyUp(65); },
       {"gs_probe OnKeyUp 65"},
       {}},
      {"character", -1, [](CGameClient* c) { c->OnChar(97); },
       {"gs_probe OnChar 97"},
       {}},
  };
  return inputs;
}

TEST_F(FrameTest, EachInputReachesTheUiFirstAndTheStageAndPresentationUnlessConsumed) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  InputMonitor_Start(GetInputMonitor());
  // Nothing of the sample UI lies under the pointer at (3, 4).
  ui::EvUiGetDesktop().OnMouseMove(3, 4);
  ASSERT_EQ(ui::EvUiGetDesktop().GetHighlightWidget(), nullptr);
  for (bool consume : {false, true}) {
    if (consume) {
      CoverTheCorner();
      ASSERT_NE(ui::EvUiGetDesktop().GetHighlightWidget(), nullptr);
    }
    for (const RoutedInput& input : Inputs()) {
      SCOPED_TRACE(std::string(input.name) + (consume ? " consumed" : " free"));
      GetGameCursor()->SetCursor(game_cursor_keep_walk, nullptr, 0);
      CallLog().clear();
      const float yaw = GetCamera()->m_fRotateZ, distance = GetCamera()->m_fDistance;
      CInputMonitor* monitor = GetInputMonitor();
      std::vector<uint32_t> before;
      for (int k = 0; k < CInputMonitor::INPUT_KIND_COUNT; ++k) before.push_back(monitor->GetCount(k));
      input.send(client);
      EXPECT_EQ(CallLog(), consume ? input.consumed : input.free);
      // The monitor heard the input whether or not the desktop took it.
      for (int k = 0; k < CInputMonitor::INPUT_KIND_COUNT; ++k)
        EXPECT_EQ(monitor->GetCount(k), before[static_cast<size_t>(k)] + (k == input.kind ? 1u : 0u)) << k;
      const bool moved = GetCamera()->m_fRotateZ != yaw || GetCamera()->m_fDistance != distance;
      EXPECT_EQ(moved, input.camera && !consume);
    }
  }
}

// A window that opens under the pointer while it rests (as the system menu
// does on Escape) takes the next press there: the press is not the world's.
TEST_F(FrameTest, APressGoesToTheWindowThatOpenedUnderTheRestingPointer) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  ui::EvUiGetDesktop().OnMouseMove(3, 4);
  ASSERT_EQ(ui::EvUiGetDesktop().GetHighlightWidget(), nullptr);
  CoverTheCorner(false);
  const struct {
    const char* name;
    void (CGameClient::*down)(int32_t, int32_t);
    void (CGameClient::*up)(int32_t, int32_t);
  } presses[] = {{"left", &CGameClient::OnLButtonDown, &CGameClient::OnLButtonUp},
                 {"right", &CGameClient::OnRButtonDown, &CGameClient::OnRButtonUp}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.name);
    CallLog().clear();
    (client->*p.down)(3, 4);
    (client->*p.up)(3, 4);
    EXPECT_EQ(CallLog(), std::vector<std::string>{});
    ASSERT_NE(ui::EvUiGetDesktop().GetHighlightWidget(), nullptr);
    EXPECT_EQ(ui::EvUiGetDesktop().GetHighlightWidget()->getShortName(), "btnCover");
  }
}

TEST_F(FrameTest, MovesAndDragsGiveThePresentSystemTheMousePosition) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  struct Case {
    const char* name;
    void (CGameClient::*send)(int32_t, int32_t, int32_t, int32_t);
    int32_t x, y;
  } cases[] = {{"move", &CGameClient::OnMouseMove, 31, 32},
               {"left drag", &CGameClient::OnLDrag, 41, 42},
               {"middle drag", &CGameClient::OnMDrag, 51, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (client->*c.send)(c.x, c.y, 1, 1);
    EXPECT_EQ(GetPresent()->m_nMouseX, c.x);
    EXPECT_EQ(GetPresent()->m_nMouseY, c.y);
  }
}

TEST_F(FrameTest, KeysReachThePresentSystemsWalkKeysUnlessTheUiTakesThem) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  ui::EvUiGetDesktop().OnMouseMove(3, 4);
  for (bool consume : {false, true}) {
    SCOPED_TRACE(consume ? "consumed" : "free");
    if (consume) CoverTheCorner();
    client->OnKeyDown('A');
    EXPECT_EQ(GetPresent()->_GetWalkDirection(), consume ? -1 : 1);
    client->OnKeyUp('A');
    EXPECT_EQ(GetPresent()->_GetWalkDirection(), -1);
  }
}

TEST_F(FrameTest, ARightButtonReleaseResetsTheCursorUnlessItIsKeepWalk) {
  struct Case {
    int before;
    int after;
  } cases[] = {{game_cursor_keep_walk, game_cursor_keep_walk},
               {game_cursor_attack, game_cursor_normal},
               {game_cursor_aoe, game_cursor_normal},
               {game_cursor_normal, game_cursor_normal}};
  ASSERT_TRUE(StartSampleDesktop()) << All();
  for (bool consume : {false, true}) {
    if (consume) CoverTheCorner();
    for (const Case& c : cases) {
      int range = 0;
      GetGameCursor()->SetCursor(static_cast<uint32_t>(c.before), &range, 0);
      // A press on the button leaves the release to the desktop.
      if (consume) ui::EvUiGetDesktop().OnMouseDown(2);
      client->OnRButtonUp(1, 1);
      EXPECT_EQ(GetGameCursor()->GetCurrentKind(), c.after) << c.before;
    }
  }
}

TEST_F(FrameTest, NothingRunsBeforeTheClientIsInitialised) {
  CGameClient fresh;
  fresh.OnLButtonDown(1, 1);
  fresh.OnKeyDown(1);
  fresh.Tick(0.5f);
  fresh.Render();
  EXPECT_TRUE(CallLog().empty());
  EXPECT_EQ(fresh.GetLastTickMs(), 0u);
}

// ---- stages ----------------------------------------------------------------------

TEST_F(FrameTest, SwitchingStagesLeavesOneAndEntersTheOtherInOrder) {
  // The selection stage is a real one and keeps no call log; the stand-in
  // on both sides of it shows the order of the switch.
  client->SetStage("gs_select_char");
  client->SetStage("gs_probe");
  // The selection screen between them hides the login layer (and with it
  // the video settings) and the world layer, neither of which keeps a call
  // log.
  const std::vector<std::string> expected = {"gs_probe Activate 0", "gs_probe Leave", "gs_probe Enter",
                                             "gs_probe Activate 1"};
  EXPECT_EQ(CallLog(), expected);
  CallLog().clear();
  client->SetStage("gs_probe");
  EXPECT_TRUE(CallLog().empty());
}

TEST_F(FrameTest, AnUnknownStageNameLeavesNoCurrentStageAndTheFrameGoesOn) {
  client->SetStage("gs_nowhere");
  EXPECT_EQ(client->GetCurrentStage(), nullptr);
  const std::vector<std::string> expected = {"gs_probe Activate 0", "gs_probe Leave"};
  EXPECT_EQ(CallLog(), expected);
  client->Tick(0.016f);
  client->OnLButtonDown(1, 1);
  EXPECT_TRUE(Calls("gs_").size() == 2u);
}

TEST_F(FrameTest, StagesAreMadeByTheirExactNamesOnly) {
  // The client's four and the probe.
  EXPECT_EQ(client->GetStages().size(), 5u);
  EXPECT_FALSE(client->CreateStage("gs_other", &client->GetGameConfig()));
  EXPECT_FALSE(client->CreateStage("gs_game ", &client->GetGameConfig()));
  EXPECT_EQ(client->FindStage("GS_START"), nullptr);
  ASSERT_NE(client->FindStage("gs_start"), nullptr);
  EXPECT_EQ(client->GetStages().size(), 5u);
}

TEST_F(FrameTest, AStageRemovedWhileCurrentIsNoLongerReached) {
  client->RemoveStage("gs_probe");
  EXPECT_EQ(client->GetCurrentStage(), nullptr);
  EXPECT_EQ(client->GetStages().size(), 4u);
  client->Tick(0.016f);
  EXPECT_TRUE(Calls("gs_probe Tick").empty());
}

TEST_F(FrameTest, UnknownIdsAndLyingLengthsReachEachStageAsALineNeverACrash) {
  for (const char* name : {"gs_start", "gs_select_char", "gs_create_char", "gs_game"}) {
    SCOPED_TRACE(name);
    CGameStage* stage = client->FindStage(name);
    ASSERT_NE(stage, nullptr);
    lines.clear();
    ev_base::EvMemPacket packet;
    const uint8_t body[] = {0x01};
    packet.LoadForRead(body, 1, nullptr, 0);
    EXPECT_FALSE(stage->OnCmd(4321, &packet));
    EXPECT_TRUE(Logged("INFO CCmdChannel: channel '' : Unknow cmd = '4321'\n")) << All();
    // Message 1 of the in-game stage with a body shorter than its header.
    ev_base::EvMemPacket shortBody;
    shortBody.LoadForRead(body, 1, nullptr, 0);
    const bool handled = stage->OnCmd(1, &shortBody);
    EXPECT_FALSE(handled);
  }
}

}  // namespace
