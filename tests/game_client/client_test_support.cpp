#include "client_test_support.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user_null.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/core/ev_text_util.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "game_cursor.h"
#include "game_main.h"
#include "gs_loginsession/get_gate_list.h"
#include "gs_loginsession/stage_script_render.h"
#include "shared/debuger/mdump.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "shared/gs_creature/game_user.h"
#include "gs_scene/gs_scene_clt.h"
#include "shared/gs_creature/game_world.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/hud.h"
#include "present/present.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "present/present_tables.h"
#include "present/scene_minimap.h"
#include "present/camera.h"
#include "present/user_operation.h"
#include "present/present_parts_reset.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/gs_task/traffic_manager.h"
#include "local_user.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_shortcut.h"
#include "ui/evui_desktop.h"
#include "ui/evui_ui.h"
#include "ui/evui_widget.h"
#include "ui_test_support.h"

namespace clienttest {

void Put(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
  evtest::WriteFileBytes(path.c_str(), bytes);
}

void PutBoxesUi() {
  Put("ui/start.xml",
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" TextFace=\"宋体\" "
      "Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/boxes.xml\"/></Loader>\n</Ui>\n");
  Put("ui/layout/boxes.xml",
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Layer Name=\"DefMessageBox\">\n"
      "    <Button Name=\"Ok\" Location=\"10,60,80,24\"/>\n    <Button Name=\"Cancel\" Location=\"100,60,80,24\"/>\n"
      "    <Label Name=\"Message\" Location=\"10,10,300,40\"/>\n  </Layer>\n</Ui>\n");
}

void PutSampleCreatureTables() {
  const std::string data = EV_CLIENT_DIR;
  for (const auto& entry : std::filesystem::directory_iterator(data + "/local/common/creature"))
    Put("local/common/creature/" + entry.path().filename().string(), Read(entry.path().string()));
  Put("local/chs/creature/exp.csv", Read(data + "/local/chs/creature/exp.csv"));
  Put("local/chs/ip_special.csv", Read(data + "/local/chs/ip_special.csv"));
}

void PutSampleTaskTables() {
  const std::string data = EV_CLIENT_DIR;
  for (const char* file : {"local/common/task/task.csv", "local/common/task/task_config.lua",
                           "local/chs/task/task_localize.csv", "local/chs/language/task_desc.csv"})
    Put(file, Read(data + "/" + file));
}

void PutSampleLoginScript(const char* name) {
  Put(std::string("local/common/loginsession/") + name,
      Read(std::string(EV_CLIENT_DIR) + "/local/common/loginsession/" + name));
}

void PutSampleActors(std::initializer_list<const char*> files) {
  for (const char* file : files) {
    Put(std::string("model/actor/") + file, Read(std::string(EV_CLIENT_DIR) + "/packed/model/actor/" + file));
    // The women's body comes with the men's: the model tables give each sex its own.
    if (std::string(file) == "hero.koa")
      Put("model/actor/heroine.koa", Read(std::string(EV_CLIENT_DIR) + "/packed/model/actor/heroine.koa"));
    // The glow the login scenes lay on the stage comes with the stage.
    if (std::string(file) == "login.koa")
      Put("model/actor/stage_glow.koa", Read(std::string(EV_CLIENT_DIR) + "/packed/model/actor/stage_glow.koa"));
  }
}

ui::EvUiWidget* FindUiWidget(const std::string& path) {
  ui::EvUiWidget* w = nullptr;
  ui::EvUiGetDesktop().FindWidget(path, &w);
  if (w) w->Release();
  return w;
}

void ClickUiWidget(const std::string& path) {
  ui::EvUiWidget* w = FindUiWidget(path);
  ASSERT_NE(w, nullptr) << path;
  ui::SUiEvent event(0);
  event.Arg1 = ui::UIMB_LEFT;
  w->OnClick(&event);
}

std::vector<std::string> VisibleBoxTexts() {
  std::vector<std::string> texts;
  for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i) {
    ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(i);
    if (box->IsFormVisible()) texts.push_back(box->GetMessage()->getText());
  }
  return texts;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string EngineIni(bool graph) {
  std::string ini =
      "[base]\nName = \"test\"\n[base.engine]\nnet = \"local,EV_NetDeviceStd\"\n"
      "script = \"local,EvScriptMgr\"\nactor = \"local,EvEngineActor\"\n";
  // The UI engine runs over the graph engine; without one the tests start
  // the desktop themselves (StartClient).
  if (graph) ini += "window = \"local,EvWindowMgr\"\ngraph = \"local,EvGraph\"\nui = \"local,EvUi\"\n";
  ini += "[script]\nlanguage = \"lua\"\nlog = true\n";
  // A run through the program entry leaves its lines in a file under log/.
  ini += "[base.log]\nPriority = 7\nConsole = false\nFile = true\n";
  if (graph)
    ini +=
        "[window.device]\nClassName = \"EvWin32Window\"\nCreateWnd = \"main\"\n[main]\nTitle = \"t\"\nw = 1024\n"
        "h = 768\n[graph.device]\nClassName = \"CCallLogGraphDevice\"\nFramework = \"CGameClient\"\n"
        "AutoCreate = true\n[ui]\nDriver = \"Ev\"\nPath = \"ui/\"\nTexturePath = \"texture/\"\n"
        "ThemePath = \"ui/theme/\"\nStartFile = \"ui/start.xml\"\n";
  return ini;
}

namespace {

// The list-server query never arms on this clock: no test reaches for the
// settings' list-server address unless it sets a clock of its own.
int64_t StoppedClock() { return 0; }

}  // namespace

void ClientTest::SetUp() {
  CGetGateList::SetClock(&StoppedClock);
  m_nextSystemId = CGameSystemMgr::PeekNextId();
  for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) m_layerMakers[i] = UiMain::GetLayerMaker(i);
  m_scratch.Enter("/tmp/shell_XXXXXX");
  CallLog().clear();
  WriteClientFiles();
}

void ClientTest::TearDown() {
  CGetGateList::SetClock(&StoppedClock);
  // A client dropped without its shut-down leaves its start stage's scene current.
  g_pCurStageScriptRender = nullptr;
  // The action bar is the process's: a test's slots must not reach the next
  // test. Its buttons, when it has any, live until the UI root goes.
  GetUiShortcut()->ClearAll();
  GetUiShortcut()->SetDirty(false);
  // A system key pressed without its release would make the next test's
  // first release open the system menu.
  UiLayerWorld::ResetToggleMemory();
  // The UI root holds widgets of the desktop: it goes first.
  delete g_pUiMain;
  g_pUiMain = nullptr;
  // The overhead displays' pooled widgets go before their desktop.
  ReleaseHudWidgetPools();
  HudNpcQueries() = SHudNpcQueries();
  CHud::s_bFailInit = false;
  // The desktop's script state goes before the script engine does.
  // A UI engine of the base shuts its own desktop down, once.
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (ui::EvUi* engine = ui::EvUiGetRunning()) engine->Shutdown();
  if (desktop.GetState() == ui::EvUiDesktop::dsRun) desktop.Shutdown();
  if (desktop.GetState() != ui::EvUiDesktop::dsInvalid) desktop.ResetToConstructed();
  // A client made by hand goes before the engine it talks to.
  delete client;
  client = nullptr;
  // What a failed start-up leaves behind goes with the test, while the
  // engine's class table still answers class tests.
  if (CGameSystemMgr* systems = CGameSystemMgr::GetCurrent()) {
    // As the client's shut-down does: the scene and its creatures go before
    // the systems whose tables their buffs and skills point into.
    if (CGsSceneClt* scene = GetGsSceneClt()) {
      if (CGameUser* user = GetUser()) user->LeaveScene();
      scene->UnloadScene();
    }
    systems->Exit();
    delete systems;
    CGameSystemMgr::SetCurrent(nullptr);
  }
  if (started) evBaseExit();
  started = false;
  SetGameClient(nullptr);
  // The player goes with the world that holds him.
  SetUser(nullptr);
  GetUserPkAttackers() = SPkAttackers();
  delete GetGameWorld();
  SetGameWorld(nullptr);
  // The message dictionary keeps the first text of a key: a test's texts
  // must not reach the next test.
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  CGsLocalize::SetShowNotFound(false);
  CGameScriptRegMgr* reg = GetGameScriptRegMgr();
  SetGameScriptRegMgr(nullptr);
  delete reg;
  ResetClientTickState();
  ResetCrashDumpForTest();
  CGameSystemMgr::SetNextIdForTest(m_nextSystemId);
  GetCommandLineOptions().Parse("");
  GetPresent()->SetScene(nullptr);
  // The present system is the process's, and no test here shuts it down as
  // the client's exit does: the ride rows a client's start loaded and the
  // map notes a test made must not reach the next test.
  GetPresentTables()._ClearRideTable();
  if (CSceneMinimap* minimap = GetPresent()->m_pSceneMinimap) minimap->ClearMapNotes();
  ResetPresentParts();
  ResetPresentDisplayState();
  GetClientSwitches() = SClientSwitches();
  EvPlatSetMessageBoxHook(nullptr);
  EvPlatNullReset();
  for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) UiMain::SetLayerMaker(i, m_layerMakers[i]);
  m_scratch.Leave();
}

void ClientTest::WriteClientFiles() {
  Put("client_engine.ini", EngineIni(false));
  Put("client_game.ini", "[game system]\nlogin_session = \"CGsLoginSessionClt\"\n");
  Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  for (const char* table : {"message", "message_script", "message_table", "message_xml", "message_ui"})
    Put(std::string("local/chs/language/") + table + ".csv", "STRID,LAN\n");
  Put("local/chs/config/client_user_common.ini", "[network]\nServerIp = \"10.1.1.1\"\n[Graph]\nW = 800\n");
  Put("local/chs/game_special.ini", "[game]\nname = \"test game\"\n[float_message]\ntexture = \"float_number.tga\"\n");
  Put("local/common/game_client_config.lua", "GameApplyControl()\n");
  Put("script/ui_script.lua", "-- ui\n");
  Put("local/common/loginsession/login.lua", "-- login scene\n");
  // The travel tables without a station: title rows only.
  for (const char* table : {"airpath.csv", "airrider.csv", "traffic_station.csv"})
    Put(std::string("local/common/traffic/") + table, "ID\n");
  for (const char* grid : {"traffic_fare.csv", "traffic_flypath.csv", "traffic_lev.csv"})
    Put(std::string("local/common/traffic/") + grid, "station\n");
  // The present system's tables: title rows only.
  Put("local/common/creature/new_role_hair.csv", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n");
  Put("local/common/creature/new_role_head.csv", "party,sex,head,headSkin,headName,headSkinCreate\n");
  Put("local/common/creature/ride.csv", "model,ride_pose_wait,ride_pose_walk,ride_pose_waiting,speed\n");
  // The creation stage's model table: without it the stage is not made.
  Put("local/common/creature/new_role_model.csv", "party,sex,act\n");
  // The key names and default bindings the world layer's key setting reads
  // (copies: the client writes the player's files beside them).
  Put("misc/virtual_key.dat", Read(EV_CLIENT_DIR "/packed/misc/virtual_key.dat"));
  Put("misc/default_key_setting.dat", Read(EV_CLIENT_DIR "/packed/misc/default_key_setting.dat"));
  // The world layer's pop-up menu entries (the build's GBK copy).
  Put("local/chs/_client/popmenu.csv", Read(EV_CLIENT_DIR "/local/chs/_client/popmenu.csv"));
  Put("local/chs/_client/number.csv", Read(EV_CLIENT_DIR "/local/chs/_client/number.csv"));
  // The help system's topics and script and the NPC index file (the
  // build's GBK copies).
  for (const char* name : {"help/help.csv", "help/help.lua", "scene/Scene01Npcs.lua", "scene/map_continent.csv",
                           "scene/map_zone.csv", "scene/map_region.csv"})
    Put(std::string("local/common/") + name, Read(std::string(EV_CLIENT_DIR "/local/common/") + name));
  // The world map's mark of the player, a model the UI engine loads.
  PutSampleActors({"ui_mapself.koa"});
  // The sample UI, for the desktop the client's UI script runs in.
  std::remove("ui");
  if (symlink(EV_CLIENT_DIR "/packed/ui", "ui") != 0) ADD_FAILURE() << "no sample UI link";
}

bool ClientTest::StartBase() {
  auto capture = [this]() {
    for (ev_base::EvLog* log : {EvGetBase()->GetRootLog(), GetBaseLog()}) {
      if (!log) continue;
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
      if (log == GetBaseLog()) log->SetToParent(false);
    }
  };
  started = evBaseInit("client_engine.ini", nullptr, nullptr);
  if (started) capture();
  // Without the client no language is chosen: the world layer's pop-up menu
  // then looks for its file where the localisation's defaults lead.
  if (started && Exists("local/chs/_client/popmenu.csv")) {
    const std::string fallback = GetLocalizeCommonFile("_client/popmenu.csv");
    if (!Exists(fallback)) Put(fallback, Read("local/chs/_client/popmenu.csv"));
  }
  if (started) {
    for (const char* name : {"help/help.csv", "help/help.lua", "scene/Scene01Npcs.lua", "scene/map_continent.csv",
                           "scene/map_zone.csv", "scene/map_region.csv"}) {
      const std::string fallback = GetLocalizeCommonFile(name);
      if (Exists(std::string("local/common/") + name) && !Exists(fallback))
        Put(fallback, Read(std::string("local/common/") + name));
    }
  }
  return started;
}

bool ClientTest::StartClient() {
  if (!started && !StartBase()) return false;
  // The client runs its UI script in the desktop's Lua state.
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return false;
  client = new CGameClient();
  SetGameClient(client);
  return client->DoInit();
}

namespace {

// Marks the desktop's drawing among the stand-in calls.
class CallRenderDevice : public uitest::TestRenderDevice {
 public:
  void BeginRender() override { LogCall("EvUiDesktop::Draw begin"); }
  void EndRender() override { LogCall("EvUiDesktop::Draw end"); }
};

}  // namespace

namespace {
bool s_ownWorldRoot = false;
}  // namespace

void SetWorldLayerPresent(bool present) {
  if (present) {
    if (!g_pUiMain) {
      g_pUiMain = new UiMain();
      s_ownWorldRoot = true;
    }
    if (!GetUiLayerWorld()) g_pUiMain->AdoptLayer(UiMain::LAYER_WORLD, new UiLayerWorld());
  } else if (s_ownWorldRoot) {
    delete g_pUiMain;
    g_pUiMain = nullptr;
    s_ownWorldRoot = false;
  }
}

void ClientTest::UseOwnUiFolder() {
  struct stat st;
  if (lstat("ui", &st) == 0 && S_ISLNK(st.st_mode)) unlink("ui");
  // A folder of the test's own has no login, selection, creation or world
  // screen to bind.
  UiMain::SetLayerMaker(UiMain::LAYER_LOGIN, nullptr);
  UiMain::SetLayerMaker(UiMain::LAYER_SELECT, nullptr);
  UiMain::SetLayerMaker(UiMain::LAYER_CREATE, nullptr);
  UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
  mkdir("ui", 0755);
}

bool ClientTest::StartSampleDesktop() {
  // The link is made with the client files; a test without them makes it here.
  if (access("ui", F_OK) != 0 && symlink(EV_CLIENT_DIR "/packed/ui", "ui") != 0) return false;
  return StartDesktopAt("ui/start.xml");
}

bool ClientTest::StartDesktopAt(const char* startFile) {
  // A client started with the UI engine has its desktop already.
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) return true;
  ev_base::EvIni language;
  if (!language.LoadFile("local/local_and_language.ini") || !language.GetString("path", "path")) return false;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetLanguageName(language.GetString("path", "path"));
  ui::IUiRenderDevice* device = new CallRenderDevice();
  ui::IUiImageFactory* images = new uitest::TestImageFactory();
  ui::IUiModelFactory* models = new uitest::TestModelFactory();
  ui::IUiFontManager* fonts = new uitest::TestFontManager();
  if (desktop.Init(device, images, models, fonts, "ui/", "texture/", "ui/theme/", startFile)) return true;
  delete device;
  delete images;
  delete models;
  delete fonts;
  return false;
}

void ClientTest::AddAccountRole(int faction) {
  SRoleRecord record;
  ev_base::EvDictValue* v = record.m_dict.GetOrAdd("faction");
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = faction;
  client->GetRoleList().push_back(record);
}

bool ClientTest::Logged(const std::string& line) const {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

int ClientTest::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

std::string ClientTest::All() const {
  std::string s;
  for (const std::string& l : lines) s += "[" + l + "]";
  return s;
}

std::vector<std::string> ClientTest::Calls(const std::string& containing) const {
  std::vector<std::string> out;
  for (const std::string& c : CallLog())
    if (c.find(containing) != std::string::npos) out.push_back(c);
  return out;
}

}  // namespace clienttest

void ResetPresentParts() {
  CCamera::s_bFailInit = false;
  CPresentCache::s_bFailInit = false;
  CUserOperation::s_bFailInit = false;
  CPresentEvent::s_bFailInit = false;
  // The camera and the user operation are single objects of the whole run:
  // a test must not leave them a client or a view of its own.
  CCamera* camera = GetCamera();
  camera->m_pCamera = nullptr;
  camera->m_pPresent = nullptr;
  camera->m_Config = SCameraConfig();
  camera->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);
  camera->m_fRotateZ = 45.0f;
  camera->m_fRotateX = 45.0f;
  camera->m_fDistance = 300.0f;
  camera->m_fWantDistance = 0.0f;
  camera->m_dwRestoreStart = 0;
  camera->m_fRestoreGap = 0.0f;
  camera->m_bAutoRotate = 0;
  camera->m_fAutoRotateTarget = 0.0f;
  camera->m_fAutoRotateSpeed = 12.0f;
  CCamera::s_keys = CCamera::SKeys();
  CUserOperation* operation = GetUserOperation();
  operation->m_pPresent = nullptr;
  operation->m_bKeepWalk = 0;
  operation->m_dwMoveAccum = 0;
  operation->ClearActionCache();
  CUserOperation::s_click = CUserOperation::SClickState();
}
