#include "shared/gs_npc/loot_body.h"

#include "shared/gs_team/team_data.h"

#include <algorithm>
#include <cmath>

#include "base/core/ev_mem_packet.h"
#include "npc_internal.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_common.h"

using ev_base::EvMemPacket;
using gs_npc::RootLog;


namespace {

int32_t s_nextDropId = 0;

// A flag carried as four bytes: 1 is true, anything else reads as false.
void SerializeFlag32(EvMemPacket& p, bool& flag) {
  int32_t value = flag ? 1 : 0;
  p.SerializeValue(value);
  if (Reading(p)) flag = value == 1;
}

// Raises the packet's sticky error flag without moving it: a negative count
// is refused as a failed read.
void MarkError(EvMemPacket& p) { p.ReadBytes(nullptr, -1); }

void LootLogError(const char* format, int32_t value) {
  if (ev_base::EvLog* log = RootLog()) log->Error(format, value);
}

void GiveMoney(CGameCreature* to, int32_t amount, int kind) {
  double rate = to->m_thirdRate;
  if (!(rate > 0.0)) rate = 0.0;
  const double value = static_cast<double>(amount) * rate;
  const int32_t money = value >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
  to->AddMoney(money, 0, 0, kind);
}

}  // namespace

// ---- one entry ----

SDropItem::SDropItem() : m_id(++s_nextDropId) {}

SDropItem::~SDropItem() {
  if (m_kind == DROP_KIND_ITEM && m_pItem) CGsItem::DeleteItem(m_pItem);
}

bool SDropItem::IsOwner(uint64_t roleId) const {
  return std::find(m_owners.begin(), m_owners.end(), roleId) != m_owners.end();
}

void SDropItem::RemoveOwner(uint64_t roleId) {
  auto it = std::find(m_owners.begin(), m_owners.end(), roleId);
  if (it != m_owners.end()) m_owners.erase(it);
}

void SDropItem::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_id);
  p.SerializeValue(m_value1);
  int16_t kind = static_cast<int16_t>(m_kind);
  p.SerializeValue(kind);
  if (Reading(p)) m_kind = kind;
  p.SerializeValue(m_amount);
  SerializeFlag32(p, m_bPerOwner);
  p.SerializeValue(m_value2);
  p.SerializeValue(m_rollStart);
  p.SerializeValue(m_rollTime);
  SerializeFlag32(p, m_bLocked);
  if (p.IsError() || m_kind != DROP_KIND_ITEM) return;
  if (!Reading(p)) {
    if (m_pItem) m_pItem->Serialize(p);
    return;
  }
  if (m_pItem) CGsItem::DeleteItem(m_pItem);
  CGsItem* items = GetGsItem();
  m_pItem = items ? items->CreateItemFromPacket(&p, false) : nullptr;
  // An item of a template this side does not know cannot be shown or taken.
  if (m_pItem && !m_pItem->GetItemClass()) CGsItem::DeleteItem(m_pItem);
  if (!m_pItem) MarkError(p);
}

// ---- the record ----

SLootBody::~SLootBody() { ReleaseItems(); }

SDropItem* SLootBody::FindItem(int32_t entryId) const {
  for (const auto& e : m_items)
    if (e->m_id == entryId) return e.get();
  return nullptr;
}

bool SLootBody::AddItem(SDropItem* entry) {
  if (!entry) return false;
  if (FindItem(entry->m_id)) {
    LootLogError("Drop Item Add Error: Id Repeated [%d]\n", entry->m_id);
    delete entry;
    return false;
  }
  m_items.emplace_back(entry);
  ++m_itemCount;
  return true;
}

bool SLootBody::TakeItem(int32_t entryId) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if ((*it)->m_id != entryId) continue;
    m_taken.push_back(std::move(*it));
    m_items.erase(it);
    --m_itemCount;
    return true;
  }
  LootLogError("RemoveItem Error: Id Cannot be Found [%d]\n", entryId);
  return false;
}

bool SLootBody::RemoveItem(int32_t entryId) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if ((*it)->m_id != entryId) continue;
    m_items.erase(it);
    --m_itemCount;
    return true;
  }
  LootLogError("RemoveItem Error: Id Cannot be Found [%d]\n", entryId);
  return false;
}

void SLootBody::ClearItems() {
  m_items.clear();
  m_itemCount = 0;
}

void SLootBody::AddOwner(CGameUser* user) {
  if (!user) return;
  const uint64_t role = static_cast<uint64_t>(user->m_dbid);
  for (const SLootOwner& o : m_owners) {
    if (o.roleId != role) continue;
    LootLogError("AddOwner Error: Id Repeated [%d]\n", static_cast<int32_t>(role));
    return;
  }
  m_owners.push_back({role, user->GetObjectId()});
}

void SLootBody::RemoveOwner(CGameUser* user) {
  if (!user) return;
  const uint64_t role = static_cast<uint64_t>(user->m_dbid);
  for (auto it = m_owners.begin(); it != m_owners.end(); ++it) {
    if (it->roleId != role) continue;
    m_owners.erase(it);
    return;
  }
  LootLogError("RemoveOwner Error: Id Cannot be Found [%d]\n", static_cast<int32_t>(role));
}

uint64_t SLootBody::FindOwner(CGameUser* user) const {
  if (!user) return 0;
  const uint64_t role = static_cast<uint64_t>(user->m_dbid);
  for (const SLootOwner& o : m_owners)
    if (o.roleId == role) return role;
  return 0;
}

bool SLootBody::CanLoot(CGameUser* user) const { return FindOwner(user) != 0 && m_itemCount > 0; }

void SLootBody::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_bodyDuration);
  p.SerializeValue(m_deathTime);
  p.SerializeValue(m_itemCount);
  if (Reading(p)) {
    m_bReceived = true;
    uint8_t count = 0;
    if (!p.ReadBytes(&count, 1)) return;
    m_owners.clear();
    for (int i = 0; i < count; ++i) {
      SLootOwner o;
      p.SerializeValue(o.roleId);
      p.SerializeValue(o.objectId);
      // A cut list keeps the owners read whole.
      if (p.IsError()) return;
      m_owners.push_back(o);
    }
  } else {
    m_bReceived = false;
    // The count travels in one byte: owners beyond 255 are not sent.
    const size_t n = std::min<size_t>(m_owners.size(), 255);
    p.WriteByte(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
      p.SerializeValue(m_owners[i].roleId);
      p.SerializeValue(m_owners[i].objectId);
    }
  }
  p.SerializeValue(m_pickMode);
  p.SerializeValue(m_pickLevel);
}

int SLootBody::Pick(CGameUser* user, int32_t entryId) {
  SDropItem* entry = FindItem(entryId);
  if (!entry || !user) return PICK_NO_ENTRY;
  if (entry->m_bLocked) return PICK_LOCKED;
  if (entry->m_kind == DROP_KIND_MONEY) {
    const int kind = user->IsInEctype() ? MONEY_KIND_UNBOUND : MONEY_KIND_BOUND;
    CTeamBase* team = nullptr;
    GetCreatureTeam(user, &team);
    if (team) {
      std::vector<CTeamMbr*> members;
      CollectTeamMembers(team, members);
      CGameWorld* world = GetGameWorld();
      std::vector<CGameUser*> near;
      for (CTeamMbr* member : members) {
        CGameUser* m = world ? world->FindUserByDbId(member->GetRoleId()) : nullptr;
        if (!m) continue;
        const double dx = m->m_position.x - user->m_position.x;
        const double dy = m->m_position.y - user->m_position.y;
        if (std::sqrt(dx * dx + dy * dy) <= LOOT_TEAM_RANGE) near.push_back(m);
      }
      if (!near.empty()) {
        int32_t share = entry->m_amount / static_cast<int32_t>(near.size());
        if (share < 1) share = 1;
        for (CGameUser* m : near) GiveMoney(m, share, kind);
      }
    } else {
      GiveMoney(user, entry->m_amount, kind);
    }
    TakeItem(entryId);
    return PICK_TAKEN;
  }
  if (entry->m_kind == DROP_KIND_ITEM) {
    if (!entry->m_pItem) return PICK_NO_ENTRY;
    CItemContainer* bags = user->GetBag();
    if (!bags || !bags->CanAddItem(entry->m_pItem)) {
      user->SendChatMsg(user, bags ? bags->GetLastError().c_str() : "", 7, nullptr, nullptr, 18);
      return PICK_BAGS_FULL;
    }
    if (entry->m_bPerOwner) {
      const uint64_t role = static_cast<uint64_t>(user->m_dbid);
      if (!entry->IsOwner(role)) return PICK_NOT_OWNER;
      CGsItem* items = GetGsItem();
      CItemInstance* copy = items ? items->CreateItem(entry->m_pItem->m_ItemId, 0, 0, 0) : nullptr;
      // A copy that cannot be made or placed leaves the entry as it was.
      if (!copy) return PICK_BAGS_FULL;
      if (!bags->AddItem(copy, false, 0)) {
        CGsItem::DeleteItem(copy);
        return PICK_BAGS_FULL;
      }
      entry->RemoveOwner(role);
      if (entry->m_owners.empty()) TakeItem(entryId);
      return PICK_ONE_COPY;
    }
    CItemInstance* item = entry->m_pItem;
    // Refused by the bags: the item stays in the loot instead of being lost.
    if (!bags->AddItem(item, false, 0)) return PICK_BAGS_FULL;
    entry->m_pItem = nullptr;  // the bags hold it now (or merged it away)
    TakeItem(entryId);
    return PICK_TAKEN;
  }
  TakeItem(entryId);
  return PICK_TAKEN;
}

void SLootBody::ReleaseItems() {
  for (auto& e : m_taken) e->m_pItem = nullptr;
  m_taken.clear();
  m_items.clear();
  m_itemCount = 0;
}

void SLootBody::Clear() {
  ReleaseItems();
  m_owners.clear();
  m_spare.clear();
}
