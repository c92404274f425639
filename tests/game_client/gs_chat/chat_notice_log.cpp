#include "game_client/gs_chat/chat_notice_log.h"

#include "base/data/ev_ini.h"
#include "shared/misc/game_system.h"
#include "support/call_log.h"

EV_OBJECT_IMPLEMENT(CChatNoticeLogClt, CGameSystemChatShared, 0, nullptr)

void CChatNoticeLogClt::ShowMessage(int32_t channel, const std::string& text, CGameCreature*, CGameCreature*,
                                    ItemListPacket*, int32_t flags) {
  LogCall("chat sysmsg %d %d %s", channel, flags, text.c_str());
}

void CChatNoticeLogClt::BroadcastMessage(int32_t channel, const std::string& text, CGameCreature*,
                                         ItemListPacket*, int32_t flags, const int32_t*, int32_t) {
  LogCall("chat broadcast %d %d %s", channel, flags, text.c_str());
}

CChatNoticeLogScope::CChatNoticeLogScope()
    : m_firstId(CGameSystemMgr::PeekNextId()),
      m_pManager(new CGameSystemMgr()),
      m_pBefore(CGameSystemMgr::GetCurrent()) {
  CGameSystemMgr::SetCurrent(m_pManager);
  ev_base::EvIni ini;
  if (ini.LoadString("[game system]\nchat = CChatNoticeLogClt\n")) m_pManager->Init(&ini);
}

CChatNoticeLogScope::~CChatNoticeLogScope() {
  m_pManager->Exit();
  delete m_pManager;
  CGameSystemMgr::SetCurrent(m_pBefore);
  // Its id goes back for the next manager of the process: a creature keeps
  // data for the first 64 only.
  CGameSystemMgr::SetNextIdForTest(m_firstId);
}
