#include "gs_world_event/gs_world_event_clt.h"

EV_OBJECT_IMPLEMENT(CGSWorldEventClt, CGSWorldEvent, 0, nullptr)

namespace {
CGSWorldEventClt* g_pWorldEventClt = nullptr;
}

CGSWorldEventClt::CGSWorldEventClt() : m_Sender(this) {
  m_pRemoteSender = &m_Sender;
  g_pWorldEventClt = this;
}

CGSWorldEventClt::~CGSWorldEventClt() {
  m_pRemoteSender = nullptr;
  if (g_pWorldEventClt == this) g_pWorldEventClt = nullptr;
}

bool CGSWorldEventClt::Init(ev_base::EvIni* ini) {
  const bool nGSWorldEventInitFlag = CGSWorldEvent::Init(ini);
  if (!nGSWorldEventInitFlag) {
    WorldEventLogProcessError("nGSWorldEventInitFlag", __LINE__, "CGSWorldEventClt::Init");
    return false;
  }
  return true;
}

CGSWorldEventClt* GetGsWorldEventClt() { return g_pWorldEventClt; }

// The module has nothing to start or stop yet; the framework calls both.
bool WorldEventClientStart() { return true; }
bool WorldEventClientStop() { return true; }
