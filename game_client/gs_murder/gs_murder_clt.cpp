#include "gs_murder/gs_murder_clt.h"

#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_murder/murder_events.h"
#include "shared/misc/gs_localize.h"
#include "standin/standin_item_neighbours.h"

namespace {

const EvClassHandlerEntry kMurderHandlers[] = {
    {&g_evSevMurderBegin, EV_HANDLER(&CGsMurderClt::Event_MurderBegin)},
    {&g_evSevMurderEnd, EV_HANDLER(&CGsMurderClt::Event_MurderEnd)},
    {nullptr, EvEventHandler()},
};

void Notice(const std::string& text) {
  if (!text.empty()) ChatSystemMessage(text.c_str(), 7, 17);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CUiMurder, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsMurderClt, CGsMurder, 0, kMurderHandlers)

// ---- the window ----

CUiMurder::CUiMurder(CGsMurderClt* owner) : m_dwItemSerial(0), m_pOwner(owner), m_bVisible(false) {}

bool CUiMurder::Apply(const std::string& target, int32_t money, int32_t points, uint8_t flag) {
  if (money <= 0 && points <= 0) {
    Notice(LanFind("msg_murder_condition9"));
    return false;
  }
  if (target.empty()) {
    Notice(LanFind("msg_murder_condition10"));
    return false;
  }
  if (!m_pOwner) return false;
  return m_pOwner->ProcessRemoteEvent5(0, &g_evCevMurderApply, EvArg('s', static_cast<const void*>(target.c_str())),
                                       EvArg('d', money), EvArg('d', points), EvArg('b', static_cast<int32_t>(flag)),
                                       EvArg('d', m_dwItemSerial));
}

// ---- the system ----

CGsMurderClt::CGsMurderClt() : m_Sender(this), m_uiMurder(this) { m_pRemoteSender = &m_Sender; }

CGsMurderClt::~CGsMurderClt() { m_pRemoteSender = nullptr; }

bool CGsMurderClt::Init(ev_base::EvIni* ini) {
  m_uiMurder.Hide();
  return CGsMurder::Init(ini);
}

void CGsMurderClt::Exit() {
  m_uiMurder.Hide();
  m_uiMurder.m_dwItemSerial = 0;
  CGsMurder::Exit();
}

void CGsMurderClt::ShowMurderWindow(uint32_t serial) {
  m_uiMurder.m_dwItemSerial = serial;
  m_uiMurder.Show();
}

void CGsMurderClt::Event_MurderBegin(ev_base::EvMemPacket* packet) {
  SMurderInfo* info = new SMurderInfo();
  if (!packet || !info->Serialize(*packet)) {
    delete info;
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("[CGsMurderClt] a contract record that does not read was dropped\n");
    return;
  }
  // A repeated announcement replaces the contract it repeats.
  if (SMurderInfo* old = FindMurder(info->id)) {
    RemoveMurder(old->id);
    delete old;
  }
  AddMurder(info);
}

void CGsMurderClt::Event_MurderEnd(const int64_t* id, const char* first, const char* target) {
  if (id) {
    if (SMurderInfo* info = FindMurder(*id)) {
      RemoveMurder(*id);
      delete info;
    }
  }
  const std::string name = target ? target : "";
  if (first && *first) {
    std::string text = LanFind("msg_murder_end");
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    Notice(text);
  }
  CGameUser* user = GetUser();
  if (user && !name.empty() && user->GetData().m_name == name) user->m_bMurderer = false;
}

CGsMurderClt* GetGsMurderClt() {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName("murder") : nullptr;
  return system && system->IsKindOf(&CGsMurderClt::ms_classType) ? static_cast<CGsMurderClt*>(system) : nullptr;
}
