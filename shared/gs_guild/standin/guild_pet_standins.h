// Stand-in of the guild's pet list until the pet records land: the resource
// ids of the pets a guild keeps, by guild id, so that CGuild::HasPet can
// answer. Tests fill it; an unknown guild keeps no pets.
#pragma once

#include <cstdint>
#include <set>

void GuildPetStandIn_SetPets(uint64_t guildId, const std::set<int32_t>& resourceIds);
void GuildPetStandIn_Reset();
