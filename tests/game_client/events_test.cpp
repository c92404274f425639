// The client's event definitions and class records, its engine-event
// handlers, its console commands and its cursors.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "client_console.h"
#include "shared/cmd/cmd_channel.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "graph/evg_graph.h"
#include "graph/evg_image.h"
#include "graph/window.h"
#include "shared/event/ghttp.h"
#include "small_client_systems.h"
#include "ui/evui_widget.h"
#include "local_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/gs_creature.h"
#include "game_client/gs_chat/chat_sink.h"
#include "ui/ui_message_box.h"
#include "ui/ui_main.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "ui/evui_script.h"
#include "ui/evui_desktop.h"
#include "ui/ui_key_setting.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "present/present.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace {

struct EventDef {
  const char* name;
  const char* format;
  uint32_t flags;
  bool network;
};

const EventDef kEvents[CLIENT_EVENT_COUNT] = {
    {"ConnectServer", "", 0, false},          {"ConnectFailed", "i", 0, false},
    {"DisconnectServer", "", 0, false},       {"Redirection", "", 0, false},
    {"GetServerListFail", "", 0, false},      {"CEV_LOGIN_RET", "cp", 0, false},
    {"ReceiveServerInfoList", "p", 0, false}, {"ReceivePP", "ip", 0, false},
    {"GameWaitting", "i", 0, false},          {"ReceiveRoleInfoList", "pi", 0, false},
    {"CreateRole", "c", 0, false},            {"SystemCloseReason", "s", 0, false},
    {"ConfigChange", "s", 0, false},          {"BeginChat", "i", 2, false},
    {"SetUser", "p", 0, false},               {"SetControl", "p", 0, false},
    {"ChatPlainText", "dS", 0, false},        {"ChatRichText", "dp", 0, false},
    {"TargetCreature", "d", 0, false},        {"NpcBeGrasped", "pp", 0, false},
    {"CEV_ATTACK_FLAG_CHG", "p", 0, false},   {"CreRefreshHud", "p", 0, false},
    {"user_enter_game", "p", 0, false},       {"SnapShot", "i", 2, false},
    {"CEV_COMBAT_PET_RELEASED", "p", 0, false}, {"CEV_COMBAT_PET_RECALLED", "p", 0, false},
    {"CEV_NONCOMBAT_PET_RELEASED", "p", 0, false}, {"CEV_NONCOMBAT_PET_RECALLED", "p", 0, false},
    {"RequestQuitGame", "", 0, false},        {"ReturnToSelChar", "", 0, false},
    {"EngerMain", "fi", 0, false},            {"EnterBtnConnectServer", "ssi", 0, false},
    {"CEV_UseItemOrder", "pi", 0, false},     {"EV_AddCreToOrder", "pdi", 0, false},
    {"EV_RemoveCreFromOrder", "pdi", 0, false}, {"EV_OrderSuccessed", "p", 0, false},
    {"EV_OrderCanceled", "p", 0, false},      {"EV_OrderFinished", "p", 0, false},
    {"EV_OrderInView", "pp", 0, false},       {"EV_OrderOutView", "pp", 0, false},
    {"EV_S2C_UpdateOrders", "iim", 0x200, true}, {"EV_S2C_ReleaseOrderResponse", "i", 0x200, true},
    {"EV_C2S_RealeaseOrder", "m", 0x100, true},
};

// The order events, from "EV_AddCreToOrder" on, are the shared order
// module's own: each module numbers its definitions in their order, and
// which module comes first is the linker's (or, with shared libraries, the
// loader's) choice.
constexpr int kFirstOrderModuleEvent = 33;

TEST(ClientEvents, TheFortyThreeDefinitionsStandInOrderWithTheirFormatsAndFlags) {
  EvEvent* const* defs = GetClientEventDefinitions();
  std::set<int> indices;
  for (int i = 0; i < CLIENT_EVENT_COUNT; ++i) {
    SCOPED_TRACE(kEvents[i].name);
    EXPECT_STREQ(defs[i]->GetName(), kEvents[i].name);
    EXPECT_STREQ(defs[i]->GetFormat(), kEvents[i].format);
    EXPECT_EQ(defs[i]->GetFlags(), kEvents[i].flags);
    EXPECT_GE(defs[i]->GetIndex(), 0);
    EXPECT_TRUE(indices.insert(defs[i]->GetIndex()).second);
    EXPECT_EQ(defs[i]->GetEventSet(), kEvents[i].network ? GetServerClientEventSet() : nullptr);
    if (i > 0 && i != kFirstOrderModuleEvent) {
      EXPECT_GT(defs[i]->GetIndex(), defs[i - 1]->GetIndex());
    }
  }
  EXPECT_STREQ(defs[kFirstOrderModuleEvent]->GetName(), "EV_AddCreToOrder");
  EXPECT_EQ(EvEvent::Find("EnterBtnConnectServer"), &g_evEnterBtnConnectServer);
  EXPECT_EQ(g_evEnterBtnConnectServer.GetArgCount(), 3);
}

class ShellTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    CallLog().clear();
    lines.clear();
  }
  bool Run(const char* line) {
    m_answers.clear();
    ev_base::SmartPtr<ev_base::EvLog> out = g_pEvBase->GetRootLog()->GetChild("Answers");
    out->SetToParent(false);
    out->RemoveOutput("capture");
    out->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_answers)));
    return g_pEvBase->ExecuteCommand(line, out);
  }
  std::vector<std::string> m_answers;
};

TEST_F(ShellTest, AbstractClassesGiveNothingAndSayWhy) {
  // The order system's shared class is abstract too: only its client class is made.
  for (const char* name : {"CGameStage", "CGsLoginSession", "CGameSystemBulletin", "CGsOrder"}) {
    SCOPED_TRACE(name);
    lines.clear();
    EXPECT_EQ(EvClassType::CreateInstanceByName(name), nullptr);
    EXPECT_TRUE(Logged(std::string("ERRO Cannot instanciate abstract class ") + name + ".")) << All();
  }
}

TEST_F(ShellTest, ClassRecordsNameTheirBases) {
  const struct {
    const char* name;
    const char* base;
  } records[] = {{"CGameClient", "EvFramework"},          {"CGameCursor", "EvObject"},
                 {"CGameScriptRegMgr_Clt", "CGameScriptRegMgr"}, {"CTrafficManager_Clt", "CTrafficManager"},
                 {"CGameStage", "EvObject"},            {"CGameStageStart", "CGameStage"},
                 {"CGameStageSelectChar", "CGameStage"}, {"CGameStageCreateChar", "CGameStage"},
                 {"CGameStageGame", "CGameStage"},      {"CGsLoginSession", "CGameSystemImp"},
                 {"CGsLoginSessionClt", "CGsLoginSession"}, {"CGameSystemBulletin", "CGameSystemImp"},
                 {"CGsOrder", "CGameSystemImp"},        {"CGameSystemOrderClt", "CGsOrder"}};
  for (const auto& r : records) {
    SCOPED_TRACE(r.name);
    EvClassType* type = EvClassType::FindByName(r.name);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->GetBase(), nullptr);
    EXPECT_STREQ(type->GetBase()->GetName(), r.base);
    EXPECT_EQ(type->GetClassTypeID(), 0);
  }
  EXPECT_NE(CGameClient::ms_classType.FindHandler(&g_evGurl), nullptr);
  EXPECT_NE(EvClassType::FindByName("CGameStageSelectChar")->FindHandler(&g_evProcTimerTick), nullptr);
}

// A client with a local player, a chat sink and the quit texts.
class PlayerShellTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Put("local/chs/language/message.csv",
        "STRID,LAN\nmsg_exit_game4,Leave now?\nmsg_exit_game2,Leave without the charm?\n"
        "msg_exit_game_err1,Not while fighting\nmsg_snapshot_success,Picture taken\n");
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_NE(g_pUiMain, nullptr);
    user = GetGameWorld()->CreateUser();
    ASSERT_NE(user, nullptr);
    SetUser(user);
    DrainMessages();
  }
  void TearDown() override {
    SetUser(nullptr);
    DrainMessages();
    ClientTest::TearDown();
  }
  static bool QuitPosted() {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }
  static void DrainMessages() { QuitPosted(); }
  // The box the last quit request opened, or null.
  ui::EvUiMessageBox* QuitBox(size_t before) const {
    return g_pUiMain->GetMessageBoxCount() > before ? g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1)
                                                    : nullptr;
  }
  CGameUser* user = nullptr;
};

TEST_F(PlayerShellTest, InBattleTheQuitRequestOnlySaysWhyAndAfterTheBattleItAsks) {
  user->m_bInBattle = 1;
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
  EXPECT_FALSE(QuitPosted());
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes);
  ASSERT_NE(clienttest::GetChatSink(), nullptr);
  ASSERT_EQ(clienttest::GetChatSink()->shown.size(), 1u);
  EXPECT_EQ(clienttest::GetChatSink()->shown[0], clienttest::SystemNotice("Not while fighting", 17));
  // The same request after the battle opens the box.
  user->m_bInBattle = 0;
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
  EXPECT_FALSE(QuitPosted());
  ui::EvUiMessageBox* box = QuitBox(boxes);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsFormVisible());
  EXPECT_EQ(clienttest::GetChatSink()->shown.size(), 1u);
  box->Close();
}

TEST_F(PlayerShellTest, InTheWorldTheCloseButtonWaitsForTheBoxsOkAndCancelStays) {
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  GetEventBroadcast()->BroadcastEvent0(&g_evWndClose);
  EXPECT_FALSE(QuitPosted()) << "the player is asked first";
  ui::EvUiMessageBox* box = QuitBox(boxes);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsFormVisible());
  EXPECT_EQ(box->GetMessage()->getText(), "Leave now?");
  EXPECT_EQ(box->GetForm()->getText(), "");
  EXPECT_TRUE(box->GetOkButton()->getVisible());
  EXPECT_TRUE(box->GetCancelButton()->getVisible());
  // Cancel: the box goes, the game goes on.
  box->GetCancelButton()->m_OnLClick.Fire(box->GetCancelButton(), nullptr);
  EXPECT_FALSE(box->IsFormVisible());
  EXPECT_FALSE(QuitPosted());
  // Asked again, the same box asks; a second close while it shows adds
  // none. OK ends the message loop once.
  GetEventBroadcast()->BroadcastEvent0(&g_evWndClose);
  GetEventBroadcast()->BroadcastEvent0(&g_evWndClose);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1);
  ASSERT_EQ(QuitBox(boxes), box);
  ASSERT_TRUE(box->IsFormVisible());
  box->GetOkButton()->m_OnLClick.Fire(box->GetOkButton(), nullptr);
  EXPECT_TRUE(QuitPosted());
  EXPECT_TRUE(clienttest::GetChatSink()->shown.empty());
}

TEST_F(PlayerShellTest, WithIllusionsOnTheBoxNamesTheIllusionItemTheBagsLack) {
  const bool enabled = g_creSettings.illusionEnable;
  g_creSettings.illusionEnable = true;
  user->m_illItem = 77;
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
  g_creSettings.illusionEnable = enabled;
  ui::EvUiMessageBox* box = QuitBox(boxes);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMessage()->getText(), "Leave without the charm?");
  box->Close();
  EXPECT_FALSE(QuitPosted()) << "a box closed by the root is no OK";
}

TEST_F(PlayerShellTest, AScreenshotTellsThePlayerItWasTaken) {
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  const int startQuality = EvImage_GetJpegQuality();
  GetEventBroadcast()->BroadcastEvent1(&g_evSnapShot, EvArg('i', 1));
  EXPECT_TRUE(clienttest::GetChatSink()->shown.empty()) << "a value of 1 takes none";
  GetEventBroadcast()->BroadcastEvent1(&g_evSnapShot, EvArg('i', 0));
  EvImage_SetJpegQuality(startQuality);
  client->SetDevice(nullptr);
  ASSERT_EQ(Calls("SaveRenderTargetToFile").size(), 1u);
  ASSERT_EQ(clienttest::GetChatSink()->shown.size(), 1u);
  const clienttest::SShownChat& shown = clienttest::GetChatSink()->shown[0];
  EXPECT_EQ(shown.text, "Picture taken");
  EXPECT_EQ(shown.channel, 7);
  EXPECT_EQ(shown.flags, 18);
  EXPECT_EQ(shown.target, user);
}

TEST_F(ShellTest, TheTrafficManagerIsOneObjectMadeOnFirstUse) {
  CTrafficManager_Clt* first = GetTrafficManagerClt();
  EXPECT_EQ(GetTrafficManagerClt(), first);
  EXPECT_EQ(GetTrafficManager(), first) << "the shared code reaches the same manager";
  ev_base::EvIni a, b;
  b.LoadString("[x]\ny = 1\n");
  EXPECT_EQ(first->Init(&a), first->Init(&b));
}

TEST_F(ShellTest, AQuitRequestWithoutALocalPlayerEndsTheLoopAtOnce) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  GetEventBroadcast()->BroadcastEvent0(&g_evWndClose);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST(QuitConfirm, TheBoxTextFollowsTheIllusionItemAndTheScene) {
  const struct {
    bool enable;
    uint32_t item;
    int32_t count;
    int32_t scene;
    bool inScene;
    const char* key;
  } cases[] = {
      {false, 5, 1, 1, true, "msg_exit_game4"}, {true, 5, 0, 1, true, "msg_exit_game2"},
      {true, 5, 1, 1, true, "msg_exit_game1"},  {true, 5, 2, 3, true, "msg_exit_game3"},
      {true, 5, 2, 1, false, "msg_exit_game3"}, {true, 0, 0, 1, true, "msg_exit_game"},
  };
  for (const auto& c : cases) EXPECT_STREQ(QuitConfirmKey(c.enable, c.item, c.count, c.scene, 1, c.inScene), c.key);
}

TEST_F(ShellTest, AConfigChangeSavesTheSettings) {
  std::remove("config.ini");
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', "ignored"));
  EXPECT_TRUE(clienttest::Exists("config.ini"));
}

TEST_F(ShellTest, ASnapShotOfOneDoesNothingAndOthersSaveOnceASecond) {
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  // The JPEG writer starts at its own quality; a screenshot asks for 100.
  const int startQuality = EvImage_GetJpegQuality();
  EvImage_SetJpegQuality(80);
  GetEventBroadcast()->BroadcastEvent1(&g_evSnapShot, EvArg('i', 1));
  EXPECT_TRUE(Calls("SaveRenderTargetToFile").empty());
  EXPECT_EQ(EvImage_GetJpegQuality(), 80);
  GetEventBroadcast()->BroadcastEvent1(&g_evSnapShot, EvArg('i', 0));
  std::vector<std::string> saves = Calls("SaveRenderTargetToFile");
  EXPECT_EQ(EvImage_GetJpegQuality(), 100);
  EvImage_SetJpegQuality(startQuality);
  ASSERT_EQ(saves.size(), 1u);
  // "Device::SaveRenderTargetToFile screenshots/ScrnShot_YYYYMMDD_hhmmss.jpg 1"
  std::string path = saves[0].substr(strlen("Device::SaveRenderTargetToFile "));
  ASSERT_EQ(path.substr(path.size() - 2), " 1");  // saved as JPEG
  path.resize(path.size() - 2);
  int y, mo, d, h, mi, s;
  ASSERT_EQ(sscanf(path.c_str(), "screenshots/ScrnShot_%4d%2d%2d_%2d%2d%2d.jpg", &y, &mo, &d, &h, &mi, &s), 6) << path;
  EXPECT_EQ(path, SnapShotFileName(y, mo, d, h, mi, s));
  // The file of this second already there: nothing more this second.
  CallLog().clear();
  clienttest::Put(path, "jpeg");
  GetEventBroadcast()->BroadcastEvent1(&g_evSnapShot, EvArg('i', 2));
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (SnapShotFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) == path) {
    EXPECT_TRUE(Calls("SaveRenderTargetToFile").empty());
  }
  client->SetDevice(nullptr);
  EXPECT_EQ(SnapShotFileName(2010, 12, 16, 9, 30, 5), "screenshots/ScrnShot_20101216_093005.jpg");
}

TEST_F(ShellTest, ShowNotFoundStrFlipsAndSaysTheNewState) {
  EXPECT_TRUE(Run("shownotfoundstr"));
  EXPECT_EQ(m_answers, std::vector<std::string>{"Set to TRUE"});
  EXPECT_TRUE(Run("shownotfoundstr"));
  EXPECT_EQ(m_answers, std::vector<std::string>{"Set to FALSE"});
}

TEST_F(ShellTest, PlayerCommandsNeedOneArgumentAndALocalPlayer) {
  // The console runner counts a false answer as a command that did not run.
  for (const char* line : {"setscale", "setscale 1 2", "setscale 2", "setfreeze", "setfreeze 1 1", "setfreeze 1"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(Run(line));
  }
  EvCommandArgs args;
  EvCommandTokens(&args, "setscale 2");
  EXPECT_FALSE(ConsoleSetScale(&args, ev_base::SmartPtr<ev_base::EvLog>()));
}

TEST_F(ShellTest, DisplayWritesTheDesktopMode) {
  EXPECT_TRUE(Run("display"));
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0], "   Resolution 1024x768, Depth 32bit, Refresh Rate 60 Hz");
}

TEST_F(ShellTest, PostEffectCommandsSetTheDeviceFields) {
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  // The device's redraw runs the mode: 1 a tint, 0 the glow; the request
  // is what makes the device build its post shaders.
  EXPECT_TRUE(Run("psbl"));
  EXPECT_EQ(device.m_bPostEffectOn, 1);
  EXPECT_EQ(device.m_bPostEffectRequest, 1);
  EXPECT_EQ(device.m_iRedrawMode, 1);
  device.m_bPostEffectRequest = 0;  // as the device does when its shaders fail
  EXPECT_TRUE(Run("pshl"));
  EXPECT_EQ(device.m_bPostEffectOn, 1);
  EXPECT_EQ(device.m_bPostEffectRequest, 1) << "switching on asks again";
  EXPECT_EQ(device.m_iRedrawMode, 0);
  EXPECT_TRUE(Run("ps"));
  EXPECT_EQ(device.m_bPostEffectOn, 0);
  EXPECT_EQ(device.m_iRedrawMode, 0);
  client->SetDevice(nullptr);
}

// ---- cursors ---------------------------------------------------------------------

TEST(CursorKinds, KindsShareTheFifteenResourcesAsListed) {
  const int expected[game_cursor_count] = {162, 157, 148, 149, 154, 158, 156, 148, 148, 149, 159, 165, 161, 161, 166,
                                           186, 161, 161, 161, 161, 161, 166, 189, 161, 161, 161, 161, 161, 161};
  for (int k = 0; k < game_cursor_count; ++k) EXPECT_EQ(CGameCursor::GetResourceId(k), expected[k]) << k;
  EXPECT_STREQ(CGameCursor::GetKindName(game_cursor_keep_walk), "game_cursor_keep_walk");
}

class CursorTest : public ShellTest {};

TEST_F(CursorTest, SettingAKindAnswersThePreviousOneAndIgnoresKindsPastTheTable) {
  CGameCursor* cursor = GetGameCursor();
  cursor->SetCursor(game_cursor_nonattack, nullptr, 0);
  EXPECT_EQ(cursor->SetCursor(game_cursor_talk, nullptr, 0), game_cursor_nonattack);
  EXPECT_EQ(cursor->SetCursor(29, nullptr, 0), game_cursor_nonattack);
  EXPECT_EQ(cursor->GetCurrentKind(), game_cursor_talk);
  // Kinds that share a resource share the loaded cursor; others differ.
  EXPECT_EQ(cursor->GetCursorOf(game_cursor_attack), cursor->GetCursorOf(game_cursor_aoe));
  EXPECT_NE(cursor->GetCursorOf(game_cursor_attack), cursor->GetCursorOf(game_cursor_normal));
}

// A client made by the graph engine, with its window.
class CursorWindowTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    clienttest::Put("client_engine.ini", clienttest::EngineIni(true));
    ASSERT_TRUE(StartBase()) << evBaseError;
    ev_graph::EvGraph* graph = GetGraphEngine();
    ASSERT_NE(graph, nullptr);
    // The entry's device accessor hands out the engine's device.
    EXPECT_NE(GetGraphDevice(), nullptr);
    EXPECT_EQ(GetGraphDevice(), graph->GetDevice());
    CGameClient* made = static_cast<CGameClient*>(graph->GetFramework());
    SetGameClient(made);
    ASSERT_TRUE(made->DoInit()) << All();
    m_client = made;
  }
  // The client goes down before the engine, as the game's exit takes it:
  // else what it started (the floating numbers' texture) keeps the device
  // the engine deletes, and the next client of the process reaches it.
  void TearDown() override {
    if (m_client) m_client->Shutdown();
    m_client = nullptr;
    ClientTest::TearDown();
  }
  CGameClient* m_client = nullptr;
};

// The graph engine's start sets the camera up through the framework: 45
// degrees, the device's aspect, planes 10 and 5000, height 30, distance 400;
// a device reset takes the new aspect.
TEST_F(CursorWindowTest, TheCameraIsSetUpAtStartAndTakesTheNewAspectOnADeviceReset) {
  CGameClient* client = m_client;
  ASSERT_NE(client, nullptr);
  ev_graph::EvgDevice* device = client->GetDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_GT(device->m_iDisplayHeight, 0);
  const ev_base::EvCameraGame& camera = client->GetCamera();
  EXPECT_FLOAT_EQ(camera.m_fFov, 45.0f * static_cast<float>(M_PI) / 180.0f);
  EXPECT_FLOAT_EQ(camera.m_fAspect,
                  static_cast<float>(device->m_iDisplayWidth) / static_cast<float>(device->m_iDisplayHeight));
  EXPECT_FLOAT_EQ(camera.m_fNear, 10.0f);
  EXPECT_FLOAT_EQ(camera.m_fFar, 5000.0f);
  EXPECT_FLOAT_EQ(camera.m_fHeight, 30.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistance, 400.0f);
  const int width = device->m_iDisplayWidth, height = device->m_iDisplayHeight;
  device->m_iDisplayWidth = 1000;
  device->m_iDisplayHeight = 400;
  device->FireDeviceReset();
  EXPECT_FLOAT_EQ(camera.m_fAspect, 2.5f);
  device->m_iDisplayWidth = width;
  device->m_iDisplayHeight = height;
  device->FireDeviceReset();
}

TEST_F(CursorWindowTest, GetVirtualKeyNamesTheKeyWithTheModifiersTheWindowHolds) {
  clienttest::Put(kVirtualKeyFile, "A 41\nSHIFT 10\nCTRL 11\nALT 12\n");
  ASSERT_TRUE(g_uiKeySetting._LoadVirtualKey(kVirtualKeyFile));
  ev_graph::EvWindow* window = m_client->GetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(ui::EvUiGetDesktop().GetScript(), nullptr);
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  ASSERT_NE(s, nullptr);
  auto eval = [s](const std::string& expr) {
    EXPECT_TRUE(s->DoString(("R = tostring(" + expr + ")").c_str())) << expr;
    return std::string(s->GetScriptVar("R").GetString());
  };
  for (int vk : {16, 17, 18}) window->m_abKeyDown[vk] = false;
  EXPECT_EQ(eval("GetVirtualKey(65)"), "A");
  // The window's own table counts, not the system's key state.
  window->m_abKeyDown[16] = true;
  window->m_abKeyDown[18] = true;
  EXPECT_EQ(eval("GetVirtualKey(65)"), "SHIFT+ALT+A");
  EXPECT_EQ(eval("GetVirtualKey(16)"), "ALT+SHIFT") << "a modifier is no prefix of itself";
  window->m_abKeyDown[17] = true;
  EXPECT_EQ(eval("GetVirtualKey(65)"), "SHIFT+CTRL+ALT+A");
  for (int vk : {16, 17, 18}) window->m_abKeyDown[vk] = false;
  g_uiKeySetting.Release();
}

TEST_F(CursorWindowTest, OutsideTheWindowTheShapeStaysUntilARefresh) {
  ev_graph::EvWindow* window = m_client->GetWindow();
  ASSERT_NE(window, nullptr);
  CGameCursor* cursor = GetGameCursor();
  const RECT rc = window->m_rcWindow;
  // Inside, edges included: the shape follows the kind.
  SetCursorPos(rc.left, rc.top);
  cursor->SetCursor(game_cursor_talk, nullptr, 0);
  EXPECT_EQ(GetCursor(), cursor->GetCursorOf(game_cursor_talk));
  POINT outside = {rc.right + 5, rc.bottom + 5};
  SetCursorPos(outside.x, outside.y);
  POINT now = {0, 0};
  GetCursorPos(&now);
  if (now.x <= rc.right && now.y <= rc.bottom) GTEST_SKIP() << "the pointer cannot leave this window";
  cursor->SetCursor(game_cursor_attack, nullptr, 0);
  EXPECT_EQ(cursor->GetCurrentKind(), game_cursor_attack);
  EXPECT_EQ(GetCursor(), cursor->GetCursorOf(game_cursor_talk));
  m_client->OnSetCursor();
  EXPECT_EQ(GetCursor(), cursor->GetCursorOf(game_cursor_attack));
}

}  // namespace
