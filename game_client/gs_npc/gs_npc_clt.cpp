#include "gs_npc/gs_npc_clt.h"

// Its event table is empty.
EV_OBJECT_IMPLEMENT(CGsNpcClt, CGsNpc, 0, nullptr)

CGsNpcClt::CGsNpcClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGsNpcClt::~CGsNpcClt() {
  m_pAIMgr = nullptr;
  m_pRemoteSender = nullptr;
}

bool CGsNpcClt::Init(ev_base::EvIni* ini) { return CGsNpc::Init(ini); }
