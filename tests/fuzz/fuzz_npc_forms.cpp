// The NPC's own parts of the creature messages: the input's first byte
// chooses the form (0 the NPC block of the sync form, 1 that of the full
// form, 2 a corpse's loot record, 3 one loot entry with its item, 4 the pet
// record) and the rest is the packet's byte part, read after a creature
// block of flags 0 for the NPC forms. What reads is written again, read
// into a fresh object and written once more; the two writings must agree.
// Nothing may crash, read past the packet or leak.
#include <algorithm>
#include <string>

#include "shared/gs_npc/game_npc.h"
#include "support/fuzz_creature.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

// Writes with the form, reads the bytes back into a fresh object, writes
// that: both writings must be the same bytes.
template <class T, class Form>
void CheckAgain(T& read, Form form) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  form(read, out);
  if (out.IsError()) return;
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  T back;
  form(back, in);
  if (in.IsError()) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  form(back, again);
  if (Written(again) != first) abort();
}

bool ReadNpcForm(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();  // the item system the loot entries read through
  if (size == 0) return false;
  const int form = data[0] % 5;
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data + 1, static_cast<int>(std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES)), nullptr, 0);
  switch (form) {
    case 0:
    case 1: {
      const bool sync = form == 0;
      auto npcForm = [sync](CGameNpc& npc, EvMemPacket& packet) {
        if (sync)
          npc.SerializeSync(packet, 0);
        else
          npc.Serialize(packet, 0);
      };
      CGameNpc npc;
      npcForm(npc, p);
      if (!p.IsError()) CheckAgain(npc, npcForm);
      break;
    }
    case 2: {
      SLootBody loot;
      loot.Serialize(p);
      if (!p.IsError()) CheckAgain(loot, [](SLootBody& l, EvMemPacket& packet) { l.Serialize(packet); });
      break;
    }
    case 3: {
      SDropItem entry;
      entry.Serialize(p);
      if (!p.IsError())
        CheckAgain(entry, [](SDropItem& e, EvMemPacket& packet) { e.Serialize(packet); });
      break;
    }
    default: {
      CGameNpc pet;
      if (pet.SerializePet(p)) CheckAgain(pet, [](CGameNpc& n, EvMemPacket& packet) { n.SerializePet(packet); });
      break;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("npc_forms", data, size, &ReadNpcForm);
  return 0;
}
