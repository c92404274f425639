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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_stage.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/fuzz_client.h"
#include "support/fuzz_support.h"
#include "support/fuzz_world.h"
#include "ui/evui_desktop.h"
#include "ui/ui_main.h"

namespace {

const char* const kStages[] = {"gs_start", "gs_select_char", "gs_create_char", "gs_game"};

// Creatures of the game stage, the same ids every input.
constexpr uint32_t kOtherId = 7001;

struct Client {
  CGameClient* client = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
};

Client& TheClient() {
  static Client c;
  if (c.client) return c;
  c.client = evfuzz::StartFuzzClient("stage_messages", "");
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
  evfuzz::CheckSamePlayerId("stage_messages", static_cast<uint32_t>(user->GetObjectId()));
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
  // The next input's player takes the first id again, never the other's.
  evfuzz::RenewGameWorld("stage_messages", true);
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
