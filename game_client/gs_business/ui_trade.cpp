#include "gs_business/ui_trade.h"

#include <cstdint>
#include <initializer_list>

#include "gs_business/trade_clt.h"
#include "local_user.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiTrade, IUiGameWidget, 0, nullptr)

namespace {

const char kTrade[] = "layWorld.frmTrade";

void ShowItemOn(ui::EvUiWidget* button, const CItemInstance* item, uint32_t serial) {
  if (!button) return;
  if (item) {
    UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
    button->SetParam1(serial);
  } else {
    button->SetForegroundImageObject(nullptr);
    button->SetParam1(0);
  }
}

void ShowIf(ui::EvUiWidget* widget, bool shown) {
  if (!widget) return;
  if (shown) widget->Show();
  else widget->Hide();
}

}  // namespace

CUiTrade::~CUiTrade() { ReleaseWidgets(); }

void CUiTrade::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : {&m_pFrame, &m_pMoneyEdit, &m_pMoneyButton, &m_pOtherMoney, &m_pOtherPoints, &m_pLock,
                             &m_pConfirm, &m_pCancel, &m_pAgree, &m_pRefuse}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
  for (int i = 0; i < OFFER; ++i)
    for (ui::EvUiWidget** w : {&m_apOwn[i], &m_apOther[i]}) {
      if (*w && alive) (*w)->Release();
      *w = nullptr;
    }
}

bool CUiTrade::Init() {
  ReleaseWidgets();
  if (!UiFindWidget(kTrade, &m_pFrame)) return false;
  const std::string base = std::string(kTrade) + ".";
  for (int i = 0; i < OFFER; ++i) {
    if (!UiFindWidget((base + "btnOwn" + std::to_string(i)).c_str(), &m_apOwn[i]) ||
        !UiFindWidget((base + "btnOther" + std::to_string(i)).c_str(), &m_apOther[i]))
      return false;
    m_apOwn[i]->m_OnDragInList.Add(ui::UiHandler(&CUiTrade::OnOwnDragIn, this));
    m_apOwn[i]->m_OnDragOutList.Add(ui::UiHandler(&CUiTrade::OnOwnDragOut, this));
  }
  struct {
    const char* name;
    ui::EvUiWidget** widget;
    void (CUiTrade::*click)(ui::EvUiWidget*, ui::SUiEvent*);
  } named[] = {
      {"edtMoney", &m_pMoneyEdit, nullptr},
      {"btnMoney", &m_pMoneyButton, &CUiTrade::OnMoneyClick},
      {"lbOtherMoney", &m_pOtherMoney, nullptr},
      {"lbOtherPoints", &m_pOtherPoints, nullptr},
      {"btnLock", &m_pLock, &CUiTrade::OnLockClick},
      {"btnConfirm", &m_pConfirm, &CUiTrade::OnConfirmClick},
      {"btnCancel", &m_pCancel, &CUiTrade::OnCancelClick},
      {"btnAgree", &m_pAgree, &CUiTrade::OnAgreeClick},
      {"btnRefuse", &m_pRefuse, &CUiTrade::OnRefuseClick},
  };
  for (const auto& n : named) {
    if (!UiFindWidget((base + n.name).c_str(), n.widget)) return false;
    if (n.click) (*n.widget)->m_OnLClick.Add(ui::UiHandler(n.click, this));
  }
  m_pFrame->Hide();
  return true;
}

void CUiTrade::Show() {
  if (m_pFrame) m_pFrame->ShowAndFocus();
}

void CUiTrade::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}

bool CUiTrade::IsVisible() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiTrade::Refresh() {
  if (!m_pFrame || !m_pTrade) return;
  const CPlayerTradeClt::State state = m_pTrade->GetState();
  const bool asked = state == CPlayerTradeClt::ASKED, trading = state == CPlayerTradeClt::TRADING;
  if (!asked && !trading) {
    Hide();
    return;
  }
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  const std::vector<uint32_t>& own = m_pTrade->GetOwnItems();
  for (int i = 0; i < OFFER; ++i) {
    const uint32_t serial = static_cast<size_t>(i) < own.size() ? own[static_cast<size_t>(i)] : 0;
    ShowItemOn(m_apOwn[i], serial && bags ? bags->GetItemBySerial(serial) : nullptr, serial);
  }
  auto other = m_pTrade->GetOtherItems().begin();
  for (int i = 0; i < OFFER; ++i) {
    const bool has = other != m_pTrade->GetOtherItems().end();
    ShowItemOn(m_apOther[i], has ? other->second : nullptr, has ? other->first : 0);
    if (has) ++other;
  }
  m_pOtherMoney->SetTextString(std::to_string(m_pTrade->GetOtherMoney()));
  m_pOtherPoints->SetTextString(std::to_string(m_pTrade->GetOtherPoints()));
  ShowIf(m_pAgree, asked);
  ShowIf(m_pRefuse, asked);
  for (ui::EvUiWidget* w : {m_pMoneyButton, m_pLock, m_pConfirm, m_pCancel}) ShowIf(w, trading);
  if (!IsVisible()) Show();
}

bool ParseMoneyText(const std::string& text, uint32_t* amount) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX || !CBusinessRule::IsValidMoney(static_cast<uint32_t>(value))) return false;
  if (amount) *amount = static_cast<uint32_t>(value);
  return true;
}

void CUiTrade::OnOwnDragIn(ui::EvUiWidget*, ui::SUiEvent*) {
  const SDragSlot& drag = GetDragSlot();
  if (m_pTrade && drag.kind == 2) m_pTrade->AddItem(static_cast<uint32_t>(drag.value1));
}

void CUiTrade::OnOwnDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender || sender->getParam1() == 0) return;
  SDragSlot drag;
  drag.kind = DRAG_KIND_TRADE;
  drag.value1 = static_cast<int32_t>(sender->getParam1());
  drag.sourceKind = DRAG_KIND_TRADE;
  SetDragSlot(drag, sender);
}

void CUiTrade::OnMoneyClick(ui::EvUiWidget*, ui::SUiEvent*) {
  uint32_t amount = 0;
  if (m_pTrade && m_pMoneyEdit && ParseMoney(m_pMoneyEdit->getText(), &amount)) m_pTrade->ChangeMoney(amount);
}

void CUiTrade::OnLockClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pTrade) m_pTrade->Lock();
}

void CUiTrade::OnConfirmClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pTrade) m_pTrade->Confirm();
}

void CUiTrade::OnCancelClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pTrade) m_pTrade->Cancel();
}

void CUiTrade::OnAgreeClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pTrade) m_pTrade->Agree();
}

void CUiTrade::OnRefuseClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pTrade) m_pTrade->Refuse();
}
