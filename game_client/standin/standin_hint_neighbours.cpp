#include "standin/standin_hint_neighbours.h"

#include "standin/standin_calls.h"

namespace {
std::map<int32_t, STerritoryClass>& Territories() {
  static std::map<int32_t, STerritoryClass> territories;
  return territories;
}
}  // namespace

const STerritoryClass* GuildFindTerritoryClass(int32_t id) {
  StandInCall("GuildFindTerritoryClass(%d)", id);
  auto it = Territories().find(id);
  return it == Territories().end() ? nullptr : &it->second;
}

void GuildSetTerritoryClass(const STerritoryClass& territory) { Territories()[territory.id] = territory; }

void GuildClearTerritoryClasses() { Territories().clear(); }
