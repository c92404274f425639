#include "cre_fuzz.h"
#include "fuzz_common.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"

int g_fuzzActionsRead = 0;

void FuzzActionForms(const uint8_t* data, size_t size) {
  SFuzzWorld& w = FuzzWorld();
  CGameCreature* cre = static_cast<CGameCreature*>(w.world->CreateObject(1004, 0, 0, 0));
  if (!cre) return;
  cre->OnEnterWorld();
  cre->EnterScene(w.scene, 100, 100, 0);
  cre->m_airRouteId = 1;
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  FuzzLoad(packet, data, size);
  // Several forms in a row, each given a few ticks of every length.
  for (int i = 0; i < 4 && !packet.IsError(); ++i) {
    if (!cre->GetObjectAction()->Serialize(&packet)) break;
    ++g_fuzzActionsRead;
    cre->GetObjectAction()->FlushPending();
    for (uint32_t dt : {0u, 16u, 700u, 5000u}) w.world->Tick(static_cast<int32_t>(dt));
  }
  w.world->DestroyObject(cre, true);
}

#ifdef EV_LIBFUZZER
#include "base/core/ev_base.h"
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return evBaseInit("+[base.engine]\n[base]\nName = fuzz\n", nullptr, nullptr) ? 0 : 1;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzActionForms(data, size);
  return 0;
}
#endif
