#include "shared/gs_item/item_class.h"

#include <algorithm>
#include <cstdlib>

#include "base/core/ev_random.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"
#include "shared/misc/typed_formatter.h"

// ---- the template ----

void CItemClass::Reset() {
  m_ID = m_Type = m_Party = m_WeaponType = 0;
  m_MinLevel = 0;
  m_MaxLevel = 99;
  m_bCanTrade = m_bCanShop = m_bCanDrop = m_bCanDelete = false;
  m_bCanBank = true;
  m_bCanSmithing = true;
  m_bCountable = m_bTaskItem = m_bSingle = false;
  m_UseType = 0;
  m_EquipCondition.clear();
  m_Icon.clear();
  m_ModelDiff = 0;
  for (CTableText& model : m_Models) model.clear();
  m_WeaponLink.clear();
  m_WeaponLink2.clear();
  m_Weapon1DrawInLink.clear();
  m_Weapon1DrawInLink2.clear();
  m_bBothHand = false;
  m_iPathNum = 0;
  m_strInitPath.clear();
  m_Sound.clear();
  m_InitCount = m_MaxCount = 0;
  m_bConsume = m_bPkDropLock = false;
  m_bNeedLog = true;
  m_MaxHardiness = 0;
  m_Value = m_CardPoints = 0;
  m_bNoDBID = false;
  m_DecomposeId = 0;
  m_WorstColor = 0;
  m_DefaultAttrib.clear();
  m_DefaultAttribNum = 0;
  m_AttribDelta = 0;
  m_InitValue.clear();
  m_OtherParam.clear();
  m_OtherParam2.clear();
  m_OtherParam3.clear();
  m_GemmyLevel = 0;
  m_GemmyType.clear();
  m_vstrPathLinks.clear();
  m_pPickAction.clear();
  m_pEquipAction.clear();
  m_pEquipPhyArmor = m_pEquipMagicArm = m_pEquipDps = nullptr;
  m_EquipDpsRate = 0;
  m_pEquipParry = m_pEquipDamageAbsorb = nullptr;
  m_UseCondition.clear();
  m_IgnoreClientUseCheck = false;
  m_ReleaseParam.Reset(false);
  m_DefaultSkill = 0;
  m_bCache = false;
  m_Skills.clear();
  m_KeyItem.clear();
  m_DropBag = 0;
  m_Name.clear();
  m_Desc.clear();
  m_EquipConditionErrors.clear();
  m_pSuit = nullptr;
}

std::string CItemClass::GetName() const {
  if (m_Type == ITEM_TYPE_RECIPE) {
    std::string name = LanFind("MSG_COMPOSING_ITEMHINT");
    const CItemComposeTable* recipes = GetGsItem()->GetComposeTable();
    if (const SItemCompose* recipe = recipes ? recipes->Find(atoi(m_InitValue.c_str())) : nullptr) {
      const CItemClass* product = GetGsItem()->FindItemClass(static_cast<uint32_t>(recipe->Product));
      if (product) name += product->m_Name;
    }
    return name;
  }
  if (m_Type == ITEM_TYPE_SOULSTONE) {
    char level[256];
    if (FormatBufInt(level, sizeof level, LanFind("MSG_SSTONE_LEV"), SoulStoneLevel(m_MinLevel)) < 0) level[0] = 0;
    return m_Name + level;
  }
  return m_Name;
}

// ---- attributes ----

const char* const SAttribAddtion::kExprColumns[EXPR_COUNT] = {
    "pPhyArmor",        "pMAttr",       "pStr",          "pDex",          "pWit",          "pCon",
    "pSpr",             "pHit",         "pDodge",        "pCriticalHit",  "pTough",        "pParry",
    "pHitRate",         "pDodgeRate",   "pCirticalHitRate", "pToughRate", "pParryRate",    "pCHitDmgRate",
    "pMinDmg",          "pMaxDmg",      "pHpRecover",    "pMpRecover",    "pMagicArmor1",  "pMagicArmor2",
    "pMagicArmor3",     "pMagicArmor4", "pMaxHpRate",    "pUltraHeal",    "pDmgAbsorb",    "pDmgAbsorbRate",
    "pDmgRate",         "pResistSlow",  "pResistNoMove"};

void SAttribAddtion::Reset() {
  ID = 0;
  ValueRate = 1.0;
  FactorColor = 0;
  Param1.clear();
  FactorParty.clear();
  FactorType.clear();
  std::fill(std::begin(m_pExprs), std::end(m_pExprs), nullptr);
}

int SAttribAddtion::GetAttribCount() const {
  return static_cast<int>(std::count_if(std::begin(m_pExprs), std::end(m_pExprs),
                                        [](const ItemExpr* e) { return e != nullptr; }));
}

CItemAttribTable::~CItemAttribTable() { delete m_pTable; }

void CItemAttribTable::SetTable(CGameResTable<SAttribAddtion>* table) {
  if (table != m_pTable) delete m_pTable;
  m_pTable = table;
  for (std::vector<SAttribAddtion*>& list : m_index) list.clear();
  if (!table) return;
  // Ascending id, so that every list keeps its records in id order.
  std::vector<SAttribAddtion*> records;
  for (const auto& entry : table->GetIdIndex()) records.push_back(entry.second);
  std::sort(records.begin(), records.end(),
            [](const SAttribAddtion* a, const SAttribAddtion* b) { return a->ID < b->ID; });
  for (SAttribAddtion* record : records) {
    const uint32_t colour = static_cast<uint32_t>(record->FactorColor);
    if (colour >= COLORS) continue;
    for (int32_t party : record->FactorParty) {
      if (static_cast<uint32_t>(party) >= PARTIES) continue;
      for (int32_t type : record->FactorType) {
        if (static_cast<uint32_t>(type) >= TYPES) continue;
        m_index[(party * TYPES + type) * COLORS + colour].push_back(record);
      }
    }
  }
}

SAttribAddtion* CItemAttribTable::Find(uint32_t id) const {
  id &= 0xffff;
  if (id == 0 || !m_pTable) return nullptr;
  return m_pTable->Find(static_cast<int32_t>(id));
}

const std::vector<SAttribAddtion*>& CItemAttribTable::GetIndexList(uint32_t party, uint32_t type,
                                                                   uint32_t colour) const {
  static const std::vector<SAttribAddtion*> kNone;
  if (party >= PARTIES || type >= TYPES || colour >= COLORS) return kNone;
  return m_index[(party * TYPES + type) * COLORS + colour];
}

SAttribAddtion* CItemAttribTable::PickRandom(uint32_t party, uint32_t type, uint32_t colour) {
  if (party >= PARTIES || type >= TYPES || colour < 1 || colour >= COLORS) return nullptr;
  if (m_scratch.capacity() < 256) m_scratch.reserve(256);
  m_scratch = m_index[(party * TYPES + type) * COLORS + colour];
  if (m_scratch.empty()) return nullptr;
  return m_scratch[static_cast<size_t>(EvRand()) % m_scratch.size()];
}

// ---- compose, decompose, smithing ----

void CItemComposeTable::SetTable(CGameResTable<SItemCompose>* table) {
  if (table != m_pTable) delete m_pTable;
  m_pTable = table;
}

void CItemDecomposeTable::SetTable(CGameResTable<SItemDecompose>* table) {
  if (table != m_pTable) delete m_pTable;
  m_pTable = table;
}

SItemDecompose* CItemDecomposeTable::FindRow(int32_t itemLevel, int32_t colour) const {
  if (!m_pTable) return nullptr;
  SItemDecompose* found = nullptr;
  for (const auto& entry : m_pTable->GetIdIndex()) {
    SItemDecompose* row = entry.second;
    if (row->Color != colour || row->MinLevel > itemLevel || itemLevel > row->MaxLevel) continue;
    if (!found || row->ID < found->ID) found = row;
  }
  return found;
}

void CItemDecomposeTable::RollDecomposeProducts(const CSkillInstance* skill, CItemInstance* item,
                                                std::vector<int32_t>& out) const {
  if (!skill || !item) return;
  const CItemClass* itemClass = item->GetItemClass();
  if (!itemClass) return;
  const int colour = itemClass->m_pSuit ? 4 : item->GetColor();
  const SItemDecompose* row = FindRow(itemClass->m_MinLevel, colour);
  if (!row) return;
  // A rate list shorter than its products gives nothing for the rest.
  const size_t n = std::min(row->Items.size(), row->Rates.size());
  for (size_t i = 0; i < n; ++i)
    if (GetProb(row->Rates[i])) out.push_back(row->Items[i]);
}

void CItemSmithingTable::SetTable(CGameResTable<SItemSmithing>* table) {
  if (table != m_pTable) delete m_pTable;
  m_pTable = table;
}
