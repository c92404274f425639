// The creature sync system, named "sync": it carries the state of the
// creatures one player sees of others. The shared class holds no rules and
// no data of its own; the client's subclass (CGameSystemSyncClt) registers
// the server's creature-state commands and follows the sync events, and a
// server's subclass raises them. The class registry knows it by name but
// refuses to make it: only a subclass can be created.
#pragma once

#include "shared/misc/game_system.h"

class CGameSystemSync : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemSync)

 public:
  ~CGameSystemSync() override;

  // Whether the system reports money changes (on from the start); the death
  // penalty switches it off while it takes its share of the money.
  void SetChangeReporting(bool on) { m_bChangeReporting = on; }
  bool IsChangeReporting() const { return m_bChangeReporting; }

 private:
  bool m_bChangeReporting = true;
};

// The system named "sync", looked up once and cached; asserts "pGsSync" when
// the configuration does not list it.
CGameSystemSync* GetGsSync();
// The same, null when there is none (for rules that run without the system).
CGameSystemSync* FindGsSync();
// Forgets the cached system (a manager that goes takes its systems along).
void ResetGsSyncCache();
