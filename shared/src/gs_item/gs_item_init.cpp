// The item system's start-up and shut-down: the tables in their order, the
// settings of "item/item.lua" and "creature/soul.lua".
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

namespace {

template <class T>
void DeleteAndClear(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}

// A table's values in key order, each read as unsigned.
void AppendUnsigned(const EvScriptTable& table, std::vector<uint32_t>& out) {
  for (const auto& entry : table) {
    unsigned int value = 0;
    out.push_back(EvScriptVar_ToUInt(value, entry.second));
  }
}

const EvScriptVar* Field(const EvScriptTable& table, const char* key) {
  auto it = table.find(EvScriptVar(key));
  return it == table.end() ? nullptr : &it->second;
}

const char* const kModeNames[CGsItem::SOUL_FLASH_MODES] = {"AttackMode", "DefenceMode", "AttackPlusMode"};

}  // namespace

CGsItem::~CGsItem() {
  ForgetFound(this);
  DeleteTables();
  // The script states go with the script manager.
  ItemSmithLevels.clear();
  ItemSmithLevels.shrink_to_fit();
}

void CGsItem::DeleteTables() {
  ForgetClassHits();
  DeleteAndClear(m_pItemTable);
  DeleteAndClear(m_pSoulFlashTable);
  DeleteAndClear(m_pAttribTable);
  DeleteAndClear(m_pComposeTable);
  DeleteAndClear(m_pSmithingTable);
  DeleteAndClear(m_pEggRewardMgr);
  DeleteAndClear(m_pSuitMgr);
  DeleteAndClear(m_pDecomposeTable);
}

void CGsItem::Exit() {
  DeleteTables();
  EvScriptMgr* mgr = ScriptMgr();
  if (m_pItemScript && mgr) mgr->DestroyScript(m_pItemScript);
  m_pItemScript = nullptr;
  if (m_pSoulScript && mgr) mgr->DestroyScript(m_pSoulScript);
  m_pSoulScript = nullptr;
}

bool CGsItem::LoadItemTable() {
  CGameResTableItem* table = new CGameResTableItem();
  SetItemTable(table);
  if (!table->Load(GetLocalizeCommonFile("item/items.csv").c_str(), false, &LanFind, "table"))
    return Fail("初始化 [Item] 表格出错\n");
  // Joined directly: the language directory keeps its closing separator.
  if (!table->Load((GetLanguageTextDir() + "items_desc.csv").c_str(), true, nullptr, nullptr))
    return Fail("初始化 [Item] 语言出错\n");
  return true;
}

bool CGsItem::Init(ev_base::EvIni* ini) {
  (void)ini;  // the decompose table takes none
  if (!LoadItemTable()) return false;
  const std::string itemScript = GetLocalizeCommonFile("item/item.lua");
  EvScriptMgr* mgr = ScriptMgr();
  m_pItemScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pItemScript) return Fail("[CGsItem::Init] Load item.lua ERROR!\n");
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(m_pItemScript);
  if (!m_pItemScript->DoFile(itemScript.c_str())) return Fail("[CGsItem::Init] Load item.lua ERROR!\n");
  if (!ReadItemScript()) return false;

  m_pAttribTable = new CItemAttribTable();
  if (!m_pAttribTable->LoadResource()) return Fail("[CGsItem::Init] Attrib Init Error!\n");
  m_pComposeTable = new CItemComposeTable();
  if (!m_pComposeTable->LoadResource()) return Fail("[CGsItem::Init] ItemCompose Init Error!\n");
  m_pSmithingTable = new CItemSmithingTable();
  if (!m_pSmithingTable->LoadResource(m_ItemMaxSmithingLevel)) return Fail("[CGsItem::Init] ItemSmithing Init Error!\n");
  m_pEggRewardMgr = new CItemEggRewardMgr();
  if (!m_pEggRewardMgr->LoadResource()) return Fail("[CGsItem::Init] ItemEggReward Init Error!\n");
  m_pSuitMgr = new CItemSuitMgr();
  if (!m_pSuitMgr->LoadResource(m_pItemTable)) return Fail("[CGsItem::Init] ItemSuit Init Error!\n");
  m_pDecomposeTable = new CItemDecomposeTable();
  if (!m_pDecomposeTable->LoadResource()) return Fail("[CGsItem::Init] ItemDecompose Init Error!\n");
  m_pSoulFlashTable = new CGameResTableSoulFlash();
  if (!m_pSoulFlashTable->Load(GetLocalizeCommonFile("creature/soulflash.csv").c_str(), false, &LanFind, "table"))
    return Fail("[CGsItem::Init] soulflash FAILED\n");

  m_pSoulScript = mgr->CreateScript();
  if (!m_pSoulScript || !m_pSoulScript->DoFile(GetLocalizeCommonFile("creature/soul.lua").c_str()))
    return Fail("[CGsItem::Init] Load soul.lua ERROR!\n");
  return ReadSoulScript();
}

bool CGsItem::ReadItemScript() {
  EvLuaBase& lua = *m_pItemScript;
  EvScriptVar_ToInt(m_ItemMaxSmithingLevel, lua.GetScriptVar("ItemMaxSmithingLevel"));
  if (m_ItemMaxSmithingLevel < 1) return false;
  // Item smithing levels are 8-bit wherever they are kept or sent.
  if (m_ItemMaxSmithingLevel > MAX_SMITHING_LEVEL) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CGsItem::Init] ItemMaxSmithingLevel %d > %d\n", m_ItemMaxSmithingLevel, int(MAX_SMITHING_LEVEL));
    return false;
  }
  ItemSmithLevels.assign(static_cast<size_t>(m_ItemMaxSmithingLevel) + 1, SItemSmithLevel());
  int deltaMax = 0;
  m_ItemColorAttribDeltaRateMax = static_cast<int8_t>(EvScriptVar_ToInt(deltaMax, lua.GetScriptVar("ItemColorAttribDeltaRateMax")));
  EvScriptVar_ToBool(m_bSmithingFailMedia, lua.GetScriptVar("bSmithingFailMedia"));
  // Copied: the shared script value is overwritten by the next read.
  const EvScriptTable trump = lua.GetScriptVar("ItemSmithing_PlusAttrib_Trump").GetTable();
  const EvScriptTable armor = lua.GetScriptVar("ItemSmithing_PlusAttrib_Armor").GetTable();
  AppendUnsigned(trump, m_ItemSmithing_PlusAttrib_Trump);
  AppendUnsigned(armor, m_ItemSmithing_PlusAttrib_Armor);
  const size_t need = static_cast<size_t>(m_ItemMaxSmithingLevel);
  if (m_ItemSmithing_PlusAttrib_Trump.size() < need || m_ItemSmithing_PlusAttrib_Armor.size() < need)
    return Fail("[CGsItem::Init] sizeof(ItemSmithing_PlusAttrib_Trump或者ItemSmithing_PlusAttrib_Armor) < ItemMaxSmithingLevel");
  return true;
}

bool CGsItem::ReadSoulScript() {
  EvLuaBase& lua = *m_pSoulScript;
  EvScriptVar_ToInt(m_Soul_MakeStone_MinLevel, lua.GetScriptVar("Soul_MakeStone_MinLevel"));
  EvScriptVar_ToInt(m_SoulStone_OpenLev, lua.GetScriptVar("SoulStone_OpenLev"));
  EvScriptVar_ToInt(m_Soul_MakeStone_LowerLev, lua.GetScriptVar("Soul_MakeStone_LowerLev"));
  EvScriptVar_ToInt(m_SoulStone_TradeNeedLev, lua.GetScriptVar("SoulStone_TradeNeedLev"));
  const EvScriptTable types = lua.GetScriptVar("SoulStoneTypes").GetTable();
  for (const auto& entry : types) {
    int kind = 0;
    EvScriptVar_ToInt(kind, entry.first);
    if (kind < 1) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CGsItem::Init] Invalid SoulStone Type %d\n", kind);
      return false;
    }
    SSoulStoneType record;
    record.type = kind;
    const EvScriptTable& body = entry.second.GetTable();
    if (const EvScriptVar* rate = Field(body, "needSoulRate")) EvScriptVar_ToDouble(record.needSoulRate, *rate);
    if (const EvScriptVar* money = Field(body, "composeNeedMoney")) {
      for (const auto& m : money->GetTable()) {
        unsigned int value = 0;
        record.composeNeedMoney.push_back(static_cast<int32_t>(EvScriptVar_ToUInt(value, m.second)));
      }
    }
    if (const EvScriptVar* parties = Field(body, "partyItems")) {
      for (const auto& p : parties->GetTable()) {
        const EvScriptTable& partyEntry = p.second.GetTable();
        int party = 0;
        if (const EvScriptVar* v = Field(partyEntry, "party")) EvScriptVar_ToInt(party, *v);
        std::vector<int32_t> items;
        if (const EvScriptVar* list = Field(partyEntry, "items"))
          for (const auto& i : list->GetTable()) {
            int id = 0;
            items.push_back(EvScriptVar_ToInt(id, i.second));
          }
        // A later entry for the same party replaces the earlier list.
        bool replaced = false;
        for (auto& existing : record.partyItems)
          if (existing.first == party) existing.second = items, replaced = true;
        if (!replaced) record.partyItems.emplace_back(party, items);
      }
    }
    m_SoulStoneTypes[kind] = record;
  }
  EvScriptVar_ToUInt(m_SoulFlash_Birth_NeedMoney, lua.GetScriptVar("SoulFlash_Birth_NeedMoney"));
  EvScriptVar_ToUInt(m_SoulFlash_Birth_Seconds, lua.GetScriptVar("SoulFlash_Birth_Seconds"));
  EvScriptVar_ToUInt(m_SoulFlash_Practice_NeedMoney, lua.GetScriptVar("SoulFlash_Practice_NeedMoney"));
  EvScriptVar_ToUInt(m_SoulFlash_Practice_Seconds, lua.GetScriptVar("SoulFlash_Practice_Seconds"));
  EvScriptVar_ToFloat(m_SoulFlash_ExpRate, lua.GetScriptVar("SoulFlash_ExpRate"));
  for (int mode = 0; mode < SOUL_FLASH_MODES; ++mode) {
    SSoulFlashModeSetting& setting = m_SoulFlashModes[mode];
    const std::string name = kModeNames[mode];
    const EvScriptTable bonus = lua.GetScriptVar(("SoulFlashBonus_" + name).c_str()).GetTable();
    for (const auto& entry : bonus) {
      int level = 0;
      EvScriptVar_ToInt(level, entry.first);
      if (level > m_ItemMaxSmithingLevel) return false;
      unsigned int value = 0;
      EvScriptVar_ToUInt(value, entry.second);
      // Levels outside the array have no place in it.
      if (level >= 0 && level < SSoulFlashModeSetting::LEVELS) setting.m_Bonus[level] = value;
    }
    std::string expr;
    EvScriptVar_ToStdString(expr, lua.GetScriptVar(("SoulFlashDamageExpr_" + name).c_str()));
    if (expr.empty()) return false;
    setting.m_pDamageExpr = GetGameExpression()->Compile(expr.c_str());
    if (!setting.m_pDamageExpr) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CGsItem::Init] SoulFlashDamageExpr_%s: %s\n", name.c_str(), GetGameExpression()->GetLastError());
      return false;
    }
    EvScriptVar_ToUInt(setting.m_CD, lua.GetScriptVar(("SoulFlashCD_" + name).c_str()));
    EvScriptVar_ToUInt(setting.m_Duration, lua.GetScriptVar(("SoulFlashDuration_" + name).c_str()));
    EvScriptVar_ToUInt(setting.m_AttackCD, lua.GetScriptVar(("SoulFlashAttackCD_" + name).c_str()));
  }
  return true;
}
