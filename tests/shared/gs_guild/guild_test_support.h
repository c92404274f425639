// A guild system for tests: the shared system made concrete, with the
// per-level lists set in code instead of read from "config/guild.lua".
#pragma once

#include <initializer_list>
#include <string>

#include "shared/gs_guild/gs_guild.h"

class CGsGuildTest : public CGsGuild {
  EV_OBJECT_DECLARE(CGsGuildTest)

 public:
  using CGsGuild::Init;
  // Five levels: 10, 20, 30, 40, 50 members; 1 to 5 households.
  bool Init(ev_base::EvIni* ini) override;
  // Both tables from rows under the files' titles; an empty text leaves
  // that table empty.
  bool LoadTables(const std::string& buildingRows, const std::string& territoryRows);
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

// The shared system with its own Init, reading "config/guild.lua".
class CGsGuildLoaded : public CGsGuild {
  EV_OBJECT_DECLARE(CGsGuildLoaded)

 public:
  using CGsGuild::Init;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

namespace guildtest {

// The configuration of CGsGuildTest.
SGuildConfig TestConfig();

// A manager with "guild" (and the extra "name = class" lines), current from
// construction; the previous manager is current again afterwards.
class ScopedGuildSystem {
 public:
  explicit ScopedGuildSystem(const std::string& more = "");
  ~ScopedGuildSystem();
  ScopedGuildSystem(const ScopedGuildSystem&) = delete;
  ScopedGuildSystem& operator=(const ScopedGuildSystem&) = delete;
  bool ok = false;
  CGameSystemMgr* manager = nullptr;
  CGsGuild* system = nullptr;

 private:
  CGameSystemMgr* m_previous = nullptr;
};

// The titles of the two table files.
extern const char kBuildingTitles[];
extern const char kTerritoryTitles[];
// The tables of the current CGsGuildTest.
bool LoadTables(const std::string& buildingRows, const std::string& territoryRows);

// A guild of that id and name in the current guild system, with a member
// per (role id, name, official) given.
struct SMemberSeed {
  uint64_t roleId;
  const char* name;
  uint8_t official;
};
CGuild* MakeGuild(uint64_t id, const std::string& name, uint64_t leader, std::initializer_list<SMemberSeed> members);

}  // namespace guildtest
