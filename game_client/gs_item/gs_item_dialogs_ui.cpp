#include "gs_item/gs_item_dialogs_ui.h"

#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CUiItemDialog, IUiGameWidget, 0, nullptr)

CUiItemDialog::~CUiItemDialog() { ReleaseWidgets(); }

void CUiItemDialog::ReleaseWidgets() {
  for (ui::EvUiWidget*& widget : m_widgets)
    if (widget) widget->Release();
  m_widgets.clear();
  m_paths.clear();
}

bool CUiItemDialog::Init() {
  ReleaseWidgets();
  m_paths = Paths();
  for (const std::string& path : m_paths) {
    ui::EvUiWidget* widget = nullptr;
    UiFindWidget(path.c_str(), &widget);
    if (!widget) {
      ReleaseWidgets();
      return false;
    }
    m_widgets.push_back(widget);
  }
  if (ui::EvUiWidget* frame = GetFrame()) frame->Hide();
  return true;
}

ui::EvUiWidget* CUiItemDialog::GetWidget(const std::string& path) const {
  for (size_t i = 0; i < m_paths.size() && i < m_widgets.size(); ++i)
    if (m_paths[i] == path) return m_widgets[i];
  return nullptr;
}

void CUiItemDialog::Show() {
  if (ui::EvUiWidget* frame = GetFrame()) frame->ShowAndFocus();
}

void CUiItemDialog::Hide() {
  if (ui::EvUiWidget* frame = GetFrame()) frame->Hide();
}

bool CUiItemDialog::IsShown() const {
  ui::EvUiWidget* frame = GetFrame();
  return frame && frame->getVisible();
}

ui::EvUiWidget* ItemDialogDragged(ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  return dragged ? dragged : GetDragSlotWidget();
}

CItemInstance* ItemDialogItemAtDrop(ui::SUiEvent* event) {
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CItemContainer* bags = ItemDialogBags();
  ui::EvUiWidget* dragged = ItemDialogDragged(event);
  if (!inventory || !bags || !dragged) return nullptr;
  int bag, row, column;
  inventory->FindGridOfWidget(dragged, &bag, &row, &column);
  return bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
}

void ItemDialogSetSlotImages(ui::EvUiWidget* button, bool highlight, bool firstAsPushed) {
  if (!button || !g_pUiMain) return;
  // Slots 5 and 6 of the main UI are the small slots' highlight and pushed
  // pictures.
  ui::IUiImage* first = g_pUiMain->GetSlotImage(5);
  ui::IUiImage* second = g_pUiMain->GetSlotImage(6);
  if (highlight) button->SetHighlightImage(first);
  if (auto* pushable = dynamic_cast<ui::EvUiButton*>(button)) pushable->SetPushedImage(firstAsPushed ? first : second);
}

void ItemDialogNoticeWornDrop(ui::SUiEvent* event) {
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CGameUser* user = GetUser();
  CCreatureEquipments* worn = user ? user->GetEquipments() : nullptr;
  ui::EvUiWidget* dragged = ItemDialogDragged(event);
  const int part = inventory && dragged ? inventory->FindEquipSlotOfWidget(dragged) : -1;
  if (part >= 0 && worn && worn->GetEquip(part)) ChatSystemMessage(LanFind("MSG_UPDATE_ERROR1"), 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

CItemContainer* ItemDialogBags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

CItemInstance* ItemDialogInBags(uint32_t serial) {
  CItemContainer* bags = ItemDialogBags();
  return bags && serial ? bags->GetItemBySerial(serial) : nullptr;
}

CItemOperator_Clt* ItemDialogLocks() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetItemOperator() : nullptr;
}
