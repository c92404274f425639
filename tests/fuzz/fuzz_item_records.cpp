// Item records as every message and stored record carries them: the input's
// first byte chooses the form (0 network, 1 database, 2 brief) and the rest
// is the packet's byte part. A record that reads is asked for its colour,
// level, party, names and value, written again in the same form and read
// back; the two readings must agree. Nothing may crash or leak.
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_item/gs_item.h"
#include "support/fuzz_creature.h"

namespace {

CItemInstance* Read(ev_base::EvMemPacket& p, int form) {
  CGsItem* system = GetGsItem();
  return form == 1 ? system->CreateItemFromDatabasePacket(&p) : system->CreateItemFromPacket(&p, form == 2);
}

bool Write(CItemInstance* item, ev_base::EvMemPacket& p, int form) {
  return form == 1 ? item->SerializeDatabase(p) : form == 2 ? item->SerializeBrief(p) : item->Serialize(p);
}

// True when the record read.
bool ReadRecord(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  if (size == 0) return false;
  const int form = data[0] % 3;
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 8);
  const size_t bytes = std::min<size_t>(size - 1, ev_base::EvMemPacket::MAX_BYTES);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  CItemInstance* item = Read(p, form);
  if (!item) return false;
  item->GetColor();
  item->GetNeedLevel();
  item->GetParty();
  item->GetName();
  item->GetIconName();
  item->GetRating();
  GetItemValue(item);
  item->SetHoleCount(item->m_HoleCount);
  ev_base::EvMemPacket again;
  again.BeginWrite();
  if (Write(item, again, form)) {
    again.BeginRead();
    CItemInstance* back = Read(again, form);
    // The serial is drawn afresh by the database form and by the brief form.
    if (!back || (form == 0 && !back->IsSame(item)) || back->m_ItemId != item->m_ItemId) abort();
    CGsItem::DeleteItem(back);
  }
  CGsItem::DeleteItem(item);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("item_records", data, size, &ReadRecord);
  return 0;
}
