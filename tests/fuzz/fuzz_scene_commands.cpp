// The server's scene commands to the client's scene system: player entry,
// grid records (enter, changed, leave), the player's leave and walk blocks.
// A client is started once in the scratch folder with the item and scene
// systems in its [game system], in the sample client's order (a grid record
// may name the equipment a creature wears), the sample item tables and a
// scene table of one row (no scene engine: the row's map does not open,
// which the entry survives). Each input enters the player into that scene
// unless it is the entry itself, then feeds one command a body: the first
// byte picks the command (101 + value % 6), the second how many of the
// following bytes are the body's bits; the rest is the body's bytes. The
// scene system's update then runs past the leave-view wait, and what the
// input made is undone before the next.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "base/core/ev_clock.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "support/fuzz_client.h"
#include "support/fuzz_support.h"
#include "support/fuzz_world.h"
#include "ui/evui_desktop.h"
#include "ui/ui_main.h"

namespace {

// A creature every input finds in the view, the same id every time.
constexpr uint32_t kOtherId = 7001;

// The item system's tables and scripts, the sample client's (its language
// table in the build's GBK copy).
const char* const kItemTables[] = {
    "local/common/item/items.csv",          "local/common/item/item.lua",
    "local/common/item/item_attribs.csv",   "local/common/item/item_compose.csv",
    "local/common/item/item_decompose.csv", "local/common/item/item_eggs.csv",
    "local/common/item/item_smithing.csv",  "local/common/item/item_suits.csv",
    "local/common/item/data_itemsmith.csv", "local/common/creature/soulflash.csv",
    "local/common/creature/soul.lua",       "local/chs/language/items_desc.csv",
    "local/chs/language/itemsuits_desc.csv",
};

void CopySample(const char* path) {
  std::ifstream in(std::string(EV_CLIENT_DIR "/") + path, std::ios::binary);
  if (!in.is_open()) {
    fprintf(stderr, "scene_commands: no sample %s\n", path);
    abort();
  }
  std::ostringstream text;
  text << in.rdbuf();
  evfuzz::PutClientFile("scene_commands", path, text.str());
}

struct Client {
  CGameClient* client = nullptr;
  CGsSceneClt* scene = nullptr;
};

Client& TheClient() {
  static Client c;
  if (c.client) return c;
  evfuzz::PutClientFile("scene_commands", "local/common/scene/scenes.csv", "ID,Name,File\n1,a,scene\\a.scn\n");
  evfuzz::PutClientFile("scene_commands", "local/common/scene/scene_config.lua",
                        "WorldSceneId = 1\nWorldSceneGridSize = 300\nEctypeGridSize = 300\n");
  for (const char* table : kItemTables) CopySample(table);
  c.client = evfuzz::StartFuzzClient("scene_commands", "item = \"CGsItemClt\"\nscene = \"CGsSceneClt\"\n");
  c.scene = GetGsSceneClt();
  if (!c.scene) {
    fprintf(stderr, "scene_commands: no scene system\n");
    abort();
  }
  return c;
}

int32_t Run(Client& c, int32_t command, const std::string& bytes, const std::string& bits) {
  for (const SCmdEntry& e : c.scene->GetChannel().GetEntries()) {
    if (e.m_iCmd != command) continue;
    ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), bits.data(),
                            static_cast<int>(bits.size() * 8)))
      return -1;
    return e.Call(&packet);
  }
  fprintf(stderr, "scene_commands: no command %d\n", command);
  abort();
}

// The player in the scene of row 1, and one other creature in his view.
void EnterScene(Client& c) {
  std::string entry;
  auto add = [&](const void* p, size_t n) { entry.append(static_cast<const char*>(p), n); };
  const uint32_t sceneObject = 900001, sceneId = 1;
  const uint8_t value = 0;
  const uint16_t length = 8;
  const float place[3] = {40, 40, 0};
  add(&sceneObject, 4);
  add(&value, 1);
  add(&sceneId, 4);
  add(&length, 2);
  add("scene\\a.scn", 8);
  add(place, 12);
  if (Run(c, 101, entry, "") != 0) abort();
  std::string record;
  const uint16_t classId = 1004;
  const uint32_t id = kOtherId;
  const uint8_t flags = 0, action = 0;
  const uint64_t guild = 0;
  const uint16_t noName = 1;
  record.append(reinterpret_cast<const char*>(&classId), 2);
  record.append(reinterpret_cast<const char*>(&id), 4);
  record.append(reinterpret_cast<const char*>(&flags), 1);
  record.append(reinterpret_cast<const char*>(&guild), 8);
  record.append(reinterpret_cast<const char*>(&noName), 2);
  record.append(1, '\0');
  record.append(reinterpret_cast<const char*>(&action), 1);
  if (Run(c, 102, record, std::string(1, '\0')) != 0) abort();
}

void MakeUser() {
  CGameUser* user = GetGameWorld()->CreateUser();
  if (!user) abort();
  evfuzz::CheckSamePlayerId("scene_commands", static_cast<uint32_t>(user->GetObjectId()));
  user->OnEnterWorld();
  SetUser(user);
}

void Undo(Client& c) {
  if (CGameUser* user = GetUser()) user->LeaveScene();
  c.scene->UnloadScene();
  SetUser(nullptr);
  if (CGameWorld* world = GetGameWorld()) {
    world->CompletePendingDestructions();
    for (CGameCreature* cre = world->GetFirstCreature(); cre; cre = world->GetFirstCreature())
      world->DestroyObject(cre, true);
    world->CompletePendingDestructions();
  }
  // The next input's player takes the first id again, never the other's.
  evfuzz::RenewGameWorld("scene_commands", true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Client& c = TheClient();
  evfuzz::Reader in(data, size);
  const int32_t command = 101 + in.U8() % 6;
  const size_t bitBytes = in.U8();
  const std::string bits = in.Bytes(bitBytes);
  std::string bytes = in.Rest();
  if (bytes.size() > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    bytes.resize(ev_base::EvMemPacket::MAX_BYTES);
  MakeUser();
  if (command != 101) EnterScene(c);
  Run(c, command, bytes, bits);
  // Creatures that left the view wait out their time.
  const uint32_t saved = EvNowTick;
  EvNowTick = saved + 10000;
  c.scene->Update(0);
  EvNowTick = saved;
  Undo(c);
  return 0;
}
