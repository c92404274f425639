// The player character, as far as the world and the creature rules need it
// now: it says it is a player, keeps its database id, account, pets and
// fatigue state, and joins and leaves the world's player maps as it enters
// and leaves the world. The player's own rules build on this class.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_creature/game_creature.h"

struct SUserAccount {
  uint64_t id = 0;
  std::string name;
};

class CGameUser : public CGameCreature {
  EV_OBJECT_DECLARE(CGameUser)

 public:
  CGameUser();

  void OnEnterWorld() override;
  void OnLeaveWorld(int32_t reason) override;
  bool IsUser() const override { return true; }
  int32_t GetCreType() const override { return 1; }
  bool CanGainExp(int32_t amount) override { return (void)amount, true; }
  void SetPetId(int32_t id) override { m_petId = id; }
  void SetPet2Id(int32_t id) override { m_pet2Id = id; }
  int32_t GetPetId() const override { return m_petId; }
  int32_t GetPet2Id() const override { return m_pet2Id; }
  int32_t GetHealthyState() const override { return m_healthyState; }
  void SetHealthyState(int32_t state) { m_healthyState = state; }

  uint64_t m_dbid;
  SUserAccount m_account;
  int32_t m_petId;
  int32_t m_pet2Id;
  int32_t m_healthyState;
};
