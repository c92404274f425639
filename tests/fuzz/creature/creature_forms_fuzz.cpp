#include "cre_fuzz.h"
#include "fuzz_common.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"

int g_fuzzCreaturesMade = 0;

void FuzzCreatureForms(const uint8_t* data, size_t size) {
  SFuzzWorld& w = FuzzWorld();
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  FuzzLoad(packet, data, size);
  bool created = false;
  CGameObject* object = w.world->CreateObjectFromPacket(packet, &created);
  if (!object) return;
  if (created) ++g_fuzzCreaturesMade;
  if (object->IsKindOf(&CGameCreature::ms_classType)) {
    CGameCreature* cre = static_cast<CGameCreature*>(object);
    uint8_t flags = 0;
    packet.SerializeValue(flags);
    cre->SerializeSync(packet, flags);
    cre->Serialize(packet, 255);
    cre->SerializeCreData(packet);
    cre->SerializeSkills(packet);
    cre->SerializeSmallPet(packet);
    cre->GetObjectAction()->Serialize(&packet);
    if (created) {
      cre->OnEnterWorld();
      cre->EnterScene(w.scene, cre->m_position.x, cre->m_position.y, cre->m_position.z);
    }
    w.world->Tick(16);
    w.world->Tick(1000);
  }
  w.world->DestroyObject(object, true);
  w.world->CompletePendingDestructions();
}

#ifdef EV_LIBFUZZER
#include "base/core/ev_base.h"
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return evBaseInit("+[base.engine]\n[base]\nName = fuzz\n", nullptr, nullptr) ? 0 : 1;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCreatureForms(data, size);
  return 0;
}
#endif
