#include "shared/gs_guild/standin/guild_pet_standins.h"

#include <map>

#include "shared/gs_guild/gs_guild.h"

namespace {
std::map<uint64_t, std::set<int32_t>>& Pets() {
  static std::map<uint64_t, std::set<int32_t>> pets;
  return pets;
}
}  // namespace

void GuildPetStandIn_SetPets(uint64_t guildId, const std::set<int32_t>& resourceIds) { Pets()[guildId] = resourceIds; }

void GuildPetStandIn_Reset() { Pets().clear(); }

bool CGuild::HasPet(int32_t resourceId) const {
  auto it = Pets().find(m_guildId);
  return it != Pets().end() && it->second.count(resourceId) != 0;
}
