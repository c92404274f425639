#include "support/fuzz_client.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game_client.h"
#include "gs_loginsession/get_gate_list.h"
#include "shared/gs_chat/gs_chat.h"
#include "support/fuzz_support.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"

namespace {

const char kEngineIni[] =
    "[base]\nName = \"fuzz\"\n[base.engine]\nnet = \"local,EV_NetDeviceStd\"\nscript = \"local,EvScriptMgr\"\n"
    "actor = \"local,EvEngineActor\"\n[script]\nlanguage = \"lua\"\nlog = false\n";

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

// The list-server query never arms on this clock.
int64_t StoppedClock() { return 0; }

std::string ReadSample(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Link(const char* who, const std::string& from, const std::string& to) {
  if (symlink(from.c_str(), (evfuzz::ScratchDir() + "/" + to).c_str()) != 0) {
    fprintf(stderr, "%s: cannot link %s\n", who, to.c_str());
    abort();
  }
}

void WriteClientFiles(const char* who, const std::string& systems) {
  evfuzz::PutClientFile(who, "client_game.ini",
                        "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nchat = \"FuzzChat\"\n" + systems);
  evfuzz::PutClientFile(who, "local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  for (const char* table : {"message", "message_script", "message_table", "message_xml", "message_ui"})
    evfuzz::PutClientFile(who, std::string("local/chs/language/") + table + ".csv", "STRID,LAN\n");
  // Server scripts loop on a small budget here, so that an input ends soon.
  evfuzz::PutClientFile(
      who, "local/chs/config/client_user_common.ini",
      "[network]\nServerIp = \"127.0.0.1\"\n[script]\nServerScriptSteps = 200000\nServerScriptMemoryKB = 8192\n");
  evfuzz::PutClientFile(who, "local/chs/game_special.ini", "[game]\nname = \"fuzz\"\n");
  evfuzz::PutClientFile(who, "local/common/game_client_config.lua", "GameApplyControl()\n");
  evfuzz::PutClientFile(who, "script/ui_script.lua", "-- ui\n");
  evfuzz::PutClientFile(who, "script/loop.lua", "while true do end\n");
  evfuzz::PutClientFile(who, "local/common/loginsession/login.lua", "-- login scene\n");
  // The selection and creation scenes of the sample client.
  for (const char* scene : {"select_role.lua", "create_role.lua"})
    Link(who, std::string(EV_CLIENT_DIR "/local/common/loginsession/") + scene,
         std::string("local/common/loginsession/") + scene);
  // The world map's tables, which the world layer needs to start.
  evfuzz::PutClientFile(who, "local/common/scene/.made", "");
  for (const char* table : {"map_continent.csv", "map_zone.csv", "map_region.csv"})
    Link(who, std::string(EV_CLIENT_DIR "/local/common/scene/") + table, std::string("local/common/scene/") + table);
  // The travel tables without a station: title rows only.
  for (const char* table : {"airpath.csv", "airrider.csv", "traffic_station.csv"})
    evfuzz::PutClientFile(who, std::string("local/common/traffic/") + table, "ID\n");
  for (const char* grid : {"traffic_fare.csv", "traffic_flypath.csv", "traffic_lev.csv"})
    evfuzz::PutClientFile(who, std::string("local/common/traffic/") + grid, "station\n");
  evfuzz::PutClientFile(who, "local/common/creature/new_role_hair.csv",
                        "party,sex,hair,hairSkin,hairName,hairSkinCreate\n");
  evfuzz::PutClientFile(who, "local/common/creature/new_role_head.csv",
                        "party,sex,head,headSkin,headName,headSkinCreate\n");
  evfuzz::PutClientFile(who, "local/common/creature/ride.csv",
                        "model,ride_pose_wait,ride_pose_walk,ride_pose_waiting,speed\n");
  evfuzz::PutClientFile(who, "local/common/creature/new_role_model.csv", "party,sex,act\n");
  // The key names and default bindings the world layer reads (copies: the
  // client writes the player's own files beside them).
  for (const char* name : {"misc/virtual_key.dat", "misc/default_key_setting.dat"})
    evfuzz::PutClientFile(who, name, ReadSample(std::string(EV_CLIENT_DIR "/packed/") + name));
  // The world layer's pop-up menu entries (the build's GBK copy).
  evfuzz::PutClientFile(who, "local/chs/_client/popmenu.csv",
                        ReadSample(EV_CLIENT_DIR "/local/chs/_client/popmenu.csv"));
  evfuzz::PutClientFile(who, "local/chs/_client/number.csv", ReadSample(EV_CLIENT_DIR "/local/chs/_client/number.csv"));
  // The help system's topics and script and the NPC index file.
  for (const char* name : {"help/help.csv", "help/help.lua", "scene/Scene01Npcs.lua"})
    evfuzz::PutClientFile(who, std::string("local/common/") + name,
                          ReadSample(std::string(EV_CLIENT_DIR "/local/common/") + name));
  // The sample UI: its layouts, in the build's GBK copies.
  Link(who, EV_CLIENT_DIR "/packed/ui", "ui");
}

}  // namespace

namespace evfuzz {

void PutClientFile(const char* who, const std::string& path, const std::string& text) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir((ScratchDir() + "/" + path.substr(0, slash)).c_str(), 0755);
  if (!WriteScratchFile(path.c_str(), text.data(), text.size())) {
    fprintf(stderr, "%s: cannot write %s\n", who, path.c_str());
    abort();
  }
}

CGameClient* StartFuzzClient(const char* who, const std::string& systems) {
  StartBase(kEngineIni);
  WriteClientFiles(who, systems);
  CGetGateList::SetClock(&StoppedClock);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetLanguageName("chs");
  if (!desktop.Init(new ui_stand_in::NullRenderDevice(), new ui_stand_in::NullImageFactory(), new NullModels(),
                    new ui_stand_in::NullFontManager(), "ui/", "texture/", "ui/theme/", "ui/start.xml")) {
    fprintf(stderr, "%s: the sample UI does not start\n", who);
    abort();
  }
  CGameClient* client = new CGameClient();
  SetGameClient(client);
  if (!client->DoInit()) {
    fprintf(stderr, "%s: the client does not start\n", who);
    abort();
  }
  return client;
}

}  // namespace evfuzz
