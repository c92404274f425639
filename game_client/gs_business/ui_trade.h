// The trade window "layWorld.frmTrade" over the player trade's states:
// while asked, the agree and refuse buttons; while trading, the own offer
// (OFFER buttons "btnOwn0".., items dragged in from the bags, each showing
// its icon; a drag out of one carries kind 11 with the item's serial as the
// button's Param1, and dropped on a bag slot the item leaves the offer),
// the other side's offer ("btnOther0"..), the money typed ("edtMoney", sent
// with "btnMoney"), the other side's money and points ("lbOtherMoney",
// "lbOtherPoints"), and the lock, confirm and cancel buttons. The window
// shows while asked or trading and hides when the trade ends.
//
// Failure rule: a layout without the window's widgets makes Init answer
// false; typed money that is not a plain number sends nothing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
}
class CPlayerTradeClt;

// The amount of a typed money text: false for an empty text, anything but
// digits, or more than the money cap.
bool ParseMoneyText(const std::string& text, uint32_t* amount);

class CUiTrade : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiTrade)

 public:
  enum { OFFER = 6, DRAG_KIND_TRADE = 11 };

  CUiTrade() = default;
  explicit CUiTrade(CPlayerTradeClt* trade) : m_pTrade(trade) {}
  ~CUiTrade() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  // Follows the trade: shown while asked or trading, the offers redrawn.
  void Refresh() override;

  static bool ParseMoney(const std::string& text, uint32_t* amount) { return ParseMoneyText(text, amount); }

  ui::EvUiWidget* GetOwnButton(int index) const { return index >= 0 && index < OFFER ? m_apOwn[index] : nullptr; }
  ui::EvUiWidget* GetOtherButton(int index) const { return index >= 0 && index < OFFER ? m_apOther[index] : nullptr; }
  ui::EvUiWidget* GetMoneyEdit() const { return m_pMoneyEdit; }
  ui::EvUiWidget* GetOtherMoneyLabel() const { return m_pOtherMoney; }
  ui::EvUiWidget* GetAgreeButton() const { return m_pAgree; }
  ui::EvUiWidget* GetLockButton() const { return m_pLock; }

  void OnOwnDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnOwnDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMoneyClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLockClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConfirmClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAgreeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRefuseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ReleaseWidgets();

  CPlayerTradeClt* m_pTrade = nullptr;
  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiWidget* m_apOwn[OFFER] = {};
  ui::EvUiWidget* m_apOther[OFFER] = {};
  ui::EvUiWidget* m_pMoneyEdit = nullptr;
  ui::EvUiWidget* m_pMoneyButton = nullptr;
  ui::EvUiWidget* m_pOtherMoney = nullptr;
  ui::EvUiWidget* m_pOtherPoints = nullptr;
  ui::EvUiWidget* m_pLock = nullptr;
  ui::EvUiWidget* m_pConfirm = nullptr;
  ui::EvUiWidget* m_pCancel = nullptr;
  ui::EvUiWidget* m_pAgree = nullptr;
  ui::EvUiWidget* m_pRefuse = nullptr;
};
