#include "gs_item/gs_item_smithing_ui.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/ev_sound.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_text_util.h"
#include "base/math/ev_camera.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "present/present_creature.h"
#include "script/ev_lua_bind.h"
#include "base/core/ev_base.h"
#include "client_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiItemSmithing, CUiItemDialog, 0, nullptr)

uint32_t (*CUiItemSmithing::s_pfnClock)() = &timeGetTime;

namespace {

constexpr uint32_t kSmithingDragOut = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;
constexpr uint32_t kConfirmColour = 0xffd02020u;
constexpr uint32_t kProgressColour = 0xff00ff00u;
constexpr uint32_t kNoFee = 2000000000u;
// Newcomers' stones serve bound targets only.
constexpr uint16_t kNewcomerStones[] = {10052, 10054};

void Unlock(uint32_t serial) {
  if (CItemOperator_Clt* op = ItemDialogLocks())
    if (serial) op->UnlockItem(serial);
}

void LockSerial(uint32_t serial) {
  if (CItemOperator_Clt* op = ItemDialogLocks())
    if (serial) op->LockItem(serial);
}

void LockAt(int bag, int row, int column) {
  if (CItemOperator_Clt* op = ItemDialogLocks()) op->LockGrid(bag, row, column);
}

void Notice(const char* text) {
  if (text && *text) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}
void NoticeKey(const char* key) { Notice(LanFind(key)); }

int SmithingKind(const CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  return c ? c->m_Type : -1;
}

bool IsStoneKind(int kind) { return (kind >= 40 && kind <= 45) || (kind >= 47 && kind <= 49); }
bool IsTargetKind(int kind) { return kind == 1 || kind == 2 || (kind >= 4 && kind <= 9) || kind == 52; }

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> out;
  EvStrSplitInt(text.c_str(), ";", out, true);
  return out;
}

// The stone kind the smithing row asks of the target's kind; 0 for none.
int NeededStoneKind(const SItemSmithing& row, int targetKind) {
  if (targetKind == CUiItemSmithing::KIND_WEAPON) return row.Gem_Trump;
  if (targetKind >= 4 && targetKind <= 9) return row.Gem_Armor;
  if (targetKind == CUiItemSmithing::KIND_MOUNT) return row.Gem_Rider;
  return 0;
}

const SItemSmithing* SmithingRow(int level) {
  CGsItemClt* items = GetGsItemClt();
  CItemSmithingTable* table = items ? items->GetSmithingTable() : nullptr;
  return table ? table->Find(level) : nullptr;
}

void ToggleFlags(ui::EvUiWidget* widget, uint32_t flags, bool on) {
  if (widget) on ? widget->ModifyFlag(flags, 0) : widget->ModifyFlag(0, flags);
}

void SetEnabled(ui::EvUiWidget* widget, bool on) {
  if (widget) on ? widget->Enable() : widget->Disable();
}

void SetShown(ui::EvUiWidget* widget, bool on) {
  if (widget) on ? widget->Show() : widget->Hide();
}

std::string Format1(const char* key, int32_t value) {
  char text[2048];
  FormatBufInt(text, sizeof text, LanFind(key), value);
  return text;
}

void PlayOnce(const char* sound) {
  if (ev_audio::EvSound* engine = ev_audio::EvSound::GetInstance())
    engine->PlaySound(sound, false, 1.0f, EvVector3(0, 0, 0));
}

// The combo box's selected value (the values are small integers).
uint32_t SelectedValue(ui::EvUiWidget* widget) {
  auto* combo = dynamic_cast<ui::EvUiComboBox*>(widget);
  return combo ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(combo->GetSelectedValue())) : 0;
}

}  // namespace

CUiItemSmithing::CUiItemSmithing() = default;

CUiItemSmithing::~CUiItemSmithing() { FreeAllSubscriptions(this); }

std::vector<std::string> CUiItemSmithing::Paths() const {
  std::vector<std::string> paths;
  for (const char* child : {"", ".Luzi", ".Progress", ".SuccessRate", ".btCancelCreate", ".btCreateLeft",
                            ".btCreateRight", ".btLuckyItem1", ".btLuckyItem2", ".btLuckyItem3", ".btLuckyItem4",
                            ".btOKCreate", ".btnAuto", ".edtMoney", ".lbCreateTip", ".lbEndlev", ".lbNowlev"})
    paths.push_back(std::string("layWorld.frmCreate") + child);
  for (const char* child : {"", ".5846", ".btnCancel", ".btnOk", ".cbLevel", ".cbLuckStone", ".ebMessage",
                            ".lbBlessingStone", ".lbBlessingStone.ckbAutoUse"})
    paths.push_back(std::string("layWorld.frmAutoCreate") + child);
  return paths;
}

uint32_t* CUiItemSmithing::SerialOf(const ui::EvUiWidget* button) {
  if (!button) return nullptr;
  if (button == W(WID_TARGET)) return &m_TargetSerial;
  if (button == W(WID_STONE)) return &m_StoneSerial;
  for (int i = 0; i < LUCK_SLOTS; ++i)
    if (button == W(static_cast<EWidget>(WID_LUCK1 + i))) return &m_LuckSerials[i];
  return nullptr;
}

bool CUiItemSmithing::Init() {
  FreeAllSubscriptions(this);
  m_bSubscribed = false;
  if (!CUiItemDialog::Init() || m_widgets.size() != WID_COUNT) return false;
  for (EWidget which : {WID_LEVEL, WID_LUCKCOUNT})
    if (auto* combo = dynamic_cast<ui::EvUiComboBox*>(W(which))) {
      combo->SetEnableInput(false);
      combo->RemoveAllItems();
    }
  if (auto* levels = dynamic_cast<ui::EvUiComboBox*>(W(WID_LEVEL))) {
    CGsItemClt* items = GetGsItemClt();
    const int top = items ? items->m_ItemMaxSmithingLevel : 0;
    for (int level = 1; level <= top; ++level)
      levels->AddItemString(std::to_string(level), reinterpret_cast<void*>(static_cast<uintptr_t>(level)));
  }
  const bool chooseCount = CGsItemClt::s_bItemSmithingShowSelectLuckStone;
  SetShown(W(WID_LUCKCAPTION), chooseCount);
  SetShown(W(WID_LUCKCOUNT), chooseCount);
  SetShown(W(WID_BLESSING), !chooseCount);
  if (chooseCount)
    if (auto* counts = dynamic_cast<ui::EvUiComboBox*>(W(WID_LUCKCOUNT)))
      for (uintptr_t n = 0; n <= 4; ++n) counts->AddItemString(std::to_string(n), reinterpret_cast<void*>(n));
  if (auto* message = dynamic_cast<ui::EvUiEditBox*>(W(WID_MESSAGE))) {
    message->SetMultiLine(true);
    message->SetWordWrap(true);
    message->SetEnableInput(false);
    message->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);
    message->SetText(LanFind("msg_smithing_auto_desc"));
  }

  auto bind = [this](EWidget which, ui::EvUiEventHandlers ui::EvUiWidget::*list,
                     void (CUiItemSmithing::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
    if (ui::EvUiWidget* widget = W(which)) {
      (widget->*list).Remove(ui::UiHandler(handler, this));
      (widget->*list).Add(ui::UiHandler(handler, this));
    }
  };
  using ui::EvUiWidget;
  bind(WID_AUTOOK, &EvUiWidget::m_OnLClick, &CUiItemSmithing::StartAuto);
  bind(WID_AUTOCANCEL, &EvUiWidget::m_OnLClick, &CUiItemSmithing::OnAutoCancel);
  bind(WID_AUTO, &EvUiWidget::m_OnLClick, &CUiItemSmithing::OnAutoClick);
  bind(WID_AUTOFORM, &EvUiWidget::m_OnHide, &CUiItemSmithing::OnAutoFormHide);
  // Hidden before its handler is bound, so the start-up hide runs nothing.
  W(WID_FRAME)->Hide();
  bind(WID_FRAME, &EvUiWidget::m_OnHide, &CUiItemSmithing::OnFrameHide);
  bind(WID_LUZI, &EvUiWidget::m_OnDrawList, &CUiItemSmithing::OnModelDraw);
  bind(WID_OK, &EvUiWidget::m_OnLClick, &CUiItemSmithing::StartSmithing);
  bind(WID_CANCEL, &EvUiWidget::m_OnLClick, &CUiItemSmithing::StopSmithing);
  bind(WID_TARGET, &EvUiWidget::m_OnDragInList, &CUiItemSmithing::OnTargetDragIn);
  bind(WID_STONE, &EvUiWidget::m_OnDragInList, &CUiItemSmithing::OnStoneDragIn);
  for (int i = 0; i < LUCK_SLOTS; ++i)
    bind(static_cast<EWidget>(WID_LUCK1 + i), &EvUiWidget::m_OnDragInList, &CUiItemSmithing::OnLuckDragIn);
  for (int i = WID_TARGET; i <= WID_LUCK4; ++i) {
    bind(static_cast<EWidget>(i), &EvUiWidget::m_OnDragNullList, &CUiItemSmithing::OnSlotDragNull);
    bind(static_cast<EWidget>(i), &EvUiWidget::m_OnHint, &CUiItemSmithing::OnSlotHint);
    W(static_cast<EWidget>(i))->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CUiItemSmithing::OnBagItemUpdate));
    events->Subscribe(&g_evBagItemRemoved, this, EV_HANDLER(&CUiItemSmithing::OnBagItemRemoved));
    m_bSubscribed = true;
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) {
    world->RegisterPanel(W(WID_FRAME), true);
    world->RegisterPanel(W(WID_AUTOFORM), true);
  }
  W(WID_FRAME)->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  bind(WID_FRAME, &EvUiWidget::m_OnDragInList, &CUiItemSmithing::OnFrameDragIn);
  SetupModel();
  return true;
}

void CUiItemSmithing::SetupModel() {
  m_role.DropFigure();
  if (ui::EvUiWidget* luzi = W(WID_LUZI)) {
    const ui::SUiRect& r = luzi->GetRect();
    const float width = static_cast<float>(r.right - r.left + 1), height = static_cast<float>(r.bottom - r.top + 1);
    m_role.m_pCamera->SetProjection(45.0f * (3.14159265f / 180.0f), height > 0 ? width / height : 1.0f, 3.0f,
                                    5000.0f);
  }
  m_role.m_pCamera->LookAt(EvVector3(0, -100, 16), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  m_role.m_vPos = EvVector3(0, 0, -40);
  m_role.m_fYaw = 0.0f;
  // A model that does not load leaves the dialog working without one.
  m_role.m_pRole = m_role.MakeModel(CGsItemClt::s_strItemSmithingShowModel.c_str());
  PlayPose("wait", true);
}

void CUiItemSmithing::PlayPose(const char* pose, bool loop) {
  if (EV_ActorInstance* model = m_role.m_pRole) model->PlayPose(pose, loop, 1.0f, false, false, false);
}

void CUiItemSmithing::Show() {
  ui::EvUiWidget* frame = W(WID_FRAME);
  if (!frame || IsShown()) return;
  // Their items were unlocked when the form was last hidden.
  m_TargetSerial = m_StoneSerial = 0;
  for (uint32_t& serial : m_LuckSerials) serial = 0;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(LEFT, TOP), true, true);
  Refresh();
}

void CUiItemSmithing::Hide() {
  if (ui::EvUiWidget* frame = W(WID_FRAME)) frame->Hide();
}

void CUiItemSmithing::SetSlotImage(EWidget button, CItemInstance* item) {
  ui::EvUiWidget* widget = W(button);
  if (!widget) return;
  if (item) {
    UiSetForegroundImageWithMargins(widget, item->GetIconName().c_str());
    ToggleFlags(widget, kSmithingDragOut, true);
  } else {
    widget->SetForegroundImageObject(nullptr);
    ToggleFlags(widget, kSmithingDragOut, false);
  }
}

void CUiItemSmithing::EmptySlot(EWidget button, uint32_t& serial) {
  SetSlotImage(button, nullptr);
  Unlock(serial);
  serial = 0;
}

void CUiItemSmithing::ShowRate(CItemInstance* target, double rate) {
  ui::EvUiWidget* label = W(WID_RATE);
  if (!label) return;
  char text[2048];
  int bonus = 0;
  if (target && (target->m_SmithingFailOnHistory != 0 || target->m_SmithingFailScript != 0)) {
    CGsItemClt* items = GetGsItemClt();
    CGameUser* user = GetUser();
    const int level = target->m_SmithLevel;
    const char* error =
        items && user ? CallScriptFunc(items->m_pItemScript, "GetSmithingBonusRateOn", "iiiiiii:i",
                                       static_cast<int>(user->GetObjectId()), static_cast<int>(target->m_Serial), level,
                                       level + 1, static_cast<int>(target->m_SmithingMax),
                                       static_cast<int>(target->m_SmithingFailOnHistory),
                                       static_cast<int>(target->m_SmithingFailScript), &bonus)
                      : "no item script";
    if (error) {
      // A broken script must not end the client: the rate without bonus.
      PresentLogError("!err", __LINE__, "gs_item_smithing_ui");
      bonus = 0;
    }
  }
  if (bonus >= 1) {
    double total = bonus / 100.0 + rate;
    if (total > 1) total = 1.001;
    FormatBufLong2(text, sizeof text, LanFind("msg_smithing_bo1"), static_cast<int32_t>(total * 100), bonus);
  } else {
    snprintf(text, sizeof text, "%d%%", static_cast<int>(rate * 100));
  }
  label->SetText(text);
}

void CUiItemSmithing::Refresh() {
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  struct {
    EWidget button;
    uint32_t* serial;
  } slots[] = {{WID_TARGET, &m_TargetSerial}, {WID_STONE, &m_StoneSerial}, {WID_LUCK1, &m_LuckSerials[0]},
               {WID_LUCK2, &m_LuckSerials[1]}, {WID_LUCK3, &m_LuckSerials[2]}, {WID_LUCK4, &m_LuckSerials[3]}};
  for (auto& slot : slots) {
    CItemInstance* item = ItemDialogInBags(*slot.serial);
    if (!item) *slot.serial = 0;
    SetSlotImage(slot.button, item);
  }
  if (ui::EvUiWidget* tip = W(WID_TIP)) tip->SetText(LanFind("MSG_SMITHING_HINT"));

  CItemInstance* target = ItemDialogInBags(m_TargetSerial);
  double rate = target ? GetSmithingRate(target) : 0.0;
  double cut = 0;
  for (uint32_t serial : m_LuckSerials)
    if (CItemInstance* luck = ItemDialogInBags(serial)) {
      rate += GetSmithingMaterialRate(target, luck);
      cut += GetSmithingFareDiscount(target, luck);
    }
  rate += 0.0000001;
  if (rate > 1) rate = 1.001;
  ShowRate(target, rate);

  if (ui::EvUiWidget* money = W(WID_MONEY)) {
    auto* edit = dynamic_cast<ui::EvUiEditBox*>(money);
    if (!target) {
      money->SetText("");
    } else {
      const double fare = static_cast<double>(GetSmithingFare(target));
      const int64_t fee = static_cast<int64_t>(fare * (1 - cut) + 0.5);
      if (fee >= 1 && fee < static_cast<int64_t>(kNoFee) && edit) {
        std::string coins(1024, '\0');
        MoneyToRichText(coins, coins.size(), MoneyToCoins(static_cast<uint32_t>(fee)));
        coins.resize(strnlen(coins.c_str(), coins.size()));
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>" + coins +
                                "</Items></Line></UiRichText>";
        edit->SetRichTextString(xml.c_str(), false);
      } else {
        money->SetText("");
      }
    }
  }
  if (m_StartTime == 0) SetShown(W(WID_PROGRESS), false);
  if (DesktopRunning()) {
    ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
    if (owner && (owner == W(WID_TARGET) || owner == W(WID_STONE))) owner->RefreshHint(owner);
  }
}

bool CUiItemSmithing::CanUseLuckItem(CItemInstance* target, CItemInstance* luck, bool quiet) {
  if (!target || !luck) return false;
  const CItemClass* c = luck->GetItemClass();
  if (!c) return false;
  if (quiet ? c->m_Type != KIND_LUCK_STONE : (luck->m_SmithLevel == 0 && c->m_Type != KIND_LUCK_STONE)) return false;
  if (!c->m_InitValue.empty()) {
    const std::vector<int> window = Numbers(c->m_InitValue);
    const int next = target->m_SmithLevel + 1;
    if (window.size() == 2 && (next < window[0] || next > window[1])) return false;
  }
  if (!c->m_OtherParam3.empty()) {
    bool listed = false;
    for (int kind : Numbers(c->m_OtherParam3)) listed = listed || kind == SmithingKind(target);
    if (!listed) return false;
  }
  if (c->m_Type == KIND_LUCK_STONE) {
    const int need = target->GetNeedLevel();
    if (need < c->m_MinLevel || need > c->m_MaxLevel) {
      if (!quiet) NoticeKey("MSG_ITEM_SMITHING_F6");
      return false;
    }
    return true;
  }
  if (luck->m_SmithLevel < target->m_SmithLevel) {
    NoticeKey("MSG_ITEM_SMITHING_F5");
    return false;
  }
  return true;
}

// ---- drops ----

CItemInstance* CUiItemSmithing::ItemAtDrop(ui::SUiEvent* event, int* bag, int* row, int* column) {
  *bag = *row = *column = -1;
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CItemContainer* bags = ItemDialogBags();
  if (!inventory || !bags || !dragged) return nullptr;
  inventory->FindGridOfWidget(dragged, bag, row, column);
  return bags->IsValidGrid(*bag, *row, *column) ? bags->GetItem(*bag, *row, *column) : nullptr;
}

void CUiItemSmithing::NoticeWornDrop(ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CGameUser* user = GetUser();
  CCreatureEquipments* worn = user ? user->GetEquipments() : nullptr;
  const int part = inventory && dragged ? inventory->FindEquipSlotOfWidget(dragged) : -1;
  if (part >= 0 && worn && worn->GetEquip(part)) NoticeKey("MSG_UPDATE_ERROR1");
}

void CUiItemSmithing::OnTargetDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  int bag, row, column;
  CItemInstance* item = ItemAtDrop(event, &bag, &row, &column);
  if (!item) {
    NoticeWornDrop(event);
    return;
  }
  const CItemClass* c = item->GetItemClass();
  const int kind = SmithingKind(item);
  if (!c || !IsTargetKind(kind)) return;
  if (kind == KIND_MOUNT && c->m_bCanSmithing && item->m_ExpireTime != 0) {
    NoticeKey("msg_item_need_cancel_datelimit");
    return;
  }
  if (!c->m_bCanSmithing) {
    NoticeKey("MSG_SMITHING_ERROR4");
    return;
  }
  Unlock(m_TargetSerial);
  m_TargetSerial = item->m_Serial;
  LockAt(bag, row, column);
  Refresh();
}

void CUiItemSmithing::OnStoneDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  int bag, row, column;
  CItemInstance* item = ItemAtDrop(event, &bag, &row, &column);
  if (!item || !IsStoneKind(SmithingKind(item))) return;
  Unlock(m_StoneSerial);
  m_StoneSerial = item->m_Serial;
  LockAt(bag, row, column);
  Refresh();
}

void CUiItemSmithing::OnLuckDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  int bag, row, column;
  CItemInstance* item = ItemAtDrop(event, &bag, &row, &column);
  CItemInstance* target = ItemDialogInBags(m_TargetSerial);
  if (!item || !target || !CanUseLuckItem(target, item, false)) return;
  if (SmithingKind(item) == KIND_LUCK_STONE) {
    PlaceLuckItem(sender, item->m_Serial);
    return;
  }
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  m_pConfirmSlot = sender;
  m_ConfirmSerial = item->m_Serial;
  char text[2048];
  FormatBufCharPtr(text, sizeof text, LanFind("MSG_SMITHING_CONFIRM"), item->GetName().c_str());
  box->m_okHandlers.Add(ui::UiHandler(&CUiItemSmithing::OnLuckConfirm, this));
  box->Show(text, "", true, true);
  if (box->GetMessage()) box->GetMessage()->SetTextColorValue(kConfirmColour);
}

void CUiItemSmithing::OnLuckConfirm(ui::EvUiWidget*, ui::SUiEvent*) { PlaceLuckItem(m_pConfirmSlot, m_ConfirmSerial); }

void CUiItemSmithing::PlaceLuckItem(ui::EvUiWidget* slot, uint32_t serial) {
  CItemContainer* bags = ItemDialogBags();
  if (!IsShown() || !bags || !serial || !bags->IsValidPos(bags->GetItemPos(serial))) return;
  int index = -1;
  for (int i = 0; i < LUCK_SLOTS; ++i)
    if (slot && slot == W(static_cast<EWidget>(WID_LUCK1 + i))) index = i;
  if (index >= 0) {
    if (serial == m_TargetSerial) return;
    for (int i = 0; i < LUCK_SLOTS; ++i)
      if (i != index && m_LuckSerials[i] == serial) return;
    Unlock(m_LuckSerials[index]);
    m_LuckSerials[index] = serial;
    LockSerial(serial);
  }
  Refresh();
}

void CUiItemSmithing::OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  int bag, row, column;
  CItemInstance* item = ItemAtDrop(event, &bag, &row, &column);
  if (!item) {
    NoticeWornDrop(event);
    return;
  }
  if (IsStoneKind(SmithingKind(item)))
    OnStoneDragIn(sender, event);
  else
    OnTargetDragIn(sender, event);
}

void CUiItemSmithing::OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent*) {
  uint32_t* serial = SerialOf(sender);
  if (!serial) return;
  Unlock(*serial);
  *serial = 0;
  Refresh();
}

void CUiItemSmithing::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  uint32_t* serial = SerialOf(sender);
  if (!serial) return;
  CGsItemClt* items = GetGsItemClt();
  CItemInstance* item = ItemDialogInBags(*serial);
  if (item && items) {
    ui::EvUiRichText hint;
    items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
    sender->SetHintRichText(hint);
    return;
  }
  const char* key = sender == W(WID_TARGET)  ? "MSG_SMITHING_HINT_ITEM"
                    : sender == W(WID_STONE) ? "MSG_SMITHING_HINT_GEM"
                                           : "MSG_SMITHING_HINT_LUCK";
  SetTitleHint(sender, LanFind(key));
}

// ---- requests ----

void CUiItemSmithing::SendStop() { SendItemRequest(&g_evCevItemStopSmithing, {}); }

void CUiItemSmithing::StartSmithing(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_TargetSerial == 0) {
    NoticeKey("MSG_SMITHING_ERROR6");
    return;
  }
  if (m_StoneSerial == 0) {
    NoticeKey("MSG_SMITHING_ERROR7");
    return;
  }
  CGameUser* user = GetUser();
  if (!user) return;
  if (!user->CanTradeNow()) {
    Notice(Format1("msg_trade_forbid_self", g_nForbidTradeInterval).c_str());
    return;
  }
  CItemInstance* target = ItemDialogInBags(m_TargetSerial);
  if (!target) return;
  for (uint32_t serial : m_LuckSerials) {
    if (!serial) continue;
    CItemInstance* luck = ItemDialogInBags(serial);
    if (!luck || !CanUseLuckItem(target, luck, false)) return;
  }
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  if (!m_bAuto && !bags->CheckSmithing(m_TargetSerial, m_StoneSerial, m_LuckSerials[0], m_LuckSerials[1],
                                       m_LuckSerials[2], m_LuckSerials[3])) {
    Notice(bags->GetLastError().c_str());
    return;
  }
  SendItemRequest(&g_evCevItemSmithing,
                  {static_cast<int32_t>(m_TargetSerial), static_cast<int32_t>(m_StoneSerial),
                   static_cast<int32_t>(m_LuckSerials[0]), static_cast<int32_t>(m_LuckSerials[1]),
                   static_cast<int32_t>(m_LuckSerials[2]), static_cast<int32_t>(m_LuckSerials[3])});
  PlayPose("skill01", true);
  SetEnabled(W(WID_OK), false);
  SetEnabled(W(WID_AUTO), false);
  m_StartTime = s_pfnClock();
  // A clock reading of 0 would read as "nothing running".
  if (m_StartTime == 0) m_StartTime = 1;
  m_AttemptLevel = target->m_SmithLevel + 1u;
  const bool autoRun = m_AutoTargetLevel != 0 && m_bAuto;
  if (autoRun) {
    W(WID_NOWLEV)->SetText(Format1("msg_smithing_level", static_cast<int32_t>(m_AttemptLevel - 1)).c_str());
    W(WID_ENDLEV)->SetText(Format1("msg_smithing_target_level", static_cast<int32_t>(m_AutoTargetLevel)).c_str());
  }
  SetShown(W(WID_NOWLEV), autoRun);
  SetShown(W(WID_ENDLEV), autoRun);
}

void CUiItemSmithing::StopSmithing(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_StartTime == 0) return;
  SendStop();
  if (m_AutoTargetLevel != 0) m_bAuto = false;
}

void CUiItemSmithing::OnFrameHide(ui::EvUiWidget*, ui::SUiEvent*) {
  Unlock(m_TargetSerial);
  Unlock(m_StoneSerial);
  for (uint32_t serial : m_LuckSerials) Unlock(serial);
  if (m_StartTime != 0) SendStop();
  m_bAuto = false;
  SetShown(W(WID_NOWLEV), false);
  SetShown(W(WID_ENDLEV), false);
  SetShown(W(WID_AUTOFORM), false);
}

// ---- the automatic run ----

void CUiItemSmithing::OnAutoClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_TargetSerial == 0) {
    NoticeKey("MSG_SMITHING_ERROR6");
    return;
  }
  W(WID_AUTOFORM)->ShowAndFocus();
  for (EWidget which : {WID_LEVEL, WID_LUCKCOUNT})
    if (auto* combo = dynamic_cast<ui::EvUiComboBox*>(W(which))) combo->Select(0);
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(W(WID_AUTOUSE))) check->SetChecked(false);
  SetEnabled(W(WID_OK), false);
  SetEnabled(W(WID_AUTO), false);
}

void CUiItemSmithing::OnAutoCancel(ui::EvUiWidget*, ui::SUiEvent*) { SetShown(W(WID_AUTOFORM), false); }

void CUiItemSmithing::OnAutoFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  SetEnabled(W(WID_OK), true);
  SetEnabled(W(WID_AUTO), true);
}

void CUiItemSmithing::StartAuto(ui::EvUiWidget*, ui::SUiEvent*) {
  CItemInstance* target = ItemDialogInBags(m_TargetSerial);
  CGameUser* user = GetUser();
  if (!target || !user) return;
  const uint32_t level = SelectedValue(W(WID_LEVEL));
  if (target->m_SmithLevel >= level) {
    NoticeKey("msg_smithing_request_level");
    return;
  }
  m_AutoTargetLevel = level;
  if (CGsItemClt::s_bItemSmithingShowSelectLuckStone) {
    m_AutoLuckCount = SelectedValue(W(WID_LUCKCOUNT));
  } else {
    auto* check = dynamic_cast<ui::EvUiCheckButton*>(W(WID_AUTOUSE));
    m_AutoLuckCount = check && check->GetChecked() ? 1 : 0;
  }
  if (!user->CanTradeNow()) {
    Notice(Format1("msg_trade_forbid_self", g_nForbidTradeInterval).c_str());
    return;
  }
  if (m_StoneSerial) EmptySlot(WID_STONE, m_StoneSerial);
  for (int i = 0; i < LUCK_SLOTS; ++i)
    if (m_LuckSerials[i]) EmptySlot(static_cast<EWidget>(WID_LUCK1 + i), m_LuckSerials[i]);
  SetShown(W(WID_AUTOFORM), false);
  m_bAuto = true;
  if (m_AutoTargetLevel != 0 && PrepareAutoStep())
    StartSmithing();
  else
    m_bAuto = false;
}

bool CUiItemSmithing::PrepareAutoStep() {
  CItemInstance* target = ItemDialogInBags(m_TargetSerial);
  CItemContainer* bags = ItemDialogBags();
  const SItemSmithing* row = target ? SmithingRow(target->m_SmithLevel + 1) : nullptr;
  const CItemClass* targetClass = target ? target->GetItemClass() : nullptr;
  if (!row || !targetClass || !bags) return false;
  const int stoneKind = NeededStoneKind(*row, targetClass->m_Type);
  if (stoneKind == 0) return false;
  if (target->m_SmithLevel >= m_AutoTargetLevel) {
    NoticeKey("msg_smithing_target_level_ok");
    return false;
  }
  // Every item of the bags in bag, row, column order.
  std::vector<CItemInstance*> order;
  for (int b = 0; b < bags->GetBagCount(); ++b)
    if (CItemBag* bag = bags->GetBag(b))
      for (int r = 0; r < bag->GetRows(); ++r)
        for (int c = 0; c < bag->GetColumns(); ++c)
          if (CItemInstance* item = bag->GetItem(r, c)) order.push_back(item);

  CItemInstance* stone = nullptr;
  for (CItemInstance* item : order) {
    const CItemClass* c = item->GetItemClass();
    if (!c || c->m_Type != stoneKind) continue;
    bool newcomer = false;
    for (uint16_t id : kNewcomerStones) newcomer = newcomer || item->m_ItemId == id;
    if (newcomer && target->m_Bind != 1) continue;
    const int lowest = atoi(c->m_OtherParam.c_str());
    int highest = atoi(c->m_OtherParam2.c_str());
    if (highest == 0) highest = 99;
    if (targetClass->m_MinLevel < lowest || targetClass->m_MinLevel > highest) continue;
    stone = item;
    break;
  }
  if (!stone) {
    NoticeKey("msg_smithing_no_stone");
    return false;
  }
  m_StoneSerial = stone->m_Serial;

  if (m_AutoLuckCount != 0 && (!CGsItemClt::s_bItemSmithingShowSelectLuckStone || target->m_SmithLevel >= 3)) {
    uint32_t found = 0;
    for (CItemInstance* item : order) {
      const CItemClass* c = item->GetItemClass();
      if (c && !c->m_InitValue.empty() && !c->m_OtherParam3.empty() && CanUseLuckItem(target, item, true)) {
        m_LuckSerials[found++] = item->m_Serial;
        break;
      }
    }
    for (CItemInstance* item : order) {
      if (found >= m_AutoLuckCount || found >= LUCK_SLOTS) break;
      const CItemClass* c = item->GetItemClass();
      if (c && c->m_InitValue.empty() && c->m_OtherParam3.empty() && CanUseLuckItem(target, item, true))
        m_LuckSerials[found++] = item->m_Serial;
    }
    if (found < m_AutoLuckCount) {
      m_StoneSerial = 0;
      for (uint32_t& serial : m_LuckSerials) serial = 0;
      NoticeKey("msg_smithing_no_luckstone");
      return false;
    }
    for (uint32_t i = 0; i < found; ++i) LockSerial(m_LuckSerials[i]);
  }
  LockSerial(m_StoneSerial);
  Refresh();
  if (bags->CheckSmithing(m_TargetSerial, m_StoneSerial, m_LuckSerials[0], m_LuckSerials[1], m_LuckSerials[2],
                          m_LuckSerials[3]))
    return true;
  Notice(bags->GetLastError().c_str());
  return false;
}

void CUiItemSmithing::OnSmithingResult(bool success) {
  PlayOnce(success ? "CreatOK.wav" : "CreatFalse.wav");
  const bool autoRun = m_AutoTargetLevel != 0 && m_bAuto;
  if (autoRun && PrepareAutoStep()) {
    StartSmithing();
    return;
  }
  m_StartTime = 0;
  SetEnabled(W(WID_OK), true);
  SetEnabled(W(WID_AUTO), true);
  if (autoRun)
    if (CItemInstance* target = ItemDialogInBags(m_TargetSerial))
      if (ui::EvUiWidget* now = W(WID_NOWLEV))
        now->SetText(Format1("msg_smithing_level", target->m_SmithLevel).c_str());
  m_AutoTargetLevel = m_AutoLuckCount = 0;
  m_bAuto = false;
  SetShown(W(WID_PROGRESS), false);
  PlayPose("wait", false);
}

// ---- bag events, frames and the model ----

void CUiItemSmithing::OnBagItemUpdate(void*, int32_t bag, int32_t row, int32_t column) {
  CItemContainer* bags = ItemDialogBags();
  CItemInstance* item = bags && bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
  if (!item) return;
  const uint32_t serial = item->m_Serial;
  bool ours = serial == m_TargetSerial || serial == m_StoneSerial;
  for (uint32_t luck : m_LuckSerials) ours = ours || serial == luck;
  if (ours) Refresh();
}

void CUiItemSmithing::OnBagItemRemoved() {
  if (GetUser()) Refresh();
}

void CUiItemSmithing::Update(uint32_t elapsedMs) {
  if (!ItemDialogBags()) return;
  m_ModelAngle += static_cast<float>(elapsedMs) * 0.0006f;
  if (DesktopRunning())
    if (ui::EvUiWidget* luzi = W(WID_LUZI)) {
      ui::SUiRect screen;
      ui::EvUiGetDesktop().GetScreenRect(screen);
      const ui::SUiRect& r = luzi->GetRect();
      const bool inside = r.left >= screen.left && r.right <= screen.right && r.bottom <= screen.bottom;
      if (inside != luzi->TestFlag(ui::UIFLAG_SHOW, false)) SetShown(luzi, inside);
    }
  ui::EvUiWidget* progress = W(WID_PROGRESS);
  if (m_StartTime != 0) {
    if (progress) {
      progress->Show();
      if (auto* bar = dynamic_cast<ui::EvUiProgressBar*>(progress))
        bar->SetValue(static_cast<double>(static_cast<uint32_t>(s_pfnClock() - m_StartTime)) / RUN_MS);
      progress->SetText(Format1("msg_smithing_current_level", static_cast<int32_t>(m_AttemptLevel)).c_str());
      progress->SetTextColorValue(kProgressColour);
    }
  } else {
    SetShown(progress, false);
    m_AttemptLevel = 0;
  }
}

void CUiItemSmithing::OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* luzi = sender ? sender : W(WID_LUZI);
  if (!luzi || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_role.m_fYaw = m_ModelAngle;
  m_role.Draw(EvGraph_GetDevice(), luzi->GetRect(), screen);
}
