#include "gs_mail/gs_mail_clt.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "game_cursor.h"
#include "local_user.h"
#include "gs_mail/ui_mail.h"
#include "present/present.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_mail/mail_events.h"
#include "ui/evui_widget.h"

namespace {

const EvClassHandlerEntry kMailHandlers[] = {
    {&g_evUserViewMail, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_UserViewMail)},
    {&g_evUserSendMailRep, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_UserSendMailRep)},
    {&g_evUserDelMailRep, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_DelMailRep)},
    {&g_evUserGetAccessoryRep, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_UserGetAccessoryRep)},
    {&g_evUserReadMailRep, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_UserReadMailRep)},
    {&g_evUserGetGiftRep, EV_HANDLER(&CGameSystemMail_Clt::OnRecv_UserGetGiftRep)},
    {&g_evGurl, EV_HANDLER(&CGameSystemMail_Clt::OnGameUrl)},
    {nullptr, EvEventHandler()},
};

void LogError(const char* text) {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (root) root->Error("%s", text);
}

// The cursor kinds the mail cursor may replace, and those during which
// clicks belong to another tool (targeting, planting).
bool CursorIs(int32_t a, int32_t b) {
  CGameCursor* cursor = GetGameCursor();
  const int32_t kind = cursor ? cursor->GetCurrentKind() : -1;
  return kind == a || kind == b;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemMail_Clt, CGameSystemMail, 0, kMailHandlers)

CGameSystemMail_Clt::CGameSystemMail_Clt() : m_Sender(this), m_pWindow(nullptr), m_bSubscribed(false) {
  m_pRemoteSender = &m_Sender;
}

CGameSystemMail_Clt::~CGameSystemMail_Clt() {
  m_pRemoteSender = nullptr;
  FreeAllSubscriptions(this);
  delete m_pWindow;
  m_pWindow = nullptr;
}

bool CGameSystemMail_Clt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemMail::Init(ini)) return false;
  delete m_pWindow;
  m_pWindow = new CUiMail();
  m_pWindow->SetSystem(this);
  if (!m_pWindow->Init()) return false;
  RegisterCmd(CMD_MAIL_UPDATE, this, &CGameSystemMail_Clt::OnRecv_MailUpdate, "s2c_mail_update", "");
  RegisterCmd(CMD_MAIL_UPDATE_ONE, this, &CGameSystemMail_Clt::OnRecv_MailUpdateOne, "s2c_mail_update_one", "");
  FreeAllSubscriptions(this);
  if (ev_base::EvEventBroadcast* events = g_pEvBase ? GetEventBroadcast() : nullptr) {
    events->Subscribe(&g_evMouse, this, EV_HANDLER(&CGameSystemMail_Clt::OnMouse));
    events->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CGameSystemMail_Clt::OnMouseMoveOnCre));
    events->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CGameSystemMail_Clt::OnMouseMoveLeaveCre));
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGameSystemMail_Clt::OnCreEnterWorld));
    events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameSystemMail_Clt::OnCreLeaveWorld));
    m_bSubscribed = true;
  }
  if (CGameClient* client = GetGameClient())
    if (CGhttpClient* links = client->GetGhttpClient()) links->RegisterGurlHandler("gift", this);
  SetTimer(UNREAD_TIMER, UNREAD_PERIOD_MS);
  return true;
}

void CGameSystemMail_Clt::Exit() {
  KillTimer(UNREAD_TIMER);
  delete m_pWindow;
  m_pWindow = nullptr;
}

void CGameSystemMail_Clt::OnTimer(int32_t id) {
  CGameSystemMail::OnTimer(id);
  if (id == UNREAD_TIMER) CheckUnread();
}

void CGameSystemMail_Clt::CheckUnread() {
  if (!GetUser() || !m_pWindow) return;
  ui::EvUiWidget* button = m_pWindow->GetMailButton();
  if (!button) return;
  CMailList* list = GetMailList(GetUser());
  if (list && list->HasUnreadMail()) button->Show();
  else button->Hide();
}

// ---- list updates ----

int32_t CGameSystemMail_Clt::OnRecv_MailUpdate(ev_base::EvMemPacket* packet) {
  // The channel reads 0 as handled and 1 as a packet that does not read.
  if (!packet) return 1;
  CMailList* list = GetMailList(GetUser());
  if (!list) return 0;
  if (!list->ReadMailList(*packet)) {
    LogError("CGameSystemMail_Clt::OnRecv_MailUpdate: the mail list does not read\n");
    return 1;
  }
  if (m_pWindow) m_pWindow->Refresh();
  return 0;
}

int32_t CGameSystemMail_Clt::OnRecv_MailUpdateOne(ev_base::EvMemPacket* packet) {
  if (!packet) return 1;
  CMailList* list = GetMailList(GetUser());
  if (!list) return 0;
  uint32_t op = 0;
  packet->SerializeValue(op);
  SMailRecord received;
  if (packet->IsError() || !received.Serialize(*packet)) {
    LogError("CGameSystemMail_Clt::OnRecv_MailUpdateOne: the mail does not read\n");
    return 1;
  }
  CMailRecvForm* recv = m_pWindow ? m_pWindow->GetRecvForm() : nullptr;
  switch (op) {
    case OP_FLAGS: {
      SMailInfo* stored = list->FindMail(received.id);
      if (!stored) {
        received.accessory.ReleaseAll();
        return 0;
      }
      stored->isread = received.isread;
      stored->accessory.itemTaken = received.accessory.itemTaken;
      stored->accessory.moneyTaken = received.accessory.moneyTaken;
      received.accessory.ReleaseAll();
      break;
    }
    case OP_DELETE: {
      if (!list->FindMail(received.id)) {
        received.accessory.ReleaseAll();
        return 0;
      }
      const int selected = recv ? recv->GetSelectedIndex() : -1;
      const SMailInfo* at = list->At(selected);
      if (at && at->id != received.id) {
        const int64_t keep = at->id;
        list->EraseMail(received.id);
        if (list->Count() > 0) {
          const int index = list->IndexOf(keep);
          if (index < 0) LogError("update mail error\n");
          if (recv) recv->SelectRow(recv->RowOfIndex(index));
        } else if (recv) {
          recv->SelectRow(-1);
        }
      } else {
        list->EraseMail(received.id);
        if (recv) recv->SelectRow(-1);
      }
      received.accessory.ReleaseAll();
      break;
    }
    case OP_ADD:
      // The list takes the record's item; a duplicate's item is nobody's.
      if (!list->AddMail(received)) received.accessory.ReleaseAll();
      break;
    default:
      received.accessory.ReleaseAll();
      break;
  }
  if (m_pWindow) m_pWindow->Refresh();
  return 0;
}

// ---- replies ----

void CGameSystemMail_Clt::OnRecv_UserViewMail(uint32_t value) {
  if (!m_pWindow || m_pWindow->IsVisible()) return;
  m_pWindow->SetViewValue(value);
  m_pWindow->Show();
}

void CGameSystemMail_Clt::OnRecv_UserSendMailRep(int32_t result) {
  CMailSendForm* send = m_pWindow ? m_pWindow->GetSendForm() : nullptr;
  if (!send || !send->IsVisible()) return;
  if (result == 1) send->Reset();
  else if (send->GetSendButton()) send->GetSendButton()->Enable();
}

void CGameSystemMail_Clt::OnRecv_DelMailRep(const uint64_t* id, int32_t result) {
  CMailList* list = GetMailList(GetUser());
  if (!list || !id || result != 1) return;
  const int64_t mailId = static_cast<int64_t>(*id);
  if (!list->FindMail(mailId)) LogError("CGameSystemMail_Clt::OnRecv_DelMailRep error\n");
  list->EraseMail(mailId);
  if (m_pWindow) m_pWindow->Refresh();
}

void CGameSystemMail_Clt::OnRecv_UserGetAccessoryRep(const uint64_t* id, int32_t value, int32_t result) {
  (void)value;
  CMailList* list = GetMailList(GetUser());
  if (!list || !id) return;
  if (!list->FindMail(static_cast<int64_t>(*id))) {
    LogError("CGameSystemMail_Clt::OnRecv_UserGetAccessoryRep error\n");
    return;
  }
  if (result == 1) return;
  CMailRecvForm* recv = m_pWindow ? m_pWindow->GetRecvForm() : nullptr;
  if (recv && recv->IsVisible()) recv->Refresh();
}

void CGameSystemMail_Clt::OnRecv_UserReadMailRep(const uint64_t* id, uint32_t limittime) {
  CMailList* list = GetMailList(GetUser());
  SMailInfo* mail = list && id ? list->FindMail(static_cast<int64_t>(*id)) : nullptr;
  if (!mail) return;
  if (mail->isread) {
    LogError("CGameSystemMail_Clt::OnRecv_UserReadMailRep Error\n");
    return;
  }
  mail->limittime = limittime;
  mail->isread = 1;
  CMailRecvForm* recv = m_pWindow ? m_pWindow->GetRecvForm() : nullptr;
  if (recv && recv->IsVisible()) recv->Refresh();
}

void CGameSystemMail_Clt::OnRecv_UserGetGiftRep(uint32_t result, const char* text) { (void)result, (void)text; }

// ---- the world ----

void CGameSystemMail_Clt::OnMouseMoveOnCre(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  CGameUser* user = GetUser();
  if (!creature || !user || creature == user) return;
  if (!CursorIs(game_cursor_normal, game_cursor_cannotmove)) return;
  if (creature->GetInteractFlags(user->GetObjectId()) & INTERACT_MAIL)
    GetGameCursor()->SetCursor(game_cursor_talk, nullptr, 0);
}

void CGameSystemMail_Clt::OnMouseMoveLeaveCre(void* object) {
  if (!object || !CursorIs(game_cursor_talk, game_cursor_talk)) return;
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
}

void CGameSystemMail_Clt::OnMouse(int32_t kind, int32_t targetKind, void* target) {
  if (CursorIs(game_cursor_aoe, game_cursor_aoe_item) || CursorIs(game_cursor_cannotaoe, game_cursor_cannotaoe)) return;
  CGameUser* user = GetUser();
  if (kind != CPresent::MOUSE_RIGHT_UP || targetKind != 1 || !user || !target) return;
  CGameCreature* creature = static_cast<CGameCreature*>(target);
  if (creature == user || !(creature->GetInteractFlags(user->GetObjectId()) & INTERACT_MAIL)) return;
  if (CGameClient* client = GetGameClient()) {
    const EvArg arg('d', static_cast<uint32_t>(creature->GetObjectId()));
    client->ProcessRemoteEventArgs(0, &g_evC2SInteractive, 1, &arg);
  }
}

void CGameSystemMail_Clt::OnGameUrl(void* client, void* value, SGurl* link) {
  (void)client, (void)value;
  if (!link || strncmp(link->m_szModule, "gift", sizeof link->m_szModule) != 0) return;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.WriteString("unused");
  ProcessRemoteEvent1(0, &g_evUserGetGift, EvArg('m', static_cast<const void*>(&packet)));
}

void CGameSystemMail_Clt::OnCreEnterWorld(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  if (!creature || !creature->IsUser()) return;
  // A list left from an earlier entry goes first, never leaks.
  delete GetMailList(creature);
  SetMailList(creature, new CMailList());
}

void CGameSystemMail_Clt::OnCreLeaveWorld(void* object) {
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  if (!creature || !creature->IsUser()) return;
  CMailList* list = GetMailList(creature);
  if (!list) return;
  SetMailList(creature, nullptr);
  delete list;  // frees every record's item
}

CGameSystemMail_Clt* FindGsMailClt() {
  return FindGameSystemAs<CGameSystemMail_Clt>("mail");
}
