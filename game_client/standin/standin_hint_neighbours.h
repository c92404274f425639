// Stand-in of the guild system's territory definitions, which the item hint
// reads for territory items until the guild client exists: each definition
// has a name and entries by key with two values. Tests register them;
// unknown ids answer null. Every look-up is written to the stand-in log.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct STerritoryEntry {
  int32_t value1 = 0;
  int32_t value2 = 0;
};
struct STerritoryClass {
  int32_t id = 0;
  std::string name;
  std::map<int32_t, STerritoryEntry> entries;
  const STerritoryEntry* Find(int32_t key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
  }
};

// The guild system's territory definition of that id; null when none.
const STerritoryClass* GuildFindTerritoryClass(int32_t id);
void GuildSetTerritoryClass(const STerritoryClass& territory);
void GuildClearTerritoryClasses();
