// The guild bank: the territory's item bags, their stored form, the
// password check and the events of its changes.
#include <cstring>

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "guild_territory_internal.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/bin_blob.h"

using ev_base::EvMemPacket;

namespace {

EvMemPacket& BankPacket() {
  static EvMemPacket p(24000, 1024);
  return p;
}

}  // namespace

// ---- the bank ----

CGuildBank::CGuildBank(CGuildTerritory* owner) : m_pOwner(owner) {
  m_storageKind = STORAGE_GUILD_BANK;
  ResetBags();
}

bool CGuildBank::ResetBags() {
  DestroyBags();
  AddBag(new CItemBag(ROWS, COLUMNS, CItemBag::KIND_NORMAL));
  return true;
}

void CGuildBank::EnsureBag() {
  if (GetBagCount() == 0) AddBag(new CItemBag(ROWS, COLUMNS, CItemBag::KIND_NORMAL));
}

bool CGuildBank::Serialize(EvMemPacket& packet) {
  SerializeBags(packet);
  return !packet.IsError();
}

bool CGuildBank::Save(ev_base::EvDict* record) {
  if (!record) return false;
  EvMemPacket& p = BankPacket();
  p.BeginWrite();
  uint8_t version = 1;
  p.SerializeValue(version);
  SerializeBags(p);
  if (p.IsError()) {
    LogError("[CGuildBank::Save] Serialize Error!\n");
    return false;
  }
  return StoreBlob(*record, "bank", p);
}

bool CGuildBank::Load(const ev_base::EvDict* record) {
  EvMemPacket p(24000, 1024);
  if (!record || !StoredBlob(*record, "bank", p)) return ResetBags();
  uint8_t version = 0;
  p.SerializeValue(version);
  SerializeBags(p);
  if (p.IsError()) {
    LogError("[CGuildBank::Load] Serialize Error!\n");
    return false;
  }
  return true;
}

bool CGuildBank::CheckPassword(const std::string& text) const {
  if (m_password.empty()) return text.empty();
  uint8_t digest[16];
  Md5OfBuffer(text.data(), text.size(), digest);
  return m_password.size() == sizeof(digest) && memcmp(m_password.data(), digest, sizeof(digest)) == 0;
}

bool CGuildBank::CanAddItem(CItemInstance* item) { return item && item->CanTrade(); }

void CGuildBank::OnItemUpdate(int bag, int row, int column, int countDelta) {
  const EvArg args[] = {PtrArg(m_pOwner), EvArg('i', bag), EvArg('i', row), EvArg('i', column), EvArg('i', countDelta)};
  TerritoryBroadcast(g_evGuildbankItemUpdate, 5, args);
}

void CGuildBank::OnExchangeGrid(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) {
  const EvArg args[] = {PtrArg(m_pOwner),       EvArg('i', bagA), EvArg('i', rowA),   EvArg('i', columnA),
                        EvArg('i', bagB), EvArg('i', rowB), EvArg('i', columnB)};
  TerritoryBroadcast(g_evGuildbankItemExchangeGrid, 7, args);
}

void CGuildBank::OnItemRemoved(int bag, int row, int column, uint64_t dbId) {
  const EvArg args[] = {PtrArg(m_pOwner), EvArg('i', bag), EvArg('i', row), EvArg('i', column),
                        EvArg('I', static_cast<const void*>(&dbId))};
  TerritoryBroadcast(g_evGuildbankItemRemoved, 5, args);
}

void CGuildBank::OnItemAdded(CItemInstance* item, int bag, int row, int column) {
  const EvArg args[] = {PtrArg(m_pOwner), EvArg('i', bag), EvArg('i', row), EvArg('i', column),
                        EvArg('d', item ? item->m_Serial : 0u)};
  TerritoryBroadcast(g_evGuildbankItemAdded, 5, args);
}
