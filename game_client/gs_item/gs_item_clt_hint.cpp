// The item hint: the rich text every item widget shows as its tooltip, and
// the comparison frames with the worn counterparts beside it.
#include <evplat/win32/user.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_misc/gs_misc.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_hint.h"
#include "gs_item/gs_item_clt_hint.h"
#include "ui/ui_hint_line.h"
#include "ui/widgets/evui_editbox.h"
#include "shared/gs_business/gs_business.h"

namespace {

// Whether an NPC shop window is open in sell mode.
bool ShopSelling() {
  CGameSystemBusiness* shop = GetGsBusiness();
  return shop && shop->IsShopOpen();
}

enum : uint32_t {
  COLOUR_SMITH = 0xff99aabb,
  COLOUR_SF_LEVEL = 0xffbbbbbb,
  COLOUR_LOCK = 0xff8f6014,
  COLOUR_PRICE = 0xffe0e0e0,
  COLOUR_MET = 0xffe0e0e0,
  COLOUR_NOT_MET = 0xffe01111,
  COLOUR_MARK = 0xffbb8827,
  COLOUR_CLICK = 0xffdddd11,
  COLOUR_SUIT = 0xffe5cc80,
  COLOUR_GREY = 0xff888888,
  COLOUR_DEFAULT = 0xffffffff,
  COLOUR_PET = 0xff00ff00,
  COLOUR_CODE = 0xff00aadd,
  COLOUR_NOT_READY = 0xff999999,
};
// Item codes inside item codes: a create string may name an item whose own
// create string names it again, so nested contents stop at this depth.
enum { ITEM_CODE_DEPTH = 3 };
enum { TYPE_SOUL_FLASH = 19, TYPE_SMALL_PET = 50, TYPE_SOUL_STONE = 54, TYPE_CARD = 60, TYPE_DIAMOND = 61,
       TYPE_ITEM_CODE = 62, TYPE_RECIPE = 64, TYPE_ORDER = 72, TYPE_TELEPORT_MARK = 86 };

const char* const kLockKeys[6] = {"MSG_CanTradeLeftTime_DAY1", "MSG_CanTradeLeftTime_1", "MSG_CanTradeLeftTime_2",
                                  "MSG_CanTradeLeftTime_3",    "MSG_CanTradeLeftTime_4", "MSG_CanTradeLeftTime_5"};
const char* const kCdKeys[6] = {"MSG_CD_DAY1", "MSG_CD_1", "MSG_CD_2", "MSG_CD_3", "MSG_CD_4", "MSG_CD_5"};

int32_t S18() { return HintS18(); }
int32_t S12() { return HintS12(); }
ui::SUiRichTextItem Text(const std::string& text, uint32_t colour = COLOUR_DEFAULT, int32_t size = 0,
                         const char* font = nullptr) {
  return HintText(text, colour, size, font);
}
ui::SUiRichTextItem Image(const char* name, const ui::SUiRect* source) { return HintImage(name, source); }
void Line(ui::EvUiRichText& out, std::initializer_list<ui::SUiRichTextItem> items) { HintAddLine(out, items); }
void Spacer(ui::EvUiRichText& out, int32_t size) { HintSpacer(out, size); }

// A 32-bit number at a byte offset of the first binary parameter; false when
// the parameter is missing or too short to hold it.
bool BinInt(const CItemInstance* item, int offset, int32_t* value) {
  if (item->m_BinParam.Count() < 1 || item->m_BinParam.Size(0) < offset + 4) return false;
  memcpy(value, item->m_BinParam.Data(0) + offset, 4);
  return true;
}


// The colour of a recipe's titles: its attribute's, else the worst colour
// of the recipe item's own template.
uint32_t RecipeTitleColour(CGsItemClt* system, const CItemClass* recipeItem, const SItemCompose* recipe) {
  if (const SAttribAddtion* attrib = system->FindAttrib(static_cast<uint32_t>(recipe->AttribId)))
    return GetItemColorARGB(attrib->FactorColor);
  return recipeItem->m_WorstColor > 0 ? GetItemColorARGB(recipeItem->m_WorstColor) : COLOUR_DEFAULT;
}

// The pet record a small-pet item carries in its first binary parameter, as
// many bytes as its first integer parameter says (never more than the
// parameter holds); the defaults when there is none or it does not read.
void SmallPetLines(ui::EvUiRichText& out, CItemInstance* item) {
  SPetInfo pet;
  if (item->m_Param.size() >= 1 && item->m_Param[0] > 0 && item->m_BinParam.Count() >= 1) {
    const int size = std::min(item->m_Param[0], item->m_BinParam.Size(0));
    // A packet of its own: a hint may be built while a notification is
    // still being read from the client's shared packet.
    ev_base::EvMemPacket packet;
    if (packet.LoadFromBuffer(item->m_BinParam.Data(0), size)) {
      packet.BeginRead();
      SPetInfo read;
      if (read.Serialize(packet, 0)) pet = read;
    }
  }
  Spacer(out, 4);
  Line(out, {Text(LanFind("msg_small_pet_lev") + std::to_string(pet.data.m_level), COLOUR_PET, S12())});
  Line(out, {Text(LanFind("msg_small_pet_effect"), COLOUR_PET)});
  CGsSkill* skills = FindGsSkill();
  for (const SPetSkill& effect : pet.skills)
    if (const CBuffClass* buff = skills ? skills->GetBuffClass(effect.id) : nullptr)
      Line(out, {Text("  " + buff->Name, COLOUR_PET)});
  Spacer(out, 4);
  Line(out, {Text(HintFormat(LanFind("msg_small_pet_attr1"), {pet.closeRate}), COLOUR_PET)});
  Spacer(out, 4);
  Line(out, {Text(LanFind("msg_small_pet_attr2"), COLOUR_PET)});
  const char* const keys[5] = {"msg_str", "msg_dex", "msg_wit", "msg_con", "msg_spr"};
  const SCreValue* values[5] = {&pet.data.m_str, &pet.data.m_dex, &pet.data.m_wit, &pet.data.m_con, &pet.data.m_spr};
  for (int i = 0; i < 5; ++i)
    Line(out, {Text(HintFormat("  %s  %d", {values[i]->base}, {LanFind(keys[i])}), COLOUR_PET)});
}

bool GmWithCtrl() {
  CGameUser* user = GetUser();
  return user && user->GetPrivRow() && user->GetPrivRow()->isGM && ui::IsKeyDown(VK_CONTROL);
}

int g_itemCodeDepth = 0;

void AppendItemCodeLines(CGsItemClt* system, ui::EvUiRichText& out, CItemInstance* item, CItemClass* itemClass) {
  Line(out, {Text(LanFind("msg_item_code_hint"), COLOUR_CODE)});
  if (itemClass->m_WeaponType != 0 && !GmWithCtrl()) return;
  if (g_itemCodeDepth >= ITEM_CODE_DEPTH) return;
  std::string text;
  if (item->m_BinParam.Count() >= 1)
    text.assign(reinterpret_cast<const char*>(item->m_BinParam.Data(0)),
                static_cast<size_t>(std::min(item->m_BinParam.Size(0), 255)));
  else
    text = itemClass->m_OtherParam.substr(0, 255);
  // A parameter may hold a terminator; the text ends there.
  text = text.c_str();
  std::vector<SCreateItem> clauses;
  int flag = 0;
  if (text.empty() || !system->AnalyseCreateString(text.c_str(), clauses, flag)) return;
  int64_t totals[6] = {};
  ++g_itemCodeDepth;
  for (const SCreateItem& clause : clauses) {
    totals[0] += clause.money2;
    totals[1] += clause.money;
    totals[2] += clause.exp;
    totals[3] += clause.nimbus;
    totals[4] += clause.p;
    totals[5] += clause.tp;
    CItemInstance* made = clause.itemId ? system->CreateItemFromStruct(&clause) : nullptr;
    if (!made) continue;
    ui::EvUiRichText scratch;
    system->ShowItemHint(scratch, GetUser(), made, nullptr, nullptr, false, false);
    if (scratch.GetLineCount() > 0) {
      CItemClass* madeClass = made->GetItemClass();
      const int64_t count =
          static_cast<int64_t>(clause.count) * (madeClass && madeClass->m_bCountable ? madeClass->m_InitCount : 1);
      scratch.GetLine(0)->items.push_back(
          Text(" [" + std::string(LanFind("msg_diamond_hint_head")) + std::to_string(count) + "]", COLOUR_CODE));
      for (int i = 0; i < scratch.GetLineCount(); ++i) out.AddLine(*scratch.GetLine(i));
    }
    CGsItem::DeleteItem(made);
  }
  --g_itemCodeDepth;
  const char* const labels[6] = {"msg_money", "msg_bind_money", "msg_experience", "msg_nimbus",
                                 "msg_auc_diamond_const", "msg_tpoint"};
  for (int i = 0; i < 6; ++i) {
    if (totals[i] == 0) continue;
    char label[64];
    std::snprintf(label, sizeof label, "%-6s", LanFind(labels[i]));
    Line(out, {Text(label, COLOUR_CODE), Text(" : ", COLOUR_CODE), Text(std::to_string(totals[i]), COLOUR_CODE)});
  }
}

void SoulFlashReleaseLines(CGsItemClt* system, ui::EvUiRichText& out, CGameUser* user, CItemInstance* item) {
  SSoulFlashData data;
  LoadSoulFlashData(item, &data);
  Spacer(out, 3);
  const uint32_t now = system->GetCurrentTime();
  const uint32_t ready = data.m_LastCombatTime + GetSoulFlashCD(data.m_Mode);
  const bool isReady = now > ready;
  const uint32_t needed = GetSoulFlashCombatNimbus(data.m_Level);
  const int32_t nimbus = user->GetData().m_nimbus;
  const bool enough = nimbus >= 0 && static_cast<uint32_t>(nimbus) >= needed;
  Line(out, {Text(LanFind("sf_lclick_release"), isReady && enough ? COLOUR_CLICK : COLOUR_NOT_READY)});
  if (!isReady)
    Line(out, {Text(HintFormat(LanFind("sf_lclick_release1"), {(ready - now) / 60 + 1}), COLOUR_NOT_READY)});
  Line(out, {Text(HintFormat(LanFind("sf_lclick_release2"), {needed, nimbus}), enough ? COLOUR_CLICK : COLOUR_NOT_READY)});
  Spacer(out, 3);
  Line(out, {Text(LanFind("sf_rclick_release"), COLOUR_CLICK)});
}
}  // namespace

void CGsItemClt::FillHintTitle(ui::SUiRichTextItem& line, const CItemClass* itemClass, int32_t colour) {
  HintLine_Reset(line);
  line.text = itemClass ? itemClass->GetName() : std::string();
  line.font = LanFind("font_title");
  line.fontSize = S18();
  line.color = GetItemColorARGB(colour);
}

void CGsItemClt::ShowItemHint(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item,
                              const uint32_t* price, const SShopNeed* shopNeed, bool unknownSmithLevel,
                              bool compareHead) {
  out.Clear();
  if (!viewer || !item) return;
  CItemClass* itemClass = item->GetItemClass();
  if (!itemClass) return;
  const char* titleFont = LanFind("font_title");
  if (compareHead) {
    const ui::SUiRect source(159, 360, 327, 381);
    ui::SUiRichTextItem head = Image("uitex_202", &source);
    head.text = LanFind("item_equip_compair_hint");
    head.font = titleFont;
    head.fontSize = S18();
    Line(out, {head});
  }
  // Cards and diamonds: their value only when the parameter holds it.
  if (itemClass->m_Type == TYPE_CARD || itemClass->m_Type == TYPE_DIAMOND) {
    Line(out, {Text(item->GetName(), COLOUR_DEFAULT, S18(), titleFont)});
    int32_t value = 0;
    const bool card = itemClass->m_Type == TYPE_CARD;
    std::string text = LanFind(card ? "msg_card_hint_head" : "msg_diamond_hint_head");
    if (BinInt(item, card ? 64 : 0, &value)) text += std::to_string(value);
    Line(out, {Text(text, COLOUR_DEFAULT, S12())});
    return;
  }
  // The title.
  {
    ui::SUiRichTextLine title;
    const SItemCompose* recipe = nullptr;
    uint32_t recipeColour = COLOUR_DEFAULT;
    if (itemClass->m_Type == TYPE_RECIPE) {
      recipe = GetComposeTable() ? GetComposeTable()->Find(atoi(itemClass->m_InitValue.c_str())) : nullptr;
      if (recipe) recipeColour = RecipeTitleColour(this, itemClass, recipe);
      title.items.push_back(Text(item->GetName(), recipeColour, S18(), titleFont));
    } else {
      SAttribAddtion* attrib = itemClass->m_Type == TYPE_SOUL_STONE ? item->GetAttrib() : nullptr;
      if (attrib) {
        title.items.push_back(Image(nullptr, nullptr));
        const int n = atoi(attrib->Param1.c_str());
        const ui::SUiRect rects[4] = {{206, 62, 224, 79}, {172, 89, 190, 106}, {206, 88, 224, 105}, {167, 41, 181, 55}};
        const ui::SUiRect& r = n >= 7 && n <= 9 ? rects[n - 7] : rects[3];
        ui::SUiRichTextItem gem = Image("uitex_11", &r);
        if (n < 7 || n > 9) gem.color = GetGemColorARGB(n);
        title.items.push_back(gem);
        title.items.push_back(Text(" ", COLOUR_DEFAULT, S18()));
      }
      title.items.push_back(Text(item->GetName(), GetItemColorARGB(item->GetColor()), S18(), titleFont));
      if (itemClass->m_Type == TYPE_SOUL_FLASH) {
        // A record that does not read leaves the defaults: level 1.
        SSoulFlashData data;
        LoadSoulFlashData(item, &data);
        title.items.push_back(
            Text(HintFormat("(%s%d)", {data.m_Level}, {LanFind("msg_level")}), COLOUR_SF_LEVEL, S18(), titleFont));
      }
    }
    if (unknownSmithLevel)
      title.items.push_back(Text("  +? ", COLOUR_SMITH));
    else if (item->m_SmithLevel > 0)
      title.items.push_back(Text(HintFormat("  +%d ", {item->m_SmithLevel}), COLOUR_SMITH));
    out.AddLine(title);
  }
  // The lock.
  if (item->IsLocked() != 0) {
    const uint32_t until = item->m_UnlockRequestTime + GetCanTradeAfterSoulBindRemoved();
    const uint32_t now = GetCurrentTime();
    std::string text;
    if (item->m_UnlockRequestTime != 0 && until > now)
      text = std::string(LanFind("msg_soul_onremovebinded")) + HintTimeText(until - now, kLockKeys);
    else
      text = LanFind("msg_soul_binded");
    Line(out, {Text(text, COLOUR_LOCK)});
  }
  // The shop's guild requirement.
  if (shopNeed && shopNeed->guildLevel != 0) {
    CGameUser* local = GetUser();
    const CGuild* guild = local ? local->GetGuild() : nullptr;
    const uint32_t colour = guild && guild->m_level >= shopNeed->guildLevel ? COLOUR_MET : COLOUR_NOT_MET;
    Line(out, {Text(LanFind("msg_bussiness_need_credit"), colour)});
    Line(out, {Text(HintFormat(LanFind("msg_bussiness_need_guildlev"), {shopNeed->guildLevel}), colour)});
  }
  // The price.
  if (price && (!ShopSelling() || item->CanSell())) {
    ui::SUiRichTextLine line;
    line.items.push_back(Text(LanFind(itemClass->m_bCountable ? "MSG_ITEM_PRICE_ALL" : "MSG_ITEM_PRICE"), COLOUR_PRICE));
    line.items.push_back(Text(" ", COLOUR_PRICE));
    const uint32_t parts[3] = {*price / 10000, *price % 10000 / 100, *price % 100};
    const char* const coins[3] = {"ic_gold", "ic_ag", "ic_cu"};
    for (int i = 0; i < 3; ++i) {
      if (parts[i] == 0) continue;
      line.items.push_back(Text(std::to_string(parts[i]), COLOUR_PRICE));
      ui::SUiRichTextItem coin = Image(coins[i], nullptr);
      coin.color = COLOUR_PRICE;
      line.items.push_back(coin);
    }
    out.AddLine(line);
  }
  BuildItemDescription(out, viewer, item);
  // The mark.
  if (item->m_Mark) {
    Spacer(out, 3);
    Line(out, {Text(LanFind("MSG_ITEMXXX_4"), COLOUR_MARK)});
  }
  if (itemClass->m_Type == TYPE_SMALL_PET)
    SmallPetLines(out, item);
  else if (itemClass->m_Type == TYPE_ITEM_CODE)
    AppendItemCodeLines(this, out, item, itemClass);
  // A recipe's cool-down.
  if (itemClass->m_Type == TYPE_RECIPE) {
    const SItemCompose* recipe =
        GetComposeTable() ? GetComposeTable()->Find(atoi(itemClass->m_InitValue.c_str())) : nullptr;
    CGameUser* user = GetUser();
    CGameExpression* expressions = GetGameExpression();
    if (recipe && recipe->CDTime && user && expressions) {
      SExprContent content(user);
      content.self = user;
      const int32_t seconds = expressions->GetExprInteger(recipe->CDTime, &content, 0);
      if (seconds > 0) Line(out, {Text(HintTimeText(static_cast<uint32_t>(seconds), kCdKeys), COLOUR_PRICE)});
    }
  }
  // The click hint.
  {
    CGameUser* user = GetUser();
    const bool mine = viewer == user && viewer->GetBag() && viewer->GetBag()->GetItemBySerial(item->m_Serial);
    const char* key = nullptr;
    if (ShopSelling()) {
      if (mine && viewer->GetBag()->CanSellItem(item)) key = "item_click_sale";
    } else if (itemClass->m_UseType == 1) {
      if (mine) key = itemClass->m_Type == TYPE_SOUL_FLASH ? "item_click_soulflash" : "item_click_equip";
    } else if (itemClass->m_UseType == 2) {
      if (mine) key = itemClass->m_Type == TYPE_RECIPE ? "item_click_compose" : "item_click_use";
    } else if (itemClass->m_Type == TYPE_SOUL_STONE) {
      key = "item_click_soulstone";
    }
    const char* text = key ? LanFind(key) : "";
    if (*text) {
      Spacer(out, 3);
      Line(out, {Text(text, COLOUR_CLICK)});
    }
  }
  CGameUser* local = GetUser();
  if (itemClass->m_Type == TYPE_SOUL_FLASH && local && viewer == local && local->m_pSoulFlash &&
      local->m_pSoulFlash->GetEquipment() == item)
    SoulFlashReleaseLines(this, out, local, item);
  // A recipe's product with its own description.
  if (itemClass->m_Type == TYPE_RECIPE) {
    const SItemCompose* recipe =
        GetComposeTable() ? GetComposeTable()->Find(atoi(itemClass->m_InitValue.c_str())) : nullptr;
    if (recipe) {
      Spacer(out, 8);
      CItemClass* product = FindItemClass(static_cast<uint32_t>(recipe->Product));
      ui::SUiRichTextItem title;
      FillHintTitle(title, product, 0);
      title.color = RecipeTitleColour(this, itemClass, recipe);
      Line(out, {title});
      const SAttribAddtion* attrib = FindAttrib(static_cast<uint32_t>(recipe->AttribId));
      CItemInstance* made =
          CreateItemWithAttrib(static_cast<uint16_t>(recipe->Product), attrib ? attrib->FactorColor : 0,
                               attrib ? attrib->ID : 0, recipe->BindType, 0);
      if (made) {
        made->SetHoleCount(recipe->GemmyAbility);
        made->m_AttribDelta = recipe->AttribDelta;
        BuildItemDescription(out, viewer, made);
        CGsItem::DeleteItem(made);
      }
    }
  }
  if (itemClass->m_Type == TYPE_TELEPORT_MARK && item->m_Param.size() == 0) {
    Spacer(out, 8);
    Line(out, {Text(LanFind("msg_item_telpos_clicktomark"), COLOUR_CLICK)});
  }
  // The suit.
  if (const SItemSuit* suit = itemClass->m_pSuit) {
    CCreatureEquipments* equipment = viewer->GetEquipments();
    const int worn = equipment ? equipment->CountSuitItems(suit->ID) : 0;
    const int members = static_cast<int>(suit->Items.size());
    Line(out, {Text("")});
    Line(out, {Text(HintFormat("%s (%d/%d)", {worn, members}, {suit->Name}), COLOUR_SUIT)});
    for (int32_t id : suit->Items) {
      CItemClass* member = FindItemClass(static_cast<uint32_t>(id));
      if (!member) continue;
      const bool wearing = equipment && equipment->FindByResId(static_cast<uint16_t>(id));
      Line(out, {Text(HintFormat("  %s", {}, {member->m_Name}), wearing ? COLOUR_SUIT : COLOUR_GREY)});
    }
    for (int i = 1; i <= 10 && i < SItemSuit::ACTIONS; ++i) {
      if (suit->m_Actions[i].empty()) continue;
      Line(out, {Text(HintFormat("(%d)%s: %s", {i}, {LanFind("ITEM_SUIT"), suit->m_ActionHints[i]}),
                      worn >= i ? GetItemColorARGB(1) : COLOUR_GREY)});
    }
  }
  // The remembered ids.
  if (itemClass->m_Type == TYPE_ORDER) m_nHintOrderItemId = item->m_ItemId;
  CGameUser* user = GetUser();
  CCreatureEquipments* mine = user ? user->GetEquipments() : nullptr;
  if (itemClass->m_UseType == 1 && !(mine && mine->FindBySerial(item->m_Serial))) m_nHintCompareItemId = item->m_ItemId;
  // What a game master sees with Ctrl held.
  if (GmWithCtrl()) {
    Line(out, {Text("Index " + std::to_string(itemClass->m_ID), COLOUR_MARK)});
    Line(out, {Text("Icon " + item->GetIconName(), COLOUR_MARK)});
    Line(out, {Text(std::string("Party ") + GetPartyName(itemClass->m_Party), COLOUR_MARK)});
    Line(out, {Text("Weapon Type " + std::to_string(itemClass->m_WeaponType), COLOUR_MARK)});
  }
}

void CGsItemClt::ShowItemHintOn(ui::EvUiWidget* widget, CItemInstance* item, const uint32_t* price) {
  if (!widget || !item) return;
  ui::EvUiRichText text;
  ShowItemHint(text, GetUser(), item, price, nullptr, false, false);
  widget->SetHintRichText(text);
}

int CGsItemClt::ShowEquipCompareHints(int32_t itemId) {
  CItemClass* itemClass = FindItemClass(static_cast<uint32_t>(itemId));
  if (!itemClass) return 0;
  ui::EvUiWidget* frames[2] = {m_pEquipCompare1, m_pEquipCompare2};
  for (ui::EvUiWidget* frame : frames)
    if (frame) frame->Hide();
  CGameUser* user = GetUser();
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  std::vector<int> parts;
  if (!equipment || !CCreatureEquipments::GetEquipParts(itemClass->m_Type, parts)) return 0;
  int n = 0;
  for (int part : parts) {
    CItemInstance* worn = equipment->GetEquip(part);
    if (!worn) continue;
    ui::EvUiWidget* frame = frames[n];
    if (frame) {
      frame->Show();
      ui::EvUiRichText text;
      ShowItemHint(text, user, worn, nullptr, nullptr, false, true);
      frame->SetRect(ui::SUiRect(0, 0, 239, 600), false, true, true);
      if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(frame)) box->SetRichText(&text, false);
    }
    if (++n == 2) break;
  }
  return n;
}

void FitCompareFrame(ui::EvUiWidget* frame) {
  if (!frame) return;
  int32_t right = 0, bottom = 0;
  if (!EditTextExtent(frame, &right, &bottom)) {
    frame->FitToText();
    return;
  }
  ui::SUiRect rect = frame->GetRect();
  rect.right = right;
  rect.bottom = bottom;
  frame->SetRect(rect, false, true, true);
}
