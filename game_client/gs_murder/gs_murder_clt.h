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
#include "ui/ui_game_widget.h"

namespace ev_base {
class EvMemPacket;
}

class CGsMurderClt;

// The contract window: the contract item's serial that the inventory sets
// before Show, and the application it sends.
class CUiMurder : public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiMurder)

 public:
  explicit CUiMurder(CGsMurderClt* owner = nullptr);

  using IUiGameWidget::Init;
  bool Init() override { return true; }
  void Show() override { m_bVisible = true; }
  void Hide() override { m_bVisible = false; }
  bool IsVisible() const override { return m_bVisible; }

  // Sends "cev_murder_apply" with the held item serial; without a reward or
  // without a target name it shows why in the chat and sends nothing.
  bool Apply(const std::string& target, int32_t money, int32_t points, uint8_t flag);

  uint32_t m_dwItemSerial;

 private:
  CGsMurderClt* m_pOwner;
  bool m_bVisible;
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
