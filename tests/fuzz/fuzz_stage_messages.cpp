// The server's messages to every stage of the client: start, character
// selection, character creation and the game. A client is started once in
// the scratch folder (the shell's settings and tables, the sample UI on
// stand-in back ends, no window or renderer); each input makes one stage
// current, and in the game stage a local player and one other creature,
// then feeds one handler of that stage's table a message body, as the
// framework does after reading the message id. The first byte picks the
// stage (value % 4), the second the handler (value % the stage's handlers),
// the third how many of the following bytes are the body's bits; the rest is
// the body's bytes. What one input made is undone before the next.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "gs_loginsession/game_stage.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/get_gate_list.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/standin/walk_grid.h"
#include "shared/gs_chat/gs_chat.h"
#include "support/fuzz_support.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/ui_main.h"

namespace {

const char kEngineIni[] =
    "[base]\nName = \"fuzz\"\n[base.engine]\nnet = \"local,EV_NetDeviceStd\"\nscript = \"local,EvScriptMgr\"\n"
    "actor = \"local,EvEngineActor\"\n[script]\nlanguage = \"lua\"\nlog = false\n";

const char* const kStages[] = {"gs_start", "gs_select_char", "gs_create_char", "gs_game"};

// Creatures of the game stage, the same ids every input.
constexpr uint32_t kOtherId = 7001;

class NullModel : public ui::IUiModel {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    return true;
  }
  void Update(uint32_t) override {}
};

class NullModels : public ui::IUiModelFactory {
 public:
  ui::IUiModel* NewModel() override { return new NullModel(); }
};

// The game's notices go to the chat system, which a client always lists; the
// harness lists this one, which starts without its tables and shows nothing.
class FuzzChat : public CGameSystemChatShared {
  EV_OBJECT_DECLARE(FuzzChat)

 public:
  using CGameSystemChatShared::Init;
  bool Init(ev_base::EvIni*) override { return true; }
  int32_t Query(int32_t, int32_t) override { return -1; }
  void ShowMessage(int32_t, const std::string&, CGameCreature*, CGameCreature*, ItemListPacket*, int32_t) override {}
  void BroadcastMessage(int32_t, const std::string&, CGameCreature*, ItemListPacket*, int32_t, const int32_t*,
                        int32_t) override {}
};
EV_OBJECT_IMPLEMENT(FuzzChat, CGameSystemChatShared, 0, nullptr)

// Relative to the scratch folder, which is the working directory.
void Put(const std::string& path, const std::string& text) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir((evfuzz::ScratchDir() + "/" + path.substr(0, slash)).c_str(), 0755);
  if (!evfuzz::WriteScratchFile(path.c_str(), text.data(), text.size())) {
    fprintf(stderr, "stage_messages: cannot write %s\n", path.c_str());
    abort();
  }
}

// The files a client start-up reads, as small as they may be.
void WriteClientFiles() {
  Put("client_game.ini", "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nchat = \"FuzzChat\"\n");
  Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  for (const char* table : {"message", "message_script", "message_table", "message_xml", "message_ui"})
    Put(std::string("local/chs/language/") + table + ".csv", "STRID,LAN\n");
  // Server scripts loop on a small budget here, so that an input ends soon.
  Put("local/chs/config/client_user_common.ini",
      "[network]\nServerIp = \"127.0.0.1\"\n[script]\nServerScriptSteps = 200000\nServerScriptMemoryKB = 8192\n");
  Put("local/chs/game_special.ini", "[game]\nname = \"fuzz\"\n");
  Put("local/common/game_client_config.lua", "GameApplyControl()\n");
  Put("script/ui_script.lua", "-- ui\n");
  Put("script/loop.lua", "while true do end\n");
  Put("local/common/loginsession/login.lua", "-- login scene\n");
  // The selection and creation scenes of the sample client.
  for (const char* scene : {"select_role.lua", "create_role.lua"}) {
    const std::string from = std::string(EV_CLIENT_DIR "/local/common/loginsession/") + scene;
    const std::string to = evfuzz::ScratchDir() + "/local/common/loginsession/" + scene;
    if (symlink(from.c_str(), to.c_str()) != 0) {
      perror("stage_messages: scene link");
      abort();
    }
  }
  Put("local/common/creature/new_role_hair.csv", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n");
  Put("local/common/creature/new_role_head.csv", "party,sex,head,headSkin,headName,headSkinCreate\n");
  Put("local/common/creature/ride.csv", "model,ride_pose_wait,ride_pose_walk,ride_pose_waiting,speed\n");
  Put("local/common/creature/new_role_model.csv", "party,sex,act\n");
  // The key names and default bindings the world layer reads (copies: the
  // client writes the player's own files beside them).
  for (const char* name : {"misc/virtual_key.dat", "misc/default_key_setting.dat"}) {
    std::ifstream in(std::string(EV_CLIENT_DIR "/packed/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Put(name, text.str());
  }
  // The world layer's pop-up menu entries (the build's GBK copy).
  {
    std::ifstream in(EV_CLIENT_DIR "/local/chs/_client/popmenu.csv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Put("local/chs/_client/popmenu.csv", text.str());
  }
  // The help system's topics and script and the NPC index file.
  for (const char* name : {"help/help.csv", "help/help.lua", "scene/Scene01Npcs.lua"}) {
    std::ifstream in(std::string(EV_CLIENT_DIR "/local/common/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Put(std::string("local/common/") + name, text.str());
  }
  // The sample UI: its layouts, in the build's GBK copies.
  if (symlink(EV_CLIENT_DIR "/packed/ui", (evfuzz::ScratchDir() + "/ui").c_str()) != 0) {
    perror("stage_messages: ui link");
    abort();
  }
}

// The list-server query never arms on this clock.
int64_t StoppedClock() { return 0; }

struct Client {
  CGameClient* client = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
};

Client& TheClient() {
  static Client c;
  if (c.client) return c;
  evfuzz::StartBase(kEngineIni);
  WriteClientFiles();
  CGetGateList::SetClock(&StoppedClock);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetLanguageName("chs");
  if (!desktop.Init(new ui_stand_in::NullRenderDevice(), new ui_stand_in::NullImageFactory(), new NullModels(),
                    new ui_stand_in::NullFontManager(), "ui/", "texture/", "ui/theme/", "ui/start.xml")) {
    fprintf(stderr, "stage_messages: the sample UI does not start\n");
    abort();
  }
  c.client = new CGameClient();
  SetGameClient(c.client);
  if (!c.client->DoInit()) {
    fprintf(stderr, "stage_messages: the client does not start\n");
    abort();
  }
  c.grid = new CWalkGrid(100, 100);
  c.scene = new CGameScene();
  c.scene->SetWalkGrid(c.grid);
  return c;
}

void Enter(Client& c, CGameCreature* creature, float x, float y) {
  creature->OnEnterWorld();
  creature->EnterScene(c.scene, x, y, 0);
  creature->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  creature->GetObjectAction()->Tick(0);
}

// The game stage meets its messages with the player and one other creature.
void MakeCreatures(Client& c) {
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world->CreateUser();
  if (!user) abort();
  Enter(c, user, 40, 40);
  SetUser(user);
  CGameCreature* other = static_cast<CGameCreature*>(world->CreateObject(1004, kOtherId, 0, 0));
  if (!other) abort();
  Enter(c, other, 60, 60);
}

void Undo(Client& c) {
  c.client->SetStage("");
  SetUser(nullptr);
  if (CGameWorld* world = GetGameWorld()) {
    world->CompletePendingDestructions();
    for (CGameCreature* cre = world->GetFirstCreature(); cre; cre = world->GetFirstCreature())
      world->DestroyObject(cre, true);
    world->CompletePendingDestructions();
  }
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  // What a server script kept in its globals goes with its state.
  CGameStageGame::DestroyServerScript();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Client& c = TheClient();
  evfuzz::Reader in(data, size);
  const char* name = kStages[in.U8() % 4];
  const uint8_t which = in.U8();
  const size_t bitBytes = in.U8();
  const std::string bits = in.Bytes(bitBytes);
  std::string bytes = in.Rest();
  if (bytes.size() > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    bytes.resize(ev_base::EvMemPacket::MAX_BYTES);
  c.client->SetStage(name);
  CGameStage* stage = c.client->FindStage(name);
  if (!stage) {
    fprintf(stderr, "stage_messages: no stage %s\n", name);
    abort();
  }
  if (stage == c.client->FindStage("gs_game")) MakeCreatures(c);
  const std::vector<SCmdEntry>& entries = stage->GetChannel().GetEntries();
  if (!entries.empty()) {
    ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    if (packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), bits.data(),
                           static_cast<int>(bits.size() * 8))) {
      entries[which % entries.size()].Call(&packet);
    }
  }
  // What the message started runs on for a few frames.
  for (uint32_t ms : {16u, 16u, 1000u}) {
    if (CGameStage* current = c.client->GetCurrentStage()) current->Tick(ms);
  }
  Undo(c);
  return 0;
}
