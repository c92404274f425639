#include "gs_npc/gs_npc_clt.h"

#include "shared/gs_npc/ai_mgr.h"

// Its event table is empty.
EV_OBJECT_IMPLEMENT(CGsNpcClt, CGsNpc, 0, nullptr)

CGsNpcClt::CGsNpcClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGsNpcClt::~CGsNpcClt() {
  m_pAIMgr = nullptr;
  m_pRemoteSender = nullptr;
}

bool CGsNpcClt::Init(ev_base::EvIni* ini) {
  if (!CGsNpc::Init(ini)) return false;
  // The client runs the AI of what it spawns itself (the small pets) but
  // never the manager's Init: without the AI script the server's NPCs get no
  // AI object here, and no AI event reaches the manager.
  if (!m_pAIMgr) m_pAIMgr = new CAIMgr();
  m_pAIMgr->SetTimer(AI_TIMER_ID, CLIENT_AI_TICK_MS);
  return true;
}
