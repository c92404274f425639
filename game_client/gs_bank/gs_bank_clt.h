// The client's warehouse system ("bank" in [game system]): the warehouse
// window "layWorld.frmBank" (its 4 x 6 grid and money) and the extra-bag
// window "layWorld.frmBankBag" (2 x 6), the handlers of the server's
// warehouse events, which keep the local player's warehouse, and the two
// requests with the checks the client makes before it sends them. The
// warehouse's "btnSaveMoney" and "btnTakeMoney" open the world layer's
// money input bound to a deposit or a withdrawal (its confirmation sends
// the amount); "btnExtraBag0".. choose the extra bag the extra-bag window
// shows.
//
// Failure rule: an item record that does not read or names a slot the
// warehouse lacks changes nothing; a refused request shows its notice in
// the chat's system channel and sends nothing. Main thread only.
#pragma once

#include <cstdint>

#include "net_notify.h"
#include "shared/gs_bank/gs_bank.h"
#include "shared/gs_item/item_bags.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
}
class CItemBank;
class CItemInstance;

class CGsBankClt : public CGsBank, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGsBankClt)

 public:
  enum { ROWS = 4, COLUMNS = 6, EXTRA_ROWS = 2, EXTRA_BAGS = 2, CONTAINER_BAGS = 0, CONTAINER_BANK = 1,
         MONEY_LIMIT = 1999999999 };

  CGsBankClt();
  ~CGsBankClt() override;

  using CGsBank::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }

  // The warehouse position of a slot widget of the main grid ({0, row,
  // column}) or of the extra bag's grid ({shown bag + 1, row, column});
  // {-1, -1, -1} for another widget.
  SItemPos GetSlotPos(const ui::EvUiWidget* widget) const;
  ui::EvUiWidget* GetSlotButton(int row, int column) const;
  ui::EvUiWidget* GetExtraSlotButton(int row, int column) const;
  void SetShownExtraBag(int index) { m_nShownExtraBag = index; }
  int GetShownExtraBag() const { return m_nShownExtraBag; }
  // Shows the extra bag of the index (warehouse bag index + 1) in the
  // extra-bag window; false (the window hidden) when the warehouse lacks it.
  bool ChooseExtraBag(int index);
  bool IsExtraBagShown() const;
  // The money input for a deposit (true) or a withdrawal.
  void OpenMoneyDialog(bool deposit);
  // Whether the money input is open for the warehouse.
  bool IsMoneyDialogShown() const;
  bool IsMoneyDialogDeposit() const { return m_bMoneyDeposit; }
  bool IsShown() const;
  void Show();
  void Hide();
  void Refresh();

  // Asks to move an item between the bags (container 0) and the warehouse
  // (container 1); a target of -1, -1, -1 leaves the slot to the server.
  bool RequestMoveItem(int fromContainer, const SItemPos& from, int toContainer, const SItemPos& to);
  // A deposit (true) or withdrawal of money.
  bool RequestMoney(bool deposit, uint32_t amount);

  // ---- the server's notifications ----
  void Event_BankData(ev_base::EvMemPacket* record, uint32_t open);
  void Event_BankItemUpdate(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_BankItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                  int32_t column2);
  void Event_BankItemRemoved(int32_t bag, int32_t row, int32_t column);
  void Event_BankItemAdded(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_BankMoneyUpdated(uint32_t money);

  // ---- widgets ----
  void OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The window hidden from outside (Escape, the NPC left behind): its
  // extra bag and money input go with it.
  void OnFrameHidden(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSaveMoneyClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTakeMoneyClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnExtraBagClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The money input's confirmation: asks for the move of the amount typed.
  void OnMoneyConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  ui::EvUiWidget* GetExtraBagButton(int index) const {
    return index >= 0 && index < EXTRA_BAGS ? m_apExtraBag[index] : nullptr;
  }

  CNetSysEventClient m_Sender;

 private:
  CItemBank* Bank() const;
  CItemInstance* ReadItem(ev_base::EvMemPacket* record);
  void ReleaseWidgets();

  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_pExtraFrame;
  ui::EvUiWidget* m_pMoney;
  ui::EvUiWidget* m_pClose;
  ui::EvUiWidget* m_apSlot[ROWS][COLUMNS];
  ui::EvUiWidget* m_apExtraSlot[EXTRA_ROWS][COLUMNS];
  ui::EvUiWidget* m_apExtraBag[EXTRA_BAGS] = {};
  ui::EvUiWidget* m_pSaveMoney = nullptr;
  ui::EvUiWidget* m_pTakeMoney = nullptr;
  bool m_bMoneyDeposit = true;
  int m_nShownExtraBag;
};

// The "bank" system as the client's; null when the client has none.
CGsBankClt* FindGsBankClt();
