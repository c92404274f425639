#include "gs_guild/ui_guild_bank.h"

#include <string>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "gs_guild/gs_guild_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "base/core/ev_time.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/gs_localize.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiGuildBank, IUiGameWidget, 0, nullptr)

namespace {

const char kForm[] = "layWorld.frmGuildBank";
// The drag slot kind of an item of the character's bags.
constexpr uint16_t kDragBagItem = 2;
// The drag slot kind of a guild warehouse item (no other window takes it).
constexpr uint16_t kDragGuildBankItem = 12;

CItemBags* Warehouse() {
  CGsGuildClt* guild = GetGsGuildClt();
  return guild ? guild->GetWarehouse() : nullptr;
}

}  // namespace

CUiGuildBank::CUiGuildBank()
    : m_pForm(nullptr), m_pMoney(nullptr), m_pClose(nullptr), m_nShownBag(0), m_bSubscribed(false) {
  for (ui::EvUiWidget*& w : m_apBag) w = nullptr;
  for (auto& row : m_apSlot)
    for (ui::EvUiWidget*& w : row) w = nullptr;
}

CUiGuildBank::~CUiGuildBank() {
  FreeAllSubscriptions(this);
  Uninit();
}

void CUiGuildBank::Uninit() {
  const bool alive = DesktopRunning();
  auto release = [alive](ui::EvUiWidget*& w) {
    if (w && alive) w->Release();
    w = nullptr;
  };
  release(m_pForm);
  release(m_pMoney);
  release(m_pClose);
  release(m_pHistoryButton);
  release(m_pHistoryForm);
  release(m_pHistoryClose);
  release(m_pHistoryListWidget);
  m_pHistoryList = nullptr;
  for (ui::EvUiWidget*& w : m_apBag) release(w);
  for (auto& row : m_apSlot)
    for (ui::EvUiWidget*& w : row) release(w);
}

bool CUiGuildBank::Init() {
  Uninit();
  const std::string form = kForm;
  if (!UiFindWidget(kForm, &m_pForm) || !UiFindWidget((form + ".lbMoney").c_str(), &m_pMoney) ||
      !UiFindWidget((form + ".btnClose").c_str(), &m_pClose))
    return false;
  m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiGuildBank::OnCloseClick, this));
  for (int b = 0; b < BAGS; ++b) {
    if (!UiFindWidget((form + ".btnBag" + std::to_string(b)).c_str(), &m_apBag[b])) return false;
    m_apBag[b]->m_OnLClick.Add(ui::UiHandler(&CUiGuildBank::OnBagClick, this));
  }
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      ui::EvUiWidget*& slot = m_apSlot[r][c];
      if (!UiFindWidget((form + ".btnSlot" + std::to_string(r * COLUMNS + c)).c_str(), &slot)) return false;
      slot->ModifyFlag(ui::UIFLAG_DRAGIN | ui::UIFLAG_DRAGOUT_MOVE, 0);
      slot->m_OnDragInList.Add(ui::UiHandler(&CUiGuildBank::OnSlotDragIn, this));
      slot->m_OnDragOutList.Add(ui::UiHandler(&CUiGuildBank::OnSlotDragOut, this));
      slot->m_OnRClick.Add(ui::UiHandler(&CUiGuildBank::OnSlotRClick, this));
    }
  const std::string history = "layWorld.frmGuildBankHistory";
  if (!UiFindWidget((form + ".btnHistory").c_str(), &m_pHistoryButton) ||
      !UiFindWidget(history.c_str(), &m_pHistoryForm) ||
      !UiFindWidget((history + ".btnClose").c_str(), &m_pHistoryClose) ||
      !UiFindWidget((history + ".lstHistory").c_str(), &m_pHistoryListWidget))
    return false;
  m_pHistoryList = dynamic_cast<ui::EvUiListBox*>(m_pHistoryListWidget);
  if (!m_pHistoryList) return false;
  const uint32_t left = 0;
  m_pHistoryList->RemoveAllColumns(false);
  m_pHistoryList->InsertColumn(LanFind("GUILD_BANK_COL_TIME"), 80, 0xFFE0E020, -1, left, false);
  m_pHistoryList->InsertColumn(LanFind("GUILD_BANK_COL_NAME"), 80, 0xFFE0E020, -1, left, false);
  m_pHistoryList->InsertColumn(" ", 40, 0xFFE0E020, -1, left, false);
  m_pHistoryList->InsertColumn(LanFind("GUILD_BANK_COL_WHAT"), 120, 0xFFE0E020, -1, left, false);
  m_pHistoryList->UpdateLayout();
  m_pHistoryButton->m_OnLClick.Add(ui::UiHandler(&CUiGuildBank::OnHistoryClick, this));
  m_pHistoryClose->m_OnLClick.Add(ui::UiHandler(&CUiGuildBank::OnHistoryCloseClick, this));
  m_pHistoryForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) {
    world->AddEscapeWindow(m_pForm);
    world->AddEscapeWindow(m_pHistoryForm);
  }
  m_pForm->Hide();
  if (!m_bSubscribed)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCevItemLDragIn, this, EV_HANDLER(&CUiGuildBank::OnItemDragIn));
      m_bSubscribed = true;
    }
  return true;
}

SItemPos CUiGuildBank::GetSlotPos(const ui::EvUiWidget* widget) const {
  if (!widget) return SItemPos();
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      if (m_apSlot[r][c] == widget) return SItemPos(m_nShownBag, r, c);
  return SItemPos();
}

ui::EvUiWidget* CUiGuildBank::GetSlotButton(int row, int column) const {
  return row >= 0 && row < ROWS && column >= 0 && column < COLUMNS ? m_apSlot[row][column] : nullptr;
}

bool CUiGuildBank::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiGuildBank::Show() {
  Refresh();
  if (m_pForm) m_pForm->ShowAndFocus();
}

void CUiGuildBank::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiGuildBank::ShowBag(int bag) {
  if (bag < 0 || bag >= BAGS) return;
  m_nShownBag = bag;
  Refresh();
}

void CUiGuildBank::Refresh() {
  CItemBags* bank = Warehouse();
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      ui::EvUiWidget* button = m_apSlot[r][c];
      if (!button) continue;
      CItemInstance* item = bank && bank->IsValidGrid(m_nShownBag, r, c) ? bank->GetItem(m_nShownBag, r, c) : nullptr;
      if (item) {
        UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
        button->ModifyFlag(ui::UIFLAG_HINT, 0);
      } else {
        button->SetForegroundImageObject(nullptr);
        button->ModifyFlag(0, ui::UIFLAG_HINT);
      }
    }
  for (int b = 0; b < BAGS; ++b)
    if (m_apBag[b]) {
      if (bank && b < bank->GetBagCount()) m_apBag[b]->Enable();
      else m_apBag[b]->Disable();
    }
  CGsGuildClt* guild = GetGsGuildClt();
  CGuild* mine = guild ? guild->GetMyGuild() : nullptr;
  CGuildTerritory* territory = mine ? guild->FindTerritoryOfGuild(mine->m_guildId) : nullptr;
  if (m_pMoney) m_pMoney->SetTextString(std::to_string(territory ? territory->GetMoney() : 0));
}

void CUiGuildBank::OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SDragSlot& drag = GetDragSlot();
  CGameUser* user = GetUser();
  CGsGuildClt* guild = GetGsGuildClt();
  const SItemPos to = GetSlotPos(sender);
  if (!user || !user->GetBag() || !guild || to.bag < 0 || drag.kind != kDragBagItem) return;
  const SItemPos from = user->GetBag()->GetItemPos(static_cast<uint32_t>(drag.value1));
  if (from.bag < 0) return;
  guild->RequestBankMove(CONTAINER_BAGS, from.bag, from.row, from.column, CONTAINER_GUILD_BANK, to.bag, to.row,
                         to.column);
}

void CUiGuildBank::OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CItemBags* bank = Warehouse();
  const SItemPos from = GetSlotPos(sender);
  CItemInstance* item =
      bank && from.bag >= 0 && bank->IsValidGrid(from.bag, from.row, from.column) ? bank->GetItem(from.bag, from.row, from.column) : nullptr;
  if (!item) return;
  SDragSlot drag;
  drag.kind = kDragGuildBankItem;
  drag.value1 = static_cast<int32_t>(item->m_Serial);
  drag.value2 = static_cast<int32_t>(item->m_ItemId);
  drag.sourceKind = kDragGuildBankItem;
  SetDragSlot(drag, sender);
}

void CUiGuildBank::OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGsGuildClt* guild = GetGsGuildClt();
  CItemBags* bank = Warehouse();
  const SItemPos from = GetSlotPos(sender);
  if (!guild || !bank || from.bag < 0 || !bank->IsValidGrid(from.bag, from.row, from.column) ||
      !bank->GetItem(from.bag, from.row, from.column))
    return;
  // The server finds the bag slot.
  guild->RequestBankMove(CONTAINER_GUILD_BANK, from.bag, from.row, from.column, CONTAINER_BAGS, -1, -1, -1);
}

void CUiGuildBank::OnBagClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int b = 0; b < BAGS; ++b)
    if (m_apBag[b] == sender) ShowBag(b);
}

void CUiGuildBank::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiGuildBank::OnItemDragIn(int32_t bag, int32_t row, int32_t column, void* handled) {
  if (GetDragSlot().kind != kDragGuildBankItem) return;
  ui::EvUiWidget* dragged = GetDragSlotWidget();
  const SItemPos from = GetSlotPos(dragged);
  CItemBags* bank = Warehouse();
  CGsGuildClt* guild = GetGsGuildClt();
  if (from.bag < 0 || !bank || !guild || !bank->IsValidGrid(from.bag, from.row, from.column) ||
      !bank->GetItem(from.bag, from.row, from.column))
    return;
  if (guild->RequestBankMove(CONTAINER_GUILD_BANK, from.bag, from.row, from.column, CONTAINER_BAGS, bag, row, column) &&
      handled)
    *static_cast<uint8_t*>(handled) = 1;
}

// ---- the history ----

bool CUiGuildBank::IsHistoryVisible() const { return m_pHistoryForm && m_pHistoryForm->getVisible(); }

void CUiGuildBank::OnHistoryClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pHistoryForm) return;
  if (IsHistoryVisible()) {
    m_pHistoryForm->Hide();
    return;
  }
  m_pHistoryForm->ShowAndFocus();
  RefreshHistory();
  // The server's history may be newer than the one held.
  if (CGsGuildClt* guild = GetGsGuildClt()) guild->RequestBankHistory();
}

void CUiGuildBank::OnHistoryCloseClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pHistoryForm) m_pHistoryForm->Hide();
}

std::string CUiGuildBank::HistoryWhatText(const SGuildBankHistoryEntry& entry) {
  if (entry.itemId == 0) {
    std::string text;
    const uint32_t parts[3] = {entry.money / 10000, entry.money % 10000 / 100, entry.money % 100};
    const char* const units[3] = {"MSG_ITEM_GOLD", "MSG_ITEM_SILVER", "MSG_ITEM_COPPER"};
    for (int i = 0; i < 3; ++i)
      if (parts[i] != 0) text += std::to_string(parts[i]) + LanFind(units[i]);
    return text.empty() ? "0" + std::string(LanFind("MSG_ITEM_COPPER")) : text;
  }
  CGsItemClt* items = GetGsItemClt();
  const CItemClass* cls = items ? items->FindItemClass(entry.itemId) : nullptr;
  const std::string name = cls ? cls->m_Name.str() : std::to_string(entry.itemId);
  return name + "(" + std::to_string(entry.count) + ")";
}

void CUiGuildBank::RefreshHistory() {
  if (!m_pHistoryList || !IsHistoryVisible()) return;
  m_pHistoryList->RemoveAllRows(false);
  CGsGuildClt* guild = GetGsGuildClt();
  CGuild* mine = guild ? guild->GetMyGuild() : nullptr;
  CGuildTerritory* territory = mine ? guild->FindTerritoryOfGuild(mine->m_guildId) : nullptr;
  const CGuildBankHistory* history = territory ? territory->GetHistory() : nullptr;
  if (history) {
    for (const SGuildBankHistoryEntry& entry : history->Entries()) {
      const int32_t row = m_pHistoryList->getLineCount();
      if (!m_pHistoryList->InsertRow(-1, false)) break;
      const uint32_t colour = 0xFFE0E0E0;
      m_pHistoryList->SetItemText(row, 0, EvTime(entry.time, 0).Format("MM-dd HH:mm"), colour);
      m_pHistoryList->SetItemText(row, 1, entry.name, colour);
      m_pHistoryList->SetItemText(row, 2, LanFind(entry.direction == 0 ? "GUILD_BANK_SAVE" : "GUILD_BANK_WITHDRAW"),
                                  colour);
      // An item's name takes its quality's colour.
      m_pHistoryList->SetItemText(row, 3, HistoryWhatText(entry),
                                  entry.itemId ? GetItemColorARGB(entry.colour) : colour);
    }
  }
  m_pHistoryList->UpdateLayout();
}
