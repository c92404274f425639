#include "gs_auction/gs_auction_clt.h"

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_auction/auction_events.h"
#include "shared/misc/gs_common.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_time.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const EvClassHandlerEntry kAuctionHandlers[] = {
    {&g_evS2CUserViewAuction, EV_HANDLER(&CGameSystemAuction_Clt::Event_ViewAuction)},
    {&g_evS2CUserViewStorageItem, EV_HANDLER(&CGameSystemAuction_Clt::Event_ViewStorage)},
    {nullptr, EvEventHandler()},
};

// The command id of the player's auction data.
constexpr int32_t kMsgUpdateAuction = 101;

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemAuction_Clt, CGameSystemAuction, 0, kAuctionHandlers)

CGameSystemAuction_Clt::CGameSystemAuction_Clt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGameSystemAuction_Clt::~CGameSystemAuction_Clt() { m_pRemoteSender = nullptr; }

CGameSystemAuction_Clt* FindGsAuctionClt() {
  CGameSystemAuction* system = GetGsAuction();
  return system && system->IsKindOf(&CGameSystemAuction_Clt::ms_classType) ? static_cast<CGameSystemAuction_Clt*>(system)
                                                                             : nullptr;
}

namespace {

void ReadPrice(ev_base::EvIni* ini, const char* key, uint32_t& out, bool capped) {
  int value = 0;
  if (!ini || !ini->GetInt("auction", key, value)) return;
  uint32_t price = value < 0 ? 0u : static_cast<uint32_t>(value);
  if (capped && price > CGameSystemAuction::PRICE_CAP) price = CGameSystemAuction::PRICE_CAP;
  out = price;
}

void ReadLevel(ev_base::EvIni* ini, const char* key, int32_t& out) {
  int value = 0;
  if (ini && ini->GetInt("auction", key, value)) out = value;
}

}  // namespace

bool CGameSystemAuction_Clt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemAuction::Init(ini)) return false;
  ReadPrice(ini, "ItemMinPrice", m_itemMinPrice, false);
  ReadPrice(ini, "ItemMaxPrice", m_itemMaxPrice, true);
  ReadLevel(ini, "ItemMinAucLevel", m_itemAucLevel);
  ReadLevel(ini, "ItemMinBidLevel", m_itemBidLevel);
  ReadPrice(ini, "PointMinPrice", m_pointMinPrice, false);
  ReadPrice(ini, "PointMaxPrice", m_pointMaxPrice, true);
  ReadLevel(ini, "PointMaxAucLevel", m_pointAucLevel);
  ReadLevel(ini, "PointMaxBidLevel", m_pointBidLevel);
  RegisterCmd(kMsgUpdateAuction, this, &CGameSystemAuction_Clt::OnMsgUpdateAuction, "s2c_update_auc", "");
  // Without a UI root there is no screen to put the window on.
  if (!g_pUiMain) return true;
  if (!m_pWindow) m_pWindow.reset(new CUiAuction());
  return m_pWindow->Init();
}

int32_t CGameSystemAuction_Clt::OnMsgUpdateAuction(ev_base::EvMemPacket* packet) {
  // The command body is positioned after its id: it reads on from there.
  if (!packet || !m_user.Read(packet)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("s2c_update_auc: the player's auction data does not read\n");
    return 1;
  }
  if (m_pWindow) m_pWindow->Refresh();
  return 0;
}

bool CGameSystemAuction_Clt::Browse(const SAuctionCondition& condition) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  SAuctionCondition written = condition;
  if (!written.Serialize(&packet)) return false;
  return ProcessRemoteEvent1(0, &g_evC2SUserBrowseItem, EvArg('m', static_cast<const void*>(&packet)));
}

bool CGameSystemAuction_Clt::SendId(const EvEvent* ev, uint64_t id) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.SerializeValue(id);
  return ProcessRemoteEvent1(0, ev, EvArg('m', static_cast<const void*>(&packet)));
}

bool CGameSystemAuction_Clt::CancelSale(uint64_t lotId) {
  bool mine = false;
  for (const SAuctionItem& lot : m_user.sales) mine = mine || lot.id == lotId;
  return mine && SendId(&g_evC2SUserCancelAuction, lotId);
}

bool CGameSystemAuction_Clt::TakeStored(uint64_t storageId) {
  bool held = false;
  for (const SAuctionStorageItem& entry : m_user.storage) held = held || entry.id == storageId;
  return held && SendId(&g_evC2SUserGetAucItem, storageId);
}

void CGameSystemAuction_Clt::Event_ViewAuction(uint32_t) {
  if (!m_pWindow) return;
  m_pWindow->ShowList(CUiAuction::LIST_SALES);
  m_pWindow->Show();
}

void CGameSystemAuction_Clt::Event_ViewStorage(uint32_t) {
  if (!m_pWindow) return;
  m_pWindow->ShowList(CUiAuction::LIST_STORAGE);
  m_pWindow->Show();
}

bool CGameSystemAuction_Clt::OnUpdateAuction(ev_base::EvMemPacket* record) {
  if (!record) return false;
  record->BeginRead();
  const bool read = m_user.Read(record);
  if (m_pWindow) m_pWindow->Refresh();
  return read;
}

// ---- the auction window ----

EV_OBJECT_IMPLEMENT(CUiAuction, IUiGameWidget, 0, nullptr)

namespace {

const char kAuctionForm[] = "layWorld.frmAuction";
const uint32_t kAuctionRow = 0xFFE0E0E0;
const char* const kAuctionLists[CUiAuction::LISTS] = {"msg_auction_list_sales", "msg_auction_list_bids",
                                                      "msg_auction_list_storage"};

// An empty text reads as the default; anything but digits does not read.
bool AuctionLevel(const std::string& text, int32_t fallback, int32_t* out) {
  if (text.empty()) {
    *out = fallback;
    return true;
  }
  if (text.size() > 4) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

void AuctionRow(ui::EvUiListBox* list, const std::vector<std::string>& cells) {
  const int32_t row = list->getLineCount();
  if (!list->InsertRow(-1, false)) return;
  for (size_t c = 0; c < cells.size(); ++c) list->SetItemText(row, static_cast<int32_t>(c), cells[c], kAuctionRow);
}

}  // namespace

CUiAuction::CUiAuction() {}

CUiAuction::~CUiAuction() { ReleaseWidgets(); }

void CUiAuction::ReleaseWidgets() {
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget* w : m_held)
    if (w && alive) w->Release();
  m_held.clear();
  m_pForm = nullptr;
  m_pListBox = nullptr;
  m_pLots = nullptr;
}

ui::EvUiWidget* CUiAuction::Hold(const std::string& name) {
  const std::string path = name.empty() ? std::string(kAuctionForm) : std::string(kAuctionForm) + "." + name;
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_held.push_back(widget);
  return widget;
}

ui::EvUiWidget* CUiAuction::Field(const std::string& name) const {
  ui::EvUiWidget* widget = nullptr;
  if (!ui::EvUiGetDesktop().FindWidget(std::string(kAuctionForm) + "." + name, &widget) || !widget) return nullptr;
  widget->Release();  // held by the window's form
  return widget;
}

bool CUiAuction::Init() {
  ReleaseWidgets();
  m_pForm = Hold("");
  m_pListBox = dynamic_cast<ui::EvUiComboBox*>(Hold("cbxList"));
  m_pLots = dynamic_cast<ui::EvUiListBox*>(Hold("lstLots"));
  for (const char* field : {"edtName", "edtMinLevel", "edtMaxLevel", "lbPage"})
    if (!Hold(field)) return false;
  if (!m_pForm || !m_pListBox || !m_pLots) return false;
  const struct {
    const char* name;
    void (CUiAuction::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
  } buttons[] = {{"btnBrowse", &CUiAuction::OnBrowse}, {"btnPrev", &CUiAuction::OnPrevious},
                 {"btnNext", &CUiAuction::OnNext},     {"btnCancelLot", &CUiAuction::OnCancelLot},
                 {"btnGet", &CUiAuction::OnGetStored}, {"btnClose", &CUiAuction::OnClose}};
  for (const auto& b : buttons) {
    ui::EvUiWidget* button = Hold(b.name);
    if (!button) return false;
    button->m_OnLClick.Add(ui::UiHandler(b.handler, this));
  }
  m_pListBox->RemoveAllItems();
  for (int i = 0; i < LISTS; ++i)
    m_pListBox->AddItemString(LanFind(kAuctionLists[i]), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  m_pListBox->SetEnableInput(false);
  m_pListBox->Select(m_list);
  m_pListBox->m_OnUpdateText.Add(ui::UiHandler(&CUiAuction::OnListChanged, this));
  const uint32_t left = 0;
  m_pLots->RemoveAllColumns(false);
  m_pLots->InsertColumn(LanFind("msg_auction_col_what"), 170, 0xFFE0E020, -1, left, false);
  m_pLots->InsertColumn(LanFind("msg_auction_col_price"), 90, 0xFFE0E020, -1, left, false);
  m_pLots->InsertColumn(LanFind("msg_auction_col_other"), 160, 0xFFE0E020, -1, left, false);
  m_pLots->UpdateLayout();
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

bool CUiAuction::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiAuction::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  Refresh();
}

void CUiAuction::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiAuction::ShowList(int list) {
  if (list < 0 || list >= LISTS) return;
  m_list = list;
  if (m_pListBox && m_pListBox->getSelectItemIndex() != list) m_pListBox->Select(list);
  Refresh();
}

void CUiAuction::OnListChanged(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pListBox) ShowList(static_cast<int>(reinterpret_cast<intptr_t>(m_pListBox->GetSelectedValue())));
}

void CUiAuction::Refresh() {
  CGameSystemAuction_Clt* auction = FindGsAuctionClt();
  if (!IsVisible() || !auction || !m_pLots) return;
  if (ui::EvUiWidget* page = Field("lbPage")) page->SetTextString(EvIntToStr(m_page + 1));
  m_pLots->RemoveAllRows(false);
  m_rowIds.clear();
  const CUserAuction& mine = auction->GetUserAuction();
  if (m_list == LIST_STORAGE) {
    for (const SAuctionStorageItem& e : mine.storage) {
      const std::string what =
          e.type == SAuctionStorageItem::TYPE_ITEM && e.item ? e.item->GetName() : EvIntToStr(e.money);
      AuctionRow(m_pLots, {what, e.description, EvTime(e.limitTime, 0).Format("MM-dd HH:mm")});
      m_rowIds.push_back(e.id);
    }
  } else {
    for (const SAuctionItem& lot : m_list == LIST_SALES ? mine.sales : mine.bids) {
      AuctionRow(m_pLots, {lot.item ? lot.item->GetName() : std::string(), EvIntToStr(lot.bidPrice),
                           m_list == LIST_SALES ? lot.buyerName : lot.ownerName});
      m_rowIds.push_back(lot.id);
    }
  }
  m_pLots->UpdateLayout();
}

uint64_t CUiAuction::SelectedId() const {
  if (!m_pLots || m_pLots->GetSelection().empty()) return 0;
  const int32_t row = m_pLots->GetSelection().front();
  return row >= 0 && static_cast<size_t>(row) < m_rowIds.size() ? m_rowIds[static_cast<size_t>(row)] : 0;
}

bool CUiAuction::Browse(int32_t page) {
  CGameSystemAuction_Clt* auction = FindGsAuctionClt();
  ui::EvUiWidget* name = Field("edtName");
  ui::EvUiWidget* minLevel = Field("edtMinLevel");
  ui::EvUiWidget* maxLevel = Field("edtMaxLevel");
  if (!auction || !name || !minLevel || !maxLevel || page < 0) return false;
  SAuctionCondition condition;
  condition.name = name->getText();
  if (!AuctionLevel(minLevel->getText(), 0, &condition.minLevel) ||
      !AuctionLevel(maxLevel->getText(), 999, &condition.maxLevel))
    return false;
  condition.page = page;
  if (!auction->Browse(condition)) return false;
  m_page = page;
  Refresh();
  return true;
}

void CUiAuction::OnBrowse(ui::EvUiWidget*, ui::SUiEvent*) { Browse(0); }

void CUiAuction::OnPrevious(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_page > 0) Browse(m_page - 1);
}

void CUiAuction::OnNext(ui::EvUiWidget*, ui::SUiEvent*) { Browse(m_page + 1); }

void CUiAuction::OnCancelLot(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameSystemAuction_Clt* auction = FindGsAuctionClt();
  const uint64_t id = SelectedId();
  if (auction && m_list == LIST_SALES && id != 0) auction->CancelSale(id);
}

void CUiAuction::OnGetStored(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameSystemAuction_Clt* auction = FindGsAuctionClt();
  const uint64_t id = SelectedId();
  if (auction && m_list == LIST_STORAGE && id != 0) auction->TakeStored(id);
}

void CUiAuction::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }
