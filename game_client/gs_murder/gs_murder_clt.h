// The client's murder-contract system ("murder" in [game system]): keeps the
// contracts the server announces, shows the end notice, clears the local
// user's contract mark when a contract on the user ends, and owns the
// contract window that a contract item opens.
//
// Failure rule: an announced record that does not read is logged and
// dropped; an end naming a contract the client never saw still shows its
// notice. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "net_notify.h"
#include "shared/gs_murder/gs_murder.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_money.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
}

class CGsMurderClt;

// The contract window ("layWorld.frmMurder"): the target's name, the money
// reward (gold, silver, copper), the point reward and the window's flag; the
// contract item's serial is set before Show. The apply button sends the
// application and closes the window; Escape and the close button hide it.
//
// Failure rule: a layout without one of its widgets makes Init answer false
// (the path is logged); a window that never bound still takes Show, Hide and
// Apply, so the item use and the requests work without a screen.
class CUiMurder : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiMurder)

 public:
  explicit CUiMurder(CGsMurderClt* owner = nullptr);
  ~CUiMurder() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Uninit();
  // Clears the fields and shows the window with the focus on the target.
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // Sends "cev_murder_apply" with the held item serial; without a reward or
  // without a target name it shows why in the chat and sends nothing.
  bool Apply(const std::string& target, int32_t money, int32_t points, uint8_t flag);
  // The apply button: the fields read and applied; the window closes when
  // the application left.
  bool ApplyFromFields();

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetTarget() const { return m_pTarget; }
  ui::EvUiWidget* GetPoints() const { return m_pPoints; }
  ui::EvUiWidget* GetFlag() const { return m_pFlag; }
  ui::EvUiWidget* GetApply() const { return m_pApply; }
  ui::EvUiWidget* GetCancel() const { return m_pCancel; }
  EvUiMoney& GetMoney() { return m_money; }

  void OnApplyClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  uint32_t m_dwItemSerial;

 private:
  CGsMurderClt* m_pOwner;
  bool m_bVisible;
  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_pTarget;
  ui::EvUiWidget* m_pPoints;
  ui::EvUiWidget* m_pFlag;
  ui::EvUiWidget* m_pApply;
  ui::EvUiWidget* m_pCancel;
  EvUiMoney m_money;
};

class CGsMurderClt : public CGsMurder {
  EV_OBJECT_DECLARE(CGsMurderClt)

 public:
  CGsMurderClt();
  ~CGsMurderClt() override;

  using CGsMurder::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  void Exit() override;

  CUiMurder* GetMurderWindow() { return &m_uiMurder; }
  // The window given the item's serial and shown.
  void ShowMurderWindow(uint32_t serial);

  // ---- the server's notifications ----
  void Event_MurderBegin(ev_base::EvMemPacket* packet);
  void Event_MurderEnd(const int64_t* id, const char* first, const char* target);

  CNetSysEventClient m_Sender;

 private:
  CUiMurder m_uiMurder;
};

// The "murder" system as the client's; null when the client has none.
CGsMurderClt* GetGsMurderClt();
