// The inventory window's item actions: the right click and the action bar's
// item shortcuts, drops on the equipment, the role model, the delete button
// and nothing, the item cursor modes and the questions with their OK
// handlers. Every action checks on the client, keeps the serials of the
// items involved and asks the server; an OK whose items have left the bags
// meanwhile does nothing.
#include <cstdio>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "game_cursor.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_chat/chat_parse.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "present/present.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "gs_murder/gs_murder_clt.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_shortcut.h"
#include "ui/widgets/evui_editbox.h"

namespace {

enum {
  USE_EQUIP = 1,
  USE_USE = 2,
  USE_ON_OTHER = 3,
  SKILL_DECOMPOSE = 18,
  SHORTCUT_ITEM = 2,
  TYPE_GREEN_TO_BLUE = 53,
  TYPE_GEM = 54,
  TYPE_RANDOM_SF_ATTRIB = 57,
  TYPE_BULLETIN = 58,
  TYPE_CALL_FRIEND = 59,
  TYPE_ADD_HOLE = 69,
  TYPE_PET_FOOD = 70,
  TYPE_MURDER = 71,
  TYPE_ECTYPE = 77,
  TYPE_ENCHANT_CLEAR = 84,
  TYPE_SMALL_PET_POINTS = 85,
  TYPE_SOUL_BIND = 92,
  TYPE_SOUL_BIND_CLEAR = 93,
  TYPE_CANCEL_DATE_LIMIT = 95,
  BIND_ON_EQUIP = 3,
  INPUT_LIMIT = 30,
  BULLETIN_CONTENT_LIMIT = 200,
};
const uint32_t kDeleteTextColour = 0xffd02020;

CItemContainer* Bags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

CItemOperator_Clt* ClientItemOperator() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetItemOperator() : nullptr;
}

bool SlotLocked(int bag, int row, int column) {
  CItemOperator_Clt* op = ClientItemOperator();
  return !op || op->IsGridLocked(bag, row, column);
}

void Notice(const char* text) {
  if (text && *text) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

void NoticeKey(const char* key) { Notice(LanFind(key)); }

int32_t CursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_normal;
}

void SetCursorKind(int32_t kind) {
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(static_cast<uint32_t>(kind), nullptr, 0);
}

// The serial's item while it is still in the bags, with its position.
CItemInstance* FindInBags(uint32_t serial, int* bag, int* row, int* column) {
  CItemContainer* bags = Bags();
  if (!bags || serial == 0 || !bags->FindItemPos(serial, bag, row, column)) return nullptr;
  return bags->GetItem(*bag, *row, *column);
}

bool InBags(uint32_t serial) {
  int bag, row, column;
  return FindInBags(serial, &bag, &row, &column) != nullptr;
}

// The key's text as a format with the item's name as its one text argument.
std::string WithItemName(const char* key, const CItemInstance* item, size_t size) {
  std::string buffer(size, '\0');
  const std::string name = item ? item->GetName() : std::string();
  FormatBufCharPtr(&buffer[0], static_cast<int>(size), LanFind(key), name.c_str());
  buffer.resize(strnlen(buffer.c_str(), size));
  return buffer;
}

// A question: OK calls the handler on the window, Cancel only closes it.
ui::EvUiMessageBox* Ask(const std::string& text, const char* title, CUiItem* window,
                        void (CUiItem::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return nullptr;
  box->m_okHandlers.Add(ui::UiHandler(handler, window));
  box->Show(text.c_str(), title, true, true);
  return box;
}

ui::EvUiInputBox* AskText(const char* prompt, int32_t limit, CUiItem* window,
                          void (CUiItem::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return nullptr;
  box->m_okHandlers.Add(ui::UiHandler(handler, window));
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(box->GetEdit())) edit->m_MaxChar = limit;
  box->Show(LanFind(prompt), "", "", true, true);
  return box;
}

// The text typed into the input box that fired the event.
std::string TypedText(ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  return edit ? std::string(edit->getText()) : std::string();
}

// Typed text in the chat's own form, through the chat's input parsers; as
// typed when no chat client runs.
std::string RenderChatText(const std::string& text) {
  CGameSystemChatClt* chat = GetGameSystemChatClt();
  if (!chat) return text;
  std::string out;
  CParse::Render(chat->GetInputParse(), text, out);
  return out;
}

bool TradeProtectionOver(CGameUser* user) {
  if (user->CanTradeNow()) return true;
  char text[2048];
  FormatBufInt(text, sizeof text, LanFind("msg_trade_forbid_self"), g_nForbidTradeInterval);
  Notice(text);
  return false;
}

bool ModalShown() {
  if (!DesktopRunning()) return false;
  ui::EvUiWidgetContainer* modal = ui::EvUiGetDesktop().GetModalWidgets();
  return modal && modal->GetCount() > 0;
}

bool MouseOnCreature() {
  CPresent* present = GetPresent();
  return present && present->m_pMouseOnCre != nullptr;
}

// The colours the green-to-blue tool accepts: the numbers of its text.
bool ColourListed(const std::string& list, int colour) {
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string cell = list.substr(at, end - at);
    if (!cell.empty() && atoi(cell.c_str()) == colour) return true;
    at = end + 1;
  }
  return false;
}

CGameCreature* CurrentTargetOrUser(CGameUser* user) {
  CGameWorld* world = GetGameWorld();
  const uint32_t selected = GetSelectedObjectId();
  CGameObject* object = world && selected ? world->FindObject(selected) : nullptr;
  CGameCreature* creature = object ? dynamic_cast<CGameCreature*>(object) : nullptr;
  return creature ? creature : user;
}

void UseOnCreature(CItemInstance* item, CGameCreature* creature) {
  CItemOperator_Clt* op = ClientItemOperator();
  if (!op) return;
  STargetInfo target;
  target.kind = TARGET_CREATURE;
  target.object = creature;
  op->RequestUseItem(item, target, false);
}

}  // namespace

// ---- the right click and the action bar ----

void CUiItem::UseEquipment(CItemInstance* item) {
  CGameUser* user = GetUser();
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  CItemOperator_Clt* op = ClientItemOperator();
  if (!equipment || !op) return;
  if (!equipment->CanEquip(item)) {
    Notice(equipment->GetError().c_str());
    return;
  }
  if (item->m_Bind == BIND_ON_EQUIP)
    AskEquip(item, -1);
  else
    op->RequestEquipItem(item->m_Serial, -1);
}

// The tools whose use starts a cursor mode or asks for a text; shared by the
// right click and the action bar. A cursor tool keeps its serial where the
// click that ends the mode looks for it.
void CUiItem::UseToolOfType(CItemInstance* item, int32_t type) {
  struct SCursorTool {
    int32_t type;
    int32_t cursor;
    uint32_t CUiItem::*serial;
  };
  static const SCursorTool kCursorTools[] = {
      {TYPE_GREEN_TO_BLUE, game_cursor_greentoblue, &CUiItem::m_GtobToolSerial},
      {TYPE_GEM, game_cursor_gemmy, &CUiItem::m_GemSerial},
      {TYPE_SOUL_BIND, game_cusor_soulbind, &CUiItem::m_ToolSerial},
      {TYPE_SOUL_BIND_CLEAR, game_cusor_soulbindclear, &CUiItem::m_ToolSerial},
      {TYPE_RANDOM_SF_ATTRIB, game_cursor_randomSFAttrib, &CUiItem::m_ToolSerial},
      {TYPE_ADD_HOLE, game_cursor_addhole, &CUiItem::m_HoleToolSerial},
  };
  for (const SCursorTool& tool : kCursorTools)
    if (tool.type == type) {
      SetCursorKind(tool.cursor);
      this->*tool.serial = item->m_Serial;
      return;
    }
  if (type == TYPE_BULLETIN) {
    m_BulletinSerial = item->m_Serial;
    AskText("msg_input_bulletin_to", INPUT_LIMIT, this, &CUiItem::OnBulletinTarget);
  }
}

void CUiItem::OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  CItemContainer* bags = Bags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  CGameUser* user = GetUser();
  if (!item || !user || SlotLocked(bag, row, column)) return;
  uint8_t handled = 0;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent2(&g_evCevItemRClicked, EvArg('p', static_cast<const void*>(item)),
                            EvArg('p', static_cast<const void*>(&handled)));
  if (handled) return;
  CItemClass* itemClass = item->GetItemClass();
  if (!itemClass) return;
  const int32_t type = item->GetItemType();
  switch (itemClass->m_UseType) {
    case USE_EQUIP:
      UseEquipment(item);
      return;
    case USE_USE:
      if (!itemClass->m_Skills.empty())
        CastItem(item, TARGET_NONE, 0);
      else
        UseOnCreature(item, CurrentTargetOrUser(user));
      return;
    case USE_ON_OTHER:
      break;
    default:
      return;
  }
  switch (type) {
    case TYPE_MURDER:
      if (CGsMurderClt* murder = GetGsMurderClt()) murder->ShowMurderWindow(item->m_Serial);
      break;
    case TYPE_ENCHANT_CLEAR:
      SetCursorKind(game_cursor_enchant_clear);
      m_EnchantClearToolSerial = item->m_Serial;
      break;
    case TYPE_SMALL_PET_POINTS:
      m_SmallPetSerial = item->m_Serial;
      Ask(LanFind("MSG_CLEARSMALLPETPOINTS_ASK"), "", this, &CUiItem::OnSmallPetPointsConfirm);
      break;
    case TYPE_GREEN_TO_BLUE:
    case TYPE_GEM:
    case TYPE_SOUL_BIND:
    case TYPE_SOUL_BIND_CLEAR:
    case TYPE_RANDOM_SF_ATTRIB:
    case TYPE_ADD_HOLE:
    case TYPE_BULLETIN:
      UseToolOfType(item, type);
      break;
    case TYPE_CALL_FRIEND:
      m_CallFriendSerial = item->m_Serial;
      AskText("msg_input_callfriend", INPUT_LIMIT, this, &CUiItem::OnCallFriendInput);
      break;
    case TYPE_ECTYPE: {
      const int32_t level = user->GetData().m_level;
      if (level >= itemClass->m_MinLevel && level <= itemClass->m_MaxLevel) {
        EctypeJoinAskShow(true, item->m_Serial);
      } else {
        char text[512];
        snprintf(text, sizeof text, "%s%d-%d", LanFind("MSG_NEED_LEV"), itemClass->m_MinLevel,
                 itemClass->m_MaxLevel);
        user->SendSysMsg(text);
      }
      break;
    }
    case TYPE_CANCEL_DATE_LIMIT:
      SetCursorKind(game_cusor_cancel_datelimite);
      m_ToolSerial = item->m_Serial;
      break;
    default:
      // The item waits for a target item.
      SetCursorKind(game_cusor_open_lock);
      m_ToolSerial = item->m_Serial;
      break;
  }
}

void CUiItem::OnShortcut(int32_t trigger, int32_t kind, void* record, void* button) {
  if (kind != SHORTCUT_ITEM || !record) return;
  const SShortcutData& data = static_cast<const SUiShortcut*>(record)->data;
  const uint32_t serial = data.value;
  CItemContainer* bags = Bags();
  CGameUser* user = GetUser();
  if (!bags || !user) return;
  if (trigger == 5) {
    auto* widget = static_cast<ui::EvUiWidget*>(button);
    if (!widget) return;
    CCreatureEquipments* equipment = user->GetEquipments();
    CItemInstance* item = bags->GetItemBySerial(serial);
    if (!item && equipment)
      item = serial != 0 ? equipment->FindBySerial(serial)
                         : equipment->FindByResId(static_cast<uint16_t>(data.value2));
    CGsItemClt* items = GetGsItemClt();
    if (item && items)
      items->ShowItemHintOn(widget, item, nullptr);
    else
      widget->SetHintRichText(ui::EvUiRichText());
    return;
  }
  if (trigger != 1 && trigger != 2 && trigger != 6) return;
  int bag, row, column;
  if (!bags->FindItemPos(serial, &bag, &row, &column) || SlotLocked(bag, row, column)) return;
  CItemInstance* item = bags->GetItem(bag, row, column);
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  CItemOperator_Clt* op = ClientItemOperator();
  if (!itemClass || !op) return;
  if (IsItemExpired(item)) {
    NoticeKey("MSG_ITEM_TIMELIMIT");
    return;
  }
  if (CursorKind() == game_cursor_order) {
    SetCursorKind(game_cursor_normal);
    op->RequestUseItem(item, STargetInfo(), true);
    return;
  }
  const int32_t type = item->GetItemType();
  switch (itemClass->m_UseType) {
    case USE_EQUIP:
      UseEquipment(item);
      return;
    case USE_USE:
      switch (type) {
        case TYPE_GREEN_TO_BLUE:
        case TYPE_GEM:
        case TYPE_RANDOM_SF_ATTRIB:
        case TYPE_SOUL_BIND:
        case TYPE_SOUL_BIND_CLEAR:
        case TYPE_ADD_HOLE:
        case TYPE_BULLETIN:
          UseToolOfType(item, type);
          return;
        case TYPE_PET_FOOD: {
          const int32_t which = itemClass->m_ReleaseParam.TargetType;
          const int32_t petId = which == 11 ? user->GetPetId() : which == 12 ? user->GetPet2Id() : 0;
          CGameCreature* pet = FindWorldCreature(static_cast<uint32_t>(petId));
          if (pet) UseOnCreature(item, pet);
          return;
        }
        default:
          UseOnCreature(item, CurrentTargetOrUser(user));
          return;
      }
    case USE_ON_OTHER:
      if (type == TYPE_MURDER) {
        if (CGsMurderClt* murder = GetGsMurderClt()) murder->ShowMurderWindow(item->m_Serial);
      } else if (type == TYPE_ENCHANT_CLEAR) {
        SetCursorKind(game_cursor_enchant_clear);
        m_EnchantClearToolSerial = item->m_Serial;
      } else if (type == TYPE_ECTYPE) {
        EctypeJoinAskShow(false, 0);
      }
      return;
    default:
      return;
  }
}

void CUiItem::CastItem(CItemInstance* item, int32_t targetKind, uint32_t targetWord) {
  if (!item) {
    EvAssertFailed("castItem", "gs_item_clt_ui", __LINE__);
    return;
  }
  CItemClass* itemClass = item->GetItemClass();
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!itemClass || itemClass->m_Skills.empty() || !skills) return;
  const int32_t skillId = itemClass->m_Skills.front();
  CSkillInstance* skill = skills->FindSkill(skillId);
  if (!skill) return;
  if (CItemOperator_Clt* op = ClientItemOperator()) op->RequestUseItemBySerial(item->m_Serial, targetKind, targetWord, 0, 0, true);
  if (CGsItemClt* items = GetGsItemClt()) items->m_dwLastRequestTime = 0;
  skill->SetItem(item);
  STargetInfo target;
  target.kind = targetKind;
  if (targetKind == TARGET_VALUE) target.value = targetWord;
  // The skill client's operator uses it; its answer is not looked at.
  CGsSkill* skillSystem = FindGsSkill();
  if (ISkillOperator* skillOperator = skillSystem ? skillSystem->GetSkillOperator() : nullptr)
    skillOperator->ReleaseSkill(user, skillId, 1, ToReleaseTarget(target), 1, 0);
}

// ---- equip ----

void CUiItem::AskEquip(CItemInstance* item, int32_t part) {
  m_EquipSerial = item->m_Serial;
  m_EquipPart = part;
  Ask(WithItemName("MSG_EQUIP_CONFIRM", item, 1024), LanFind("MSG_EQUIP_CONFIRM_"), this, &CUiItem::OnEquipConfirm);
}

void CUiItem::OnEquipConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int bag, row, column;
  CItemOperator_Clt* op = ClientItemOperator();
  if (!op || !FindInBags(m_EquipSerial, &bag, &row, &column) || SlotLocked(bag, row, column)) return;
  op->RequestEquipItem(m_EquipSerial, m_EquipPart);
}

CItemInstance* CUiItem::DraggedBagItem(ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  int bag, row, column;
  FindGridOfWidget(dragged, &bag, &row, &column);
  CItemContainer* bags = Bags();
  if (!bags || !bags->IsValidGrid(bag, row, column) || SlotLocked(bag, row, column)) return nullptr;
  return bags->GetItem(bag, row, column);
}

void CUiItem::OnEquipDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  CItemInstance* item = DraggedBagItem(event);
  CGameUser* user = GetUser();
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  CItemOperator_Clt* op = ClientItemOperator();
  const int slot = FindEquipSlotOfWidget(sender);
  if (!item || !equipment || !op || slot < 0) return;
  // The part only serves the lock test: the request asks for any part.
  const int part = IsEquipPartOfType(item->GetItemType(), slot) ? slot : equipment->FindFreePart(item);
  if (op->IsEquipLocked(part)) return;
  if (!equipment->CanEquip(item)) {
    Notice(equipment->GetError().c_str());
    return;
  }
  if (item->m_Bind == BIND_ON_EQUIP)
    AskEquip(item, -1);
  else
    op->RequestEquipItem(item->m_Serial, -1);
}

void CUiItem::OnModelDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = DraggedBagItem(event);
  CGameUser* user = GetUser();
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  CItemOperator_Clt* op = ClientItemOperator();
  if (!item || !equipment || !op) return;
  const int part = equipment->FindFreePart(item);
  if (op->IsEquipLocked(part)) return;
  if (item->m_Bind == BIND_ON_EQUIP)
    AskEquip(item, part);
  else
    op->RequestEquipItem(item->m_Serial, part);
}

// ---- delete ----

void CUiItem::AskDelete(CItemInstance* item) {
  if (!item->CanDelete()) {
    NoticeKey("item_cannot_delete");
    return;
  }
  m_DeleteSerial = item->m_Serial;
  ui::EvUiMessageBox* box =
      Ask(WithItemName("MSG_DEL_CONFIRM", item, 1024), LanFind("MSG_DEL_CONFIRM_"), this, &CUiItem::OnDeleteConfirm);
  if (box && box->GetMessage()) box->GetMessage()->SetTextColorValue(kDeleteTextColour);
}

void CUiItem::OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user || !TradeProtectionOver(user)) return;
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  CItemContainer* bags = Bags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (!item || SlotLocked(bag, row, column) || ModalShown() || MouseOnCreature()) return;
  AskDelete(item);
}

void CUiItem::OnDeleteDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CGameUser* user = GetUser();
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  int bag, row, column;
  FindGridOfWidget(dragged, &bag, &row, &column);
  CItemContainer* bags = Bags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (!user || !item || SlotLocked(bag, row, column) || !TradeProtectionOver(user)) return;
  AskDelete(item);
}

void CUiItem::OnDeleteConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int bag, row, column;
  if (!FindInBags(m_DeleteSerial, &bag, &row, &column) || SlotLocked(bag, row, column)) return;
  SendItemRequest(&g_evCevDeleteAItem, {bag, row, column});
}

// ---- cursor modes ----

bool CUiItem::ClickInCursorMode(int bag, int row, int column) {
  const int32_t kind = CursorKind();
  if (kind == game_cursor_normal || kind == game_cursor_none) return false;
  CItemContainer* bags = Bags();
  CGameUser* user = GetUser();
  if (!bags || !user) return true;
  CItemInstance* target = bags->GetItem(bag, row, column);
  const bool usable = target && !SlotLocked(bag, row, column);
  switch (kind) {
    case game_cursor_decompose: {
      if (!usable) return true;
      CSkillContainer* skills = user->GetSkills();
      CSkillInstance* skill = skills ? skills->FindSkill(SKILL_DECOMPOSE) : nullptr;
      if (!skill) return true;
      const int32_t type = target->GetItemType();
      if (target->GetColor() == 0 || type < 1 || type > 12) {
        CancelDrag();
        NoticeKey("MSG_DECOMP_ERROR1");
        return true;
      }
      CItemClass* itemClass = target->GetItemClass();
      if (!itemClass || itemClass->m_MinLevel > 10 * skill->GetLevel()) {
        CancelDrag();
        NoticeKey("MSG_DECOMP_ERROR4");
        return true;
      }
      m_DecomposeSerial = target->m_Serial;
      CancelDrag();
      Ask(WithItemName("MSG_DECOMP_CONFIRM", target, 2048), "", this, &CUiItem::OnDecomposeConfirm);
      SetCursorKind(game_cursor_normal);
      return true;
    }
    case game_cursor_greentoblue: {
      if (!usable) return true;
      CItemInstance* tool = bags->GetItemBySerial(m_GtobToolSerial);
      CItemClass* toolClass = tool ? tool->GetItemClass() : nullptr;
      if (!toolClass) return true;
      const int32_t type = target->GetItemType();
      if (type < 1 || type > 12) {
        CancelDrag();
        NoticeKey("msg_gtob_must_weaarm");
        return true;
      }
      if (!ColourListed(toolClass->m_OtherParam2, target->GetColor())) {
        CancelDrag();
        NoticeKey("msg_gtob_must_green");
        return true;
      }
      m_GtobTargetSerial = target->m_Serial;
      CancelDrag();
      Ask(WithItemName("msg_gtob_ask", target, 2048), "", this, &CUiItem::OnGreenToBlueConfirm);
      SetCursorKind(game_cursor_normal);
      return true;
    }
    case game_cursor_gemmy: {
      if (!usable) return true;
      if (!bags->CheckGemmy(target->m_Serial, m_GemSerial)) {
        CancelDrag();
        Notice(bags->GetLastError().c_str());
        return true;
      }
      m_GemTargetSerial = target->m_Serial;
      CItemInstance* gem = bags->GetItemBySerial(m_GemSerial);
      if (!gem) return true;
      // A trial copy with the gem set: a gem that would make the item
      // unwearable is refused before the question.
      CGsItem* system = GetGsItem();
      CItemInstance* trial = system ? system->CloneItem(target) : nullptr;
      if (trial) {
        CItemClass* gemClass = gem->GetItemClass();
        const uint16_t attrib = static_cast<uint16_t>(gemClass ? atoi(gemClass->m_OtherParam.c_str()) : 0);
        if (!trial->m_Gems[0].attrib)
          trial->SetGemAttrib1(attrib);
        else if (!trial->m_Gems[1].attrib)
          trial->SetGemAttrib2(attrib);
        else if (!trial->m_Gems[2].attrib)
          trial->SetGemAttrib3(attrib);
        CCreatureEquipments* equipment = user->GetEquipments();
        const bool wearable = !equipment || equipment->CanEquip(trial);
        CGsItem::DeleteItem(trial);
        if (!wearable) {
          CancelDrag();
          NoticeKey("MSG_GEMMY_ERROR7");
          return true;
        }
      }
      CancelDrag();
      Ask(WithItemName("msg_gemmy_ask", target, 2048), "", this, &CUiItem::OnGemmyConfirm);
      SetCursorKind(game_cursor_normal);
      return true;
    }
    case game_cursor_enchant_clear:
      if (!usable) return true;
      if (!bags->CheckEnchantClear(target->m_Serial, m_EnchantClearToolSerial)) {
        CancelDrag();
        Notice(bags->GetLastError().c_str());
        return true;
      }
      m_EnchantClearTargetSerial = target->m_Serial;
      CancelDrag();
      Ask(WithItemName("msg_enchant_clear_ask", target, 2048), "", this, &CUiItem::OnEnchantClearConfirm);
      SetCursorKind(game_cursor_normal);
      return true;
    case game_cursor_order:
      if (!usable) return true;
      CancelDrag();
      SetCursorKind(game_cursor_normal);
      if (CItemOperator_Clt* op = ClientItemOperator()) op->RequestUseItem(target, STargetInfo(), true);
      return true;
    case game_cursor_addhole:
      if (!usable) return true;
      if (!bags->CheckAddHole(target->m_Serial, m_HoleToolSerial)) {
        CancelDrag();
        Notice(bags->GetLastError().c_str());
        return true;
      }
      m_HoleTargetSerial = target->m_Serial;
      if (InBags(m_HoleToolSerial)) {
        CancelDrag();
        SendAddHole();
        SetCursorKind(game_cursor_normal);
      }
      return true;
    case game_cusor_soulbind:
    case game_cusor_soulbindclear: {
      // Both modes end at any click.
      CancelDrag();
      SetCursorKind(game_cursor_normal);
      if (!usable) return true;
      m_ToolTargetSerial = target->m_Serial;
      const bool bound = target->IsLocked() == 1;
      const bool binding = kind == game_cusor_soulbind;
      if (binding == bound) {
        NoticeKey(binding ? "msg_soul_binded_already" : "msg_soul_notbinded");
        return true;
      }
      ui::EvUiMessageBox* box = Ask(LanFind(binding ? "msg_soulbind_ask" : "msg_soulbindclear_ask"), "", this,
                                    &CUiItem::OnSoulBindConfirm);
      if (box && box->GetOkButton()) box->GetOkButton()->SetParam1(binding ? 1 : 0);
      return true;
    }
    case game_cusor_cancel_datelimite:
      if (!usable || !bags->CanCancelDateLimit(m_ToolSerial, target->m_Serial)) return true;
      m_ToolTargetSerial = target->m_Serial;
      CancelDrag();
      SetCursorKind(game_cursor_normal);
      Ask(WithItemName("msg_item_cancel_datelimit", target, 2048), "", this, &CUiItem::OnCancelDateLimitConfirm);
      return true;
    case game_cursor_randomSFAttrib:
      if (!usable) return true;
      if (!bags->CheckRandomSfAttrib(target->m_Serial, m_ToolSerial)) {
        CancelDrag();
        Notice(bags->GetLastError().c_str());
        return true;
      }
      m_ToolTargetSerial = target->m_Serial;
      CancelDrag();
      Ask(LanFind("msg_randomsfattrib_ask"), "", this, &CUiItem::OnRandomSfAttribConfirm);
      SetCursorKind(game_cursor_normal);
      return true;
    default: {
      if (m_ToolSerial == 0) return false;
      // The item waiting for a target item is cast on the clicked one.
      CItemInstance* waiting = bags->GetItemBySerial(m_ToolSerial);
      CItemClass* waitingClass = waiting ? waiting->GetItemClass() : nullptr;
      if (waitingClass && !waitingClass->m_Skills.empty() && target)
        CastItem(waiting, TARGET_VALUE, target->m_Serial);
      CancelDrag();
      m_ToolSerial = 0;
      SetCursorKind(game_cursor_normal);
      return true;
    }
  }
}

// ---- OK handlers ----

namespace {

// Both serials still in the bags: their positions, tool last.
bool BothInBags(uint32_t target, uint32_t tool, int pos[6]) {
  if (target == 0 || tool == 0) return false;
  if (!FindInBags(tool, &pos[3], &pos[4], &pos[5])) return false;
  return FindInBags(target, &pos[0], &pos[1], &pos[2]) != nullptr;
}

}  // namespace

void CUiItem::OnGreenToBlueConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int p[6];
  if (!BothInBags(m_GtobTargetSerial, m_GtobToolSerial, p)) return;
  SendItemRequest(&g_evCevItemGreenToBlue, {p[0], p[1], p[2], p[3], p[4], p[5]});
  m_GtobTargetSerial = m_GtobToolSerial = 0;
}

void CUiItem::OnGemmyConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int p[6];
  if (!BothInBags(m_GemTargetSerial, m_GemSerial, p)) return;
  SendItemRequest(&g_evCevItemGemmy, {p[0], p[1], p[2], p[3], p[4], p[5]});
  m_GemTargetSerial = m_GemSerial = 0;
}

void CUiItem::SendAddHole() {
  int p[6];
  if (!BothInBags(m_HoleTargetSerial, m_HoleToolSerial, p)) return;
  SendItemRequest(&g_evCevItemAddhole,
                  {static_cast<int32_t>(m_HoleTargetSerial), static_cast<int32_t>(m_HoleToolSerial)});
  m_HoleTargetSerial = m_HoleToolSerial = 0;
}

void CUiItem::OnEnchantClearConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int p[6];
  if (!BothInBags(m_EnchantClearTargetSerial, m_EnchantClearToolSerial, p)) return;
  SendItemRequest(&g_evCevItemEnchantClear, {static_cast<int32_t>(m_EnchantClearTargetSerial),
                                             static_cast<int32_t>(m_EnchantClearToolSerial)});
  m_EnchantClearTargetSerial = m_EnchantClearToolSerial = 0;
}

void CUiItem::OnRandomSfAttribConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int p[6];
  if (!BothInBags(m_ToolTargetSerial, m_ToolSerial, p)) return;
  SendItemRequest(&g_evCevItemRandomsfattrib,
                  {static_cast<int32_t>(m_ToolTargetSerial), static_cast<int32_t>(m_ToolSerial)});
  m_ToolTargetSerial = m_ToolSerial = 0;
}

void CUiItem::OnSoulBindConfirm(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int32_t bind = sender && sender->getParam1() != 0 ? 1 : 0;
  SendItemRequest(&g_evCevItemSoulBind,
                  {static_cast<int32_t>(m_ToolSerial), static_cast<int32_t>(m_ToolTargetSerial), bind});
}

void CUiItem::OnCancelDateLimitConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_ToolSerial == 0 || m_ToolTargetSerial == 0) return;
  SendItemRequest(&g_evCevItemCancelDatelimit,
                  {static_cast<int32_t>(m_ToolSerial), static_cast<int32_t>(m_ToolTargetSerial)});
}

void CUiItem::OnDecomposeConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  int bag, row, column;
  if (!FindInBags(m_DecomposeSerial, &bag, &row, &column)) return;
  SendItemRequest(&g_evCevItemDecompose, {bag, row, column, static_cast<int32_t>(m_DecomposeSerial)});
  m_DecomposeSerial = 0;
}

void CUiItem::OnSmallPetPointsConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!InBags(m_SmallPetSerial)) return;
  SendItemRequest(&g_evCevItemSmallpetPointsClear, {static_cast<int32_t>(m_SmallPetSerial)});
  m_SmallPetSerial = 0;
}

void CUiItem::OnCallFriendInput(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string name = TypedText(event);
  int bag, row, column;
  CGsItemClt* items = GetGsItemClt();
  if (name.empty() || !items || !FindInBags(m_CallFriendSerial, &bag, &row, &column)) return;
  items->ProcessRemoteEvent4(0, &g_evCevItemCallfriendUse, EvArg('c', bag), EvArg('c', row), EvArg('c', column),
                             EvArg('s', static_cast<const void*>(name.c_str())));
  m_CallFriendSerial = 0;
}

// ---- the bulletin's two texts ----

void CUiItem::OnBulletinTarget(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string text = TypedText(event);
  if (text.empty() || !InBags(m_BulletinSerial)) return;
  m_strBulletinTarget = RenderChatText(text);
  AskText("msg_input_bulletin_content", BULLETIN_CONTENT_LIMIT, this, &CUiItem::OnBulletinContent);
}

void CUiItem::OnBulletinContent(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string text = TypedText(event);
  if (m_strBulletinTarget.empty() || text.empty()) return;
  const std::string content = RenderChatText(text);
  int bag, row, column;
  CGsItemClt* items = GetGsItemClt();
  if (!items || !FindInBags(m_BulletinSerial, &bag, &row, &column)) return;
  items->ProcessRemoteEvent5(0, &g_evCevItemBulletinTo, EvArg('c', bag), EvArg('c', row), EvArg('c', column),
                             EvArg('s', static_cast<const void*>(m_strBulletinTarget.c_str())),
                             EvArg('s', static_cast<const void*>(content.c_str())));
  m_BulletinSerial = 0;
  m_strBulletinTarget.clear();
}
