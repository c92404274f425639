// The client's battle system ("battle" in [game system]): the handlers of
// the server's duel and PK-mode notices, the invitation box that answers
// another player's duel invitation with "cev_duel_response", the duel
// invitation and next-PK-mode requests, and the duel countdown that keeps
// items and skills back while a duel is about to start.
//
// The countdown starts at DUEL_COUNTDOWN_MS (3 seconds) when a duel of the
// local player begins, runs down in Update and is 0 at other times.
//
// Failure rule: a notice naming creatures the client does not know changes
// nothing but what it can; a PK mode outside 0..4 is logged and ignored; a
// refused request shows its reason in the chat's system channel and sends
// nothing. Main thread only.
#pragma once

#include <cstdint>

#include "net_notify.h"
#include "shared/gs_battle/gs_battle.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiMessageBox;
class EvUiWidget;
}  // namespace ui

class CGsBattleClt : public CGsBattle, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGsBattleClt)

 public:
  enum { DUEL_COUNTDOWN_MS = 3000 };

  CGsBattleClt();
  ~CGsBattleClt() override;

  using CGsBattle::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;

  // Sends "cev_duel_invite" for the target when CanDuel allows it.
  bool RequestDuel(CGameCreature* target);
  // Sends "cev_pkmode_change" with the mode after the user's (4 wraps to 0).
  bool RequestNextPkMode();
  // The answer to the invitation on show; false when none waits.
  bool AnswerInvitation(bool accept);
  uint32_t GetInviterId() const { return m_dwInviterId; }
  ui::EvUiMessageBox* GetInvitationBox() const { return m_pInviteBox; }

  // ---- the server's notifications ----
  void Event_DuelBegin(uint32_t a, uint32_t b);
  void Event_DuelEnd(uint8_t result, uint32_t a, uint32_t b);
  void Event_DuelOtherInvite(uint32_t inviter);
  void Event_DuelOtherResponse(uint32_t invited, uint8_t accept);
  void Event_PkModeChanged(int8_t mode);

  // Above 0 (milliseconds left) while a duel of the user is starting.
  int32_t m_nDuelCountdown;
  CNetSysEventClient m_Sender;

 private:
  void OnInviteOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);

  uint32_t m_dwInviterId;            // 0 when no invitation waits
  ui::EvUiMessageBox* m_pInviteBox;  // owned by the UI root
};

// The "battle" system as the client's; null when the client has none.
CGsBattleClt* GetGsBattleClt();
// The client's duel countdown; 0 without a battle client.
int32_t GetDuelCountdown();
void SetDuelCountdown(int32_t ms);
