#include "ui/ui_soul.h"

#include <evplat/win32/kernel.h>

#include <cstring>
#include <string>

#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiSoul, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSoulStoneCompose, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiGemmyPickOff, IUiGameWidget, 0, nullptr)

uint32_t (*CUiSoul::s_pfnClock)() = &timeGetTime;

namespace {

// The slot flags of a held item: drags out and the hint among them.
constexpr uint32_t kSlotFlags = 0x1E00;
constexpr uint32_t kNoCost = 2000000000u;

void Notice(const char* text, int32_t channel) {
  if (text && *text) ChatSystemMessage(text, channel, CHANNEL_SYSTEM, nullptr, nullptr);
}

// The failure text the bags' last check left, if any.
void NoticeFailure(CItemContainer* bags) {
  if (bags) Notice(bags->GetLastError().c_str(), 17);
}

void FindAt(const std::string& path, ui::EvUiWidget** out) { UiFindWidget(path.c_str(), out); }

template <class D>
void Bind(ui::EvUiWidget* widget, ui::EvUiEventHandlers ui::EvUiWidget::*list, D* self,
          void (D::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  if (!widget) return;
  (widget->*list).Remove(ui::UiHandler(handler, self));
  (widget->*list).Add(ui::UiHandler(handler, self));
}

const CItemClass* ItemClassOf(uint32_t serial) {
  CItemInstance* item = ItemDialogInBags(serial);
  return item ? item->GetItemClass() : nullptr;
}

// The dropped bag item when its template type is accepted, with its place.
template <class Accept>
CItemInstance* Dropped(ui::SUiEvent* event, Accept accept, int* bag, int* row, int* column) {
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CItemContainer* bags = ItemDialogBags();
  ui::EvUiWidget* dragged = ItemDialogDragged(event);
  if (!inventory || !bags || !dragged) return nullptr;
  inventory->FindGridOfWidget(dragged, bag, row, column);
  if (!bags->IsValidGrid(*bag, *row, *column)) return nullptr;
  CItemInstance* item = bags->GetItem(*bag, *row, *column);
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  return c && accept(c->m_Type) ? item : nullptr;
}

void Unlock(uint32_t serial) {
  if (!serial) return;
  if (CItemOperator_Clt* locks = ItemDialogLocks()) locks->UnlockItem(serial);
}

void Take(uint32_t& held, CItemInstance* item, int bag, int row, int column) {
  Unlock(held);
  held = item->m_Serial;
  if (CItemOperator_Clt* locks = ItemDialogLocks()) locks->LockGrid(bag, row, column);
}

// The slot's icon and flags from the held item; one that left the bags
// shows as an empty slot.
void DrawSlot(ui::EvUiWidget* slot, uint32_t held) {
  CItemInstance* item = ItemDialogInBags(held);
  if (!slot) return;
  if (item) {
    UiSetForegroundImageWithMargins(slot, item->GetIconName().c_str());
    slot->ModifyFlag(kSlotFlags, 0);
  } else {
    slot->SetForegroundImageObject(nullptr);
    slot->ModifyFlag(0, kSlotFlags);
  }
}

void SlotHint(ui::EvUiWidget* slot, uint32_t held) {
  CItemInstance* item = ItemDialogInBags(held);
  CGsItemClt* items = GetGsItemClt();
  if (!slot || !item || !items) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
  slot->SetHintRichText(hint);
}

// On close: every held item that still exists gets its slot cleared and
// its bag slot unlocked; then nothing is held.
void ReleaseSlot(ui::EvUiWidget* slot, uint32_t& held) {
  if (ItemDialogInBags(held)) {
    if (slot) {
      slot->SetForegroundImageObject(nullptr);
      slot->ModifyFlag(0, kSlotFlags);
    }
    Unlock(held);
  }
  held = 0;
}

}  // namespace

std::string SoulCostRichText(uint32_t amount) {
  if (amount == 0 || amount >= kNoCost) return std::string();
  std::string coins(1024, '\0');
  MoneyToRichText(coins, coins.size(), MoneyToCoins(amount));
  coins.resize(strnlen(coins.c_str(), coins.size()));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>" + coins +
         "</Items></Line></UiRichText>";
}

// ---- the shared parts ----

bool SSoulDialogParts::Find(const char* formPath) {
  Release();
  const std::string path = formPath;
  FindAt(path, &form);
  FindAt(path + ".btOK", &okButton);
  FindAt(path + ".btCancel", &cancelButton);
  FindAt(path + ".edtNeedMoney", &needMoney);
  return form && okButton && cancelButton && needMoney;
}

void SSoulDialogParts::Release() {
  for (ui::EvUiWidget** w : {&form, &okButton, &cancelButton, &needMoney}) ReleaseWidget(*w);
}

bool SSoulDialogParts::Shown() const { return form && form->getVisible(); }

void SSoulDialogParts::ShowCost(uint32_t amount) {
  if (!needMoney) return;
  const std::string text = SoulCostRichText(amount);
  auto* edit = dynamic_cast<ui::EvUiEditBox*>(needMoney);
  if (text.empty() || !edit)
    needMoney->SetText("");
  else
    edit->SetRichTextString(text.c_str(), false);
}

// ---- making a stone ----

CUiSoul::CUiSoul() = default;

CUiSoul::~CUiSoul() { Release(); }

void CUiSoul::Release() {
  KillTimer(TIMER_REFRESH);
  for (ui::EvUiWidget** w : {&m_pForm, &m_pOkButton, &m_pCancelButton, &m_pProgress, &m_pSoulCount, &m_pSoulNeed})
    ReleaseWidget(*w);
  for (ui::EvUiWidget*& w : m_apStoneTypes) ReleaseWidget(w);
}

bool CUiSoul::Init() {
  Release();
  const std::string form = "layWorld.frmSoul";
  FindAt(form, &m_pForm);
  FindAt(form + ".btOK", &m_pOkButton);
  FindAt(form + ".btCancel", &m_pCancelButton);
  FindAt(form + ".Progress", &m_pProgress);
  FindAt(form + ".SoulCount", &m_pSoulCount);
  FindAt(form + ".SoulNeed", &m_pSoulNeed);
  for (int i = 0; i < TYPES; ++i)
    FindAt(form + ".SelStoneTypes.StoneType" + std::to_string(i + 1), &m_apStoneTypes[i]);
  if (!m_pForm || !m_pOkButton || !m_pCancelButton || !m_pProgress || !m_pSoulCount || !m_pSoulNeed) return false;
  for (ui::EvUiWidget* w : m_apStoneTypes)
    if (!w) return false;
  using ui::EvUiWidget;
  Bind(m_pOkButton, &EvUiWidget::m_OnLClick, this, &CUiSoul::OnMake);
  Bind(m_pCancelButton, &EvUiWidget::m_OnLClick, this, &CUiSoul::OnCancel);
  for (ui::EvUiWidget* w : m_apStoneTypes) Bind(w, &EvUiWidget::m_OnLClick, this, &CUiSoul::OnStoneType);
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pForm);
  SelectType(1);
  SetTimer(TIMER_REFRESH, REFRESH_MS);
  return true;
}

void CUiSoul::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  Refresh();
}

void CUiSoul::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiSoul::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

ui::EvUiProgressBar* CUiSoul::GetProgress() const { return dynamic_cast<ui::EvUiProgressBar*>(m_pProgress); }

ui::EvUiCheckButton* CUiSoul::GetStoneType(int type) const {
  return type >= 1 && type <= TYPES ? dynamic_cast<ui::EvUiCheckButton*>(m_apStoneTypes[type - 1]) : nullptr;
}

int CUiSoul::GetSelectedType() const {
  for (int type = 1; type <= TYPES; ++type)
    if (ui::EvUiCheckButton* b = GetStoneType(type))
      if (b->GetChecked()) return type;
  return 0;
}

void CUiSoul::ShowNeed(int type) {
  CGameUser* user = GetUser();
  if (!user || !m_pSoulNeed || type < 1 || type > TYPES) return;
  const SCreData& data = user->GetData();
  const int32_t need = GetSoulMakeStoneNeedNimbus(data.m_level, type);
  m_pSoulNeed->SetText(std::to_string(need).c_str());
  m_pSoulNeed->SetTextColorValue(data.m_nimbus < need ? COLOUR_SHORT : COLOUR_ENOUGH);
}

void CUiSoul::SelectType(int type) {
  for (int n = 1; n <= TYPES; ++n)
    if (ui::EvUiCheckButton* b = GetStoneType(n)) b->SetChecked(n == type);
  ShowNeed(type);
}

void CUiSoul::OnStoneType(ui::EvUiWidget* sender, ui::SUiEvent*) {
  auto* button = dynamic_cast<ui::EvUiCheckButton*>(sender);
  if (!button) return;
  // The click has already turned the button over: while a stone is being
  // made it is turned back, so the type does not change.
  if (m_startTime != 0) {
    button->SetChecked(!button->GetChecked());
    return;
  }
  for (int n = 1; n <= TYPES; ++n)
    if (m_apStoneTypes[n - 1] == sender) SelectType(n);
}

void CUiSoul::Refresh() {
  CGameUser* user = GetUser();
  if (!user) return;
  const SCreData& data = user->GetData();
  for (int n = 1; n <= TYPES; ++n) {
    TypedFormatter level(LanFind("MSG_ITEM_LEVEL_IS"));
    level.PutInt(SoulStoneLevel(data.m_level));
    const std::string text = GetSoulStoneTypeName(n) + level.str();
    if (m_apStoneTypes[n - 1]) m_apStoneTypes[n - 1]->SetText(text.c_str());
  }
  const int type = GetSelectedType();
  CItemContainer* bags = user->GetBag();
  const bool can = type != 0 && bags && bags->CheckSoulMakeStone(type);
  if (m_pOkButton) (can && m_startTime == 0) ? m_pOkButton->Enable() : m_pOkButton->Disable();
  if (m_pSoulCount) {
    m_pSoulCount->SetText(std::to_string(data.m_nimbus).c_str());
    m_pSoulCount->SetTextColorValue(COLOUR_COUNT);
  }
  ShowNeed(type);
  if (m_startTime == 0) ShowWidget(m_pProgress, false);
}

void CUiSoul::OnTimer(int32_t id) {
  if (id == TIMER_REFRESH) {
    if (IsVisible()) Refresh();
    return;
  }
  IUiGameWidget::OnTimer(id);
}

void CUiSoul::OnMake(ui::EvUiWidget*, ui::SUiEvent*) {
  const int type = GetSelectedType();
  CItemContainer* bags = ItemDialogBags();
  if (!type || !bags) return;
  if (!bags->CheckSoulMakeStone(type)) return NoticeFailure(bags);
  m_startTime = s_pfnClock();
  // 0 means no making: a clock that reads 0 still starts one.
  if (m_startTime == 0) m_startTime = 1;
  if (m_pOkButton) m_pOkButton->Disable();
  SendItemRequest(&g_evCevSoulMakestone, {type});
}

double CUiSoul::Done() const {
  if (m_startTime == 0) return 0.0;
  return static_cast<double>(static_cast<uint32_t>(s_pfnClock() - m_startTime)) / MAKE_MS;
}

void CUiSoul::OnCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  // The last fifth of a making cannot be cancelled any more.
  if (m_startTime != 0 && Done() > kCancelLimit) return;
  Hide();
  if (m_startTime != 0) SendItemRequest(&g_evCevSoulStopMakestone, {});
}

void CUiSoul::Update(uint32_t) {
  if (!IsVisible() || m_startTime == 0) return;
  ShowWidget(m_pProgress, true);
  if (ui::EvUiProgressBar* bar = GetProgress()) bar->SetValue(Done());
}

void CUiSoul::OnResult(bool success) {
  m_startTime = 0;
  Notice(LanFind(success ? "MSG_SOUL_SUCCESS" : "MSG_SOUL_FAIL"), 18);
  Refresh();
}

// ---- composing four stones ----

CUiSoulStoneCompose::~CUiSoulStoneCompose() {
  m_parts.Release();
  for (ui::EvUiWidget*& w : m_apStoneButtons) ReleaseWidget(w);
}

bool CUiSoulStoneCompose::Init() {
  for (ui::EvUiWidget*& w : m_apStoneButtons) ReleaseWidget(w);
  const char* form = "layWorld.frmSoulStoneCompose";
  bool ok = m_parts.Find(form);
  for (int i = 0; i < STONES; ++i) {
    FindAt(std::string(form) + ".btStone" + std::to_string(i + 1), &m_apStoneButtons[i]);
    ok = ok && m_apStoneButtons[i];
  }
  if (!ok) return false;
  using ui::EvUiWidget;
  Bind(m_parts.form, &EvUiWidget::m_OnHide, this, &CUiSoulStoneCompose::OnFormHide);
  Bind(m_parts.okButton, &EvUiWidget::m_OnLClick, this, &CUiSoulStoneCompose::OnCompose);
  Bind(m_parts.cancelButton, &EvUiWidget::m_OnLClick, this, &CUiSoulStoneCompose::OnClose);
  for (ui::EvUiWidget* slot : m_apStoneButtons) {
    Bind(slot, &EvUiWidget::m_OnDragInList, this, &CUiSoulStoneCompose::OnStoneDragIn);
    Bind(slot, &EvUiWidget::m_OnDragNullList, this, &CUiSoulStoneCompose::OnStoneDragNull);
    Bind(slot, &EvUiWidget::m_OnHint, this, &CUiSoulStoneCompose::OnStoneHint);
    slot->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  }
  m_parts.form->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_parts.form);
  return true;
}

void CUiSoulStoneCompose::Show() {
  if (!m_parts.form) return;
  m_parts.form->ShowAndFocus();
  Refresh();
  CGsItemClt* items = GetGsItemClt();
  if (CUiItem* inventory = items ? items->GetUiItem() : nullptr) inventory->Show();
}

void CUiSoulStoneCompose::Hide() {
  if (m_parts.form) m_parts.form->Hide();
}

int CUiSoulStoneCompose::SlotOf(ui::EvUiWidget* sender) const {
  for (int i = 0; i < STONES; ++i)
    if (m_apStoneButtons[i] == sender) return i;
  return -1;
}

void CUiSoulStoneCompose::Refresh() {
  if (!GetUser()) return;
  for (int i = 0; i < STONES; ++i) DrawSlot(m_apStoneButtons[i], m_stones[i]);
  const CItemClass* first = ItemClassOf(m_stones[0]);
  bool equal = first != nullptr;
  for (int i = 1; i < STONES && equal; ++i) {
    const CItemClass* c = ItemClassOf(m_stones[i]);
    equal = c && c->m_MinLevel == first->m_MinLevel;
  }
  if (!equal) {
    if (m_parts.needMoney) m_parts.needMoney->SetText("");
    return;
  }
  // Stone 1's type sets the cost; mixed types are refused by the check.
  CGsItemClt* items = GetGsItemClt();
  const SSoulStoneType* type = items ? items->FindSoulStoneType(first->m_WeaponType) : nullptr;
  const int level = SoulStoneLevel(first->m_MinLevel);
  // Without a row for the level the box keeps what it showed.
  if (!type || level < 0 || static_cast<size_t>(level) >= type->composeNeedMoney.size()) return;
  m_parts.ShowCost(static_cast<uint32_t>(type->composeNeedMoney[static_cast<size_t>(level)]));
}

void CUiSoulStoneCompose::OnStoneDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  const int slot = SlotOf(sender);
  int bag = -1, row = -1, column = -1;
  CItemInstance* item =
      slot < 0 ? nullptr : Dropped(event, [](int t) { return t == STONE_TYPE; }, &bag, &row, &column);
  if (!item) return;
  Take(m_stones[slot], item, bag, row, column);
  Refresh();
}

void CUiSoulStoneCompose::OnStoneDragNull(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int slot = SlotOf(sender);
  if (slot < 0) return;
  Unlock(m_stones[slot]);
  m_stones[slot] = 0;
  Refresh();
}

void CUiSoulStoneCompose::OnStoneHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int slot = SlotOf(sender);
  if (slot >= 0) SlotHint(sender, m_stones[slot]);
}

void CUiSoulStoneCompose::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  for (int i = 0; i < STONES; ++i) ReleaseSlot(m_apStoneButtons[i], m_stones[i]);
}

void CUiSoulStoneCompose::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiSoulStoneCompose::OnCompose(ui::EvUiWidget*, ui::SUiEvent*) {
  for (uint32_t serial : m_stones)
    if (serial == 0) return;
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  if (!bags->CheckSoulStoneCompose(m_stones[0], m_stones[1], m_stones[2], m_stones[3])) return NoticeFailure(bags);
  SendItemRequest(&g_evCevSoulStonecompose,
                  {static_cast<int32_t>(m_stones[0]), static_cast<int32_t>(m_stones[1]),
                   static_cast<int32_t>(m_stones[2]), static_cast<int32_t>(m_stones[3])});
}

// ---- taking gems off ----

CUiGemmyPickOff::~CUiGemmyPickOff() {
  m_parts.Release();
  ReleaseWidget(m_pItemButton);
}

bool CUiGemmyPickOff::Init() {
  ReleaseWidget(m_pItemButton);
  const char* form = "layWorld.frmGemmyPickOff";
  bool ok = m_parts.Find(form);
  FindAt(std::string(form) + ".btItem", &m_pItemButton);
  if (!ok || !m_pItemButton) return false;
  using ui::EvUiWidget;
  Bind(m_parts.form, &EvUiWidget::m_OnHide, this, &CUiGemmyPickOff::OnFormHide);
  Bind(m_parts.okButton, &EvUiWidget::m_OnLClick, this, &CUiGemmyPickOff::OnPickOff);
  Bind(m_parts.cancelButton, &EvUiWidget::m_OnLClick, this, &CUiGemmyPickOff::OnClose);
  Bind(m_pItemButton, &EvUiWidget::m_OnDragInList, this, &CUiGemmyPickOff::OnItemDragIn);
  Bind(m_pItemButton, &EvUiWidget::m_OnDragNullList, this, &CUiGemmyPickOff::OnItemDragNull);
  Bind(m_pItemButton, &EvUiWidget::m_OnHint, this, &CUiGemmyPickOff::OnItemHint);
  m_pItemButton->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  m_parts.form->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_parts.form);
  return true;
}

void CUiGemmyPickOff::Show() {
  if (!m_parts.form) return;
  m_parts.form->ShowAndFocus();
  Refresh();
  CGsItemClt* items = GetGsItemClt();
  if (CUiItem* inventory = items ? items->GetUiItem() : nullptr) inventory->Show();
}

void CUiGemmyPickOff::Hide() {
  if (m_parts.form) m_parts.form->Hide();
}

void CUiGemmyPickOff::Refresh() {
  if (!GetUser()) return;
  DrawSlot(m_pItemButton, m_item);
  CItemInstance* item = ItemDialogInBags(m_item);
  if (!item) {
    if (m_parts.needMoney) m_parts.needMoney->SetText("");
    return;
  }
  m_parts.ShowCost(static_cast<uint32_t>(GetSoulStonePickOffNeedMoney(item->GetNeedLevel())));
}

void CUiGemmyPickOff::OnItemDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  int bag = -1, row = -1, column = -1;
  CItemInstance* item =
      Dropped(event, [](int t) { return (t >= 1 && t <= 12) || t == 19; }, &bag, &row, &column);
  if (!item) return;
  Take(m_item, item, bag, row, column);
  Refresh();
}

void CUiGemmyPickOff::OnItemDragNull(ui::EvUiWidget*, ui::SUiEvent*) {
  Unlock(m_item);
  m_item = 0;
  Refresh();
}

void CUiGemmyPickOff::OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) { SlotHint(sender, m_item); }

void CUiGemmyPickOff::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) { ReleaseSlot(m_pItemButton, m_item); }

void CUiGemmyPickOff::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiGemmyPickOff::OnPickOff(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_item == 0) return;
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  if (!bags->CheckGemmyPickOff(m_item)) return NoticeFailure(bags);
  SendItemRequest(&g_evCevItemGemmyPickoff, {static_cast<int32_t>(m_item)});
}
