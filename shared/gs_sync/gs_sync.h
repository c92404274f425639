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
};

// The system named "sync", looked up once and cached; asserts "pGsSync" when
// the configuration does not list it.
CGameSystemSync* GetGsSync();
// Forgets the cached system (a manager that goes takes its systems along).
void ResetGsSyncCache();
