// The refinement operations of the container: identify, compose, decompose,
// gems, holes, enchantments and the soul flash's attribute line. Each may
// run its check first, reports every change through the bag notifications
// and consumes what it uses one unit at a time.
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "item_internal.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace {

enum {
  REASON_MATERIAL = 100,
  REASON_IDENTIFY = 106,
  REASON_COMPOSE = 107,
  REASON_DECOMPOSE = 108,
  REASON_GEM_SET = 112,
  REASON_ENCHANT = 114,
  REASON_ENCHANT_CLEARED = 115,
  REASON_HOLE = 119,
  REASON_GEMS_OFF = 121,
  DECOMPOSE_SKILL = 18,
};

void RefineLogError(const char* format, int value) {
  if (g_pEvBase)
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error(format, value);
}

}  // namespace

bool CItemContainer::ConsumeOne(CItemInstance* item, int reason) {
  int bag, row, column;
  return item && FindItemPos(item->m_Serial, &bag, &row, &column) && DecreaseCount(bag, row, column, reason);
}

bool CItemContainer::PlaceOrDestroy(CItemInstance*& item, int reason) {
  if (!item) return false;
  if (AddItem(item, true, reason)) return true;
  CGsItem::DeleteItem(item);
  return false;
}

bool CItemContainer::IdentifyItemEnd(uint32_t itemSerial, uint32_t toolSerial, bool check) {
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* tool = GetItemBySerial(toolSerial);
  if (!item || !tool) return false;
  if (check && !CheckIdentify(itemSerial, toolSerial)) return false;
  if (ConsumeOne(tool, REASON_IDENTIFY)) {
    ++item->m_AttribNum;
    const SItemPos pos = GetItemPos(itemSerial);
    OnUpdate(pos.bag, pos.row, pos.column, 0, REASON_IDENTIFY);
  }
  return true;
}

bool CItemContainer::ComposeItemBegin(int32_t recipeId, bool check) {
  CItemComposeTable* table = GetGsItem()->GetComposeTable();
  if (!table || !table->Find(recipeId)) return false;
  if (check && !CheckCompose(recipeId, true)) return false;
  m_pending.composeId = recipeId;
  Fire(g_evItemComposeBegin, EvArg('p', static_cast<const void*>(m_pOwner)),
       EvArg('w', static_cast<uint32_t>(static_cast<uint16_t>(recipeId))));
  return true;
}

void CItemContainer::CancelCompose() {
  if (m_pending.composeId == 0) return;
  Fire(g_evItemComposeEnd, EvArg('p', static_cast<const void*>(m_pOwner)),
       EvArg('w', static_cast<uint32_t>(static_cast<uint16_t>(m_pending.composeId))), EvArg('i', 0));
  m_pending.composeId = 0;
  KillTimer(TIMER_COMPOSE);
}

bool CItemContainer::ComposeItemEnd(int32_t recipeId) {
  CGsItem* system = GetGsItem();
  const SItemCompose* recipe = system->GetComposeTable() ? system->GetComposeTable()->Find(recipeId) : nullptr;
  if (!recipe || !CheckCompose(recipeId, false)) return false;
  for (size_t i = 0; i < recipe->Materials.size(); ++i) {
    const int need = i < recipe->MaterialNums.size() ? recipe->MaterialNums[i] : 0;
    if (RemoveItemsById(static_cast<uint16_t>(recipe->Materials[i]), need, REASON_COMPOSE) < need)
      RefineLogError("[CItemContainer::ComposeItemEnd] Error in compose (matCount = %d)\n", need);
  }
  CItemInstance* product = system->CreateItemWithAttrib(static_cast<uint16_t>(recipe->Product), 0,
                                                        static_cast<uint32_t>(recipe->AttribId), recipe->BindType, 0);
  if (product) {
    product->m_AttribDelta = recipe->AttribDelta;
    if (recipe->GemmyAbility >= 0) product->SetHoleCount(recipe->GemmyAbility);
    if (!PlaceOrDestroy(product, REASON_COMPOSE)) {
      if (g_pEvBase)
        if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
          log->Error("[CItemContainer::ComposeItemEnd] Add Item Error!\n");
    }
  }
  if (recipe->CDTime && m_pOwner && m_pOwner->GetSkills()) {
    SExprContent content(m_pOwner);
    const int32_t seconds = GetGameExpression()->GetExprInteger(recipe->CDTime, &content, 0);
    m_pOwner->GetSkills()->SetComposingCdEndTime(recipeId, EvNowTick + static_cast<uint32_t>(seconds) * 1000u);
  }
  return true;
}

bool CItemContainer::DecomposeItem(int bag, int row, int column) {
  m_strLastError.clear();
  if (!CheckOperate()) return false;
  CItemInstance* item = GetItem(bag, row, column);
  CSkillContainer* skills = m_pOwner->GetSkills();
  const CSkillInstance* skill = skills ? skills->FindSkill(DECOMPOSE_SKILL) : nullptr;
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c || !skill) return false;
  if (CItemDecomposeTable::GetMaxItemLevel(skill->GetLevel()) < c->m_MinLevel) return Refuse("MSG_DECOMP_ERROR4");
  std::vector<int32_t> products;
  if (CItemDecomposeTable* table = GetGsItem()->GetDecomposeTable())
    // The roll asks only whether the skill is learned.
    table->RollDecomposeProducts(skill, item, products);
  if (products.empty()) return Refuse("MSG_DECOMP_ERROR1");
  if (item->m_Bind == ITEM_BIND_BOUND) return Refuse("MSG_DECOMP_ERROR3");
  std::vector<CItemInstance*> places(products.size(), nullptr);
  if (!CanPutItems(places, 1)) return Refuse("MSG_DECOMP_ERROR2");
  const int level = c->m_MinLevel;
  RemoveItemAt(bag, row, column, true, REASON_DECOMPOSE);
  for (int32_t id : products)
    if (!AddItemById(static_cast<uint16_t>(id), nullptr, nullptr, nullptr, true, REASON_DECOMPOSE))
      if (g_pEvBase)
        if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
          log->Error("[CItemContainer::DecomposeItem] add item error!\n");
  Fire(g_evItemDecompose, EvArg('p', static_cast<const void*>(m_pOwner)), EvArg('i', level));
  return true;
}

bool CItemContainer::GemmyItem(int itemBag, int itemRow, int itemColumn, int stoneBag, int stoneRow,
                               int stoneColumn, bool check) {
  CItemInstance* item = GetItem(itemBag, itemRow, itemColumn);
  CItemInstance* stone = GetItem(stoneBag, stoneRow, stoneColumn);
  if (!item || !stone) return false;
  if (check && !CheckGemmy(item->m_Serial, stone->m_Serial)) return false;
  if (!GetGsItem()->FindAttrib(stone->m_AttribId)) {
    RefineLogError("[CItemContainer::GemmyItem] the Attrib NOT EXIST (attrib = %d)\n", stone->m_AttribId);
    return false;
  }
  // The first empty slot within the holes; the slot's value stays.
  for (int slot = 0; slot < CItemInstance::GEM_SLOTS && slot < item->m_HoleCount; ++slot) {
    if (item->m_Gems[slot].attrib != 0) continue;
    if (slot == 0) item->SetGemAttrib1(stone->m_AttribId);
    if (slot == 1) item->SetGemAttrib2(stone->m_AttribId);
    if (slot == 2) item->SetGemAttrib3(stone->m_AttribId);
    break;
  }
  OnUpdate(itemBag, itemRow, itemColumn, 0, REASON_GEM_SET);
  DecreaseCount(stoneBag, stoneRow, stoneColumn, REASON_MATERIAL);
  return true;
}

bool CItemContainer::GemmyPickOff(uint32_t itemSerial, bool check) {
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return false;
  if (check && !CheckGemmyPickOff(itemSerial)) return false;
  const int32_t fee = GetSoulStonePickOffNeedMoney(item->GetNeedLevel());
  if (static_cast<uint32_t>(fee) >= 2000000000u || !m_pOwner) return false;
  if (m_pOwner->DecMoney(fee, 1, 5, MONEY_KIND_TOTAL) < fee)
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
        log->Error("[CItemContainer::GemmyPickOff] Remove Money Error!\n");
  uint16_t attribs[CItemInstance::GEM_SLOTS];
  for (int slot = 0; slot < CItemInstance::GEM_SLOTS; ++slot) attribs[slot] = item->m_Gems[slot].attrib;
  item->SetGemAttrib1(0);
  item->SetGemAttrib2(0);
  item->SetGemAttrib3(0);
  item->SetGemValue1(0);
  item->SetGemValue2(0);
  item->SetGemValue3(0);
  const SItemPos pos = GetItemPos(itemSerial);
  OnUpdate(pos.bag, pos.row, pos.column, 0, REASON_GEMS_OFF);
  const CItemClass* c = item->GetItemClass();
  const int party = c ? c->m_Party : -1;
  for (uint16_t attrib : attribs) {
    if (!attrib) continue;
    int kind = 0;
    const int32_t stoneId = FindSoulStoneByAttrib(party, attrib, &kind);
    if (!stoneId) continue;
    CItemInstance* stone = GetGsItem()->CreateItemWithAttrib(static_cast<uint16_t>(stoneId), 0, attrib, 0, 0);
    PlaceOrDestroy(stone, 0);
  }
  return true;
}

bool CItemContainer::AddHole(uint32_t itemSerial, uint32_t drillSerial, bool check) {
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* drill = GetItemBySerial(drillSerial);
  if (!item || !drill) return false;
  if (check && !CheckAddHole(itemSerial, drillSerial)) return false;
  item->SetHoleCount(item->m_HoleCount + 1);
  const SItemPos pos = GetItemPos(itemSerial);
  OnUpdate(pos.bag, pos.row, pos.column, 0, REASON_HOLE);
  ConsumeOne(drill, REASON_MATERIAL);
  return true;
}

bool CItemContainer::EnchantItem(uint32_t itemSerial, uint32_t firstSerial, uint32_t secondSerial, bool check) {
  if (check && !CheckEnchant(itemSerial, firstSerial, secondSerial)) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* first = GetItemBySerial(firstSerial);
  CItemInstance* second = GetItemBySerial(secondSerial);
  const CItemClass* secondClass = second ? second->GetItemClass() : nullptr;
  if (!item || !first || !secondClass) return false;
  const int attrib = atoi(secondClass->m_OtherParam.c_str());
  if (!GetGsItem()->FindAttrib(static_cast<uint32_t>(attrib))) {
    RefineLogError("[CItemContainer::EnchantItem] the Attrib NOT EXIST (attrib = %d)\n", attrib);
    return false;
  }
  item->m_Bind = ITEM_BIND_BOUND;
  item->SetEnchantAttrib(static_cast<uint16_t>(attrib));
  const SItemPos pos = GetItemPos(itemSerial);
  OnUpdate(pos.bag, pos.row, pos.column, 0, REASON_ENCHANT);
  ConsumeOne(first, REASON_MATERIAL);
  ConsumeOne(GetItemBySerial(secondSerial), REASON_MATERIAL);
  return true;
}

bool CItemContainer::EnchantClear(uint32_t itemSerial, uint32_t removerSerial, bool check) {
  if (check && !CheckEnchantClear(itemSerial, removerSerial)) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* remover = GetItemBySerial(removerSerial);
  if (!item || !remover) return false;
  item->m_Bind = 0;
  item->SetEnchantAttrib(0);
  const SItemPos pos = GetItemPos(itemSerial);
  OnUpdate(pos.bag, pos.row, pos.column, 0, REASON_ENCHANT_CLEARED);
  ConsumeOne(remover, REASON_MATERIAL);
  return true;
}

bool CItemContainer::RandomSFAttrib(uint32_t soulFlashSerial, uint32_t scrollSerial) {
  if (!CheckRandomSFAttrib(soulFlashSerial, scrollSerial)) return false;
  CItemInstance* flash = GetItemBySerial(soulFlashSerial);
  CItemInstance* scroll = GetItemBySerial(scrollSerial);
  if (!flash || !scroll || flash->GetItemType() != ITEM_TYPE_SOULFLASH) return false;
  SSoulFlashData data;
  if (!LoadSoulFlashData(flash, &data)) return false;
  const SAttribAddtion* attrib = GetGsItem()->FindAttrib(data.m_AttribId);
  if (attrib && attrib->GetAttribCount() > 1)
    data.m_AttribNum = static_cast<uint8_t>(data.m_AttribNum >= attrib->GetAttribCount() ? 1 : data.m_AttribNum + 1);
  if (!CSoulFlash::SaveSoulFlashToItem(flash, data)) return false;
  const SItemPos pos = GetItemPos(soulFlashSerial);
  OnUpdate(pos.bag, pos.row, pos.column, 0, 0);
  ConsumeOne(scroll, REASON_MATERIAL);
  return true;
}
