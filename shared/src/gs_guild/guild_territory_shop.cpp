// The territory shop: its entries' stored and network forms and the lists
// of open and other entries.
#include <algorithm>

#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/stored_int.h"

using ev_base::EvMemPacket;
using stored_record::StoredInt;
using stored_record::StoredInt64;
using stored_record::StoreInt;
using stored_record::StoreInt64;

// ---- the territory shop ----

bool SGuildTShopEntry::Save(ev_base::EvDict* record) const {
  if (!record) return false;
  StoreInt(*record, "resid", territoryId);
  StoreInt64(*record, "ownerguild", static_cast<int64_t>(ownerGuild));
  record->GetOrAdd("ownerguildname")->AllocString(ownerGuildName.c_str());
  StoreInt64(*record, "buyerdbid", static_cast<int64_t>(buyer));
  record->GetOrAdd("buyername")->AllocString(buyerName.c_str());
  StoreInt(*record, "buyerprice", buyerPrice);
  StoreInt64(*record, "buyerguild", static_cast<int64_t>(buyerGuild));
  StoreInt(*record, "starttime", startTime);
  StoreInt(*record, "state", state);
  StoreInt(*record, "bakprice", bakPrice);
  return true;
}

bool SGuildTShopEntry::Load(const ev_base::EvDict* record) {
  if (!record) return false;
  territoryId = static_cast<uint16_t>(StoredInt(*record, "resid"));
  ownerGuild = static_cast<uint64_t>(StoredInt64(*record, "ownerguild"));
  ownerGuildName = record->GetString("ownerguildname", "");
  buyer = static_cast<uint64_t>(StoredInt64(*record, "buyerdbid"));
  buyerName = record->GetString("buyername", "");
  buyerPrice = StoredInt(*record, "buyerprice");
  buyerGuild = static_cast<uint64_t>(StoredInt64(*record, "buyerguild"));
  startTime = StoredInt(*record, "starttime");
  state = StoredInt(*record, "state");
  bakPrice = StoredInt(*record, "bakprice");
  return true;
}

bool SGuildTShopEntry::Serialize(EvMemPacket& p) {
  p.SerializeValue(territoryId);
  p.SerializeValue(ownerGuild);
  p.SerializeStdString(ownerGuildName);
  p.SerializeValue(startTime);
  p.SerializeValue(buyer);
  p.SerializeStdString(buyerName);
  p.SerializeValue(buyerPrice);
  p.SerializeValue(state);
  return !p.IsError();
}

bool CGuildTShopMgr::Add(const SGuildTShopEntry& entry) {
  if (entry.state == 1) {
    if (!FindOpen(entry.territoryId)) m_open.push_back(entry);
  } else if (!FindOther(entry.territoryId)) {
    m_other.push_back(entry);
  }
  return true;
}

SGuildTShopEntry* CGuildTShopMgr::FindOpen(uint16_t territoryId) {
  for (SGuildTShopEntry& e : m_open)
    if (e.territoryId == territoryId) return &e;
  return nullptr;
}

SGuildTShopEntry* CGuildTShopMgr::FindOther(uint16_t territoryId) {
  for (SGuildTShopEntry& e : m_other)
    if (e.territoryId == territoryId) return &e;
  return nullptr;
}

void CGuildTShopMgr::Clear() {
  m_open.clear();
  m_other.clear();
}

bool CGuildTShopMgr::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_leading);
  if (!Reading(p)) {
    const SGuildConfig& c = GetGuildConfig();
    int16_t count = 0;
    if (c.terrEnable) {
      count = static_cast<int16_t>(std::min<size_t>(m_open.size(), 0x7FFF));
      count = std::min(count, static_cast<int16_t>(c.tshopMaxViewCount));
      if (count < 0) count = 0;
    }
    uint16_t written = static_cast<uint16_t>(count);
    p.SerializeValue(written);
    for (uint16_t i = 0; i < written && !p.IsError(); ++i) m_open[i].Serialize(p);
  } else {
    Clear();
    uint16_t count = 0;
    p.SerializeValue(count);
    // Each entry takes at least its fixed fields and two empty strings.
    constexpr int kEntryMinBytes = 2 + 8 + 3 + 4 + 8 + 3 + 4 + 4;
    if (!p.IsError() && static_cast<int>(count) * kEntryMinBytes > Remaining(p)) RaiseError(p);
    for (uint16_t i = 0; i < count && !p.IsError(); ++i) {
      SGuildTShopEntry entry;
      if (!entry.Serialize(p)) break;
      m_open.push_back(entry);
    }
  }
  if (p.IsError()) {
    if (ev_base::EvLog* log = BaseLog())
      log->Error("Serialize error, too much guild terrorities.%s:%d\n", "CGuildTShopMgr::Serialize", 3463);
    return false;
  }
  return true;
}
