// Whether an item may be used now, uses by serial, smithing, soul stones
// made from nimbus and composed from four, and the container's timers that
// finish the timed operations.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "base/data/ev_expression.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "item_internal.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/typed_formatter.h"

namespace {

enum {
  REASON_SMITHING = 105,
  TYPE_HP_RESTORER = 20,
  TYPE_MP_RESTORER = 21,
  TYPE_MOUNT = 52,
  TYPE_PK_USABLE = 75,
  // The shared scratch text formatted refusals are built in.
  SCRATCH_TEXT = 2048,
};
constexpr uint32_t kNoFee = 2000000000u;

// A formatted text as the scratch buffer holds it: a longer one is cut to
// the buffer, at a whole GBK character, rather than written past its end.
std::string Bounded(const std::string& text) {
  if (text.size() < SCRATCH_TEXT) return text;
  size_t keep = 0;
  while (keep < SCRATCH_TEXT - 1) {
    const size_t step = static_cast<uint8_t>(text[keep]) >= 0x81 ? 2 : 1;
    if (keep + step > SCRATCH_TEXT - 1) break;
    keep += step;
  }
  return text.substr(0, keep);
}

template <class... A>
void Reply(CGameCreature* owner, const EvEvent& ev, const A&... args) {
  const EvArg list[] = {args...};
  SendItemReply(owner, &ev, static_cast<int>(sizeof...(A)), list);
}

EvArg PtrArg(const void* p) { return EvArg('p', p); }
EvArg IntArg(uint32_t v) { return EvArg('d', v); }
EvArg B(bool v) { return EvArg('b', v); }

}  // namespace

// ---- the use check ----

bool CItemContainer::CheckUseItem(CItemInstance* item, SReleaseTarget* target, int32_t rangeSlack,
                                  uint32_t timeSlack) {
  m_strLastError.clear();
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c || !m_pOwner) return false;
  if (GetUsingItem()) return false;
  CSkillContainer* skills = m_pOwner->GetSkills();
  if ((skills && skills->GetRunningRelease()) || m_pOwner->IsDead()) return false;
  const SCreData& data = m_pOwner->GetData();
  const int type = c->m_Type;
  if (type == ITEM_TYPE_RECIPE) {
    const int32_t recipeId = atoi(c->m_InitValue.c_str());
    if (skills && skills->HasComposing(recipeId)) return Refuse("COMPOSING_ALREADY_LEARNED");
    CItemComposeTable* table = GetGsItem()->GetComposeTable();
    const SItemCompose* recipe = table ? table->Find(recipeId) : nullptr;
    const CSkillClass* skillClass = recipe ? GetGsSkill()->GetSkillClass(recipe->NeedSkill) : nullptr;
    if (!skillClass) return false;
    const CSkillInstance* learned = skills ? skills->FindSkill(recipe->NeedSkill) : nullptr;
    if (!learned || learned->GetLevel() < recipe->NeedSkillLev) {
      TypedFormatter f(LanFind("MSG_NEED_LIFESKILL_LEV"));
      f.PutInt(recipe->NeedSkillLev).PutCharPtr(skillClass->Name.c_str());
      m_strLastError = Bounded(f.str());
      return false;
    }
  }
  if (data.m_pk >= GetBattleSettings().pkDisableActionValue && type != TYPE_PK_USABLE)
    return Refuse("MSG_PK_DISABLE_USE");
  if (c->m_UseType != 2 && c->m_UseType != 3) return Refuse("MSG_ITEM_CANNOT_RELEASE");
  const uint32_t now = EvNowTick;
  if (m_pOwner->m_bCooldownSwitch) {
    const uint32_t end = FindItemCd(item->m_ItemId);
    if (end > 0 && end - timeSlack > now) return Refuse("MSG_ITEM_BUSY");
  }
  const SReleaseParam& release = c->m_ReleaseParam;
  if (type != TYPE_HP_RESTORER && type != TYPE_MP_RESTORER && type != TYPE_MOUNT) {
    const uint32_t publicEnd = skills ? skills->m_publicCdEnd : 0;
    if (publicEnd > 0 && publicEnd - timeSlack > now) return false;
    if (!m_pOwner->IsStateOn(SS_ATTACK) && !release.bNotCheckAttState)
      return Refuse(m_pOwner->IsRide() ? "MSG_RIDE_OPERROR" : "MSG_ITEM_USE_ERROR_STATE");
    if (!m_pOwner->IsStateOn(SS_RANGE_ATTACK) && release.GetMaxTargetRange(m_pOwner) >= 200 &&
        release.TargetType == 1 && release.Benefit != 1)
      return Refuse("MSG_RANGEATT_INVALID");
  }
  if (IsItemExpired(item) && !IsRiddenItem(item)) return Refuse("MSG_ITEM_TIMELIMIT");
  if (type == TYPE_HP_RESTORER && data.m_hp == data.GetMaxHp()) return Refuse("MSG_HP_REACH_MAX");
  if (type == TYPE_MP_RESTORER && data.m_mp == data.GetMaxMp()) return Refuse("MSG_MP_REACH_MAX");
  if (type == TYPE_MOUNT) {
    if (!m_pOwner->IsStateOn(SS_RIDE)) return Refuse("MSG_RIDE_ERROR1");
    const int32_t least = GetBattleSettings().ectypeMinRiderLevel;
    if (m_pOwner->IsUser() && m_pOwner->IsInEctype() && item->m_SmithLevel < least) {
      TypedFormatter f(LanFind("MSG_ECTYPE_RIDE_ERR_1"));
      f.PutInt(least);
      m_strLastError = Bounded(f.str());
      return false;
    }
  }
  if (!CheckOperate()) return false;
  const int level = data.m_level;
  if (static_cast<uint32_t>(c->m_MaxLevel) < 99u) {
    if (level < c->m_MinLevel || level > c->m_MaxLevel) {
      m_strLastError = Bounded(std::string(LanFind("MSG_NEED_LEV")) + std::to_string(c->m_MinLevel) + "-" +
                               std::to_string(c->m_MaxLevel));
      return false;
    }
  } else if (level < c->m_MinLevel) {
    m_strLastError = Bounded(std::string(LanFind("MSG_NEED_LEV")) + std::to_string(c->m_MinLevel));
    return false;
  }
  if (release.bDungeonOnly && !m_pOwner->IsInDungeonEctype()) return Refuse("msg_dungeon_only");
  const int party = item->GetParty();
  if (party != ITEM_PARTY_ANY && party != data.m_party) return Refuse("MSG_USEITEM_PARTY_ERROR");
  CGameWorld* world = GetGameWorld();
  if (!c->m_UseCondition.empty() && !(world && world->IsClient() && c->m_IgnoreClientUseCheck)) {
    SExprContent content(m_pOwner);
    content.self = m_pOwner;
    content.target = m_pOwner;
    content.item = item;
    int failed = -1;
    if (!GetGameExpression()->GetExprBoolList(c->m_UseCondition, &content, &failed)) {
      const int k = failed;
      if (k >= 0 && k < static_cast<int>(c->m_EquipConditionErrors.size()) &&
          !c->m_EquipConditionErrors[static_cast<size_t>(k)].empty()) {
        m_strLastError = c->m_EquipConditionErrors[static_cast<size_t>(k)];
      } else if (k >= 0 && k < static_cast<int>(c->m_UseCondition.size()) && c->m_UseCondition[k]) {
        char description[1024] = {0};
        c->m_UseCondition[static_cast<size_t>(k)]->EvalString(description, sizeof description);
        m_strLastError = description;
      }
      return false;
    }
  }
  return CheckReleaseTarget(m_pOwner, target, release, m_strLastError, release.GetMaxTargetRange(m_pOwner),
                            release.GetMinTargetRange(m_pOwner), rangeSlack);
}

bool CItemContainer::CheckUseItemBySerial(uint32_t serial, SReleaseTarget* target, int32_t rangeSlack,
                                          uint32_t timeSlack) {
  m_strLastError.clear();
  CItemInstance* item = GetItemBySerial(serial);
  return item && CheckUseItem(item, target, rangeSlack, timeSlack);
}

bool ItemOperator::UseItemBySerial(CGameCreature* creature, uint32_t serial, intptr_t a, int32_t b) {
  CItemContainer* bags = creature ? creature->GetBag() : nullptr;
  int bag, row, column;
  if (!bags || !bags->FindItemPos(serial, &bag, &row, &column)) return false;
  return UseItemAt(creature, bag, row, column, a, b);
}

// ---- soul stones ----

bool CItemContainer::CheckSoulMakeStone(int32_t kind) {
  m_strLastError.clear();
  if (kind <= 0 || !m_pOwner) return false;
  CGsItem* system = GetGsItem();
  const SCreData& data = m_pOwner->GetData();
  if (data.m_level < system->m_Soul_MakeStone_MinLevel) {
    TypedFormatter f(LanFind("MSG_SOUL_MAKESTONE_ERR1"));
    f.PutInt(system->m_Soul_MakeStone_MinLevel);
    m_strLastError = Bounded(f.str());
    return false;
  }
  if (GetFreeSlotCount(true, false) < 1) return Refuse("MSG_SOUL_MAKESTONE_ERR3");
  const int32_t need = GetSoulMakeStoneNeedNimbus(data.m_level, kind);
  if (static_cast<uint32_t>(data.m_nimbus) >= static_cast<uint32_t>(need)) return true;
  return Refuse("MSG_SOUL_MAKESTONE_ERR2");
}

int32_t CItemContainer::SoulMakeStone(int32_t kind, bool check) {
  if (check && !CheckSoulMakeStone(kind)) return 0;
  CGsItem* system = GetGsItem();
  if (kind <= 0 || !m_pOwner || m_pOwner->GetData().m_level < system->m_Soul_MakeStone_MinLevel) return 0;
  const SCreData& data = m_pOwner->GetData();
  std::vector<int32_t> candidates;
  if (ListSoulStoneItems(data.m_level, data.m_party, kind, candidates) == 0) return 0;
  const int32_t pick = candidates[static_cast<size_t>(EvRandRange(static_cast<int>(candidates.size()), 0))];
  const int32_t need = GetSoulMakeStoneNeedNimbus(data.m_level, kind);
  const int32_t taken = m_pOwner->DecNimbus(need);
  if (taken != need) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[SoulMakeStone]: User [%s] make stone ERROR! (nimbus1 = %d, nimbus2 = %d) \n",
                 data.m_name.c_str(), need, taken);
    return 0;
  }
  AddItemById(static_cast<uint16_t>(pick), nullptr, nullptr, nullptr, true, 0);
  return pick;
}

bool CItemContainer::CheckSoulStoneCompose(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4) {
  m_strLastError.clear();
  const uint32_t serials[4] = {s1, s2, s3, s4};
  const CItemClass* classes[4] = {};
  for (int i = 0; i < 4; ++i) {
    CItemInstance* stone = GetItemBySerial(serials[i]);
    classes[i] = stone ? stone->GetItemClass() : nullptr;
    if (!classes[i]) return Refuse("MSG_STONECOMPOSE_ERR1");
  }
  for (int i = 1; i < 4; ++i)
    if (classes[i]->m_MinLevel != classes[0]->m_MinLevel || classes[i]->m_WeaponType != classes[0]->m_WeaponType)
      return Refuse("MSG_STONECOMPOSE_ERR1");
  CGsItem* system = GetGsItem();
  for (const CItemClass* c : classes)
    if (SoulStoneLevel(c->m_MinLevel) >= system->m_SoulStone_OpenLev) {
      TypedFormatter f(LanFind("MSG_STONECOMPOSE_ERR2"));
      f.PutInt(system->m_SoulStone_OpenLev);
      m_strLastError = Bounded(f.str());
      return false;
    }
  const int level = SoulStoneLevel(classes[0]->m_MinLevel);
  const SSoulStoneType* type = system->FindSoulStoneType(classes[0]->m_WeaponType);
  if (!type || level <= 0 || level >= static_cast<int>(type->composeNeedMoney.size())) return false;
  const int32_t fee = type->composeNeedMoney[static_cast<size_t>(level)];
  if (static_cast<uint32_t>(fee) >= kNoFee || !m_pOwner) return false;
  if (m_pOwner->GetMoney(MONEY_KIND_TOTAL) >= static_cast<uint32_t>(fee)) return true;
  return Refuse("MSG_GOLD_NOTENOUGH");
}

int32_t CItemContainer::SoulStoneCompose(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, bool check) {
  if (check && !CheckSoulStoneCompose(s1, s2, s3, s4)) return 0;
  const uint32_t serials[4] = {s1, s2, s3, s4};
  for (uint32_t serial : serials)
    if (!GetItemBySerial(serial)) return 0;
  const CItemClass* first = GetItemBySerial(s1)->GetItemClass();
  if (!first || !m_pOwner) return 0;
  const int level = SoulStoneLevel(first->m_MinLevel);
  const int32_t kind = first->m_WeaponType;
  if (kind <= 0) return 0;
  const int targetLevel = SoulStoneItemLevel(level + 1);
  const SSoulStoneType* type = GetGsItem()->FindSoulStoneType(kind);
  if (!type || level <= 0 || level >= static_cast<int>(type->composeNeedMoney.size())) return 0;
  const int32_t fee = type->composeNeedMoney[static_cast<size_t>(level)];
  if (static_cast<uint32_t>(fee) >= kNoFee) return 0;
  if (m_pOwner->DecMoney(fee, 1, 5, MONEY_KIND_TOTAL) < fee)
    if (ev_base::EvLog* log = RootLog()) log->Error("[CItemContainer::SoulStoneCompose] Remove Money Error!\n");
  std::vector<int32_t> candidates;
  if (ListSoulStoneItems(targetLevel, m_pOwner->GetData().m_party, kind, candidates) == 0) return 0;
  const int32_t pick = candidates[static_cast<size_t>(EvRandRange(static_cast<int>(candidates.size()), 0))];
  for (uint32_t serial : serials) RemoveItemBySerial(serial, true, 0);
  AddItemById(static_cast<uint16_t>(pick), nullptr, nullptr, nullptr, true, 0);
  return pick;
}

// ---- smithing ----

bool CItemContainer::SmithingItem(uint32_t itemSerial, uint32_t gemSerial, uint32_t luckStoneSerial,
                                  uint32_t material1, uint32_t material2, uint32_t material3, bool check) {
  CItemInstance* item = GetItemBySerial(itemSerial);
  CItemInstance* gem = GetItemBySerial(gemSerial);
  if (!item || !gem || !m_pOwner) return false;
  const SItemPos itemPos = GetItemPos(itemSerial), gemPos = GetItemPos(gemSerial);
  CItemInstance* extras[4] = {luckStoneSerial ? GetItemBySerial(luckStoneSerial) : nullptr,
                              material1 ? GetItemBySerial(material1) : nullptr,
                              material2 ? GetItemBySerial(material2) : nullptr,
                              material3 ? GetItemBySerial(material3) : nullptr};
  for (int i = 0; i < 4; ++i) {
    if (!extras[i]) continue;
    if (extras[i] == item || extras[i] == gem) return false;
    for (int j = i + 1; j < 4; ++j)
      if (extras[j] == extras[i]) return false;
  }
  if (check && !CheckSmithing(itemSerial, gemSerial, luckStoneSerial, material1, material2, material3)) return false;
  CGsItem* system = GetGsItem();
  const int L = item->m_SmithLevel;
  const SItemSmithing* row = system->GetSmithingTable() ? system->GetSmithingTable()->Find(L + 1) : nullptr;
  if (!row) return false;
  const uint32_t fare = GetSmithingFare(item);
  bool result = false;
  const SCreData& data = m_pOwner->GetData();
  const int32_t ownerId = m_pOwner->GetObjectId();
  if (RemoveItemAt(gemPos.bag, gemPos.row, gemPos.column, true, REASON_SMITHING)) {
    double rate = GetSmithingRate(item), discount = 0;
    int32_t cap = system->m_ItemMaxSmithingLevel;
    for (CItemInstance* extra : extras) {
      if (!extra) continue;
      rate += GetSmithingMaterialRate(item, extra);
      discount += GetSmithingFareDiscount(item, extra);
      cap = std::min(cap, GetLuckStoneMaxLevel(item, extra));
      const SItemPos pos = GetItemPos(extra->m_Serial);
      RemoveItemAt(pos.bag, pos.row, pos.column, true, REASON_SMITHING);
    }
    const int32_t amount = static_cast<int32_t>(static_cast<int64_t>(static_cast<double>(fare) * (1 - discount)));
    if (m_pOwner->DecMoney(amount, 1, 0, MONEY_KIND_TOTAL) < amount)
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CItemContainer::SmithingItem] Error RemoveMoney! (NeedMoney = %d)\n", amount);
    if (item->m_SmithingFailOnHistory > 0 || item->m_SmithingFailScript > 0) {
      int bonus = 0;
      if (CallScriptFunc(system->m_pItemScript, "GetSmithingBonusRateOn", "iiiiiii:i", ownerId,
                         static_cast<int>(itemSerial), L, L + 1, static_cast<int>(item->m_SmithingMax),
                         static_cast<int>(item->m_SmithingFailOnHistory),
                         static_cast<int>(item->m_SmithingFailScript), &bonus)) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("[CItemContainer::SmithingItem] Error Call GetSmithingBonusRateOn\n");
        return false;
      }
      if (bonus > 0) rate += bonus / 100.0;
      if (ev_base::EvLog* log = RootLog())
        log->Info("Smithing(+%d %s) : rate = %.2f   (%.2f bonus)", L + 1, data.m_name.c_str(), rate, bonus / 100.0);
    } else if (ev_base::EvLog* log = RootLog()) {
      log->Info("Smithing(+%d %s) : rate = %.2f", L + 1, data.m_name.c_str(), rate);
    }
    if (item->GetItemType() == ITEM_TYPE_WEAPON) item->SetMark(1);
    if (L > item->m_SmithingMax) item->m_SmithingMax = static_cast<uint8_t>(L);
    int newLevel = L;
    if (GetProb(rate)) {
      if (ev_base::EvLog* log = RootLog()) log->Info("    SMITHING SUCCESS\n");
      item->SetSmithLevel(L + 1);
      newLevel = item->m_SmithLevel;
      if (newLevel > item->m_SmithingMax) {
        item->m_SmithingMax = static_cast<uint8_t>(newLevel);
        item->m_SmithingFailOnHistory = 0;
      }
      result = true;
      if (system->m_pItemScript)
        CallScriptFunc(system->m_pItemScript, "OnSmithingSuccess", "iiii", ownerId, static_cast<int>(itemSerial), L,
                       newLevel);
    } else {
      if (ev_base::EvLog* log = RootLog()) log->Info("    SMITHING FAILED\n");
      int drop = row->Falling_Max > row->Falling_Min ? EvRandRange(row->Falling_Max + 1, row->Falling_Min)
                                                     : row->Falling_Min;
      int protectedDrop = 0;
      if (drop > cap) {
        drop = cap;
        protectedDrop = 1;
      }
      if (drop > 0) item->m_SmithLevel = static_cast<uint8_t>(drop > L ? 0 : L - drop);
      newLevel = item->m_SmithLevel;
      if (L == item->m_SmithingMax && item->m_SmithingFailOnHistory < 255) ++item->m_SmithingFailOnHistory;
      if (system->m_pItemScript)
        CallScriptFunc(system->m_pItemScript, "OnSmithingFail", "iiiiii", ownerId, static_cast<int>(itemSerial), L,
                       newLevel, amount, protectedDrop);
    }
    OnUpdate(itemPos.bag, itemPos.row, itemPos.column, 0, REASON_SMITHING);
    // The announcement goes to the chat system with the item, whose client
    // side shows nothing of it.
    const SPrivCfg* priv = m_pOwner->IsUser() ? static_cast<CGameUser*>(m_pOwner)->GetPrivRow() : nullptr;
    if (m_strLastError.empty() && m_pOwner->IsUser() && !(priv && priv->isGM) && L + 1 >= 7) {
      const CItemClass* c = item->GetItemClass();
      const char* name = c ? c->m_Name.c_str() : "";
      std::string text;
      int32_t kind = 0;
      if (result) {
        TypedFormatter f(LanFind("msg_media_smithing"));
        f.PutCharPtr(data.m_name.c_str()).PutCharPtr(name).PutInt(newLevel);
        text = Bounded(f.str());
        kind = 1;
      } else if (system->m_bSmithingFailMedia) {
        TypedFormatter f(LanFind("msg_media_smithing_1"));
        f.PutCharPtr(data.m_name.c_str()).PutCharPtr(name).PutInt(L + 1).PutInt(newLevel);
        text = Bounded(f.str());
        kind = 2;
      }
      if (kind) {
        ItemListPacket items;
        items.AddItem(item);
        ChatMediaMessage(text, &items, kind);
      }
    }
  }
  return result;
}

// ---- timers ----

void CItemContainer::OnTimer(int32_t id) {
  switch (id) {
    case TIMER_COMPOSE:
      if (m_pending.composeId) {
        const int32_t recipe = m_pending.composeId;
        const bool result = ComposeItemEnd(recipe);
        m_pending.composeId = 0;
        Fire(g_evItemComposeEnd, PtrArg(m_pOwner), EvArg('w', static_cast<uint32_t>(static_cast<uint16_t>(recipe))),
             EvArg('i', result ? 1 : 0));
      }
      break;
    case TIMER_SMITHING:
      if (m_pending.smithing[0]) {
        uint32_t s[6] = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) s[i] = m_pending.smithing[i];
        const bool result = SmithingItem(s[0], s[1], s[2], s[3], s[4], s[5], true);
        std::fill(m_pending.smithing, m_pending.smithing + 6, 0u);
        Fire(g_evItemSmithingEnd, PtrArg(m_pOwner), IntArg(s[0]), IntArg(s[1]), IntArg(s[2]), IntArg(s[3]), IntArg(s[4]), IntArg(s[5]), B(result));
        Reply(m_pOwner, g_evSevItemSmithingResult, B(result));
      }
      break;
    case TIMER_IDENTIFY:
      if (m_pending.identify[0]) {
        const uint32_t item = m_pending.identify[0], tool = m_pending.identify[1];
        const bool result = IdentifyItemEnd(item, tool, true);
        m_pending.identify[0] = m_pending.identify[1] = 0;
        Fire(g_evItemIdentifyEnd, PtrArg(m_pOwner), IntArg(item), IntArg(tool), B(result));
        Reply(m_pOwner, g_evSevItemIdentifyResult, B(result));
      }
      break;
    case TIMER_MAKE_STONE:
      if (m_pending.makeStoneKind) {
        const int32_t made = SoulMakeStone(m_pending.makeStoneKind, true);
        m_pending.makeStoneKind = 0;
        Fire(g_evSoulMakeStoneEnd, PtrArg(m_pOwner), B(made != 0), IntArg(static_cast<uint32_t>(made)));
        Reply(m_pOwner, g_evSevSoulMakeStoneResult, B(made != 0), IntArg(static_cast<uint32_t>(made)));
      }
      break;
    default:
      CItemBags::OnTimer(id);
      return;
  }
  KillTimer(id);
}
