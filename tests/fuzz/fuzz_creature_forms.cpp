// Creature messages as the scene client receives them: the creation header,
// a flags byte and the others' view, then the full form, the record delta,
// the skills, the small-pet summary and an action form, read into whatever
// object the header names. A new creature then enters the world and its
// scene and is ticked. Nothing may crash, leak an action or stay behind.
#include "support/fuzz_creature.h"

namespace {

// True when the header made or found a creature.
bool ReadCreature(const uint8_t* data, size_t size) {
  evfuzz::SCreatureWorld& w = evfuzz::CreatureWorld();
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  evfuzz::LoadCreaturePacket(packet, data, size);
  bool created = false;
  CGameObject* object = w.world->CreateObjectFromPacket(packet, &created);
  if (!object) return false;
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
  return created;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("creature_forms", data, size, &ReadCreature);
  return 0;
}
