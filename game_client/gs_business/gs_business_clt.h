// The client's shop system ("business" in [game system]): the shared NPC
// shops with the NPC shop window. The server opens the window with
// "s2c_open_npc_shop" (or its limited-stock twin, or "s2c_open_sale_ui" in
// sell mode); a click on goods asks to buy them with "c2s_buy_items" (goods
// that do not stack need a free bag slot of their kind first, else the bags'
// refusal text goes to chat; the price must be in the free money, else
// "MSG_GOLD_NOTENOUGH" goes to chat), and in
// sell mode a right click on a bag item ("cev_item_r_clicked") offers it with
// "c2s_sale_items". The window shows the goods of the NPC's shop at the
// shop's prices.
// The point shop: OpenPointShop asks whether it is open
// ("c2s_point_shop_query_open"); "s2c_point_shop_open" opens the window and
// asks for the goods ("Ev_PShop_Open_Req": NPC object id or 0, shop index,
// goods type or 0) and the points ("c2s_point_shop_query_point"). The goods
// come in "Ev_PShop_Open_Rep" (NPC, shop index, count, the goods' short
// forms), the points in "s2c_point_shop_get_point" (points, bound points),
// later changes of goods and the shop's discount in "EV_pShop_Sync_Info"
// (discount, u32 count and the goods), each change told locally with
// "Ev_PShop_Goods_Upt" (goods index, on listing, current count, sale count).
//
// Failure rule: an unknown NPC table id, goods whose template is unknown or a
// request while no shop is open change nothing but one info line; the
// handlers never fail. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gs_business/business_rule_clt.h"
#include "gs_business/trade_clt.h"
#include "gs_business/ui_point_shop.h"
#include "gs_business/ui_trade.h"
#include "net_notify.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_business/gs_business.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
}
class CItemInstance;


// The NPC shop window "layWorld.frmNpcShop": GOODS goods buttons, the sell
// mode button and the close button.
class CUiNpcShop : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiNpcShop)

 public:
  enum { GOODS = 12 };

  CUiNpcShop();
  ~CUiNpcShop() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Refresh() override;

  // Fills the window with the shop's goods; false (nothing shown) for a
  // shop the table lacks.
  bool Open(const SNpcShop* shop, uint32_t npcObjectId, bool sellMode);
  void Close();
  bool IsSellMode() const { return m_bSellMode; }
  void SetSellMode(bool on);
  uint32_t GetNpcObjectId() const { return m_dwNpcObjectId; }
  const SNpcShop* GetShop() const { return m_pShop; }
  // The goods shown at the index (null past the goods) and its price.
  CItemInstance* GetGoodsItem(int index) const;
  uint32_t GetGoodsPrice(int index) const;
  ui::EvUiWidget* GetGoodsButton(int index) const { return index >= 0 && index < GOODS ? m_apGoods[index] : nullptr; }
  ui::EvUiWidget* GetSellButton() const { return m_pSellButton; }

  // Asks to buy one of the goods at the index; false when nothing was sent.
  bool Buy(int index);

  void OnGoodsClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGoodsHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSellClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ClearGoods();
  void ReleaseWidgets();
  int IndexOf(const ui::EvUiWidget* button) const;

  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_apGoods[GOODS];
  ui::EvUiWidget* m_pSellButton;
  ui::EvUiWidget* m_pCloseButton;
  const SNpcShop* m_pShop;
  uint32_t m_dwNpcObjectId;
  bool m_bSellMode;
  std::vector<CItemInstance*> m_goods;  // owned, one per goods entry shown
  CBusinessRuleClt m_rule;
};

class CGameSystemBusinessClt : public CGameSystemBusiness {
  EV_OBJECT_DECLARE(CGameSystemBusinessClt)

 public:
  CGameSystemBusinessClt();
  ~CGameSystemBusinessClt() override;

  using CGameSystemBusiness::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }
  // While the shop window is open in sell mode.
  bool IsSelling() override;
  uint32_t GetSellPrice(CItemInstance* item) override;
  // The shared start-up (the shop table); tests give their own.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGameSystemBusiness::Init(ini); }

  // Offers a bag item to the open shop; false when nothing was sent.
  bool Sell(CItemInstance* item);
  // Asks the server whether the point shop is open (it opens on the answer).
  bool OpenPointShop();
  bool GetPointGoods(int32_t index, SPointGoods* out) override;
  // Reads a list of point goods: false (the list left empty, a line) when
  // the count does not match the records or one does not read.
  static bool ReadPointGoods(ev_base::EvMemPacket* packet, uint32_t count, std::vector<SPointGoods>& out);

  // ---- the server's notifications ----
  void Event_OpenNpcShop(uint32_t npcTableId, uint32_t npcObjectId, ev_base::EvMemPacket* limited);
  void Event_OpenNpcLimitShop(uint32_t npcTableId, uint32_t npcObjectId, ev_base::EvMemPacket* limited);
  void Event_OpenSaleUi(uint32_t npcTableId, uint32_t npcObjectId);
  void Event_PointShopOpen();
  void Event_PointShopGetPoint(int32_t points, int32_t boundPoints);
  void Event_PShopOpenRep(uint32_t npcObjectId, uint32_t shopIndex, uint32_t count, ev_base::EvMemPacket* goods);
  void Event_PShopSyncInfo(float discount, ev_base::EvMemPacket* goods);
  void Event_RequestTrade(uint32_t from) { m_trade.OnRequest(from); }
  void Event_BeginTrade(uint32_t partner) { m_trade.OnBegin(partner); }
  void Event_ChangeTradeMoney(uint32_t amount) { m_trade.OnOtherMoney(amount); }
  void Event_ChangeTradePoint(uint32_t points) { m_trade.OnOtherPoints(points); }
  void Event_AddTradeItem(ev_base::EvMemPacket* record) { m_trade.OnAddItem(record); }
  void Event_DelTradeItem(uint32_t serial) { m_trade.OnDeleteItem(serial); }
  void Event_LockTrade() { m_trade.OnLock(true, true); }
  void Event_OtherLockTrade() { m_trade.OnLock(false, true); }
  void Event_UnlockTrade() { m_trade.OnLock(true, false); }
  void Event_OtherUnlockTrade() { m_trade.OnLock(false, false); }
  void Event_CancelTrade() { m_trade.OnCancel(); }
  void Event_FinishTrade() { m_trade.OnFinish(); }
  // ---- listeners ----
  void OnItemRClicked(void* item, void* handled);
  // An item dragged out of the trade window leaves the own offer.
  void OnEraseTradeItem(uint32_t serial) { m_trade.DeleteItem(serial); }

  CUiNpcShop* GetUiNpcShop() const { return m_pUiNpcShop; }
  CUiPointShop* GetUiPointShop() const { return m_pUiPointShop; }
  CUiTrade* GetUiTrade() const { return m_pUiTrade; }
  CPlayerTradeClt& GetTrade() { return m_trade; }

  CNetSysEventClient m_Sender;

 private:
  void OpenShop(uint32_t npcTableId, uint32_t npcObjectId, bool sellMode);

  CUiNpcShop* m_pUiNpcShop;
  CUiPointShop* m_pUiPointShop;
  CUiTrade* m_pUiTrade;
  CBusinessRuleClt m_rule;
  CPlayerTradeClt m_trade;
  bool m_bSubscribed;
};

// The "business" system as the client's; null when the client has none.
CGameSystemBusinessClt* FindGsBusinessClt();
