// The warehouse system, named "bank": its shared half holds no rules of its
// own (Init succeeds at once); the client's subclass adds the windows and
// the handlers of the server's warehouse events. The class is abstract: the
// registry knows it by name but refuses to make it.
#pragma once

#include "shared/misc/game_system.h"
#include "shared/misc/interactive.h"

class CGsBank : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsBank)

 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Exit() override {}
};

// The system named "bank", looked up once and cached; asserts "pGsBank"
// when the manager lists none. The cache goes with the system.
CGsBank* GetGsBank();
// The same look-up without the assertion (null when absent).
CGsBank* FindGsBank();

// The dialogue line that offers the warehouse at an NPC is CNpcBankEntry of
// the NPC menu entries.
