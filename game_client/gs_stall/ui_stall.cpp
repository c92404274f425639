#include "gs_stall/ui_stall.h"

#include <cstdlib>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "gs_stall/gs_stall_clt.h"
#include "local_user.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_stall/gs_stall.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiStall, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiStallView, IUiGameWidget, 0, nullptr)

namespace {

// The drag slot kind of an item of the character's bags.
constexpr uint16_t kStallDragBagItem = 2;
const uint32_t kStallRow = 0xFFE0E0E0;

std::string StallBoxText(ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  return edit ? std::string(edit->getText()) : std::string();
}

// A whole decimal number of at most ten digits; false for anything else.
bool StallNumber(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

void StallAsk(const ui::SUiEventHandler& handler, const char* key) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(handler);
  box->ShowModal(LanFind(key), "", "", true, true);
}

}  // namespace

// ---- what both windows share ----------------------------------------------------------------

CUiStallBase::~CUiStallBase() { ReleaseWidgets(); }

void CUiStallBase::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget* w : m_held)
    if (w && alive) w->Release();
  m_held.clear();
  m_pForm = nullptr;
  for (ui::EvUiWidget*& w : m_apSlot) w = nullptr;
  m_pTalk = nullptr;
}

ui::EvUiWidget* CUiStallBase::Hold(const std::string& name) {
  const std::string path = name.empty() ? m_formPath : m_formPath + "." + name;
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_held.push_back(widget);
  return widget;
}

bool CUiStallBase::Bind(const char* form) {
  ReleaseWidgets();
  m_formPath = form;
  m_pForm = Hold("");
  m_pTalk = dynamic_cast<ui::EvUiListBox*>(Hold("lstTalk"));
  ui::EvUiWidget* close = Hold("btnClose");
  if (!m_pForm || !m_pTalk || !close) return false;
  close->m_OnLClick.Add(ui::UiHandler(&CUiStallBase::OnClose, this));
  for (int i = 0; i < SLOTS; ++i) {
    m_apSlot[i] = Hold("btnItem" + std::to_string(i));
    if (!m_apSlot[i]) return false;
    m_apSlot[i]->m_OnHint.Add(ui::UiHandler(&CUiStallBase::OnSlotHint, this));
  }
  const uint32_t left = 0;
  m_pTalk->RemoveAllColumns(false);
  m_pTalk->InsertColumn(LanFind("msg_stall_col_writer"), 80, 0xFFE0E020, -1, left, false);
  m_pTalk->InsertColumn(LanFind("msg_stall_col_message"), 200, 0xFFE0E020, -1, left, false);
  m_pTalk->UpdateLayout();
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

void CUiStallBase::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  Refresh();
}

void CUiStallBase::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiStallBase::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiStallBase::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

int32_t CUiStallBase::StallItemOf(const ui::EvUiWidget* slot) const {
  for (int i = 0; i < SLOTS; ++i)
    if (slot && slot == m_apSlot[i]) return m_slotItem[i];
  return 0;
}

void CUiStallBase::ShowStall(const SStall& stall) {
  int i = 0;
  for (const auto& entry : stall.items) {
    if (i >= SLOTS) break;
    const SStallItem& item = entry.second;
    if (item.pItemIns) UiSetForegroundImageWithMargins(m_apSlot[i], item.pItemIns->GetIconName().c_str());
    m_apSlot[i]->ModifyFlag(ui::UIFLAG_HINT, 0);
    m_slotItem[i++] = item.id;
  }
  for (; i < SLOTS; ++i) {
    m_apSlot[i]->SetForegroundImageObject(nullptr);
    m_apSlot[i]->ModifyFlag(0, ui::UIFLAG_HINT);
    m_slotItem[i] = 0;
  }
}

void CUiStallBase::ShowTalk(const SStallTalkPage& page) {
  m_pTalk->RemoveAllRows(false);
  for (const SStallTalkPageItem& item : page.items) {
    const int32_t row = m_pTalk->getLineCount();
    if (!m_pTalk->InsertRow(-1, false)) break;
    m_pTalk->SetItemText(row, 0, item.first, kStallRow);
    m_pTalk->SetItemText(row, 1, item.second, kStallRow);
  }
  m_pTalk->UpdateLayout();
}

void CUiStallBase::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SStall* stall = Stall();
  const int32_t id = StallItemOf(sender);
  auto it = stall ? stall->items.find(id) : decltype(stall->items.end()){};
  CGsItemClt* items = GetGsItemClt();
  if (!stall || id == 0 || it == stall->items.end() || !it->second.pItemIns || !items) return;
  // The hint names the price the stall asks.
  const uint32_t price = static_cast<uint32_t>(it->second.price < 0 ? 0 : it->second.price);
  items->ShowItemHintOn(sender, it->second.pItemIns, &price);
}

// ---- the own stall --------------------------------------------------------------------------

bool CUiStall::Init() {
  if (!Bind("layWorld.frmStall")) return false;
  m_pSlogan = Hold("edtSlogan");
  m_pOpen = Hold("btnOpen");
  m_pHistory = dynamic_cast<ui::EvUiListBox*>(Hold("lstHistory"));
  ui::EvUiWidget* toggle = nullptr;
  if (!UiFindWidget("layWorld.frmItem.btnStall", &toggle) || !toggle) return false;
  m_held.push_back(toggle);
  if (!m_pSlogan || !m_pOpen || !m_pHistory) return false;
  toggle->m_OnLClick.Add(ui::UiHandler(&CUiStall::OnToggle, this));
  m_pOpen->m_OnLClick.Add(ui::UiHandler(&CUiStall::OnOpenClose, this));
  const struct {
    const char* name;
    void (CUiStall::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
  } buttons[] = {{"btnClear", &CUiStall::OnClear},
                 {"btnSlogan", &CUiStall::OnSlogan},
                 {"btnTalk", &CUiStall::OnTalk},
                 {"btnTalkClear", &CUiStall::OnTalkClear}};
  for (const auto& b : buttons) {
    ui::EvUiWidget* button = Hold(b.name);
    if (!button) return false;
    button->m_OnLClick.Add(ui::UiHandler(b.handler, this));
  }
  for (ui::EvUiWidget* slot : m_apSlot) {
    slot->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
    slot->m_OnDragInList.Add(ui::UiHandler(&CUiStall::OnSlotDragIn, this));
    slot->m_OnRClick.Add(ui::UiHandler(&CUiStall::OnSlotRClick, this));
  }
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreStallStateChanged, this, EV_HANDLER(&CUiStall::OnStallStateChanged));
      m_bSubscribed = true;
    }
  }
  const uint32_t left = 0;
  m_pHistory->RemoveAllColumns(false);
  m_pHistory->InsertColumn(LanFind("msg_stall_col_history"), 280, 0xFFE0E020, -1, left, false);
  m_pHistory->UpdateLayout();
  return true;
}

CUiStall::~CUiStall() { FreeAllSubscriptions(this); }

void CUiStall::OnStallStateChanged(CGameCreature* creature) {
  if (creature && creature == GetUser()) Refresh();
}

const SStall* CUiStall::Stall() const {
  const CGSStallClt* stalls = FindGsStallClt();
  return stalls ? &stalls->GetOwnStall() : nullptr;
}

void CUiStall::Refresh() {
  const CGSStallClt* stalls = FindGsStallClt();
  if (!stalls || !IsVisible()) return;
  ShowStall(stalls->GetOwnStall());
  ShowTalk(stalls->GetOwnTalkPage());
  const CGameUser* user = GetUser();
  m_pOpen->SetTextString(LanFind(user && user->m_stallState ? "msg_stall_close" : "msg_stall_open"));
}

void CUiStall::AddHistory(const std::string& line) {
  if (!m_pHistory) return;
  const int32_t row = m_pHistory->getLineCount();
  if (!m_pHistory->InsertRow(-1, false)) return;
  m_pHistory->SetItemText(row, 0, line, kStallRow);
  m_pHistory->UpdateLayout();
}

void CUiStall::OnToggle(ui::EvUiWidget*, ui::SUiEvent*) {
  if (IsVisible())
    Hide();
  else
    Show();
}

void CUiStall::OnOpenClose(ui::EvUiWidget*, ui::SUiEvent*) {
  CGSStallClt* stalls = FindGsStallClt();
  const CGameUser* user = GetUser();
  if (!stalls || !user) return;
  if (user->m_stallState)
    stalls->CloseOwnStall();
  else
    stalls->OpenOwnStall();
}

void CUiStall::OnClear(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGSStallClt* stalls = FindGsStallClt()) stalls->ClearOwnStall();
}

void CUiStall::OnSlogan(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGSStallClt* stalls = FindGsStallClt()) stalls->SetSlogan(m_pSlogan->getText());
}

void CUiStall::OnTalk(ui::EvUiWidget*, ui::SUiEvent*) {
  CGSStallClt* stalls = FindGsStallClt();
  const CGameUser* user = GetUser();
  if (stalls && user) stalls->ViewTalk(static_cast<uint32_t>(user->GetObjectId()));
}

void CUiStall::OnTalkClear(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGSStallClt* stalls = FindGsStallClt()) stalls->ClearTalk();
}

void CUiStall::OnSlotDragIn(ui::EvUiWidget*, ui::SUiEvent*) {
  const SDragSlot& drag = GetDragSlot();
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  CItemInstance* item = bags && drag.kind == kStallDragBagItem ? bags->GetItemBySerial(static_cast<uint32_t>(drag.value1))
                                                               : nullptr;
  // Only what may be traded goes on sale.
  if (!item || !bags->CanTradeItem(item)) return;
  m_pendingSerial = item->m_Serial;
  StallAsk(ui::UiHandler(&CUiStall::OnPriceEntered, this), "msg_stall_price_ask");
}

void CUiStall::OnPriceEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  uint32_t price = 0;
  CGSStallClt* stalls = FindGsStallClt();
  if (!stalls || !StallNumber(StallBoxText(event), &price) || price == 0 || !CBusinessRule::IsValidMoney(price)) return;
  stalls->AddItem(m_pendingSerial, price);
}

void CUiStall::OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int32_t id = StallItemOf(sender);
  CGSStallClt* stalls = FindGsStallClt();
  if (stalls && id != 0) stalls->DelItem(id);
}

// ---- another player's stall -----------------------------------------------------------------

bool CUiStallView::Init() {
  if (!Bind("layWorld.frmStallView")) return false;
  m_pHolder = Hold("lbHolder");
  m_pMessage = Hold("edtMessage");
  ui::EvUiWidget* send = Hold("btnSend");
  ui::EvUiWidget* refresh = Hold("btnTalkRefresh");
  if (!m_pHolder || !m_pMessage || !send || !refresh) return false;
  send->m_OnLClick.Add(ui::UiHandler(&CUiStallView::OnSend, this));
  refresh->m_OnLClick.Add(ui::UiHandler(&CUiStallView::OnTalkRefresh, this));
  for (ui::EvUiWidget* slot : m_apSlot) slot->m_OnLClick.Add(ui::UiHandler(&CUiStallView::OnSlotClick, this));
  return true;
}

const SStall* CUiStallView::Stall() const {
  const CGSStallClt* stalls = FindGsStallClt();
  return stalls ? &stalls->GetViewedStall() : nullptr;
}

void CUiStallView::Refresh() {
  const CGSStallClt* stalls = FindGsStallClt();
  if (!stalls || !IsVisible()) return;
  CGameWorld* world = GetGameWorld();
  const CGameCreature* holder = world ? world->FindCreature(m_holder) : nullptr;
  m_pHolder->SetTextString(holder ? holder->GetData().m_name : std::string());
  ShowStall(stalls->GetViewedStall());
  ShowTalk(stalls->GetViewedTalkPage());
}

void CUiStallView::OnSlotClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int32_t id = StallItemOf(sender);
  if (id == 0) return;
  m_pendingItem = id;
  StallAsk(ui::UiHandler(&CUiStallView::OnCountEntered, this), "msg_stall_count_ask");
}

void CUiStallView::OnCountEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  uint32_t count = 0;
  CGSStallClt* stalls = FindGsStallClt();
  if (!stalls || !StallNumber(StallBoxText(event), &count) || count == 0 || count > 0x7FFFFFFFu) return;
  stalls->BuyItem(m_holder, m_pendingItem, static_cast<int32_t>(count));
}

void CUiStallView::OnSend(ui::EvUiWidget*, ui::SUiEvent*) {
  CGSStallClt* stalls = FindGsStallClt();
  if (stalls && stalls->AddTalk(m_holder, m_pMessage->getText())) m_pMessage->SetTextString("");
}

void CUiStallView::OnTalkRefresh(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGSStallClt* stalls = FindGsStallClt()) stalls->ViewTalk(m_holder);
}
