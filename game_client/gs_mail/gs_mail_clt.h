// The client's mail system ("mail" in [game system]): it keeps the local
// player's received mail as a list in the user's data slot, applies the
// server's full (1501) and single (1502) updates and the replies to the mail
// requests, opens the mail window at a mailbox, shows the minimap's mail
// button while unread mail exists (checked every 2 s), turns the cursor into
// the mail cursor over mailbox NPCs, asks to use the mailbox the player
// clicks, and asks for the gift when a game link of the module "gift" is
// followed.
//
// Failure rule: updates and replies without a user list do nothing; a list
// or record that does not read leaves the list as it was with one error
// line; a reply for a mail that is not in the list is logged and changes
// nothing. Main thread only.
#pragma once

#include <cstdint>

#include "net_notify.h"
#include "shared/gs_mail/gs_mail.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CUiMail;
struct SGurl;

// The mail client's name for one mail of the shared list.
using SMailRecord = SMailInfo;

class CGameSystemMail_Clt : public CGameSystemMail {
  EV_OBJECT_DECLARE(CGameSystemMail_Clt)

 public:
  enum {
    CMD_MAIL_UPDATE = 1501,
    CMD_MAIL_UPDATE_ONE = 1502,
    UNREAD_TIMER = 101,
    UNREAD_PERIOD_MS = 2000,
    INTERACT_MAIL = 0x800,
    OP_ADD = 1,
    OP_DELETE = 2,
    OP_FLAGS = 3,
  };

  CGameSystemMail_Clt();
  ~CGameSystemMail_Clt() override;

  using CGameSystemMail::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }
  void OnTimer(int32_t id) override;

  int32_t OnRecv_MailUpdate(ev_base::EvMemPacket* packet);
  int32_t OnRecv_MailUpdateOne(ev_base::EvMemPacket* packet);
  void OnRecv_UserViewMail(uint32_t value);
  void OnRecv_UserSendMailRep(int32_t result);
  void OnRecv_DelMailRep(const uint64_t* id, int32_t result);
  void OnRecv_UserGetAccessoryRep(const uint64_t* id, int32_t value, int32_t result);
  void OnRecv_UserReadMailRep(const uint64_t* id, uint32_t limittime);
  void OnRecv_UserGetGiftRep(uint32_t result, const char* text);

  void OnMouse(int32_t kind, int32_t targetKind, void* target);
  void OnMouseMoveOnCre(void* creature);
  void OnMouseMoveLeaveCre(void* creature);
  void OnCreEnterWorld(void* creature);
  void OnCreLeaveWorld(void* creature);
  void OnGameUrl(void* client, void* value, SGurl* link);

  // Shows the minimap's mail button while the user has unread mail.
  void CheckUnread();
  CUiMail* GetMailWindow() const { return m_pWindow; }

  CNetSysEventClient m_Sender;

 private:
  CUiMail* m_pWindow;
  bool m_bSubscribed;
};

// The "mail" system as the client's; null when the client has none.
CGameSystemMail_Clt* FindGsMailClt();
