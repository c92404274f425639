// The drop client's readers of the server's loot messages and the pet list
// the pet client reads: the input's first byte chooses the form (0 a
// corpse's count byte and records, 1 one roll record, 2 the pet list's slot
// and record pairs) and the rest is the packet's byte part. A bag that reads
// must count what it holds, hold each id once and write and read back the
// same entries. Nothing may crash, read past the packet or leak.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "base/core/ev_mem_packet.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/pet_info.h"
#include "support/fuzz_creature.h"

namespace {

void CheckBag(SLootBody& bag, int added) {
  if (bag.m_itemCount != static_cast<int32_t>(bag.m_items.size()) || added != bag.m_itemCount) abort();
  std::set<int32_t> ids;
  ev_base::EvMemPacket out(ev_base::EvMemPacket::MAX_BYTES, 64);
  out.BeginWrite();
  int8_t count = static_cast<int8_t>(bag.m_items.size());
  out.SerializeValue(count);
  for (const auto& e : bag.m_items) {
    if (!ids.insert(e->m_id).second) abort();
    if (e->m_kind == DROP_KIND_ITEM && !e->m_pItem) abort();
    e->Serialize(out);
  }
  if (out.IsError()) return;
  out.BeginRead();
  SLootBody back;
  if (CGsNpcDropClt::ReadDropRecords(&back, out) != added) abort();
  for (size_t i = 0; i < back.m_items.size(); ++i)
    if (back.m_items[i]->m_id != bag.m_items[i]->m_id || back.m_items[i]->m_kind != bag.m_items[i]->m_kind ||
        back.m_items[i]->m_amount != bag.m_items[i]->m_amount)
      abort();
}

bool ReadInput(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  if (size == 0) return false;
  const int form = data[0] % 3;
  const size_t bytes = std::min<size_t>(size - 1, ev_base::EvMemPacket::MAX_BYTES);
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 8);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  p.BeginRead();
  if (form == 0) {
    SLootBody bag;
    const int added = CGsNpcDropClt::ReadDropRecords(&bag, p);
    CheckBag(bag, added);
    return added > 0;
  }
  if (form == 1) {
    SDropItem* record = CGsNpcDropClt::ReadRollRecord(p, 1);
    if (!record) return false;
    if (!record->m_pItem) abort();
    delete record;
    return true;
  }
  CPetList list;
  const bool read = list.ReadCombatPets(p);
  for (int slot = 0; slot < list.Size(); ++slot)
    if (list.GetSlot(slot) && list.GetSlot(slot)->npcId == 0) abort();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("drop_records", data, size, &ReadInput);
  return 0;
}
