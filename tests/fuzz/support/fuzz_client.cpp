#include "support/fuzz_client.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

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
// The sample client's engines but the window, graph, UI and music ones: the
// scene engine opens the sample scene and the presentation shows it.
const char kSampleEngineIni[] =
    "[base]\nName = \"fuzz\"\n[base.engine]\nnet = \"local,EV_NetDeviceStd\"\nscript = \"local,EvScriptMgr\"\n"
    "actor = \"local,EvEngineActor\"\nscene = \"local,CPresentSceneMgr\"\n[script]\nlanguage = \"lua\"\n"
    "log = false\n";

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

// The sample client's windows want their pictures: every name loads and
// draws nothing.
class NamedImage : public ui::IUiImage {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    return true;
  }
  bool CreateBlank(uint32_t, uint32_t) override { return true; }
  void SetTransparency(double v) override { m_dTransparency = v; }
  void SetSourceRect(const ui::SUiRect& r) override { m_rcSource = r; }
};

class NamedImages : public ui::IUiImageFactory {
 public:
  ui::IUiImage* NewImage() override { return new NamedImage(); }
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

// Copies a folder of the sample client, but the UTF-8 sources of its GBK
// files, into the scratch folder under the same name.
void CopySampleTree(const char* who, const std::string& from, const std::string& to) {
  DIR* dir = opendir(from.c_str());
  if (!dir) {
    fprintf(stderr, "%s: cannot read %s\n", who, from.c_str());
    abort();
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = from + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CopySampleTree(who, path, to + "/" + name);
    } else if (name.size() < 3 || name.compare(name.size() - 3, 3, ".u8") != 0) {
      evfuzz::PutClientFile(who, to + "/" + name, ReadSample(path));
    }
  }
}

void WriteSampleClientFiles(const char* who) {
  evfuzz::PutClientFile(who, "client_game.ini", ReadSample(EV_CLIENT_DIR "/client_game.ini"));
  CopySampleTree(who, EV_CLIENT_DIR "/local", "local");
  // Server scripts loop on a small budget here, so that an input ends soon.
  const std::string common = "local/chs/config/client_user_common.ini";
  std::string settings = ReadSample(std::string(EV_CLIENT_DIR "/") + common);
  for (const char* key : {"ServerScriptSteps", "ServerScriptMemoryKB"}) {
    const size_t at = settings.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    const size_t end = settings.find('\n', at + 1);
    settings.erase(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
  const size_t section = settings.find("[script]\n");
  const std::string budget = "ServerScriptSteps = 200000\nServerScriptMemoryKB = 8192\n";
  if (section == std::string::npos)
    settings += "[script]\n" + budget;
  else
    settings.insert(section + 9, budget);
  evfuzz::PutClientFile(who, common, settings);
  evfuzz::PutClientFile(who, "script/ui_script.lua", ReadSample(EV_CLIENT_DIR "/packed/script/ui_script.lua"));
  evfuzz::PutClientFile(who, "script/loop.lua", "while true do end\n");
  for (const char* name : {"misc/virtual_key.dat", "misc/default_key_setting.dat"})
    evfuzz::PutClientFile(who, name, ReadSample(std::string(EV_CLIENT_DIR "/packed/") + name));
  // The build makes the scenes, actors, pictures and sounds from the tools'
  // descriptions (and the NPC index from the scenes); without them no scene
  // is shown and no creature walks.
  for (const char* made : {"/packed/scene/sample/sample.scn", "/packed/scene/sample/sample_0_0.blb", "/packed/model",
                           "/packed/audio", "/packed/music", "/local/common/scene/scene_npc_idx.dat"}) {
    struct stat st;
    if (stat((std::string(EV_CLIENT_DIR) + made).c_str(), &st) != 0) {
      fprintf(stderr, "%s: the sample client has no %s: build its data (targets sample_data, scene_npc_index)\n",
              who, made);
      abort();
    }
  }
  // What the client only reads is linked.
  for (const char* folder : {"ui", "scene", "texture", "model", "audio", "music"})
    Link(who, std::string(EV_CLIENT_DIR "/packed/") + folder, folder);
}

CGameClient* StartClientOnDesktop(const char* who, ui::IUiImageFactory* images) {
  CGetGateList::SetClock(&StoppedClock);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetLanguageName("chs");
  if (!desktop.Init(new ui_stand_in::NullRenderDevice(), images, new NullModels(),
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
  return StartClientOnDesktop(who, new ui_stand_in::NullImageFactory());
}

CGameClient* StartSampleFuzzClient(const char* who) {
  StartBase(kSampleEngineIni);
  WriteSampleClientFiles(who);
  return StartClientOnDesktop(who, new NamedImages());
}

}  // namespace evfuzz
