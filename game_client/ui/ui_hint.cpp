// The item hint: the rich text every item widget shows as its tooltip, and
// the comparison frames with the worn counterparts beside it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/standin/expr_standins.h"
#include "standin/standin_item_neighbours.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_hint_line.h"
#include "ui/widgets/evui_editbox.h"
#include "shared/gs_business/gs_business.h"

namespace {

// Whether an NPC shop window is open in sell mode.
bool ShopSelling() {
  CGameSystemBusiness* shop = GetGsBusiness();
  return shop && shop->IsSelling();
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
};
enum { TYPE_SOUL_FLASH = 19, TYPE_SOUL_STONE = 54, TYPE_CARD = 60, TYPE_DIAMOND = 61, TYPE_RECIPE = 64,
       TYPE_ORDER = 72 };

const char* const kLockKeys[6] = {"MSG_CanTradeLeftTime_DAY1", "MSG_CanTradeLeftTime_1", "MSG_CanTradeLeftTime_2",
                                  "MSG_CanTradeLeftTime_3",    "MSG_CanTradeLeftTime_4", "MSG_CanTradeLeftTime_5"};
const char* const kCdKeys[6] = {"MSG_CD_DAY1", "MSG_CD_1", "MSG_CD_2", "MSG_CD_3", "MSG_CD_4", "MSG_CD_5"};

int32_t S18() { return atoi(LanFind("font_s_18")); }
int32_t S12() { return atoi(LanFind("font_s_12")); }

// One TEXT item.
ui::SUiRichTextItem Text(const std::string& text, uint32_t colour = COLOUR_DEFAULT, int32_t size = 0,
                         const char* font = nullptr) {
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.text = text;
  item.color = colour;
  item.fontSize = size;
  if (font) item.font = font;
  return item;
}

ui::SUiRichTextItem Image(const char* name, const ui::SUiRect* source) {
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.kind = ui::SUiRichTextItem::IMAGE;
  ui::IUiImageFactory* images =
      ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun ? ui::EvUiGetDesktop().GetImageFactory() : nullptr;
  ui::IUiImage* image = images && name ? images->CreateImage(name) : nullptr;
  if (image) {
    if (source) image->SetSourceRect(*source);
    HintLine_SetImage(item, image);
    image->Release();
  }
  return item;
}

void Line(ui::EvUiRichText& out, std::initializer_list<ui::SUiRichTextItem> items) {
  ui::SUiRichTextLine line;
  for (const ui::SUiRichTextItem& item : items) line.items.push_back(item);
  out.AddLine(line);
}

void Spacer(ui::EvUiRichText& out, int32_t size) { Line(out, {Text("", COLOUR_DEFAULT, size)}); }

// A 32-bit number at a byte offset of the first binary parameter; false when
// the parameter is missing or too short to hold it.
bool BinInt(const CItemInstance* item, int offset, int32_t* value) {
  if (item->m_BinParam.Count() < 1 || item->m_BinParam.Size(0) < offset + 4) return false;
  memcpy(value, item->m_BinParam.Data(0) + offset, 4);
  return true;
}

}  // namespace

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
      if (recipe) {
        SAttribAddtion* attrib = FindAttrib(static_cast<uint32_t>(recipe->AttribId));
        CItemClass* product = FindItemClass(static_cast<uint32_t>(recipe->Product));
        if (attrib)
          recipeColour = GetItemColorARGB(attrib->FactorColor);
        else if (product && product->m_WorstColor > 0)
          recipeColour = GetItemColorARGB(product->m_WorstColor);
      }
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
      SSoulFlashData data;
      if (itemClass->m_Type == TYPE_SOUL_FLASH && LoadSoulFlashData(item, &data))
        title.items.push_back(
            Text(HintFormat("(%s%d)", {data.m_Level}, {LanFind("msg_level")}), COLOUR_SF_LEVEL, S18(), titleFont));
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
    const uint32_t colour = g_nPlayerGuildLevel >= shopNeed->guildLevel ? COLOUR_MET : COLOUR_NOT_MET;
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
  // The body: the item's own attributes.
  AppendItemOwnAttribLines(out, viewer, item);
  // The mark.
  if (item->m_Mark) {
    Spacer(out, 3);
    Line(out, {Text(LanFind("MSG_ITEMXXX_4"), COLOUR_MARK)});
  }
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
