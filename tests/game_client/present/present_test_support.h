// The present system's tests run over a started client (the global present
// system is initialised by it) and use a present system of their own, with a
// scene of stand-ins, a walk grid for the creatures and helpers that make
// creatures and read the stand-in calls of the present system's helpers.
#pragma once

#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "present/present.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/standin/walk_grid.h"

class CGameScene;
class CGameWorld;

namespace presenttest {

class PresentTest : public clienttest::ClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A creature (or the local player) standing at (x, y, 0) in the test's scene.
  CGameCreature* NewCreature(float x, float y);
  CGameUser* NewUser(float x, float y);
  // Enters the creature into the present system's scene directly.
  CPresentCreature* Enter(CGameCreature* creature);
  // A present creature that can be drawn (it has a body instance).
  void GiveBody(CPresentCreature* creature);

  // The stand-in calls that begin with one of the prefixes, in order.
  std::vector<std::string> CallsOf(const std::vector<std::string>& prefixes) const;
  bool LoggedError(const std::string& expression, const std::string& method) const;

  CPresent present;
  CPresentScene presentScene;
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  // Stands in for a body instance: it is only tested for being there.
  char body = 0;
};

}  // namespace presenttest
