// The middle of an item hint: trade and bind state, the equipment part and
// class, soul flash data, smithing history, armour and damage, times, the
// item's own and smithing attributes, the level it needs, gem sockets,
// expiry and the template's description. Values are as the viewer gets them.
#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_scene/scene_area.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_richtext.h"
#include "gs_item/gs_item_clt_hint.h"
#include "ui/ui_hint_line.h"

namespace {

enum : uint32_t {
  COLOUR_BIND = 0xff8f6014,
  COLOUR_INFO = 0xffe0e0e0,
  BODY_COLOUR_NOT_MET = 0xffe01111,
  COLOUR_PARTY = 0xffddaa11,
  COLOUR_CD_LEFT = 0xffddcc11,
  COLOUR_DESC = 0xffbb8827,
  COLOUR_LUCK = 0xffdddd00,
  BODY_COLOUR_DEFAULT = 0xffffffff,
};
enum {
  BODY_TYPE_SOUL_FLASH = 19,
  TYPE_AREA_TELEPORT = 23,
  TYPE_LUCK_STONE = 46,
  TYPE_MOUNT = 52,
  BODY_TYPE_SOUL_STONE = 54,
  BODY_TYPE_ITEM_CODE = 62,
  BODY_TYPE_RECIPE = 64,
  TYPE_HOME_TELEPORT = 65,
  TYPE_TERRITORY = 68,
  BODY_TYPE_TELEPORT_MARK = 86,
};

const char* const kBodyCdKeys[7] = {"MSG_CD_DAY1", "MSG_CD_1", "MSG_CD_2", "MSG_CD_3",
                                "MSG_CD_4",    "MSG_CD_5", "MSG_CD_6"};
// The time left shows a fraction of a second as whole seconds.
const char* const kCdLeftKeys[7] = {"MSG_CDLEFT_DAY1", "MSG_CDLEFT_1", "MSG_CDLEFT_2", "MSG_CDLEFT_3",
                                    "MSG_CDLEFT_4",    "MSG_CDLEFT_5", nullptr};
const char* const kPreTimeKeys[7] = {nullptr,         "MSG_PRETIME_1", "MSG_PRETIME_2", "MSG_PRETIME_3",
                                     "MSG_PRETIME_4", "MSG_PRETIME_5", "MSG_PRETIME_6"};
const char* const kLoadTimeKeys[7] = {nullptr,          "MSG_LOADTIME_1", "MSG_LOADTIME_2", "MSG_LOADTIME_3",
                                      "MSG_LOADTIME_4", "MSG_LOADTIME_5", "MSG_LOADTIME_6"};

void TextLine(ui::EvUiRichText& out, const std::string& text, uint32_t colour) {
  HintAddLine(out, {HintText(text, colour)});
}

// An expression's integer value with the viewer as self and the local
// player as second object; `failed` 0 when it does not evaluate.
int32_t Evaluate(ItemExpr* expr, CGameCreature* viewer, int32_t failed) {
  CGameExpression* expressions = GetGameExpression();
  if (!expr || !expressions) return failed;
  SExprContent content(viewer);
  content.self = viewer;
  content.target = GetUser();
  ExprValue* value = expressions->Execute(expr, &content, 0, true);
  return value ? ExprValue_GetInt(*value) : failed;
}

// The name of the area holding the world position in the scene shown now;
// empty without a scene, an area table or an area there.
std::string AreaNameAt(float x, float y) {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  const SSceneArea* area = areas ? areas->FindArea(x, y) : nullptr;
  return area ? area->name : std::string();
}

void SoulFlashInfo(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item, CItemClass* itemClass) {
  SSoulFlashData data;
  if (!LoadSoulFlashData(item, &data)) return;
  const CSoulFlashClass* flash = data.GetClass(itemClass);
  ui::SUiRichTextLine mode;
  mode.items.push_back(HintText(GetSoulFlashModeText(flash ? flash->m_AttackMode : 0), COLOUR_INFO));
  if (data.m_WeaponTypeReq != 0) {
    CItemInstance* weapon = viewer->GetWeapon();
    CItemClass* weaponClass = weapon ? weapon->GetItemClass() : nullptr;
    const bool differs = weaponClass && weaponClass->m_WeaponType != data.m_WeaponTypeReq;
    mode.items.push_back(HintText(HintFormat(LanFind("MSG_ITEM_T_HINT"), {}, {GetItemTypeName(data.m_WeaponTypeReq)}),
                                  differs ? BODY_COLOUR_NOT_MET : COLOUR_INFO));
  }
  out.AddLine(mode);
  HintSpacer(out, 4);
  const int32_t damage = GetSoulFlashDamage(data.m_Mode, viewer, item);
  TextLine(out, HintFormat(LanFind("MSG_DMG_"), {RateDec(damage, 0.05), RateInc(damage, 0.05)}), COLOUR_INFO);
  TextLine(out, HintFormat(LanFind("msg_sf_hint_maxlev"), {data.m_LevelLimit}), COLOUR_INFO);
  HintSpacer(out, 4);
  const SExpInfo* exp = GetExpRes(data.m_Level);
  // A level without a row (or one needing nothing) shows no progress.
  const double share = exp && exp->exp > 0 ? static_cast<double>(data.m_Exp) / exp->exp * 100.0 : 0.0;
  TextLine(out, HintFormatFloat(LanFind("msg_sf_exp"), share), COLOUR_INFO);
}

void SmithingHistory(ui::EvUiRichText& out, CGsItemClt* system, CItemInstance* item) {
  const int h = item->m_SmithingMax;
  if (h <= 0) return;
  const uint32_t c = GetItemColorARGB(item->GetColor());
  const int f = item->m_SmithingFailOnHistory, s = item->m_SmithingFailScript;
  HintSpacer(out, 4);
  TextLine(out, HintFormat(LanFind("MSG_ITEM_SMITHING_F1"), {h}), c);
  // A script call that fails shows nothing of what it would have told.
  if (f > 0) {
    int bonus = 0;
    if (!CallScriptFunc(system->m_pItemScript, "GetSmithingBonus_OnHistory", "iii:i", h, f, s, &bonus) &&
        bonus != 0) {
      TextLine(out, HintFormat(LanFind("MSG_ITEM_SMITHING_F2"), {h + 1, f}), c);
      TextLine(out, HintFormat(LanFind("MSG_ITEM_SMITHING_F3"), {h + 1, bonus}), c);
    }
  }
  if (s > 0) {
    int next = 0;
    if (!CallScriptFunc(system->m_pItemScript, "GetSmithingBonus_Next", "iiii:i", h, f, s, item->m_SmithLevel + 1,
                        &next) &&
        next != 0) {
      HintSpacer(out, 4);
      TextLine(out, HintFormat(LanFind("MSG_ITEM_SMITHING_F4"), {next}), c);
    }
  }
  HintSpacer(out, 4);
}

void UsableTimes(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item, CItemClass* itemClass,
                 uint32_t now) {
  const SReleaseParam& release = itemClass->m_ReleaseParam;
  if (release.HasPreAction || release.HasLoading) {
    const bool pre = release.HasPreAction;
    const int32_t ms = Evaluate(pre ? release.PreTime : release.LoadingTime, viewer, 0);
    TextLine(out, HintMsTimeText(static_cast<uint32_t>(ms), pre ? kPreTimeKeys : kLoadTimeKeys), COLOUR_INFO);
  }
  const int32_t cd = Evaluate(release.CDTime, viewer, 0);
  if (cd != 0) TextLine(out, HintMsTimeText(static_cast<uint32_t>(cd), kBodyCdKeys), COLOUR_INFO);
  CItemContainer* bags = viewer->GetBag();
  const uint32_t end = bags ? bags->FindItemCd(item->m_ItemId) : 0;
  if (end != 0 && static_cast<int32_t>(end - now) > 0) TextLine(out, HintMsTimeText(end - now, kCdLeftKeys), COLOUR_CD_LEFT);
}

void SoulFlashBonuses(ui::EvUiRichText& out, CGsItemClt* system, CGameCreature* viewer, CItemInstance* item,
                      CItemClass* itemClass) {
  SSoulFlashData data;
  if (!LoadSoulFlashData(item, &data)) {
    TextLine(out, "UnknownData", BODY_COLOUR_DEFAULT);
    return;
  }
  uint32_t c = GetItemColorARGB(item->GetColor());
  if (const SAttribAddtion* own = system->FindAttrib(data.m_AttribId)) {
    c = GetItemColorARGB(own->FactorColor);
    HintSpacer(out, 4);
    AppendItemAttribLines(out, viewer, item, own, data.m_AttribNum, c, LanFind("MSG_SF_WEAPON_BONUS"), "", true,
                          true);
  }
  HintSpacer(out, 4);
  const int level = item->m_SmithLevel;
  if (level > 0) {
    if (const SAttribAddtion* bonus = system->FindAttrib(GetSoulFlashBonusAttrib(data.m_Mode, level)))
      AppendItemAttribLines(out, viewer, item, bonus, 100, c, HintFormat(LanFind("MSG_SF_SMITHING_BONUS"), {level}),
                            "", false, true);
  }
  HintSpacer(out, 4);
  // A soul-flash item whose template is missing shows no growth.
  if (const CSoulFlashClass* flash = data.GetClass(itemClass)) {
    // Each growth entry is a level and the attribute gained from it, read
    // as the shared soul flash reads them.
    const size_t grows = std::min(flash->m_GrowAttribs.size(), flash->m_GrowValues.size());
    for (size_t i = 0; i < grows; ++i) {
      if (flash->m_GrowValues[i] > data.m_Level) continue;
      if (const SAttribAddtion* grow = system->FindAttrib(static_cast<uint32_t>(flash->m_GrowAttribs[i])))
        AppendItemAttribLines(out, viewer, item, grow, 100, c, "", "", false, true);
    }
  }
  HintSpacer(out, 4);
}

// False when the body ends here (an unknown recipe or skill).
bool LevelRequirement(ui::EvUiRichText& out, CGsItemClt* system, CItemClass* itemClass) {
  if (itemClass->m_MinLevel <= 1 && itemClass->m_MaxLevel >= 99) return true;
  CGameUser* user = GetUser();
  if (itemClass->m_UseType <= 0) {
    TextLine(out, HintFormat(LanFind("MSG_ITEM_LEV_1"), {itemClass->m_MinLevel}), COLOUR_INFO);
  } else if (itemClass->m_Type == BODY_TYPE_RECIPE) {
    const SItemCompose* recipe =
        system->GetComposeTable() ? system->GetComposeTable()->Find(atoi(itemClass->m_InitValue.c_str())) : nullptr;
    CGsSkill* skills = FindGsSkill();
    const CSkillClass* skill = recipe && skills ? skills->GetSkillClass(recipe->NeedSkill) : nullptr;
    if (!skill) return false;
    CSkillContainer* learned = user ? user->GetSkills() : nullptr;
    const CSkillInstance* have = learned ? learned->FindSkill(recipe->NeedSkill) : nullptr;
    const bool met = have && have->GetLevel() >= recipe->NeedSkillLev;
    TextLine(out, HintFormat(LanFind("MSG_NEED_LIFESKILL_LEV"), {recipe->NeedSkillLev}, {skill->Name}),
             met ? COLOUR_INFO : BODY_COLOUR_NOT_MET);
  } else if (itemClass->m_Type == BODY_TYPE_SOUL_STONE) {
    HintSpacer(out, 4);
    const char* const keys[3] = {"MSG_SSTONE_HINT1", "MSG_SSTONE_HINT2", "MSG_SSTONE_HINT3"};
    const int w = itemClass->m_WeaponType;
    TextLine(out, w >= 1 && w <= 3 ? HintFormat(LanFind(keys[w - 1]), {itemClass->m_GemmyLevel}) : std::string(),
             COLOUR_DESC);
  } else {
    const int level = user ? user->GetData().m_level : 0;
    const bool met = level >= itemClass->m_MinLevel && level <= itemClass->m_MaxLevel;
    const std::string text =
        itemClass->m_MaxLevel >= 99
            ? HintFormat(LanFind("MSG_NEED_USER_LEV"), {itemClass->m_MinLevel})
            : HintFormat(LanFind("MSG_NEED_USER_LEV1"), {itemClass->m_MinLevel, itemClass->m_MaxLevel});
    TextLine(out, text, met ? COLOUR_INFO : BODY_COLOUR_NOT_MET);
  }
  return true;
}

// The text split at the separator; an empty text gives no part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

}  // namespace

void CGsItemClt::BuildItemDescription(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item) {
  if (!viewer || !item) return;
  CItemClass* itemClass = item->GetItemClass();
  if (!itemClass) return;
  const uint32_t now = timeGetTime();
  CGameUser* user = GetUser();
  // 1-3: trade, bind and gem lines.
  const bool noTrade = !item->CanTrade();
  if (noTrade) TextLine(out, LanFind("MSG_ITEM_CANNOT_TRADE"), COLOUR_BIND);
  bool bound = false;
  if (item->m_EnchantAttrib != 0) {
    TextLine(out, LanFind("MSG_ENCHANT"), COLOUR_BIND);
    bound = true;
  } else {
    const char* const bindKeys[5] = {nullptr, "MSG_ITEM_BINDED", "MSG_ITEM_BIND_PICK", "MSG_ITEM_BIND_EQUIP",
                                     "MSG_ITEM_BIND_USE"};
    if (item->m_Bind >= 1 && item->m_Bind <= 4) TextLine(out, LanFind(bindKeys[item->m_Bind]), COLOUR_BIND);
    bound = item->m_Bind == ITEM_BIND_BOUND;
  }
  const bool gems = item->m_Gems[0].attrib || item->m_Gems[1].attrib || item->m_Gems[2].attrib;
  if (!noTrade && !bound && gems) TextLine(out, LanFind("MSG_GEMMY_ERROR9"), COLOUR_BIND);
  // 4-5: the part and the class.
  if (itemClass->m_UseType == 1 && itemClass->m_Type != BODY_TYPE_SOUL_FLASH) {
    CCreatureEquipments* equipment = viewer->GetEquipments();
    const std::string part = equipment ? GetEquipPartName(equipment->FindFreePart(item)) : std::string();
    if (!part.empty()) TextLine(out, part, COLOUR_INFO);
  }
  const int party = item->GetParty();
  if (party != ITEM_PARTY_ANY)
    TextLine(out, HintFormat(LanFind("msg_item_hint_party"), {}, {GetPartyName(party)}),
             viewer->GetData().m_party == party ? COLOUR_PARTY : BODY_COLOUR_NOT_MET);
  // 6: the soul flash.
  if (itemClass->m_Type == BODY_TYPE_SOUL_FLASH) SoulFlashInfo(out, viewer, item, itemClass);
  // 7: a guild territory item.
  if (itemClass->m_Type == TYPE_TERRITORY && item->m_Param.size() >= 1) {
    CGsGuild* guilds = FindGsGuild();
    const CGuildTerritoryClass* territory = guilds ? guilds->GetTerritoryClass(item->m_Param[0]) : nullptr;
    const SGuildBuildingSlot* entry = territory ? territory->FindSlot(1) : nullptr;
    if (entry)
      TextLine(out, HintFormat(LanFind("GUILDT_TRADE15"), {entry->x, entry->y}, {territory->m_name}), COLOUR_INFO);
  }
  // 8-9: smithing history, armour and damage.
  SmithingHistory(out, this, item);
  AppendItemEquipLines(out, viewer, item);
  // 10-13: mounts and teleports.
  if (itemClass->m_Type == TYPE_MOUNT)
    TextLine(out,
             HintFormat("+ %d%% %s", {atoi(itemClass->m_InitValue.c_str()) + 10 * item->m_SmithLevel},
                        {LanFind("msg_movspeed")}),
             COLOUR_INFO);
  if (itemClass->m_Type == TYPE_HOME_TELEPORT && user && !user->m_defHome.empty())
    TextLine(out, HintFormat(LanFind("msg_item_autotel_to"), {}, {user->m_defHome}), COLOUR_INFO);
  if (itemClass->m_Type == BODY_TYPE_TELEPORT_MARK && item->m_Param.size() == 2) {
    const int32_t tx = item->m_Param[0], ty = item->m_Param[1];
    float x = 0, y = 0;
    std::string area;
    if (CurrentSceneTileToWorld(tx, ty, &x, &y) && !(user && user->IsInEctype())) area = AreaNameAt(x, y);
    TextLine(out, HintFormat(LanFind("msg_item_telpos_to"), {tx, ty}, {area}), COLOUR_INFO);
  }
  if (itemClass->m_Type == TYPE_AREA_TELEPORT) {
    const std::string area = AreaNameAt(viewer->m_position.x, viewer->m_position.y);
    if (!area.empty()) TextLine(out, HintFormat(LanFind("msg_item_autotel_to"), {}, {area}), COLOUR_INFO);
  }
  // 14: times of usable items.
  if (itemClass->m_UseType == 2 && itemClass->m_Type != BODY_TYPE_ITEM_CODE) UsableTimes(out, viewer, item, itemClass, now);
  // 15-16: own attribute, smithing bonus, soul flash bonuses.
  AppendItemOwnAttribLines(out, viewer, item);
  AppendItemSmithBonusLines(out, viewer, item);
  if (itemClass->m_Type == BODY_TYPE_SOUL_FLASH) SoulFlashBonuses(out, this, viewer, item, itemClass);
  // 17-18: the level needed and soul stones.
  if (!LevelRequirement(out, this, itemClass)) return;
  if (itemClass->m_Type == BODY_TYPE_SOUL_STONE) {
    HintSpacer(out, 4);
    TextLine(out, LanFind("MSG_SSTONE_HINT5"), COLOUR_DESC);
    if (m_SoulStone_TradeNeedLev >= 1 && m_SoulStone_TradeNeedLev < m_SoulStone_OpenLev)
      TextLine(out, HintFormat(LanFind("MSG_SSTONE_HINT4"), {m_SoulStone_TradeNeedLev}), COLOUR_DESC);
  }
  // 19-20: gems and expiry.
  AppendItemGemLines(out, viewer, item);
  if (item->m_ExpireTime != 0) {
    const EvLocalTime t(item->m_ExpireTime);
    TextLine(out, HintFormat(LanFind("MSG_TIMELIMIT"), {t.m_year, t.m_month, t.m_day, t.m_hour, t.m_minute}),
             IsItemExpired(item) ? BODY_COLOUR_NOT_MET : COLOUR_INFO);
  }
  // 21-22: luck stone rates and the description.
  if (itemClass->m_Type == TYPE_LUCK_STONE && !itemClass->m_OtherParam.empty()) {
    const std::vector<std::string> rates = Split(itemClass->m_OtherParam, ';');
    TextLine(out, HintFormat(LanFind("msg_add_success_rate"), {atoi(rates[0].c_str())}), COLOUR_LUCK);
    if (rates.size() >= 2)
      TextLine(out, HintFormat(LanFind("msg_minus_charge_rate"), {atoi(rates[1].c_str())}), COLOUR_LUCK);
  }
  if (!itemClass->m_Desc.empty()) {
    HintSpacer(out, 3);
    for (const std::string& part : Split(itemClass->m_Desc, '\n')) TextLine(out, part, COLOUR_DESC);
  }
}
