#include "gs_business/gs_business_clt.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/item_class.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_button.h"
#include "ui/ui_main.h"

namespace {

const EvClassHandlerEntry kBusinessHandlers[] = {
    {&g_evS2COpenNpcShop, EV_HANDLER(&CGameSystemBusinessClt::Event_OpenNpcShop)},
    {&g_evS2COpenNpcLimitShop, EV_HANDLER(&CGameSystemBusinessClt::Event_OpenNpcLimitShop)},
    {&g_evS2COpenSaleUi, EV_HANDLER(&CGameSystemBusinessClt::Event_OpenSaleUi)},
    {&g_evS2CPointShopOpen, EV_HANDLER(&CGameSystemBusinessClt::Event_PointShopOpen)},
    {&g_evS2CPointShopGetPoint, EV_HANDLER(&CGameSystemBusinessClt::Event_PointShopGetPoint)},
    {&g_evPShopOpenRep, EV_HANDLER(&CGameSystemBusinessClt::Event_PShopOpenRep)},
    {&g_evPShopSyncInfo, EV_HANDLER(&CGameSystemBusinessClt::Event_PShopSyncInfo)},
    {&g_evS2CRequestTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_RequestTrade)},
    {&g_evS2CBeginTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_BeginTrade)},
    {&g_evS2CChangeTradeMoney, EV_HANDLER(&CGameSystemBusinessClt::Event_ChangeTradeMoney)},
    {&g_evS2CChangeTradePoint, EV_HANDLER(&CGameSystemBusinessClt::Event_ChangeTradePoint)},
    {&g_evS2CAddTradeItem, EV_HANDLER(&CGameSystemBusinessClt::Event_AddTradeItem)},
    {&g_evS2CDelTradeItem, EV_HANDLER(&CGameSystemBusinessClt::Event_DelTradeItem)},
    {&g_evS2CLockTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_LockTrade)},
    {&g_evS2COtherLockTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_OtherLockTrade)},
    {&g_evS2CUnlockTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_UnlockTrade)},
    {&g_evS2COtherUnlockTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_OtherUnlockTrade)},
    {&g_evS2CCancelTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_CancelTrade)},
    {&g_evS2CFinishTrade, EV_HANDLER(&CGameSystemBusinessClt::Event_FinishTrade)},
    {nullptr, EvEventHandler()},
};

const char kFrame[] = "layWorld.frmNpcShop";

}  // namespace

EV_OBJECT_IMPLEMENT(CUiNpcShop, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameSystemBusinessClt, CGameSystemBusiness, 0, kBusinessHandlers)

CGsItem* CBusinessRuleClt::GetItemSystem() { return GetGsItemClt(); }

// ---- the shop window ----

CUiNpcShop::CUiNpcShop()
    : m_pFrame(nullptr),
      m_pSellButton(nullptr),
      m_pCloseButton(nullptr),
      m_pShop(nullptr),
      m_dwNpcObjectId(0),
      m_bSellMode(false) {
  for (ui::EvUiWidget*& button : m_apGoods) button = nullptr;
}

CUiNpcShop::~CUiNpcShop() {
  ClearGoods();
  ReleaseWidgets();
}

void CUiNpcShop::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** widget : {&m_pFrame, &m_pSellButton, &m_pCloseButton}) {
    if (*widget && alive) (*widget)->Release();
    *widget = nullptr;
  }
  for (ui::EvUiWidget*& button : m_apGoods) {
    if (button && alive) button->Release();
    button = nullptr;
  }
}

bool CUiNpcShop::Init() {
  ReleaseWidgets();
  if (!UiFindWidget(kFrame, &m_pFrame)) return false;
  const std::string base = std::string(kFrame) + ".";
  for (int i = 0; i < GOODS; ++i) {
    if (!UiFindWidget((base + "btnGoods" + std::to_string(i)).c_str(), &m_apGoods[i])) return false;
    m_apGoods[i]->m_OnLClick.Add(ui::UiHandler(&CUiNpcShop::OnGoodsClick, this));
    m_apGoods[i]->m_OnHint.Add(ui::UiHandler(&CUiNpcShop::OnGoodsHint, this));
  }
  if (!UiFindWidget((base + "btnSell").c_str(), &m_pSellButton)) return false;
  m_pSellButton->m_OnLClick.Add(ui::UiHandler(&CUiNpcShop::OnSellClick, this));
  if (!UiFindWidget((base + "btnClose").c_str(), &m_pCloseButton)) return false;
  m_pCloseButton->m_OnLClick.Add(ui::UiHandler(&CUiNpcShop::OnCloseClick, this));
  // Escape closes it, and it closes when the player leaves the NPC.
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  m_pFrame->Hide();
  return true;
}

void CUiNpcShop::Show() {
  if (m_pFrame) m_pFrame->ShowAndFocus();
}

void CUiNpcShop::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}

bool CUiNpcShop::IsVisible() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiNpcShop::ClearGoods() {
  for (CItemInstance*& item : m_goods) m_rule.DestroyItem(item);
  m_goods.clear();
}

bool CUiNpcShop::Open(const SNpcShop* shop, uint32_t npcObjectId, bool sellMode) {
  if (!shop) return false;
  ClearGoods();
  m_pShop = shop;
  m_dwNpcObjectId = npcObjectId;
  for (const SShopGoodsEntry& entry : shop->goodsList) {
    if (static_cast<int>(m_goods.size()) >= GOODS) break;
    CItemInstance* item = m_rule.CreateShopItem(entry);
    if (item) m_goods.push_back(item);
  }
  Refresh();
  SetSellMode(sellMode);
  Show();
  return true;
}

void CUiNpcShop::Close() {
  Hide();
  ClearGoods();
  m_pShop = nullptr;
  m_dwNpcObjectId = 0;
  m_bSellMode = false;
}

void CUiNpcShop::SetSellMode(bool on) {
  m_bSellMode = on;
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(m_pSellButton)) check->SetChecked(on);
}

void CUiNpcShop::Refresh() {
  for (int i = 0; i < GOODS; ++i) {
    ui::EvUiWidget* button = m_apGoods[i];
    if (!button) continue;
    CItemInstance* item = GetGoodsItem(i);
    if (item) {
      UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
      button->ModifyFlag(ui::UIFLAG_HINT, 0);
    } else {
      button->SetForegroundImageObject(nullptr);
      button->ModifyFlag(0, ui::UIFLAG_HINT);
    }
  }
}

CItemInstance* CUiNpcShop::GetGoodsItem(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_goods.size() ? m_goods[static_cast<size_t>(index)] : nullptr;
}

uint32_t CUiNpcShop::GetGoodsPrice(int index) const {
  CItemInstance* item = GetGoodsItem(index);
  if (!item || !m_pShop) return 0;
  return const_cast<CBusinessRuleClt&>(m_rule).GetBuyPrice(item, m_pShop->saleAgio);
}

int CUiNpcShop::IndexOf(const ui::EvUiWidget* button) const {
  for (int i = 0; i < GOODS; ++i)
    if (button && m_apGoods[i] == button) return i;
  return -1;
}

bool CUiNpcShop::Buy(int index) {
  CItemInstance* item = GetGoodsItem(index);
  CGameSystemBusinessClt* system = FindGsBusinessClt();
  if (!item || !system || !IsVisible()) {
    if (ev_base::EvLog* log = RootLog()) log->Info("business: no goods %d to buy\n", index);
    return false;
  }
  // Goods that do not stack need a free slot of their kind (a task item in
  // the task bags); the bags' own refusal text warns instead of a request
  // the server would refuse.
  const CItemClass* cls = item->GetItemClass();
  const bool task = cls && cls->m_bTaskItem;
  if (cls && cls->m_MaxCount <= 1 && !CBusinessRule::HasFreeSlotsFor(GetUser(), 1, 0, !task, task)) {
    ChatSystemMessage(LanFind("MSG_ITEM_FULL"), 18, CHANNEL_SYSTEM, nullptr, nullptr);
    return false;
  }
  // The shop takes its price from the free (unbound) money: a purse that
  // cannot pay is told so here rather than by the server's refusal.
  if (!CBusinessRule::HasMoney(GetUser(), GetGoodsPrice(index))) {
    ChatSystemMessage(LanFind("MSG_GOLD_NOTENOUGH"), 18, CHANNEL_SYSTEM, nullptr, nullptr);
    return false;
  }
  system->ProcessRemoteEvent5(0, &g_evC2SBuyItems, EvArg('d', m_dwNpcObjectId), EvArg('b', 0), EvArg('i', index),
                              EvArg('d', static_cast<uint32_t>(item->m_ItemId)), EvArg('i', 1));
  return true;
}

void CUiNpcShop::OnGoodsClick(ui::EvUiWidget* sender, ui::SUiEvent*) { Buy(IndexOf(sender)); }

void CUiNpcShop::OnGoodsHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int index = IndexOf(sender);
  CItemInstance* item = GetGoodsItem(index);
  CGsItemClt* items = GetGsItemClt();
  const uint32_t price = GetGoodsPrice(index);
  if (item && items) items->ShowItemHintOn(sender, item, &price);
}

void CUiNpcShop::OnSellClick(ui::EvUiWidget*, ui::SUiEvent*) { SetSellMode(!m_bSellMode); }

void CUiNpcShop::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Close(); }

// ---- the system ----

CGameSystemBusinessClt::CGameSystemBusinessClt()
    : m_Sender(this),
      m_pUiNpcShop(nullptr),
      m_pUiPointShop(nullptr),
      m_pUiTrade(nullptr),
      m_trade(this),
      m_bSubscribed(false) {
  m_pRemoteSender = &m_Sender;
  m_trade.SetChangedCallback([this] {
    if (m_pUiTrade) m_pUiTrade->Refresh();
  });
}

CGameSystemBusinessClt::~CGameSystemBusinessClt() {
  m_pRemoteSender = nullptr;
  FreeAllSubscriptions(this);
  delete m_pUiNpcShop;
  m_pUiNpcShop = nullptr;
  delete m_pUiPointShop;
  m_pUiPointShop = nullptr;
  m_trade.SetChangedCallback(nullptr);
  delete m_pUiTrade;
  m_pUiTrade = nullptr;
}

bool CGameSystemBusinessClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  delete m_pUiNpcShop;
  m_pUiNpcShop = new CUiNpcShop();
  if (!m_pUiNpcShop->Init()) return false;
  delete m_pUiPointShop;
  m_pUiPointShop = new CUiPointShop();
  if (!m_pUiPointShop->Init()) return false;
  delete m_pUiTrade;
  m_pUiTrade = new CUiTrade(&m_trade);
  if (!m_pUiTrade->Init()) return false;
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCevItemRClicked, this, EV_HANDLER(&CGameSystemBusinessClt::OnItemRClicked));
      events->Subscribe(&g_evC2CEraseTradeItem, this, EV_HANDLER(&CGameSystemBusinessClt::OnEraseTradeItem));
      m_bSubscribed = true;
    }
  }
  return true;
}

void CGameSystemBusinessClt::Exit() {
  if (m_pUiNpcShop) m_pUiNpcShop->Close();
}

bool CGameSystemBusinessClt::IsSelling() {
  return m_pUiNpcShop && m_pUiNpcShop->IsVisible() && m_pUiNpcShop->IsSellMode();
}

uint32_t CGameSystemBusinessClt::GetSellPrice(CItemInstance* item) { return item ? m_rule.GetSellPrice(item) : 0; }

void CGameSystemBusinessClt::OpenShop(uint32_t npcTableId, uint32_t npcObjectId, bool sellMode) {
  const SNpcShop* shop = FindNpcShop(static_cast<int32_t>(npcTableId));
  if (!shop || !m_pUiNpcShop) {
    if (ev_base::EvLog* log = RootLog()) log->Info("business: NPC %u has no shop\n", npcTableId);
    return;
  }
  m_pUiNpcShop->Open(shop, npcObjectId, sellMode);
}

void CGameSystemBusinessClt::Event_OpenNpcShop(uint32_t npcTableId, uint32_t npcObjectId, ev_base::EvMemPacket*) {
  OpenShop(npcTableId, npcObjectId, false);
}

void CGameSystemBusinessClt::Event_OpenNpcLimitShop(uint32_t npcTableId, uint32_t npcObjectId,
                                                    ev_base::EvMemPacket*) {
  OpenShop(npcTableId, npcObjectId, false);
}

void CGameSystemBusinessClt::Event_OpenSaleUi(uint32_t npcTableId, uint32_t npcObjectId) {
  OpenShop(npcTableId, npcObjectId, true);
}

bool CGameSystemBusinessClt::Sell(CItemInstance* item) {
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  if (!item || !IsSelling() || !bags || bags->GetItemBySerial(item->m_Serial) != item) return false;
  if (!bags->CanSellItem(item)) return false;
  ProcessRemoteEvent3(0, &g_evC2SSaleItems, EvArg('d', m_pUiNpcShop->GetNpcObjectId()), EvArg('d', item->m_Serial),
                      EvArg('i', 0));
  return true;
}

void CGameSystemBusinessClt::OnItemRClicked(void* item, void* handled) {
  if (!IsSelling()) return;
  Sell(static_cast<CItemInstance*>(item));
  // In sell mode a right click sells or does nothing; it never uses the item.
  if (handled) *static_cast<uint8_t*>(handled) = 1;
}

// ---- the point shop ----

namespace {
// More goods than any shop lists: a count above it is a lie, not a list.
const uint32_t kMaxPointGoods = 4096;
}  // namespace

bool CGameSystemBusinessClt::OpenPointShop() { return ProcessRemoteEvent0(0, &g_evC2SPointShopQueryOpen); }

void CGameSystemBusinessClt::Event_PointShopOpen() {
  if (m_pointShops.empty()) m_pointShops.emplace_back(0);
  m_pointShops[0].SetSwitch(true);
  if (m_pUiPointShop) m_pUiPointShop->Open();
  ProcessRemoteEvent3(0, &g_evPShopOpenReq, EvArg('d', 0u), EvArg('d', static_cast<uint32_t>(m_pointShops[0].index)),
                      EvArg('d', 0u));
  ProcessRemoteEvent0(0, &g_evC2SPointShopQueryPoint);
}

void CGameSystemBusinessClt::Event_PointShopGetPoint(int32_t points, int32_t boundPoints) {
  if (m_pUiPointShop) m_pUiPointShop->SetPoints(points, boundPoints);
}

bool CGameSystemBusinessClt::ReadPointGoods(ev_base::EvMemPacket* packet, uint32_t count,
                                            std::vector<SPointGoods>& out) {
  out.clear();
  ev_base::EvLog* log = RootLog();
  if (!packet || count > kMaxPointGoods) {
    if (log) log->Error("business: point goods list of %u refused\n", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    SPointGoods goods;
    goods.Serialize(*packet);
    if (packet->IsError()) break;
    out.push_back(goods);
  }
  if (packet->IsError() || packet->GetBytePosition() != packet->GetByteLimit()) {
    if (log) log->Error("business: point goods list of %u does not read\n", count);
    out.clear();
    return false;
  }
  return true;
}

void CGameSystemBusinessClt::Event_PShopOpenRep(uint32_t, uint32_t shopIndex, uint32_t count,
                                                ev_base::EvMemPacket* packet) {
  if (packet) packet->BeginRead();
  std::vector<SPointGoods> goods;
  ReadPointGoods(packet, count, goods);
  if (m_pointShops.empty()) m_pointShops.emplace_back(static_cast<int32_t>(shopIndex));
  m_pointShops[0].index = static_cast<int32_t>(shopIndex);
  m_pointShops[0].goods.clear();
  for (const SPointGoods& g : goods) m_pointShops[0].goods.push_back(g.index);
  m_pointGoods = goods;
  SortBySortTag();
  m_hotPointGoods.clear();
  for (const SPointGoods& g : m_pointGoods)
    if (g.IsHot()) m_hotPointGoods.push_back(g);
  SortByHotRate();
  if (m_pUiPointShop) m_pUiPointShop->SetGoods(m_pointGoods);
}

void CGameSystemBusinessClt::Event_PShopSyncInfo(float discount, ev_base::EvMemPacket* packet) {
  uint32_t count = 0;
  if (packet) {
    packet->BeginRead();
    packet->SerializeValue(count);
  }
  std::vector<SPointGoods> changed;
  if (!packet || packet->IsError() || !ReadPointGoods(packet, count, changed)) return;
  if (!m_pointShops.empty()) SetPointShopAgio(discount, 0);
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  for (const SPointGoods& goods : changed) {
    bool known = false;
    for (SPointGoods& listed : m_pointGoods)
      if (listed.index == goods.index) listed = goods, known = true;
    if (!known) {
      if (ev_base::EvLog* log = RootLog()) log->Info("business: unknown point goods %d\n", goods.index);
      continue;
    }
    if (m_pUiPointShop) m_pUiPointShop->UpdateGoods(goods);
    if (events)
      events->BroadcastEvent4(&g_evPShopGoodsUpt, EvArg('d', static_cast<uint32_t>(goods.index)),
                              EvArg('b', goods.onListing ? 1 : 0), EvArg('d', static_cast<uint32_t>(goods.currentCount)),
                              EvArg('d', static_cast<uint32_t>(goods.saleCount)));
  }
}

bool CGameSystemBusinessClt::GetPointGoods(int32_t index, SPointGoods* out) {
  for (const SPointGoods& goods : m_pointGoods)
    if (goods.index == index) {
      if (out) *out = goods;
      return true;
    }
  return false;
}

CGameSystemBusinessClt* FindGsBusinessClt() {
  return FindGameSystemAs<CGameSystemBusinessClt>("business");
}
