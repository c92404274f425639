#include "shared/gs_item/soul_flash_class.h"

#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_item/gs_item.h"
#include "shared/misc/gs_common.h"

namespace {

const char* FlashCell(const EvTableRow& row, const char* title) {
  const char* cell = row.GetTable() ? row.GetTable()->GetByTitle(row.GetLine(), title) : nullptr;
  return cell ? cell : "";
}

}  // namespace

void ReadSoulFlashLinks(const char* cell, CSoulFlashClass::SLink (&links)[CSoulFlashClass::LINKS]) {
  std::vector<std::string> entries;
  EvStrSplit(cell, ";", entries, false);
  for (int i = 0; i < CSoulFlashClass::LINKS; ++i) {
    if (i >= static_cast<int>(entries.size())) {
      links[i] = {"root", "root"};
      continue;
    }
    std::vector<std::string> parts;
    EvStrSplit(entries[static_cast<size_t>(i)].c_str(), "&", parts, false);
    if (parts.size() >= 2)
      links[i] = {parts[0], parts[1]};
    else
      links[i] = {entries[static_cast<size_t>(i)], entries[static_cast<size_t>(i)]};
  }
}

bool CGameResTableSoulFlash::ReadRow(const EvTableRow& row, CSoulFlashClass* r, bool overlay) {
  (void)overlay;  // the table has no overlay file
  r->m_ID = atoi(FlashCell(row, "ID"));
  r->m_Name = FlashCell(row, "Name");
  r->m_ItemResId = atoi(FlashCell(row, "ItemResId"));
  r->m_AttackMode = atoi(FlashCell(row, "AttackMode"));
  // Every part is a level and the attribute gained from it: an empty cell,
  // or an empty part after a trailing ';', is a broken row.
  const char* grow = FlashCell(row, "AttribGrow");
  r->m_GrowAttribs.clear();  // a repeated id's row replaces them
  r->m_GrowValues.clear();
  std::vector<std::string> parts;
  EvStrSplit(grow, ";", parts, false);
  const size_t length = strlen(grow);
  if (length > 0 && grow[length - 1] == ';') parts.emplace_back();
  for (const std::string& part : parts) {
    std::vector<int> pair;
    EvStrSplitInt(part.c_str(), "&", pair, false);
    if (pair.size() != 2 || part.empty()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Soul Flash Data Error!\n");
      return false;
    }
    r->m_GrowValues.push_back(pair[0]);
    r->m_GrowAttribs.push_back(pair[1]);
  }
  r->m_UiModel = FlashCell(row, "UiModel");
  r->m_ActiveUiModel = FlashCell(row, "ActiveUiModel");
  r->m_UiModelScale = static_cast<float>(atof(FlashCell(row, "UiModelScale")));
  r->m_Model = FlashCell(row, "Model");
  r->m_ModelUltra[0] = FlashCell(row, "Model_Ultra1");
  r->m_ModelUltra[1] = FlashCell(row, "Model_Ultra2");
  r->m_ModelUltra[2] = FlashCell(row, "Model_Ultra3");
  ReadSoulFlashLinks(FlashCell(row, "Link"), r->m_Links);
  r->m_ActiveModel = FlashCell(row, "ActiveModel");
  ReadSoulFlashLinks(FlashCell(row, "ActiveLink"), r->m_ActiveLinks);
  r->m_ActiveHurtEffect = FlashCell(row, "ActiveHurtEffect");
  r->m_ActiveHurtEffectScale = static_cast<float>(atof(FlashCell(row, "ActiveHurtEffectScale")));
  r->m_PracticeEffect = FlashCell(row, "PracticeEffect");
  r->m_CrePracticePose = FlashCell(row, "CrePracticePose");
  ReadSoulFlashLinks(FlashCell(row, "PracticeLink"), r->m_PracticeLinks);
  r->m_IllusionModel = atoi(FlashCell(row, "IllusionModel"));
  r->m_IllusionDisableModel = atoi(FlashCell(row, "IllusionDisableModel"));
  return true;
}

// ---- soul-stone rules ----

int32_t GetSoulStonePickOffNeedMoney(int needLevel) {
  int result = 0;
  const char* error =
      CallScriptFunc(GetGsItem()->m_pSoulScript, "GetSoulStonePickOffNeedMoney", "i:i", needLevel, &result);
  if (error) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[GetSoulStonePickOffNeedMoney] Call GetSoulStonePickOffNeedMoney Failed!(%s)\n", error);
    return SOUL_RULE_REFUSED;
  }
  return result < 0 ? SOUL_RULE_REFUSED : result;
}

int32_t GetSoulMakeStoneNeedNimbus(int level, int soulStoneType) {
  CGsItem* system = GetGsItem();
  const SSoulStoneType* type = system->FindSoulStoneType(soulStoneType);
  if (!type) return SOUL_RULE_REFUSED;
  int base = 0;
  const char* error = CallScriptFunc(system->m_pSoulScript, "GetMakeSoulStoneNeed_Base", "i:i", level, &base);
  if (error) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[GetSoulMakeStoneNeedNimbus] Call GetMakeSoulStoneNeed Failed!(%s)\n", error);
    return SOUL_RULE_REFUSED;
  }
  if (base <= 0) return SOUL_RULE_REFUSED;
  // A rate from the script file can carry the product past 32 bits (or be
  // no number): that need is as good as out of reach.
  const double need = base * type->needSoulRate;
  if (!(need < 2147483647.0 && need > -2147483648.0)) return SOUL_RULE_REFUSED;
  return static_cast<int32_t>(need);
}

int32_t FindSoulStoneByAttrib(int party, int attribId, int* type) {
  if (type) *type = 0;
  if (party < 0 || party > 6) return 0;
  CGsItem* system = GetGsItem();
  for (const auto& entry : system->m_SoulStoneTypes) {
    for (const auto& list : entry.second.partyItems) {
      for (int32_t id : list.second) {
        const CItemClass* c = system->FindItemClass(static_cast<uint32_t>(id));
        if (!c) continue;
        for (int32_t attrib : c->m_DefaultAttrib) {
          if (attrib != attribId) continue;
          if (type) *type = entry.second.type;
          return c->m_ID;
        }
      }
    }
  }
  return 0;
}

int ListSoulStoneItems(int level, int party, int soulStoneType, std::vector<int32_t>& out) {
  out.clear();
  CGsItem* system = GetGsItem();
  const SSoulStoneType* type = system->FindSoulStoneType(soulStoneType);
  if (!type) return 0;
  for (const auto& list : type->partyItems) {
    if (list.first != party) continue;
    for (int32_t id : list.second) {
      const CItemClass* c = system->FindItemClass(static_cast<uint32_t>(id));
      if (c && c->m_MinLevel <= level && level <= c->m_MinLevel + system->m_Soul_MakeStone_LowerLev)
        out.push_back(id);
    }
    break;
  }
  return static_cast<int>(out.size());
}
