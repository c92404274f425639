// The client's auction system ("auction" in [game system]): the shared
// rules with the limits read from section "auction" of the game
// configuration (the two maxima capped at 2000000000), and the local
// player's auction data kept from the server's update (the system's command
// "s2c_update_auc"), the auction window the server opens at the auction NPC
// (CUiAuction) and the requests it sends.
//
// Failure rule: missing keys keep the built-in limits; an update whose
// record does not read leaves the player's lists as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_auction/gs_auction.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ev_base {
class EvMemPacket;
}

class CUiAuction;

class CGameSystemAuction_Clt : public CGameSystemAuction {
  EV_OBJECT_DECLARE(CGameSystemAuction_Clt)

 public:
  using CGameSystemAuction::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return -1; }

  // The server's update of the player's auction data (a CUserAuction of
  // one kind); false when it does not read.
  bool OnUpdateAuction(ev_base::EvMemPacket* record);
  const CUserAuction& GetUserAuction() const { return m_user; }
  // The command body of "s2c_update_auc": 0, or 1 when it does not read.
  int32_t OnMsgUpdateAuction(ev_base::EvMemPacket* packet);

  // ---- requests; false when nothing was sent ----
  bool Browse(const SAuctionCondition& condition);
  // A lot of the player's own, by its id.
  bool CancelSale(uint64_t lotId);
  // What the storage entry holds, by its id.
  bool TakeStored(uint64_t storageId);

  // ---- the server's events ----
  void Event_ViewAuction(uint32_t npc);
  void Event_ViewStorage(uint32_t npc);

  CUiAuction* GetWindow() const { return m_pWindow.get(); }
  CNetSysEventClient m_Sender;

  CGameSystemAuction_Clt();
  ~CGameSystemAuction_Clt() override;

 private:
  bool SendId(const EvEvent* ev, uint64_t id);

  CUserAuction m_user;
  std::unique_ptr<CUiAuction> m_pWindow;
};

// The listed auction client, or null.
CGameSystemAuction_Clt* FindGsAuctionClt();

// The auction window ("layWorld.frmAuction"), opened by the server at the
// auction NPC ("EV_S2C_UserViewAuction") or at its storage
// ("EV_S2C_UserViewStorageItem"). Its browse, page-forward and page-back
// buttons send the browse condition (name, level range, page); its list
// shows the player's own lots, the lots the player bid on or the storage
// of what the player is owed, as the server's "s2c_update_auc" last told
// them; a lot of the player's own is cancelled and a storage entry taken
// from the list.
//
// Failure rule: a button without its selection, or a level that is no
// number, sends nothing. Main thread only.
namespace ui {
class EvUiComboBox;
class EvUiListBox;
class EvUiWidget;
}  // namespace ui

class CUiAuction : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiAuction)

 public:
  enum EList { LIST_SALES, LIST_BIDS, LIST_STORAGE, LISTS };

  CUiAuction();
  ~CUiAuction() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void ShowList(int list);
  int GetList() const { return m_list; }
  int32_t GetPage() const { return m_page; }
  ui::EvUiListBox* GetLotList() const { return m_pLots; }
  // A field of the browse condition by its name under the window.
  ui::EvUiWidget* Field(const std::string& name) const;

  void OnBrowse(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPrevious(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNext(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnListChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelLot(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGetStored(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  ui::EvUiWidget* Hold(const std::string& name);
  void ReleaseWidgets();
  // Sends the browse condition of the fields with the page; false when a
  // field does not read.
  bool Browse(int32_t page);
  uint64_t SelectedId() const;

  std::vector<ui::EvUiWidget*> m_held;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiComboBox* m_pListBox = nullptr;
  ui::EvUiListBox* m_pLots = nullptr;
  int m_list = LIST_SALES;
  int32_t m_page = 0;
  // The id of each row of the list shown.
  std::vector<uint64_t> m_rowIds;
};
