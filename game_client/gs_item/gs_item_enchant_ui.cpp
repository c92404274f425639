#include "gs_item/gs_item_enchant_ui.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/ui_common.h"
#include "base/core/ev_base.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiItemEnchant, CUiItemDialog, 0, nullptr)

namespace {

constexpr uint32_t kDragOut = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;

void EnchantNotice(const char* text, int32_t flags = 17) {
  if (text && *text) ChatSystemMessage(text, flags, CHANNEL_SYSTEM, nullptr, nullptr);
}

int Kind(const CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  return c ? c->m_Type : -1;
}

void HintOfItem(ui::EvUiWidget* widget, CItemInstance* item) {
  CGsItemClt* items = GetGsItemClt();
  if (!widget || !item || !items) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
  widget->SetHintRichText(hint);
}

}  // namespace

CUiItemEnchant::~CUiItemEnchant() {
  FreeAllSubscriptions(this);
  CGsItem::DeleteItem(m_pPreview);
}

std::vector<std::string> CUiItemEnchant::Paths() const {
  std::vector<std::string> paths;
  for (const char* child : {"", ".btStoneLeft", ".btStoneCenter1", ".btStoneRight", ".btStoneCenter2", ".btOK",
                            ".btCancel", ".lbMakeStoneTip"})
    paths.push_back(std::string("layWorld.frmMakeStone") + child);
  return paths;
}

uint32_t* CUiItemEnchant::SerialOf(const ui::EvUiWidget* button) {
  if (!button) return nullptr;
  if (button == W(EW_TARGET)) return &m_TargetSerial;
  if (button == W(EW_CENTER1)) return &m_Center1Serial;
  if (button == W(EW_RIGHT)) return &m_RightSerial;
  return nullptr;
}

bool CUiItemEnchant::Init() {
  FreeAllSubscriptions(this);
  if (!CUiItemDialog::Init() || m_widgets.size() != EW_COUNT) return false;
  auto bind = [this](EWidget which, ui::EvUiEventHandlers ui::EvUiWidget::*list,
                     void (CUiItemEnchant::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
    if (ui::EvUiWidget* widget = W(which)) {
      (widget->*list).Remove(ui::UiHandler(handler, this));
      (widget->*list).Add(ui::UiHandler(handler, this));
    }
  };
  using ui::EvUiWidget;
  bind(EW_OK, &EvUiWidget::m_OnLClick, &CUiItemEnchant::OnEnchantClick);
  bind(EW_CANCEL, &EvUiWidget::m_OnLClick, &CUiItemEnchant::OnCancelClick);
  bind(EW_TARGET, &EvUiWidget::m_OnDragInList, &CUiItemEnchant::OnTargetDragIn);
  bind(EW_CENTER1, &EvUiWidget::m_OnDragInList, &CUiItemEnchant::OnCenter1DragIn);
  bind(EW_RIGHT, &EvUiWidget::m_OnDragInList, &CUiItemEnchant::OnRightDragIn);
  bind(EW_TARGET, &EvUiWidget::m_OnDragNullList, &CUiItemEnchant::OnTargetDragNull);
  bind(EW_TARGET, &EvUiWidget::m_OnHint, &CUiItemEnchant::OnTargetHint);
  bind(EW_CENTER1, &EvUiWidget::m_OnDragNullList, &CUiItemEnchant::OnCenter1DragNull);
  bind(EW_CENTER1, &EvUiWidget::m_OnHint, &CUiItemEnchant::OnCenter1Hint);
  bind(EW_RIGHT, &EvUiWidget::m_OnDragNullList, &CUiItemEnchant::OnRightDragNull);
  bind(EW_RIGHT, &EvUiWidget::m_OnHint, &CUiItemEnchant::OnRightHint);
  for (EWidget slot : {EW_TARGET, EW_CENTER1, EW_RIGHT}) {
    W(slot)->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
    ItemDialogSetSlotImages(W(slot));
  }
  bind(EW_PREVIEW, &EvUiWidget::m_OnHint, &CUiItemEnchant::OnPreviewHint);
  W(EW_TIP)->SetText(LanFind("MSG_ENCHANT_HINT"));
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CUiItemEnchant::OnBagItemUpdate));
    events->Subscribe(&g_evBagItemRemoved, this, EV_HANDLER(&CUiItemEnchant::OnBagItemRemoved));
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(W(EW_FRAME), true);
  W(EW_FRAME)->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  bind(EW_FRAME, &EvUiWidget::m_OnDragInList, &CUiItemEnchant::OnFrameDragIn);
  return true;
}

void CUiItemEnchant::Show() {
  ui::EvUiWidget* frame = W(EW_FRAME);
  if (!frame || IsShown()) return;
  m_TargetSerial = m_Center1Serial = m_RightSerial = 0;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(LEFT, TOP), true, true);
  Refresh();
}

void CUiItemEnchant::Refresh() {
  if (!ItemDialogBags()) return;
  struct {
    EWidget button;
    uint32_t* serial;
  } slots[] = {{EW_TARGET, &m_TargetSerial}, {EW_CENTER1, &m_Center1Serial}, {EW_RIGHT, &m_RightSerial}};
  for (auto& slot : slots) {
    ui::EvUiWidget* button = W(slot.button);
    CItemInstance* item = ItemDialogInBags(*slot.serial);
    if (!button) continue;
    if (item) {
      UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
      button->ModifyFlag(kDragOut, 0);
    } else {
      *slot.serial = 0;
      button->SetForegroundImageObject(nullptr);
      button->ModifyFlag(0, kDragOut);
    }
  }
  UpdatePreview();
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
    if (owner && (owner == W(EW_TARGET) || owner == W(EW_CENTER1) || owner == W(EW_RIGHT))) owner->RefreshHint(owner);
  }
}

void CUiItemEnchant::UpdatePreview() {
  CGsItem::DeleteItem(m_pPreview);
  CItemContainer* bags = ItemDialogBags();
  CGsItemClt* items = GetGsItemClt();
  if (bags && items && m_TargetSerial && m_Center1Serial && m_RightSerial &&
      bags->CheckEnchant(m_TargetSerial, m_Center1Serial, m_RightSerial)) {
    CItemInstance* target = ItemDialogInBags(m_TargetSerial);
    CItemInstance* right = ItemDialogInBags(m_RightSerial);
    const CItemClass* rightClass = right ? right->GetItemClass() : nullptr;
    if (target && rightClass && ItemDialogInBags(m_Center1Serial)) {
      m_pPreview = items->CloneItem(target);
      if (m_pPreview) {
        m_pPreview->m_Bind = 1;
        m_pPreview->SetEnchantAttrib(static_cast<uint16_t>(atoi(rightClass->m_OtherParam.c_str())));
      }
    }
  }
  ui::EvUiWidget* preview = W(EW_PREVIEW);
  if (!preview) return;
  if (m_pPreview) {
    preview->ModifyFlag(ui::UIFLAG_HINT, 0);
    preview->SetForegroundImage(m_pPreview->GetIconName().c_str());
  } else {
    preview->ModifyFlag(0, ui::UIFLAG_HINT);
    preview->SetForegroundImageObject(nullptr);
  }
}

void CUiItemEnchant::OnTargetDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) {
    ItemDialogNoticeWornDrop(event);
    return;
  }
  const int kind = Kind(item);
  if (kind < 1 || kind > 9) {
    EnchantNotice(LanFind("MSG_ENCHANT_ERROR4"));
    return;
  }
  if (item->m_EnchantAttrib != 0) {
    EnchantNotice(LanFind("MSG_ENCHANT_ERROR7"));
    return;
  }
  m_TargetSerial = item->m_Serial;
  Refresh();
}

void CUiItemEnchant::OnCenter1DragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item || Kind(item) != KIND_CENTER) return;
  m_Center1Serial = item->m_Serial;
  Refresh();
}

void CUiItemEnchant::OnRightDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item || Kind(item) != KIND_RIGHT) return;
  m_RightSerial = item->m_Serial;
  Refresh();
}

void CUiItemEnchant::OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) {
    ItemDialogNoticeWornDrop(event);
    return;
  }
  const int kind = Kind(item);
  if (kind >= 1 && kind <= 9)
    OnTargetDragIn(sender, event);
  else if (kind == KIND_CENTER)
    OnCenter1DragIn(sender, event);
  else if (kind == KIND_RIGHT)
    OnRightDragIn(sender, event);
}

void CUiItemEnchant::OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (uint32_t* serial = SerialOf(sender)) {
    *serial = 0;
    Refresh();
  }
}

void CUiItemEnchant::OnEnchantClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_TargetSerial == 0) return EnchantNotice(LanFind("MSG_ENCHANT_ERROR8"));
  if (m_Center1Serial == 0) return EnchantNotice(LanFind("MSG_ENCHANT_ERROR5"));
  if (m_RightSerial == 0) return EnchantNotice(LanFind("MSG_ENCHANT_ERROR6"));
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  if (!bags->CheckEnchant(m_TargetSerial, m_Center1Serial, m_RightSerial)) return EnchantNotice(bags->GetLastError().c_str());
  SendItemRequest(&g_evCevItemEnchant, {static_cast<int32_t>(m_TargetSerial), static_cast<int32_t>(m_Center1Serial),
                                        static_cast<int32_t>(m_RightSerial)});
}

void CUiItemEnchant::OnCancelClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiItemEnchant::OnEnchantResult(bool success) {
  EnchantNotice(LanFind(success ? "MSG_ITEM_GEMMY_SUCCESS" : "MSG_ITEM_GEMMY_FAILED"), 18);
  m_TargetSerial = m_Center1Serial = m_RightSerial = 0;
  Refresh();
}

void CUiItemEnchant::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  uint32_t* serial = SerialOf(sender);
  if (!serial) return;
  if (*serial) return HintOfItem(sender, ItemDialogInBags(*serial));
  const char* key = sender == W(EW_TARGET)    ? "MSG_ENCHANT_ITEM1"
                    : sender == W(EW_CENTER1) ? "MSG_ENCHANT_ITEM2"
                                              : "MSG_ENCHANT_ITEM3";
  SetTitleHint(sender, LanFind(key));
}

void CUiItemEnchant::OnPreviewHint(ui::EvUiWidget* sender, ui::SUiEvent*) { HintOfItem(sender, m_pPreview); }

void CUiItemEnchant::OnBagItemUpdate(void*, int32_t bag, int32_t row, int32_t column) {
  CItemContainer* bags = ItemDialogBags();
  CItemInstance* item = bags && bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
  if (item && (item->m_Serial == m_TargetSerial || item->m_Serial == m_Center1Serial ||
               item->m_Serial == m_RightSerial))
    Refresh();
}

void CUiItemEnchant::OnBagItemRemoved() {
  if (GetUser()) Refresh();
}
