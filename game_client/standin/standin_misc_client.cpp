#include "standin/standin_misc_client.h"

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_help.h"

EV_OBJECT_IMPLEMENT(CGameSystemMiscClt, ev_base::EvObject, 0, nullptr)

CGameSystemMiscClt::~CGameSystemMiscClt() { FreeAllSubscriptions(this); }

bool CGameSystemMiscClt::Init() {
  FreeAllSubscriptions(this);
  if (g_pEvBase && GetEventBroadcast())
    if (EvEvent* showGmUi = EvEvent::Find("s2cev_show_gm_ui"))
      GetEventBroadcast()->Subscribe(showGmUi, this, EV_HANDLER(&CGameSystemMiscClt::OnShowGmUi));
  CUiHelp* help = GetUiHelp();
  if (help && help != m_pIndexedHelp) {
    help->BuildNpcIndex();
    m_pIndexedHelp = help;
  }
  return true;
}

void CGameSystemMiscClt::OnShowGmUi() { ::OnShowGmUi(); }

CGameSystemMiscClt* GetGameSystemMiscClt() {
  // Never destroyed: its subscriptions go with the event broadcast.
  static CGameSystemMiscClt* s_misc = new CGameSystemMiscClt();
  return s_misc;
}
