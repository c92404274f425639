#include "shared/gs_item/item_container.h"
#include "item_internal.h"

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT(CItemContainer, CItemBags, 0, nullptr)

namespace {

// Without a pet system no item holds a pet that is out.
bool IsPetItemFree(CGameCreature* owner, const CItemInstance* item) {
  CGameSystemPet* pets = GetGameSystemPet();
  return pets ? pets->IsItemFree(owner, item) : owner && item && item->GetItemClass();
}

EvArg P(const void* p) { return EvArg('p', p); }
EvArg I(int32_t v) { return EvArg('i', v); }
EvArg D(uint32_t v) { return EvArg('d', v); }

}  // namespace

int32_t GetItemCdKey(uint16_t itemId) {
  const CItemClass* c = GetGsItem()->FindItemClass(itemId);
  return c && c->m_ReleaseParam.TypeCDId ? c->m_ReleaseParam.TypeCDId : itemId;
}

CItemContainer::CItemContainer() : m_pOwner(nullptr) { m_storageKind = STORAGE_CARRIED; }

CItemContainer::CItemContainer(CGameCreature* owner) : m_pOwner(owner) {
  m_storageKind = STORAGE_CARRIED;
  InitBags();
}

CItemContainer::~CItemContainer() {
  if (GetBagCount() > 0 && g_pEvBase)
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
      log->Error("[CItemContainer::~CItemContainer] 未显式调用Destroy\n");
}

void CItemContainer::InitBags() {
  DestroyBags();
  AddBag(new CItemBag(START_ROWS, START_COLUMNS, CItemBag::KIND_NORMAL));
  AddBag(new CItemBag(START_ROWS, START_COLUMNS, CItemBag::KIND_TASK));
}

void CItemContainer::Serialize(EvMemPacket& p, uint32_t flags) {
  (void)flags;
  SerializeBags(p);
  const uint32_t now = EvNowTick;
  if (p.GetMode() != EvMemPacket::MODE_READ) {
    uint16_t count = static_cast<uint16_t>(m_itemCds.size());
    p.SerializeValue(count);
    for (const auto& entry : m_itemCds) {
      int32_t key = entry.first;
      uint32_t remaining = now < entry.second ? entry.second - now : 0;
      p.SerializeRecord(key, remaining);
    }
    return;
  }
  int16_t count = 0;
  p.SerializeValue(count);
  for (int i = 0; i < count && !p.IsError(); ++i) {
    int32_t key = 0;
    uint32_t remaining = 0;
    p.SerializeRecord(key, remaining);
    if (!p.IsError()) m_itemCds[key] = now + remaining;
  }
}

// ---- admission ----

bool CItemContainer::Refuse(const char* key) {
  m_strLastError = LanFind(key);
  return false;
}

bool CItemContainer::CanAddItem(CItemInstance* item) {
  m_strLastError.clear();
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c) return Refuse("MSG_ITEM_FULL");
  int bag, row, column;
  const bool room = c->m_bTaskItem ? FindPlaceInTaskBags(item, &bag, &row, &column)
                                   : FindPlaceInNormalBags(item, &bag, &row, &column);
  if (!room) return Refuse("MSG_ITEM_FULL");
  if (c->m_bSingle && FindItemByResId(item->m_ItemId)) return Refuse("MSG_ITEM_SINGLE");
  return true;
}

bool CItemContainer::CanPutItems(const std::vector<CItemInstance*>& items, int extraFreeSlots) {
  m_strLastError.clear();
  if (GetFreeSlotCount(true, false) + extraFreeSlots >= static_cast<int>(items.size())) return true;
  return Refuse("MSG_ITEM_CANNOT_PUT");
}

bool CItemContainer::IsRiddenItem(const CItemInstance* item) const {
  return m_pOwner && m_pOwner->m_rideItemSerial != 0 && m_pOwner->m_rideItemSerial == item->m_Serial;
}

bool CItemContainer::InNormalBag(const CItemInstance* item) const {
  int bag, row, column;
  if (!FindItemPos(item->m_Serial, &bag, &row, &column)) return false;
  return !GetBag(bag)->IsTaskBag();
}

bool CItemContainer::CanTradeItem(CItemInstance* item) {
  return item && item->CanTrade() && !IsRiddenItem(item) && IsPetItemFree(m_pOwner, item) &&
         InNormalBag(item) && !IsItemExpired(item);
}

bool CItemContainer::CanSellItem(CItemInstance* item) {
  return item && item->CanSell() && !IsRiddenItem(item) && IsPetItemFree(m_pOwner, item) &&
         InNormalBag(item);
}

// ---- bag events ----

void CItemContainer::OnUpdate(int bag, int row, int column, int countDelta, int reason) {
  Fire(g_evBagItemUpdate, P(m_pOwner), I(bag), I(row), I(column), I(countDelta), I(reason));
}

void CItemContainer::OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) {
  Fire(g_evBagItemExchangeGrid, P(m_pOwner), I(bagA), I(rowA), I(columnA), I(bagB), I(rowB), I(columnB));
}

void CItemContainer::OnBeforeRemove(CItemInstance* item, int bag, int row, int column, int reason) {
  (void)item;
  Fire(g_evBagItemBeforeRemove, P(m_pOwner), I(bag), I(row), I(column), I(reason));
}

void CItemContainer::OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason) {
  // The 64-bit id travels by address; listeners run before this returns.
  Fire(g_evBagItemRemoved, P(m_pOwner), I(bag), I(row), I(column), EvArg('I', static_cast<const void*>(&dbId)),
       I(itemId), I(reason));
}

void CItemContainer::OnBeforeAdd(CItemInstance* item, int bag, int row, int column, int reason) {
  Fire(g_evBagItemBeforeAdd, P(m_pOwner), I(bag), I(row), I(column), D(item ? item->m_Serial : 0), I(reason));
}

void CItemContainer::OnAdded(CItemInstance* item, int bag, int row, int column, int reason) {
  Fire(g_evBagItemAdded, P(m_pOwner), I(bag), I(row), I(column), D(item ? item->m_Serial : 0), I(reason));
}

// ---- item use ----

void CItemContainer::UseItemBegin(int bag, int row, int column, SReleaseTarget* target) {
  m_usingPos = SItemPos(bag, row, column);
  CItemInstance* item = GetItem(bag, row, column);
  if (!item) return;
  const CItemClass* c = item->GetItemClass();
  if (c && c->m_ReleaseParam.PublicCDTime > 0 && m_pOwner && m_pOwner->GetSkills())
    m_pOwner->GetSkills()->SetPublicCd(c->m_ReleaseParam.PublicCDTime);
  Fire(g_evItemUseBegin, P(m_pOwner), I(bag), I(row), I(column), P(target));
}

CItemInstance* CItemContainer::GetUsingItem() const { return GetItem(m_usingPos); }

void CItemContainer::UseItemEnd(int result) {
  SReleaseTarget target;
  const CReleaseAction* release =
      m_pOwner && m_pOwner->GetSkills() ? m_pOwner->GetSkills()->GetRunningRelease() : nullptr;
  if (release) {
    if (release->endedTargetId) {
      if (CGameCreature* cre = FindWorldCreature(static_cast<uint32_t>(release->endedTargetId))) {
        target.kind = release->endedTargetKind;
        target.creature = cre;
      }
    } else {
      target = release->target;
    }
  }
  const SItemPos pos = m_usingPos;
  m_usingPos = SItemPos();
  Fire(g_evItemUseEnd, P(m_pOwner), I(pos.bag), I(pos.row), I(pos.column), I(result), P(&target));
  Fire(g_evItemAfterUse, P(m_pOwner), I(pos.bag), I(pos.row), I(pos.column), I(result), P(&target));
}

// ---- cool-downs ----

void CItemContainer::SetItemCd(uint16_t itemId, uint32_t endTime) { m_itemCds[GetItemCdKey(itemId)] = endTime; }

uint32_t CItemContainer::FindItemCd(uint16_t itemId) const {
  if (m_itemCds.empty() || !GetGsItem()->FindItemClass(itemId)) return 0;
  auto it = m_itemCds.find(GetItemCdKey(itemId));
  return it == m_itemCds.end() ? 0 : it->second;
}
