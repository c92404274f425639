// Trade records as the server's messages carry them: the input is a packet
// in the creature harnesses' form whose first byte chooses the record: even,
// a player's auction data (a kind byte and the lists it names); odd, a point
// goods list (a u32 count and the goods' short forms). What reads is written
// again and read back, which must give the same records; auction data that
// does not read must leave the lists as they were. Nothing may crash, leak
// an item or read past the packet.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_auction/gs_auction.h"
#include "shared/gs_business/point_shop.h"
#include "support/fuzz_creature.h"

namespace {

bool SameIds(const CUserAuction& a, const CUserAuction& b) {
  if (a.sales.size() != b.sales.size() || a.bids.size() != b.bids.size() || a.storage.size() != b.storage.size())
    return false;
  for (size_t i = 0; i < a.sales.size(); ++i)
    if (a.sales[i].id != b.sales[i].id || a.sales[i].basePrice != b.sales[i].basePrice) return false;
  for (size_t i = 0; i < a.bids.size(); ++i)
    if (a.bids[i].id != b.bids[i].id) return false;
  for (size_t i = 0; i < a.storage.size(); ++i)
    if (a.storage[i].id != b.storage[i].id || a.storage[i].type != b.storage[i].type) return false;
  return true;
}

bool ReadAuction(ev_base::EvMemPacket& p) {
  CUserAuction user;
  SAuctionStorageItem kept;
  kept.id = 99;
  kept.type = SAuctionStorageItem::TYPE_MONEY;
  user.UpdateStorage(kept);
  if (!user.Read(&p)) {
    if (user.storage.size() != 1 || user.storage[0].id != 99 || !user.sales.empty() || !user.bids.empty()) abort();
    return true;
  }
  ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  if (user.Serialize(&again, CUserAuction::KIND_ALL)) {
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
    CUserAuction back;
    if (!back.Read(&in) || !SameIds(user, back)) abort();
  }
  return true;
}

bool ReadGoods(ev_base::EvMemPacket& p) {
  uint32_t count = 0;
  p.SerializeValue(count);
  std::vector<SPointGoods> goods;
  for (uint32_t i = 0; i < count && i < 64 && !p.IsError(); ++i) {
    SPointGoods g;
    g.Serialize(p);
    if (!p.IsError()) goods.push_back(g);
  }
  for (SPointGoods& g : goods) {
    g.GetDisplayName();
    g.GetDisplayIcon();
    g.GetItemCount(true);
    ev_base::EvMemPacket again(ev_base::EvMemPacket::MAX_BYTES, 0);
    again.BeginWrite();
    g.Serialize(again);
    if (again.IsError()) continue;
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(again.GetByteBuffer(), again.GetBytePosition(), nullptr, 0);
    SPointGoods back;
    back.Serialize(in);
    if (in.IsError() || back.index != g.index || back.items.size() != g.items.size() ||
        back.salePoints != g.salePoints)
      abort();
  }
  return true;
}

bool ReadRecord(const uint8_t* data, size_t size) {
  evfuzz::CreatureWorld();
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  evfuzz::LoadCreaturePacket(p, data, size);
  uint8_t choice = 0;
  p.SerializeValue(choice);
  if (p.IsError()) return false;
  return choice % 2 == 0 ? ReadAuction(p) : ReadGoods(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("trade_records", data, size, &ReadRecord);
  return 0;
}
