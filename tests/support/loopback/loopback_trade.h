// The loopback server's trade share ("shop=1"): the sample shop NPC, the
// answers to talking to it, buying from it and selling to it; the warehouse
// NPC, which opens the warehouse, and the moves into it; and a trade
// partner the server plays; and the player's own stall.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The shop NPC's object id and its table id (Merchant Wu, the sample shop's owner), and
// the warehouse NPC's object id.
enum : uint32_t { LOOPBACK_SHOP_NPC_ID = 7201, LOOPBACK_SHOP_NPC_TABLE_ID = 102, LOOPBACK_BANK_NPC_ID = 7202 };
// The shop NPC that opens the same shop in sell mode ("s2c_open_sale_ui").
enum : uint32_t { LOOPBACK_SALE_NPC_ID = 7203 };
// The money the trade partner the server plays offers, and the item it puts
// up (its serial and template).
enum : uint32_t { LOOPBACK_TRADE_PARTNER_MONEY = 77 };
enum : uint32_t { LOOPBACK_TRADE_PARTNER_ITEM_SERIAL = 90001, LOOPBACK_TRADE_PARTNER_ITEM_ID = 2001 };
// The money a new warehouse holds (a 4 x 6 bag and an extra 2 x 6 bag).
enum : uint32_t { LOOPBACK_BANK_MONEY = 5000 };
// The points a new session has in the point shop, and its sample goods:
// goods LOOPBACK_POINT_GOODS_A gives item 1101 for 300 points, two in stock;
// goods LOOPBACK_POINT_GOODS_B gives item 2001 for 50 points.
enum : int32_t { LOOPBACK_SHOP_POINTS = 1000, LOOPBACK_POINT_GOODS_A = 11, LOOPBACK_POINT_GOODS_B = 12 };
enum : int32_t { LOOPBACK_POINT_GOODS_A_PRICE = 300, LOOPBACK_POINT_GOODS_A_STOCK = 2, LOOPBACK_POINT_GOODS_B_PRICE = 50 };

// The player's own stall as the server keeps it: the bag items put on it by
// stall item id (their serial and price), its slogan, whether it is open,
// and its talk page (writer and message).
struct LoopbackStall {
  struct Item {
    uint32_t serial = 0;
    int32_t price = 0;
  };
  std::map<int32_t, Item> items;
  int32_t nextId = 1;
  std::string slogan;
  bool open = false;
  std::vector<std::pair<std::string, std::string>> talk;
};
// The most items a stall holds (the stall window's slots).
enum : int { LOOPBACK_STALL_SLOTS = 12 };
