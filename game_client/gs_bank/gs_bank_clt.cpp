#include "gs_bank/gs_bank_clt.h"

#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_bank/item_bank.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_money_input.h"

namespace {

const EvClassHandlerEntry kBankHandlers[] = {
    {&g_evSevBankData, EV_HANDLER(&CGsBankClt::Event_BankData)},
    {&g_evSevBankItemUpdate, EV_HANDLER(&CGsBankClt::Event_BankItemUpdate)},
    {&g_evSevBankItemExchangeGrid, EV_HANDLER(&CGsBankClt::Event_BankItemExchangeGrid)},
    {&g_evSevBankItemRemoved, EV_HANDLER(&CGsBankClt::Event_BankItemRemoved)},
    {&g_evSevBankItemAdded, EV_HANDLER(&CGsBankClt::Event_BankItemAdded)},
    {&g_evSevBankMoneyUpdated, EV_HANDLER(&CGsBankClt::Event_BankMoneyUpdated)},
    {nullptr, EvEventHandler()},
};

void Notice(const char* key) { ChatSystemMessage(LanFind(key), 17, CHANNEL_SYSTEM, nullptr, nullptr); }

CUiMoneyInput* MoneyInput() {
  UiLayerWorld* world = GetUiLayerWorld();
  return world && world->GetMoneyInput().GetForm() ? &world->GetMoneyInput() : nullptr;
}

// A signed position byte as the server writes it.
int Pos(int32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

}  // namespace

EV_OBJECT_IMPLEMENT(CGsBankClt, CGsBank, 0, kBankHandlers)

CGsBankClt::CGsBankClt()
    : m_Sender(this), m_pFrame(nullptr), m_pExtraFrame(nullptr), m_pMoney(nullptr), m_pClose(nullptr),
      m_nShownExtraBag(0) {
  for (auto& row : m_apSlot)
    for (ui::EvUiWidget*& w : row) w = nullptr;
  for (auto& row : m_apExtraSlot)
    for (ui::EvUiWidget*& w : row) w = nullptr;
  m_pRemoteSender = &m_Sender;
}

CGsBankClt::~CGsBankClt() {
  m_pRemoteSender = nullptr;
  // An open money input must not call a warehouse that is gone.
  if (CUiMoneyInput* input = MoneyInput()) input->m_confirmHandlers.Remove(ui::UiHandler(&CGsBankClt::OnMoneyConfirm, this));
  ReleaseWidgets();
}

void CGsBankClt::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  auto release = [alive](ui::EvUiWidget*& w) {
    if (w && alive) w->Release();
    w = nullptr;
  };
  if (m_pFrame && alive) m_pFrame->m_OnHide.Remove(ui::UiHandler(&CGsBankClt::OnFrameHidden, this));
  release(m_pFrame);
  release(m_pExtraFrame);
  release(m_pMoney);
  release(m_pClose);
  for (ui::EvUiWidget*& w : m_apExtraBag) release(w);
  for (ui::EvUiWidget** w : {&m_pSaveMoney, &m_pTakeMoney}) release(*w);
  for (auto& row : m_apSlot)
    for (ui::EvUiWidget*& w : row) release(w);
  for (auto& row : m_apExtraSlot)
    for (ui::EvUiWidget*& w : row) release(w);
}

bool CGsBankClt::Init(ev_base::EvIni* ini) {
  if (!CGsBank::Init(ini)) return false;
  ReleaseWidgets();
  if (!UiFindWidget("layWorld.frmBank", &m_pFrame) || !UiFindWidget("layWorld.frmBankBag", &m_pExtraFrame) ||
      !UiFindWidget("layWorld.frmBank.lbMoney", &m_pMoney) || !UiFindWidget("layWorld.frmBank.btnClose", &m_pClose))
    return false;
  m_pClose->m_OnLClick.Add(ui::UiHandler(&CGsBankClt::OnCloseClick, this));
  auto bind = [this](const std::string& path, ui::EvUiWidget** out) {
    if (!UiFindWidget(path.c_str(), out)) return false;
    (*out)->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
    (*out)->m_OnDragInList.Add(ui::UiHandler(&CGsBankClt::OnSlotDragIn, this));
    (*out)->m_OnRClick.Add(ui::UiHandler(&CGsBankClt::OnSlotRClick, this));
    return true;
  };
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      if (!bind("layWorld.frmBank.btnSlot" + std::to_string(r * COLUMNS + c), &m_apSlot[r][c])) return false;
  for (int r = 0; r < EXTRA_ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      if (!bind("layWorld.frmBankBag.btnSlot" + std::to_string(r * COLUMNS + c), &m_apExtraSlot[r][c])) return false;
  if (!UiFindWidget("layWorld.frmBank.btnSaveMoney", &m_pSaveMoney) ||
      !UiFindWidget("layWorld.frmBank.btnTakeMoney", &m_pTakeMoney))
    return false;
  m_pSaveMoney->m_OnLClick.Add(ui::UiHandler(&CGsBankClt::OnSaveMoneyClick, this));
  m_pTakeMoney->m_OnLClick.Add(ui::UiHandler(&CGsBankClt::OnTakeMoneyClick, this));
  for (int i = 0; i < EXTRA_BAGS; ++i) {
    if (!UiFindWidget(("layWorld.frmBank.btnExtraBag" + std::to_string(i)).c_str(), &m_apExtraBag[i])) return false;
    m_apExtraBag[i]->m_OnLClick.Add(ui::UiHandler(&CGsBankClt::OnExtraBagClick, this));
  }
  m_pFrame->m_OnHide.Add(ui::UiHandler(&CGsBankClt::OnFrameHidden, this));
  // Escape closes it, and it closes when the player leaves the NPC.
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  m_pFrame->Hide();
  m_pExtraFrame->Hide();
  return true;
}

bool CGsBankClt::ChooseExtraBag(int index) {
  CItemBank* bank = Bank();
  if (!bank || index < 0 || index >= EXTRA_BAGS || index + 1 >= bank->GetBagCount()) {
    if (m_pExtraFrame) m_pExtraFrame->Hide();
    return false;
  }
  m_nShownExtraBag = index;
  Refresh();
  if (m_pExtraFrame) m_pExtraFrame->Show();
  return true;
}

bool CGsBankClt::IsExtraBagShown() const { return m_pExtraFrame && m_pExtraFrame->getVisible(); }

void CGsBankClt::OpenMoneyDialog(bool deposit) {
  CUiMoneyInput* input = MoneyInput();
  if (!input) return;
  m_bMoneyDeposit = deposit;
  // A window left open by another caller is closed first: its hiding
  // forgets that caller's handlers, so only ours answers the confirmation.
  if (input->IsVisible()) input->GetForm()->Hide();
  input->m_confirmHandlers.Add(ui::UiHandler(&CGsBankClt::OnMoneyConfirm, this));
  input->GetForm()->ShowAndFocus();
}

bool CGsBankClt::IsMoneyDialogShown() const {
  CUiMoneyInput* input = MoneyInput();
  return input && input->IsVisible() &&
         input->m_confirmHandlers.Contains(ui::UiHandler(&CGsBankClt::OnMoneyConfirm, const_cast<CGsBankClt*>(this)));
}

void CGsBankClt::OnSaveMoneyClick(ui::EvUiWidget*, ui::SUiEvent*) { OpenMoneyDialog(true); }

void CGsBankClt::OnTakeMoneyClick(ui::EvUiWidget*, ui::SUiEvent*) { OpenMoneyDialog(false); }

void CGsBankClt::OnExtraBagClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < EXTRA_BAGS; ++i)
    if (sender && m_apExtraBag[i] == sender) ChooseExtraBag(i);
}

// The window hides itself after the confirmation; a refused amount has
// shown its notice.
void CGsBankClt::OnMoneyConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CUiMoneyInput* input = MoneyInput()) RequestMoney(m_bMoneyDeposit, input->GetValue());
}

void CGsBankClt::Exit() { Hide(); }

CItemBank* CGsBankClt::Bank() const {
  CGameUser* user = GetUser();
  return user ? user->m_pBank : nullptr;
}

SItemPos CGsBankClt::GetSlotPos(const ui::EvUiWidget* widget) const {
  if (!widget) return SItemPos();
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      if (m_apSlot[r][c] == widget) return SItemPos(0, r, c);
  for (int r = 0; r < EXTRA_ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      if (m_apExtraSlot[r][c] == widget) return SItemPos(m_nShownExtraBag + 1, r, c);
  return SItemPos();
}

ui::EvUiWidget* CGsBankClt::GetSlotButton(int row, int column) const {
  return row >= 0 && row < ROWS && column >= 0 && column < COLUMNS ? m_apSlot[row][column] : nullptr;
}

ui::EvUiWidget* CGsBankClt::GetExtraSlotButton(int row, int column) const {
  return row >= 0 && row < EXTRA_ROWS && column >= 0 && column < COLUMNS ? m_apExtraSlot[row][column] : nullptr;
}

bool CGsBankClt::IsShown() const { return m_pFrame && m_pFrame->getVisible(); }

void CGsBankClt::Show() {
  Refresh();
  if (m_pFrame) m_pFrame->ShowAndFocus();
}

void CGsBankClt::Hide() {
  if (m_pFrame) m_pFrame->Hide();
  if (m_pExtraFrame) m_pExtraFrame->Hide();
  if (IsMoneyDialogShown()) MoneyInput()->GetForm()->Hide();
}

void CGsBankClt::Refresh() {
  CItemBank* bank = Bank();
  auto show = [bank](ui::EvUiWidget* button, int bag, int row, int column) {
    if (!button) return;
    CItemInstance* item = bank ? bank->GetItem(bag, row, column) : nullptr;
    if (item) {
      UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
      button->ModifyFlag(ui::UIFLAG_HINT, 0);
    } else {
      button->SetForegroundImageObject(nullptr);
      button->ModifyFlag(0, ui::UIFLAG_HINT);
    }
  };
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) show(m_apSlot[r][c], 0, r, c);
  for (int r = 0; r < EXTRA_ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) show(m_apExtraSlot[r][c], m_nShownExtraBag + 1, r, c);
  if (m_pMoney) m_pMoney->SetTextString(std::to_string(bank ? bank->GetMoney() : 0));
}

// ---- requests ----

bool CGsBankClt::RequestMoveItem(int fromContainer, const SItemPos& from, int toContainer, const SItemPos& to) {
  CGameUser* user = GetUser();
  CItemBank* bank = Bank();
  CItemBags* source = !user ? nullptr : fromContainer == CONTAINER_BANK ? static_cast<CItemBags*>(bank)
                                                                        : static_cast<CItemBags*>(user->GetBag());
  CItemInstance* item = source ? source->GetItem(from) : nullptr;
  if (!item) return false;
  if (fromContainer == CONTAINER_BAGS && toContainer == CONTAINER_BANK) {
    CItemClass* itemClass = item->GetItemClass();
    if (!itemClass || !itemClass->m_bCanBank) {
      Notice("MSG_CANNOT_BANK");
      return false;
    }
    if (itemClass->m_bTaskItem) {
      Notice("MSG_CANNOT_PUTIN_TASKITEM");
      return false;
    }
  }
  const EvArg args[8] = {EvArg('i', fromContainer), EvArg('i', from.bag), EvArg('i', from.row),
                         EvArg('i', from.column),   EvArg('i', toContainer), EvArg('i', to.bag),
                         EvArg('i', to.row),        EvArg('i', to.column)};
  return ProcessRemoteEventArgs(0, &g_evCevUpdateBankItem, 8, args);
}

bool CGsBankClt::RequestMoney(bool deposit, uint32_t amount) {
  CGameUser* user = GetUser();
  CItemBank* bank = Bank();
  if (!user || !bank || amount < 1 || amount > MONEY_LIMIT) return false;
  if (deposit) {
    if (amount > user->GetMoney(MONEY_KIND_TOTAL)) {
      Notice("MSG_YOU_HAVE_NO_THAT_MONEY");
      return false;
    }
    if (static_cast<uint64_t>(bank->GetMoney()) + amount > MONEY_LIMIT) return false;
  } else {
    if (amount > bank->GetMoney()) {
      Notice("MSG_YOUR_BANK_HAVE_NO_THAT_MONEY");
      return false;
    }
    if (static_cast<uint64_t>(user->GetMoney(MONEY_KIND_TOTAL)) + amount > MONEY_LIMIT) return false;
  }
  return ProcessRemoteEvent2(0, &g_evCevUpdateBankMoney, EvArg('b', deposit ? 1 : 0), EvArg('d', amount));
}

// ---- widgets ----

void CGsBankClt::OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SDragSlot& drag = GetDragSlot();
  CGameUser* user = GetUser();
  const SItemPos to = GetSlotPos(sender);
  if (!user || !user->GetBag() || to.bag < 0 || drag.kind != 2) return;
  const SItemPos from = user->GetBag()->GetItemPos(static_cast<uint32_t>(drag.value1));
  if (from.bag >= 0) RequestMoveItem(CONTAINER_BAGS, from, CONTAINER_BANK, to);
}

void CGsBankClt::OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SItemPos from = GetSlotPos(sender);
  if (from.bag >= 0) RequestMoveItem(CONTAINER_BANK, from, CONTAINER_BAGS, SItemPos());
}

void CGsBankClt::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CGsBankClt::OnFrameHidden(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pExtraFrame && m_pExtraFrame->getVisible()) m_pExtraFrame->Hide();
  if (IsMoneyDialogShown()) MoneyInput()->GetForm()->Hide();
}

// ---- the server's notifications ----

CItemInstance* CGsBankClt::ReadItem(ev_base::EvMemPacket* record) {
  CGsItemClt* items = GetGsItemClt();
  if (!record || !items) return nullptr;
  record->BeginRead();
  CItemInstance* item = items->CreateItemFromPacket(record, false);
  if (item && !items->FindItemClass(item->m_ItemId)) CGsItem::DeleteItem(item);
  return item;
}

void CGsBankClt::Event_BankData(ev_base::EvMemPacket* record, uint32_t open) {
  CItemBank* bank = Bank();
  if (!bank || !record) return;
  record->BeginRead();
  // A record that does not read leaves a reset warehouse, never a partial one.
  if (!bank->Serialize(*record)) {
    bank->Reset();
    bank->SetMoney(0);
  }
  if (open) Show();
  else Refresh();
}

void CGsBankClt::Event_BankItemUpdate(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record) {
  CItemBank* bank = Bank();
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  if (!bank || !bank->IsValidGrid(Pos(bag), Pos(row), Pos(column)) ||
      !bank->SetItemAt(item, Pos(bag), Pos(row), Pos(column), 0)) {
    CGsItem::DeleteItem(item);
    return;
  }
  Refresh();
}

void CGsBankClt::Event_BankItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                            int32_t column2) {
  if (CItemBank* bank = Bank()) bank->ExchangeGrid(Pos(bag1), Pos(row1), Pos(column1), Pos(bag2), Pos(row2), Pos(column2));
  Refresh();
}

void CGsBankClt::Event_BankItemRemoved(int32_t bag, int32_t row, int32_t column) {
  if (CItemBank* bank = Bank()) bank->RemoveItemAt(bag, row, column, true, 0);
  Refresh();
}

void CGsBankClt::Event_BankItemAdded(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record) {
  CItemBank* bank = Bank();
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  if (!bank || !bank->IsValidGrid(bag, row, column) || bank->GetItem(bag, row, column) ||
      !bank->SetItemAt(item, bag, row, column, 0)) {
    CGsItem::DeleteItem(item);
    return;
  }
  Refresh();
}

void CGsBankClt::Event_BankMoneyUpdated(uint32_t money) {
  if (CItemBank* bank = Bank()) bank->SetMoney(money);
  Refresh();
}

CGsBankClt* FindGsBankClt() {
  return FindGameSystemAs<CGsBankClt>("bank");
}
