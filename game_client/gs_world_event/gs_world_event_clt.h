// The client's world-event system ("worldevent" in [game system]): the
// shared switch with a network sender of its own; no window and no message
// handler. The client framework calls the module's start hook right after it
// subscribes its engine events and the stop hook while it shuts down.
//
// Failure rule: a world_event.lua that cannot be run makes Init answer
// false with the shared line and the client's own. Main thread only.
#pragma once

#include "net_notify.h"
#include "shared/gs_world_event/gs_world_event.h"

class CGSWorldEventClt : public CGSWorldEvent {
  EV_OBJECT_DECLARE(CGSWorldEventClt)

 public:
  CGSWorldEventClt();
  ~CGSWorldEventClt() override;

  using CGSWorldEvent::Init;
  bool Init(ev_base::EvIni* ini) override;

  CNetSysEventClient m_Sender;
};

// The one client world-event system, or null.
CGSWorldEventClt* GetGsWorldEventClt();

// The framework's start and stop hooks of the module; both answer true.
bool WorldEventClientStart();
bool WorldEventClientStop();
