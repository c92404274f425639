// Action messages: up to four forms of the action slot read in a row into a
// creature that walks in a scene with a wall and an air route, each followed
// by ticks of 0, 16, 700 and 5000 ms. Nothing may crash, leak an action or
// leave the creature behind.
#include "support/fuzz_creature.h"

namespace {

// True when at least one form was read whole.
bool ReadActions(const uint8_t* data, size_t size) {
  evfuzz::SCreatureWorld& w = evfuzz::CreatureWorld();
  CGameCreature* cre = static_cast<CGameCreature*>(w.world->CreateObject(1004, 0, 0, 0));
  if (!cre) return false;
  cre->OnEnterWorld();
  cre->EnterScene(w.scene, 100, 100, 0);
  cre->m_airRouteId = 1;
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  evfuzz::LoadCreaturePacket(packet, data, size);
  int read = 0;
  for (int i = 0; i < 4 && !packet.IsError(); ++i) {
    if (!cre->GetObjectAction()->Serialize(&packet)) break;
    ++read;
    cre->GetObjectAction()->FlushPending();
    for (uint32_t dt : {0u, 16u, 700u, 5000u}) w.world->Tick(static_cast<int32_t>(dt));
  }
  w.world->DestroyObject(cre, true);
  return read > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("action_forms", data, size, &ReadActions);
  return 0;
}
