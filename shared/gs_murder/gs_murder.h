// The murder-contract system, named "murder": a player puts a bounty on
// another player, and whoever kills the target while the contract runs
// collects it. The shared half loads "config/murder.lua" into the
// process-wide settings, keeps the running contracts, raises "murder_begin"
// and "murder_end" as they come and go, and carries the contract record in
// its network and stored forms. The class is abstract: the registry knows
// it by name but refuses to make it; the client lists its own subclass.
//
// Failure rule: a script that does not run logs one line on the root log and
// makes Init answer false, which stops the start-up; a setting the script
// lacks or gives the wrong type reads 0 (false). A record that does not read
// answers false with the packet's error flag set. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "shared/misc/game_system.h"

class EvLuaBase;
namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base

struct SMurderSettings {
  bool enable = true;
  int16_t beMurderedCountPerDay = 3;
  int32_t applyMinLevel = 10;
  int32_t beMurderedMinLevel = 20;
  uint32_t rewardMaxMoney = 10000000;
  uint32_t rewardMinMoney = 10000;
};
SMurderSettings& GetMurderSettings();

struct SMurderInfo {
  int64_t id = 0;
  int64_t applyId = 0;
  std::string applyName;
  int64_t targetId = 0;
  std::string targetName;
  int64_t killerId = 0;
  std::string killerName;
  uint32_t beginTime = 0;
  uint32_t endTime = 0;
  uint32_t rewardMoney = 0;
  uint32_t rewardPoint = 0;
  uint8_t state = 0;  // sent with the record, never stored

  // Both directions: id, applicant name, target name, money, points, state.
  bool Serialize(ev_base::EvMemPacket& packet);
  // The stored record; Load fails only for a null dictionary.
  bool Save(ev_base::EvDict* dict) const;
  bool Load(const ev_base::EvDict* dict);
};

class CGsMurder : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsMurder)

 public:
  CGsMurder();
  ~CGsMurder() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  // Takes the record into the list and raises "murder_begin" with it.
  bool AddMurder(SMurderInfo* info);
  // Unlinks the first contract of that id after raising "murder_end" with
  // it; the record then belongs to whoever took it from the event (or the
  // caller, through FindMurder beforehand). False, raising nothing, when
  // absent.
  bool RemoveMurder(int64_t id);
  SMurderInfo* FindMurder(int64_t id) const;
  // Appends the matching contracts in list order; true when the list is
  // then non-empty.
  bool GetMurdersByApplicant(int64_t applyId, std::vector<SMurderInfo*>& out) const;
  bool GetMurdersByTarget(int64_t targetId, std::vector<SMurderInfo*>& out) const;

  const std::list<SMurderInfo*>& GetMurders() const { return m_murders; }
  EvLuaBase* GetScript() const { return m_pScript; }

 protected:
  std::list<SMurderInfo*> m_murders;  // owned
  std::string m_strText;

 private:
  EvLuaBase* m_pScript;  // owned
};

// The system named "murder", looked up once and cached; asserts
// "pGsMurder" when the manager lists none.
CGsMurder* GetGsMurder();
// The same look-up without the assertion (null when absent).
CGsMurder* FindGsMurder();
void ResetGsMurderCache();
