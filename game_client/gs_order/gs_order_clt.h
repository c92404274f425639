// The client's map orders ("order" in [game system]): the player places an
// order with a live preview that follows them on the ground, the release
// request goes to the server, every order the server reports stays in view
// with its node effects, its link actors are drawn in the present pass, and
// order errors are shown in the chat's system channel. While an order is
// being placed every item use is refused ("msg_adjust_order_error").
//
// Failure rule: a short or lying order body (an id or template that is not
// the one announced) is refused with a line and changes nothing; an unknown
// template or order id writes a line and changes nothing. Link actors that
// cannot be made are logged and tried again next frame. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "net_notify.h"
#include "shared/orders/gs_order.h"
#include "ui/ui_game_setting.h"

class CGameUser;
class CItemInstance;
class EV_ActorInstance;
namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
class EvUiSliderV;
struct SUiEvent;
}  // namespace ui

class CGameSystemOrderClt : public CGsOrder, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemOrderClt)

 public:
  enum { ORDER_TIMER = 110, ORDER_TIMER_MS = 500 };
  enum { MSG_ORDER_UPDATE = 1701, MSG_ORDER_RESPONSE = 1702 };
  // Keys of a node's effect handles in its object slots.
  enum { NODE_EFFECT_SLOT = 1, ACTIVE_EFFECT_SLOT = 2 };

  CGameSystemOrderClt();
  ~CGameSystemOrderClt() override;

  using CGsOrder::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override {}
  void OnTimer(int32_t id) override;
  int32_t Query(int32_t, int32_t) override { return -1; }
  COrder* FindOrderInstance(int32_t orderId) override;

  // The shared tables and script; tests give their own templates.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGsOrder::Init(ini); }

  int32_t OnMsgOrderUpdate(ev_base::EvMemPacket* packet);    // 1701
  int32_t OnMsgOrderResponse(ev_base::EvMemPacket* packet);  // 1702

  void OnUseItemOrder(CItemInstance* item, int32_t preview);
  void UseOrderItem(CItemInstance* item, bool preview);
  void UpdatePreview();
  void ConfirmPlacement();
  void CancelPlacement();
  void SetScale(float scale);
  float GetScale() const { return m_fScale; }
  void ShowOrderError(int32_t code);
  void RefreshNodeEffects(COrder* order);
  void RemoveOrder(int32_t orderId);
  void RenderLinks(ev_graph::EvgDevice* device, int32_t pass);

  bool IsPlacing() const { return m_bPlacing; }
  COrder* GetPreview() const { return m_pPreview; }
  int32_t GetPlacingTemplate() const { return m_nPlacingTemplate; }
  size_t CountOrders() const { return m_orders.size(); }
  // The link actors made for an order in view (null entries not yet made).
  const std::map<std::pair<int32_t, int32_t>, EV_ActorInstance*>* GetLinkActors(int32_t orderId) const;

  void OnClickOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClickCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnScaleChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CNetSysEventClient m_Sender;
  // The player and the world's creatures; tests may point them elsewhere.
  std::function<CGameUser*()> m_player;

 protected:
  // The release request: mode, serial, the player's facing and the scale.
  virtual bool SendRelease(uint8_t mode, uint32_t serial, const EvVector3& facing, float scale);

  bool m_bPlacing = false;

 private:
  struct SOrderView {
    std::unique_ptr<COrder> order;
    std::map<std::pair<int32_t, int32_t>, EV_ActorInstance*> links;
  };

  COrder* CreateOrder(int32_t templateId);
  void DeleteOrder(COrder* order, SOrderView* view);
  // Reads an order body into the order; on failure the order is as before.
  bool ReadBody(COrder* order, int32_t orderId, ev_base::EvMemPacket* packet);
  bool BindWidgets();
  void ReleaseWidgets();
  void PlaceLinkActor(EV_ActorInstance* actor, const COrderBase& base, uint32_t a, uint32_t b);
  void EndPlacing();

  std::unordered_map<int32_t, SOrderView> m_orders;
  COrder* m_pPreview = nullptr;  // owned
  int32_t m_nPlacingTemplate = 0;
  uint32_t m_dwPlacingSerial = 0;
  float m_fScale = 1.0f;
  bool m_bSubscribed = false;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pOk = nullptr;
  ui::EvUiWidget* m_pCancel = nullptr;
  ui::EvUiSliderV* m_pSlider = nullptr;
  game_setting::CBindings m_bindings;
};

// The listed order client; null without one.
CGameSystemOrderClt* FindGsOrderClt();
// Whether the player is placing an order (item uses are refused meanwhile).
bool IsOrderPlacing();
// The "order" system's template of an item id; null without one.
COrderBase* FindOrderOfItem(int32_t itemId);
