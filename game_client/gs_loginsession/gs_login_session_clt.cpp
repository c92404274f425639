#include "gs_loginsession/gs_login_session_clt.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CGsLoginSessionClt, CGsLoginSession, 0, nullptr)

CGsLoginSessionClt::CGsLoginSessionClt() : m_sender(this) { m_pRemoteSender = &m_sender; }

CGsLoginSessionClt::~CGsLoginSessionClt() { m_pRemoteSender = nullptr; }

bool CGsLoginSessionClt::Init(ev_base::EvIni* gameConfig) {
  if (!CGsLoginSession::Init(gameConfig)) return false;
  // A root left from an earlier start-up in the same process goes first.
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) {
    if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Error("初始化Ui失败\n");
    return false;
  }
  return true;
}

// Looked up on every call: a kept pointer would outlive a client restarted
// in the same process.
CGsLoginSessionClt* GetGsLoginSession() {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* found = manager ? manager->FindByName("loginsession") : nullptr;
  return dynamic_cast<CGsLoginSessionClt*>(found);
}
