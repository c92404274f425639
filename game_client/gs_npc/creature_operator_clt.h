// The client's creature operator: one instance for the whole program,
// attached to every creature that enters the world. It clears the player's
// queued actions when the player dies or kills, and writes the path-node
// files while a recording player moves.
#pragma once

#include "shared/gs_creature/game_creature.h"
#include "shared/misc/game_object.h"

class CCreatureOperator_Clt : public CGameObject, public ICreatureOperator {
  EV_OBJECT_DECLARE(CCreatureOperator_Clt)

 public:
  // Subscribes "cre enter world", "cre die" and "cre kill" on the global
  // event broadcast unless already subscribed there; true.
  bool RegisterEvents();

  // The path-node recorder.
  void OnTick(CGameCreature* creature) override;
  void OnTimer(CGameCreature* creature, int32_t id) override { (void)creature, (void)id; }

  void OnCreEnterWorld(CGameCreature* creature);
  void OnCreDie(CGameCreature* victim, CGameCreature* killer, int32_t kind);
  void OnCreKill(CGameCreature* killer, CGameCreature* victim);
};

CCreatureOperator_Clt* GetCreatureOperatorClt();
