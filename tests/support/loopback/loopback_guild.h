// The loopback server's guild share ("guild=1"): the role enters as the
// leader of a guild and, right after game entry, gets the guild's data (the
// shared serialisers' form), a member who joins with its accepted answer, a
// member who leaves, a title change, a new bulletin, an invitation from
// another guild ("guildinvite=1" only), the guild's territory, a member's contribution and the
// territory's points raised and then lowered, and the territory's bank
// holding one sword. It answers the territory shop query with two offers
// and the pet view's query with the guild pet; the client's other guild
// requests are only recorded.
#pragma once

#include <cstdint>

// The guild's id, its territory and the members besides the role.
enum : int64_t { LOOPBACK_GUILD_ID = 880001 };
enum : uint32_t { LOOPBACK_GUILD_TERRITORY = 3, LOOPBACK_GUILD_BANK_MONEY = 123456 };
// What the staying member's contribution and the territory's points end at.
enum : uint32_t { LOOPBACK_GUILD_CONTRIBUTION = 250, LOOPBACK_GUILD_POINTS = 40 };
enum : uint64_t { LOOPBACK_GUILD_STAYS = 9001, LOOPBACK_GUILD_LEAVES = 9002, LOOPBACK_GUILD_JOINS = 9003 };
// The sword in the bank: item 1001 at bag 0, row 1, column 2.
enum : int { LOOPBACK_GUILD_BANK_ROW = 1, LOOPBACK_GUILD_BANK_COLUMN = 2 };
extern const char kLoopbackGuildName[];
extern const char kLoopbackGuildJoinerName[];
extern const char kLoopbackGuildInviter[];
// The territory shop it answers a query with: two territories of the sample
// table offered by another guild, started 3 and 100 hours ago.
enum : uint32_t { LOOPBACK_TSHOP_FIRST = 1, LOOPBACK_TSHOP_SECOND = 2 };
enum : uint64_t { LOOPBACK_TSHOP_OWNER = 880002 };
extern const char kLoopbackTShopOwnerName[];
// The guild whose bid leads on each territory.
extern const char kLoopbackTShopBidderName[];
// The guild pet record it answers the pet view's query with.
enum : uint32_t { LOOPBACK_GUILD_PET = 31, LOOPBACK_GUILD_PET_ENERGY = 4321 };
