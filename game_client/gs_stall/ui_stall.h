// The stall windows of the stall client.
//
// CUiStall ("layWorld.frmStall", toggled by the inventory's stall button):
// the player's own stall as the server last refreshed it. An item dragged
// from the bags onto a slot asks for its price and goes on sale; a right
// click on a slot takes its item off; the buttons open or close the stall
// (opening under the shared stall rule; the button names what it does as the
// player's stall state changes), take every item off, set the
// slogan, and show or empty the stall's talk page. The trade history lists
// the sales the server reports.
//
// CUiStallView ("layWorld.frmStallView", opened when the server refreshes
// another player's stall the player asked to see): that stall's items with
// their prices; a click on an item asks for the number to buy and buys it;
// the talk page with a line to write on it.
//
// Failure rule: a request without its item, price or text sends nothing; a
// stall the server has not sent shows empty slots. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiListBox;
class EvUiWidget;
}  // namespace ui
class CGameCreature;
struct SStall;
struct SStallTalkPage;

// What the two stall windows share: the slots and the talk list.
class CUiStallBase : public ui::IUiEventReceiver, public IUiGameWidget {
 public:
  enum { SLOTS = 12 };

  ~CUiStallBase() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetSlot(int i) const { return i >= 0 && i < SLOTS ? m_apSlot[i] : nullptr; }
  ui::EvUiListBox* GetTalkList() const { return m_pTalk; }
  // The stall item id shown in a slot widget; 0 for an empty or other one.
  int32_t StallItemOf(const ui::EvUiWidget* slot) const;

  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);

 protected:
  bool Bind(const char* form);
  ui::EvUiWidget* Hold(const std::string& name);
  void ReleaseWidgets();
  void ShowStall(const SStall& stall);
  void ShowTalk(const SStallTalkPage& page);
  virtual const SStall* Stall() const = 0;

  std::string m_formPath;
  std::vector<ui::EvUiWidget*> m_held;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_apSlot[SLOTS] = {};
  int32_t m_slotItem[SLOTS] = {};
  ui::EvUiListBox* m_pTalk = nullptr;
};

class CUiStall : public CUiStallBase {
  EV_OBJECT_DECLARE(CUiStall)

 public:
  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;

  ui::EvUiListBox* GetHistoryList() const { return m_pHistory; }
  ui::EvUiWidget* GetSloganEdit() const { return m_pSlogan; }
  // One line of the trade history: buyer, seller, item and the values.
  void AddHistory(const std::string& line);

  void OnToggle(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnOpenClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClear(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlogan(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTalk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTalkClear(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPriceEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The player's stall opened or closed: the open button names what it does now.
  void OnStallStateChanged(CGameCreature* creature);

  ~CUiStall() override;

 protected:
  const SStall* Stall() const override;

 private:
  bool m_bSubscribed = false;
  ui::EvUiWidget* m_pSlogan = nullptr;
  ui::EvUiWidget* m_pOpen = nullptr;
  ui::EvUiListBox* m_pHistory = nullptr;
  // The bag item waiting for its price.
  uint32_t m_pendingSerial = 0;
};

class CUiStallView : public CUiStallBase {
  EV_OBJECT_DECLARE(CUiStallView)

 public:
  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;

  uint32_t GetHolder() const { return m_holder; }
  void SetHolder(uint32_t holder) { m_holder = holder; }
  ui::EvUiWidget* GetMessageEdit() const { return m_pMessage; }

  void OnSlotClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCountEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSend(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTalkRefresh(ui::EvUiWidget* sender, ui::SUiEvent* event);

 protected:
  const SStall* Stall() const override;

 private:
  ui::EvUiWidget* m_pHolder = nullptr;
  ui::EvUiWidget* m_pMessage = nullptr;
  uint32_t m_holder = 0;
  // The stall item waiting for its number.
  int32_t m_pendingItem = 0;
};
