// The refinement checks of the container, each with its tests in a fixed
// order and the message key of each refusal, and the smithing price and
// luck-stone rules the checks and the smithing share.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_text_util.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace {

constexpr uint32_t kNoFare = 2000000000u;
constexpr int kBeginnerIdentifyTool = 10051;
constexpr int kLuckStoneType = 46;
constexpr int kMountType = 52;

int Number(const std::string& text) { return atoi(text.c_str()); }
// The highest level of a window: 0 means 99.
int Highest(const std::string& text) {
  const int n = Number(text);
  return n == 0 ? 99 : n;
}
std::vector<int> Numbers(const std::string& text) {
  std::vector<int> out;
  EvStrSplitInt(text.c_str(), ";", out, true);
  return out;
}
bool Holds(const std::vector<int>& list, int value) {
  for (int v : list)
    if (v == value) return true;
  return false;
}
bool Holds(const std::vector<int32_t>* list, int value) {
  for (int32_t v : *list)
    if (v == value) return true;
  return false;
}

SItemSmithing* SmithingRow(int level) {
  CItemSmithingTable* table = GetGsItem()->GetSmithingTable();
  return table ? table->Find(level) : nullptr;
}

// The luck stone's own tests: the target level window and the item types.
bool LuckStoneFits(const CItemInstance* item, const CItemClass* stone) {
  const std::vector<int> window = Numbers(stone->m_InitValue);
  if (window.size() == 2) {
    const int target = item->m_SmithLevel + 1;
    if (target < window[0] || target > window[1]) return false;
  }
  if (!stone->m_OtherParam3.empty() && !Holds(Numbers(stone->m_OtherParam3), item->GetItemType())) return false;
  return true;
}

// The same with the item's need level inside the stone's level range.
const CItemClass* QualifyingLuckStone(const CItemInstance* item, const CItemInstance* stone) {
  const CItemClass* c = item && stone ? stone->GetItemClass() : nullptr;
  if (!c || c->m_Type != kLuckStoneType || !LuckStoneFits(item, c)) return nullptr;
  const int need = item->GetNeedLevel();
  return need >= c->m_MinLevel && need <= c->m_MaxLevel ? c : nullptr;
}

}  // namespace

// ---- smithing price and luck stones ----

uint32_t GetSmithingFare(const CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  const SItemSmithing* row = item ? SmithingRow(item->m_SmithLevel + 1) : nullptr;
  if (!c || !row) return kNoFare;
  int64_t fare;
  if (c->m_Type == 1)
    fare = row->Fare_Trump;
  else if (c->m_Type >= 4 && c->m_Type <= 9)
    fare = row->Fare_Armor;
  else if (c->m_Type == kMountType)
    fare = row->Fare_Rider;
  else
    return kNoFare;
  const int level = c->m_MinLevel;
  if (level >= 0 && level <= 30)
    fare /= 2;
  else if (level >= 61)
    fare *= 2;
  return static_cast<uint32_t>(fare);
}

double GetSmithingRate(const CItemInstance* item) {
  const SItemSmithing* row = item ? SmithingRow(item->m_SmithLevel + 1) : nullptr;
  return row ? row->Rate / 100.0 : 0.0;
}

double GetSmithingFareDiscount(const CItemInstance* item, const CItemInstance* stone) {
  const CItemClass* c = QualifyingLuckStone(item, stone);
  if (!c) return 0;
  const std::vector<int> values = Numbers(c->m_OtherParam);
  return values.size() == 2 ? values[1] / 100.0 : 0;
}

double GetSmithingMaterialRate(const CItemInstance* item, const CItemInstance* material) {
  const CItemClass* c = item && material ? material->GetItemClass() : nullptr;
  if (!c) return 0;
  if (c->m_Type == kLuckStoneType) {
    if (!QualifyingLuckStone(item, material) || c->m_OtherParam.empty()) return 0;
    const std::vector<int> values = Numbers(c->m_OtherParam);
    return values.empty() ? 0 : values[0] / 100.0;
  }
  if (material->m_SmithLevel >= item->m_SmithLevel && c->m_Type >= 1 && c->m_Type <= 9) {
    const SItemSmithing* row = SmithingRow(material->m_SmithLevel);
    return row ? row->MatRate / 100.0 : 0;
  }
  return 0;
}

int32_t GetLuckStoneMaxLevel(const CItemInstance* item, const CItemInstance* stone) {
  const CItemClass* c = item && stone ? stone->GetItemClass() : nullptr;
  if (c && c->m_Type == kLuckStoneType && !c->m_OtherParam2.empty() && LuckStoneFits(item, c))
    return Number(c->m_OtherParam2);
  return GetGsItem()->m_ItemMaxSmithingLevel;
}

// ---- preconditions ----

bool CItemContainer::CheckOperate() {
  if (m_pOwner && m_pOwner->IsStateOn(SS_USE_ITEM)) return true;
  return Refuse("MSG_USE_ERROR_OTHER");
}

bool CItemContainer::CheckNotRiding() {
  if (m_pOwner && !m_pOwner->IsRide()) return true;
  return Refuse("MSG_RIDE_OPERROR");
}

// ---- the checks ----

bool CItemContainer::CheckIdentify(uint32_t itemSerial, uint32_t toolSerial) {
  m_strLastError.clear();
  if (!CheckOperate() || !CheckNotRiding()) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_IDENTIFY_ERROR1");
  CItemInstance* tool = GetItemBySerial(toolSerial);
  if (!tool) return Refuse("MSG_IDENTIFY_ERROR2");
  const CItemClass* itemClass = item->GetItemClass();
  const CItemClass* toolClass = tool->GetItemClass();
  if (!itemClass || !toolClass || IsItemExpired(item) || IsItemExpired(tool)) return false;
  const SAttribAddtion* attrib = item->GetAttrib();
  if (!attrib) return Refuse("MSG_IDENTIFY_ERROR3");
  if (item->m_AttribNum >= attrib->GetAttribCount()) return Refuse("MSG_IDENTIFY_ERROR4");
  if (tool->m_ItemId == kBeginnerIdentifyTool) {
    if (item->GetNeedLevel() > 10) return Refuse("msg_newbie_identify_1");
    if (item->m_Bind != ITEM_BIND_BOUND) return Refuse("msg_newbie_identify");
  }
  const int colour = item->GetColor();
  if (colour < 1 || colour > 6 || toolClass->m_Type != 29 + colour) return Refuse("MSG_IDENTIFY_ERROR5");
  const int lowest = Number(toolClass->m_OtherParam), highest = Highest(toolClass->m_OtherParam2);
  if (itemClass->m_MinLevel < lowest || itemClass->m_MinLevel > highest) return Refuse("MSG_IDENTIFY_ERROR6");
  return true;
}

bool CItemContainer::CheckCompose(int32_t recipeId, bool checkOperate) {
  m_strLastError.clear();
  if ((checkOperate && !CheckOperate()) || !CheckNotRiding()) return false;
  CItemComposeTable* table = GetGsItem()->GetComposeTable();
  const SItemCompose* recipe = table ? table->Find(recipeId) : nullptr;
  CSkillContainer* skills = m_pOwner->GetSkills();
  if (!recipe || !skills) return false;
  if (!skills->HasComposing(recipeId)) return Refuse("MSG_LIFESKILL_COMPOSING_NONE");
  const CSkillInstance* skill = skills->FindSkill(recipe->NeedSkill);
  if (!skill) return Refuse("MSG_LIFESKILL_ERROR1");
  if (skill->GetLevel() < recipe->NeedSkillLev) return Refuse("MSG_LIFESKILL_ERROR2");
  for (size_t i = 0; i < recipe->Materials.size(); ++i) {
    const int need = i < recipe->MaterialNums.size() ? recipe->MaterialNums[i] : 0;
    if (GetItemCount(static_cast<uint16_t>(recipe->Materials[i])) < need) return Refuse("MSG_LIFESKILL_ERROR3");
  }
  if (m_pOwner->m_bCooldownSwitch && skills->GetComposingCdEndTime(recipeId) > EvNowTick) return false;
  if (GetFreeSlotCount(true, false) < 1) return Refuse("MSG_LIFESKILL_ERROR4");
  return true;
}

bool CItemContainer::CheckGemmy(uint32_t itemSerial, uint32_t stoneSerial) {
  m_strLastError.clear();
  if (!CheckOperate() || !CheckNotRiding()) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_GEMMY_ERROR1");
  CItemInstance* stone = GetItemBySerial(stoneSerial);
  if (!stone) return Refuse("MSG_GEMMY_ERROR2");
  const CItemClass* stoneClass = stone->GetItemClass();
  if (!item->GetItemClass() || !stoneClass || IsItemExpired(item) || IsItemExpired(stone)) return false;
  const int type = item->GetItemType();
  if (!(type >= 1 && type <= 9) && type != ITEM_TYPE_SOULFLASH) return Refuse("MSG_GEMMY_ERROR3");
  if (stoneClass->m_Type != ITEM_TYPE_SOULSTONE) return false;
  if (item->m_HoleCount == 0) return Refuse("MSG_GEMMY_ERROR8");
  if (item->GetGemCount() >= item->m_HoleCount) return Refuse("MSG_GEMMY_ERROR4");
  if (item->GetNeedLevel() < stoneClass->m_GemmyLevel) return Refuse("MSG_GEMMY_ERROR5");
  const SAttribAddtion* stoneAttrib = stone->GetAttrib();
  if (!stoneAttrib) return Refuse("MSG_SSTONE_ERR1");
  for (int n = 1; n <= CItemInstance::GEM_SLOTS; ++n) {
    const SAttribAddtion* gem = item->GetGemAttrib(n);
    if (gem && gem->Param1 == stoneAttrib->Param1) return Refuse("MSG_SSTONE_ERR1");
  }
  if (!Holds(&stoneClass->m_GemmyType, type)) return Refuse("MSG_GEMMY_ERROR6");
  return true;
}

bool CItemContainer::CheckGemmyPickOff(uint32_t itemSerial) {
  m_strLastError.clear();
  if (!CheckOperate() || !CheckNotRiding()) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_ENCHANT_ERROR1");
  const CItemClass* c = item->GetItemClass();
  const int type = item->GetItemType();
  if (!c || (!(type >= 1 && type <= 12) && type != ITEM_TYPE_SOULFLASH) || IsItemExpired(item)) return false;
  const int gems = item->GetGemCount();
  if (gems == 0) return Refuse("MSG_GEMMYPICKOFF_1");
  if (gems < 1) return false;
  if (GetFreeSlotCount(true, false) < gems) return Refuse("MSG_DECOMP_ERROR2");
  for (const SItemGem& gem : item->m_Gems) {
    int kind = 0;
    if (gem.attrib && !FindSoulStoneByAttrib(c->m_Party, gem.attrib, &kind)) return Refuse("MSG_GEMMYPICKOFF_2");
  }
  const int32_t fee = GetSoulStonePickOffNeedMoney(item->GetNeedLevel());
  if (static_cast<uint32_t>(fee) >= kNoFare) return false;
  if (m_pOwner->GetMoney(MONEY_KIND_TOTAL) < static_cast<uint32_t>(fee)) return Refuse("MSG_GOLD_NOTENOUGH");
  return true;
}

bool CItemContainer::CheckAddHole(uint32_t itemSerial, uint32_t drillSerial) {
  m_strLastError.clear();
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* drill = GetItemBySerial(drillSerial);
  const CItemClass* drillClass = drill ? drill->GetItemClass() : nullptr;
  if (!item || !drillClass || drillClass->m_Type != 69) return false;
  if (!CheckOperate()) return false;
  const int type = item->GetItemType(), colour = item->GetColor();
  if (item->m_HoleCount >= GetMaxHoleCount(type, colour)) return Refuse("MSG_ITEMXXX_1");
  if (!Holds(Numbers(drillClass->m_InitValue), colour)) return Refuse("MSG_ITEMXXX_2");
  if (!Holds(Numbers(drillClass->m_OtherParam), type)) return Refuse("MSG_ITEMXXX_3");
  return true;
}

bool CItemContainer::CheckEnchant(uint32_t itemSerial, uint32_t firstSerial, uint32_t secondSerial) {
  m_strLastError.clear();
  if (!CheckOperate() || !CheckNotRiding()) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_ENCHANT_ERROR1");
  CItemInstance* first = GetItemBySerial(firstSerial);
  if (!first) return Refuse("MSG_ENCHANT_ERROR2");
  CItemInstance* second = GetItemBySerial(secondSerial);
  if (!second) return Refuse("MSG_ENCHANT_ERROR3");
  if (IsItemExpired(item) || IsItemExpired(first) || IsItemExpired(second)) return false;
  const int type = item->GetItemType();
  if (type < 1 || type > 9) return Refuse("MSG_ENCHANT_ERROR4");
  if (first->GetItemType() != 56) return Refuse("MSG_ENCHANT_ERROR5");
  if (second->GetItemType() != 55) return Refuse("MSG_ENCHANT_ERROR6");
  if (item->m_EnchantAttrib != 0) return Refuse("MSG_ENCHANT_ERROR7");
  CCreatureEquipments* equipment = m_pOwner->GetEquipments();
  if (!equipment || !equipment->CanEquip(item)) return Refuse("MSG_ENCHANT_ERROR9");
  return true;
}

bool CItemContainer::CheckEnchantClear(uint32_t itemSerial, uint32_t removerSerial) {
  m_strLastError.clear();
  if (!CheckOperate() || !CheckNotRiding()) return false;
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_ENCHANT_ERROR1");
  CItemInstance* remover = GetItemBySerial(removerSerial);
  if (!remover) return Refuse("MSG_ENCHANTCLEAR_ERROR1");
  if (IsItemExpired(item) || IsItemExpired(remover)) return false;
  if (remover->GetItemType() != 84) return Refuse("MSG_ENCHANTCLEAR_ERROR2");
  if (item->m_EnchantAttrib == 0) return Refuse("MSG_ENCHANTCLEAR_ERROR3");
  return true;
}

bool CItemContainer::CheckRandomSFAttrib(uint32_t soulFlashSerial, uint32_t scrollSerial) {
  m_strLastError.clear();
  CItemInstance* target = GetItemBySerial(soulFlashSerial);
  CItemInstance* scroll = GetItemBySerial(scrollSerial);
  if (!target || !scroll || !target->GetItemClass() || !scroll->GetItemClass()) return false;
  if (scroll->GetItemType() != 57) return false;
  if (target->GetItemType() != ITEM_TYPE_SOULFLASH) return Refuse("msg_randomsfattrib_err1");
  return true;
}

bool CItemContainer::CheckCancelDateLimit(uint32_t toolSerial, uint32_t targetSerial) {
  CItemInstance* tool = GetItemBySerial(toolSerial);
  CItemInstance* target = GetItemBySerial(targetSerial);
  const CItemClass* c = tool ? tool->GetItemClass() : nullptr;
  if (!c || !target || target->m_ExpireTime == 0) return false;
  if (!c->m_OtherParam.empty()) {
    if (Number(c->m_OtherParam) != target->m_ItemId) return false;
  } else if (!c->m_OtherParam2.empty()) {
    if (Number(c->m_OtherParam2) != target->GetItemType()) return false;
  }
  if (!c->m_OtherParam3.empty() && target->m_SmithLevel >= Number(c->m_OtherParam3)) return false;
  return true;
}

bool CItemContainer::CheckSmithing(uint32_t itemSerial, uint32_t gemSerial, uint32_t luckStoneSerial,
                                   uint32_t material1, uint32_t material2, uint32_t material3) {
  m_strLastError.clear();
  CItemInstance* item = GetItemBySerial(itemSerial);
  if (!item) return Refuse("MSG_SMITHING_ERROR1");
  CItemInstance* gem = GetItemBySerial(gemSerial);
  if (!gem) return Refuse("MSG_SMITHING_ERROR2");
  double discount = 0;
  for (uint32_t serial : {luckStoneSerial, material1, material2, material3})
    if (serial)
      if (const CItemInstance* extra = GetItemBySerial(serial)) discount += GetSmithingFareDiscount(item, extra);
  const CItemClass* c = item->GetItemClass();
  const CItemClass* gemClass = gem->GetItemClass();
  if (!c || !gemClass || !m_pOwner || !c->m_bCanSmithing) return false;
  if (c->m_Type == kMountType && item->m_ExpireTime != 0) return false;
  if (IsItemExpired(item) || IsItemExpired(gem)) return false;
  if ((gem->m_ItemId == 10052 || gem->m_ItemId == 10054) && item->m_Bind != ITEM_BIND_BOUND)
    return Refuse("msg_newbie_smithing");
  if (item->m_SmithLevel >= GetGsItem()->m_ItemMaxSmithingLevel) return Refuse("MSG_SMITHING_ERROR3");
  const SItemSmithing* row = SmithingRow(item->m_SmithLevel + 1);
  if (!row) return Refuse("MSG_SMITHING_ERROR4");
  int32_t gemType;
  if (c->m_Type == 1)
    gemType = row->Gem_Trump;
  else if (c->m_Type >= 4 && c->m_Type <= 9)
    gemType = row->Gem_Armor;
  else if (c->m_Type == kMountType)
    gemType = row->Gem_Rider;
  else
    return Refuse("MSG_SMITHING_ERROR4");
  if (gemClass->m_Type != gemType) return Refuse("MSG_SMITHING_ERROR5");
  const int lowest = Number(gemClass->m_OtherParam), highest = Highest(gemClass->m_OtherParam2);
  if (c->m_MinLevel < lowest || c->m_MinLevel > highest) return Refuse("MSG_SMITHING_ERROR8");
  // Discounts above 1 make the fee negative, which as unsigned never passes.
  const uint32_t fee =
      static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(GetSmithingFare(item)) * (1 - discount)));
  if (m_pOwner->GetMoney(MONEY_KIND_TOTAL) < fee) return Refuse("MSG_GOLD_NOTENOUGH");
  return CheckOperate() && CheckNotRiding();
}
