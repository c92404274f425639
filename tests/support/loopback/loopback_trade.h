// The loopback server's trade share ("shop=1"): the sample shop NPC, the
// answers to talking to it, buying from it and selling to it; the warehouse
// NPC, which opens the warehouse, and the moves into it; and a trade
// partner the server plays.
#pragma once

#include <cstdint>

// The shop NPC's object id and its table id (the sample shop's owner), and
// the warehouse NPC's object id.
enum : uint32_t { LOOPBACK_SHOP_NPC_ID = 7201, LOOPBACK_SHOP_NPC_TABLE_ID = 101, LOOPBACK_BANK_NPC_ID = 7202 };
// The money the trade partner the server plays offers.
enum : uint32_t { LOOPBACK_TRADE_PARTNER_MONEY = 77 };
// The money a new warehouse holds.
enum : uint32_t { LOOPBACK_BANK_MONEY = 5000 };
