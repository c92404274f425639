// The attribute lines of an item's hint: each expression column of an
// attribute record becomes one line with its value as the viewer would get
// it, active up to the item's line count and grey (with the "not active"
// word) after it.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_hint.h"
#include "local_user.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/ui_hint_line.h"

namespace {

enum { PLAIN, RATE, ARMOR, PHY_ARMOR, MAIN_ATTRIB };
struct SColumn {
  const char* key;
  int kind;
};
// In the record's column order.
const SColumn kColumns[SAttribAddtion::EXPR_COUNT] = {
    {"MSG_ARMOR_PHY_1", PHY_ARMOR}, {nullptr, MAIN_ATTRIB},   {"msg_str", PLAIN},       {"msg_dex", PLAIN},
    {"msg_wit", PLAIN},            {"msg_con", PLAIN},        {"msg_spr", PLAIN},       {"msg_hit", PLAIN},
    {"msg_dodge", PLAIN},          {"msg_chit", PLAIN},       {"msg_tough", PLAIN},     {"msg_parry", PLAIN},
    {"msg_hit", RATE},             {"msg_dodge", RATE},       {"msg_chit", RATE},       {"msg_tough", RATE},
    {"msg_parry", RATE},           {"msg_chit_dmg_rate", RATE}, {"msg_mindmg", PLAIN},  {"msg_maxdmg", PLAIN},
    {"msg_hp_reg", PLAIN},         {"msg_mp_reg", PLAIN},     {"msg_fire", ARMOR},      {"msg_wator", ARMOR},
    {"msg_wind", ARMOR},           {"msg_dark", ARMOR},       {"msg_hp", RATE},         {"msg_ultraheal", PLAIN},
    {"msg_dmgabsorb", PLAIN},      {"msg_dmgabsorbrate", RATE}, {"msg_dmg", RATE},      {"msg_resistslow", RATE},
    {"msg_resistnomove", RATE},
};
enum : uint32_t { COLOUR_INACTIVE = 0xff99aabb, COLOUR_EQUIP = 0xffe0e0e0, COLOUR_GEM = 0xff22dd22 };
enum { ATTRIB_TEXT_LIMIT = 4095 };

}  // namespace

void BuildItemAttribLines(std::vector<ui::SUiRichTextItem>& out, CGameCreature* viewer, CItemInstance* item,
                          const SAttribAddtion* attrib, int lineCount, uint32_t colour, const std::string& prefix,
                          const std::string& suffix, bool exactLine, bool applyDelta) {
  if (!viewer || !item || !attrib) return;
  CGameExpression* expressions = GetGameExpression();
  if (!expressions) return;
  int n = 0;
  for (int i = 0; i < SAttribAddtion::EXPR_COUNT; ++i) {
    ItemExpr* expr = attrib->m_pExprs[i];
    if (!expr) continue;
    ++n;
    if (exactLine && n != lineCount) continue;
    const bool active = exactLine || n <= lineCount;
    SExprContent content(viewer);
    content.self = viewer;
    content.target = GetUser();
    content.item = item;
    ExprValue* result = expressions->Execute(expr, &content, 0, true);
    if (!result) continue;
    double value = ExprValue_GetInt(*result);
    if (value < 0) continue;
    // Halves round away from zero.
    if (applyDelta) value = std::round((1.0 + item->m_AttribDelta / 100.0) * value);
    const int64_t shown = value < 1 ? 1 : static_cast<int64_t>(value);
    const std::string v = active ? std::string() : std::string(LanFind("MSG_NV_"));
    std::string text;
    switch (kColumns[i].kind) {
      case PHY_ARMOR:
        text = HintFormat(LanFind(kColumns[i].key), {shown}, {v});
        break;
      case MAIN_ATTRIB: {
        const int party = item->GetParty();
        const char* key = party == 0 ? "msg_str" : party == 3 || party == 4 ? "msg_dex" : "msg_wit";
        text = HintFormat("+ %d %s %s", {shown}, {LanFind(key), v});
        break;
      }
      case RATE:
        text = HintFormat("+ %d%% %s %s", {shown}, {LanFind(kColumns[i].key), v});
        break;
      case ARMOR:
        text = HintFormat("+ %d %s%s %s", {shown}, {LanFind(kColumns[i].key), LanFind("msg_armor"), v});
        break;
      default:
        text = HintFormat("+ %d %s %s", {shown}, {LanFind(kColumns[i].key), v});
        break;
    }
    if (text.size() > ATTRIB_TEXT_LIMIT) text.resize(ATTRIB_TEXT_LIMIT);
    ui::SUiRichTextItem line;
    HintLine_Reset(line);
    line.text = prefix + text + suffix;
    line.color = active ? colour : static_cast<uint32_t>(COLOUR_INACTIVE);
    out.push_back(line);
  }
}

void AppendItemAttribLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item,
                           const SAttribAddtion* attrib, int lineCount, uint32_t colour, const std::string& prefix,
                           const std::string& suffix, bool exactLine, bool applyDelta) {
  std::vector<ui::SUiRichTextItem> items;
  BuildItemAttribLines(items, viewer, item, attrib, lineCount, colour, prefix, suffix, exactLine, applyDelta);
  for (const ui::SUiRichTextItem& item : items) {
    ui::SUiRichTextLine line;
    line.items.push_back(item);
    out.AddLine(line);
  }
}

void CGsItemClt::AppendItemOwnAttribLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item) {
  if (!item || item->m_AttribId == 0) return;
  const SAttribAddtion* attrib = FindAttrib(item->m_AttribId);
  if (!attrib) return;
  AppendItemAttribLines(out, viewer, item, attrib, item->m_AttribNum, GetItemColorARGB(item->GetColor()), "", "",
                        false, true);
}

void AppendItemEquipLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item) {
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  CGameExpression* expressions = GetGameExpression();
  if (!viewer || !itemClass || !expressions) return;
  ItemExpr* const exprs[5] = {itemClass->m_pEquipPhyArmor, itemClass->m_pEquipMagicArm, itemClass->m_pEquipDps,
                              itemClass->m_pEquipParry, itemClass->m_pEquipDamageAbsorb};
  for (int i = 0; i < 5; ++i) {
    if (!exprs[i]) continue;
    SExprContent content(viewer);
    content.self = viewer;
    content.target = GetUser();
    content.item = item;
    ExprValue* result = expressions->Execute(exprs[i], &content, 0, true);
    // Booleans count as 0 or 1, floats are truncated toward zero.
    const int32_t value = result ? ExprValue_GetInt(*result) : 0;
    if (value <= 0) continue;
    std::string text;
    switch (i) {
      case 0: text = HintFormat(LanFind("MSG_ARMOR_PHY_"), {value}); break;
      case 1: text = HintFormat("+ %d %s", {value}, {LanFind("msg_ele_armorall")}); break;
      case 2:
        text = HintFormat(LanFind("MSG_DMG_"),
                          {RateDec(value, itemClass->m_EquipDpsRate), RateInc(value, itemClass->m_EquipDpsRate)});
        break;
      case 3: text = HintFormat(LanFind("MSG_PARRY_"), {value}); break;
      default: text = HintFormat(LanFind("MSG_DMGABSORB_"), {value}); break;
    }
    HintAddLine(out, {HintText(text, COLOUR_EQUIP)});
  }
}

void CGsItemClt::AppendItemSmithBonusLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item) {
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  const int level = item ? item->m_SmithLevel : 0;
  if (!itemClass || level <= 0) return;
  // The kinds that wearing gives the bonus to, so the hint never promises more.
  const std::vector<uint32_t>* list = SmithingBonusList(itemClass->m_Type);
  if (!list || list->size() < static_cast<size_t>(level)) return;
  const uint32_t id = (*list)[static_cast<size_t>(level - 1)] & 0xffff;
  const SAttribAddtion* attrib = id ? FindAttrib(id) : nullptr;
  if (!attrib) return;
  HintAddLine(out, {HintText("")});
  AppendItemAttribLines(out, viewer, item, attrib, 100, GetItemColorARGB(item->GetColor()),
                        HintFormat(LanFind("MSG_SMITHING_BONUS"), {level}), "", false, false);
  HintAddLine(out, {HintText("")});
}

void CGsItemClt::AppendItemGemLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item) {
  if (!item) return;
  const ui::SUiRect emptyRect(189, 39, 205, 54);
  const ui::SUiRichTextItem empty = HintImage("uitex_11", &emptyRect);
  if (!empty.image) return;
  const int holes = item->m_HoleCount < 3 ? item->m_HoleCount : 3;
  for (int socket = 1; socket <= holes; ++socket) {
    const SAttribAddtion* gem = item->GetGemAttrib(socket);
    if (!gem) {
      HintAddLine(out, {empty});
      continue;
    }
    const int n = atoi(gem->Param1.c_str());
    const ui::SUiRect rects[4] = {{206, 62, 224, 79}, {172, 89, 190, 106}, {206, 88, 224, 105}, {212, 39, 228, 54}};
    ui::SUiRichTextItem icon = HintImage("uitex_11", n >= 7 && n <= 9 ? &rects[n - 7] : &rects[3]);
    if (n < 7 || n > 9) icon.color = GetGemColorARGB(n);
    std::vector<ui::SUiRichTextItem> lines;
    BuildItemAttribLines(lines, viewer, item, gem, 100, COLOUR_GEM, " ", "", false, false);
    if (lines.empty()) {
      HintAddLine(out, {icon});
      continue;
    }
    // Further lines start with the icon unseen so that their texts align.
    ui::SUiRichTextItem hidden = HintImage("uitex_11", n >= 7 && n <= 9 ? &rects[n - 7] : &rects[3]);
    hidden.color = icon.color;
    if (hidden.image) hidden.image->SetTransparency(0.0);
    for (size_t i = 0; i < lines.size(); ++i) HintAddLine(out, {i == 0 ? icon : hidden, lines[i]});
  }
}
