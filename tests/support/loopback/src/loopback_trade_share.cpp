// The loopback server's trade share: talking to the shop NPC opens its shop
// ("s2c_open_npc_shop" through "business"); a buy of goods the shop's row
// lists puts one new item of them in the first free slot (in the world onto
// a stack of theirs with room, when they stack), a sale takes the
// item out of the bags, and in the world each is paid from or into the
// player's purse at the shop rules' price; the
// warehouse NPC sends the warehouse, which takes items from the bags; a
// trade request is answered by a partner the server plays; the point shop
// opens on asking, lists its two sample goods and sells them for the
// session's points. The
// server decides plainly from its own copy of the bags: a request that does
// not fit is dropped with a line and nothing is sent.
#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_trade.h"
#include "support/loopback/loopback_world.h"
#include "loopback_args.h"
#include "shared/gs_creature/game_user.h"

namespace {

using loopback_args::Bytes;
using loopback_args::C;
using loopback_args::D;
using loopback_args::I;
using loopback_args::Saved;
struct PointGoods {
  int32_t index;
  uint16_t itemId;
  int16_t points;
  bool limited;
  int32_t stock;
};
const PointGoods kPointGoods[] = {
    {LOOPBACK_POINT_GOODS_A, 1101, LOOPBACK_POINT_GOODS_A_PRICE, true, LOOPBACK_POINT_GOODS_A_STOCK},
    {LOOPBACK_POINT_GOODS_B, 2001, LOOPBACK_POINT_GOODS_B_PRICE, false, 1},
};

const PointGoods* FindPointGoods(int64_t index) {
  for (const PointGoods& g : kPointGoods)
    if (g.index == index) return &g;
  return nullptr;
}

// The goods' short network form, written field by field as the client reads it.
void WritePointGoods(ev_base::EvMemPacket& p, const PointGoods& g, int32_t sold) {
  const float discount = 1.0f;
  const uint8_t listing = 1, limited = g.limited ? 1 : 0;
  const int32_t type = 1, initial = g.stock, current = g.limited ? g.stock - sold : 1, maximum = g.stock;
  const int16_t hot = g.index == LOOPBACK_POINT_GOODS_A ? 1 : 0, sort = 0, period = 1;
  p.WriteBytes(&g.index, 4);
  p.WriteBytes(&discount, 4);
  p.WriteString("");
  p.WriteString("");
  p.WriteBytes(&listing, 1);
  p.WriteBytes(&type, 4);
  p.WriteBytes(&g.points, 2);
  p.WriteBytes(&sold, 4);
  p.WriteBytes(&hot, 2);
  p.WriteBytes(&sort, 2);
  p.WriteBytes(&initial, 4);
  p.WriteBytes(&limited, 1);
  p.WriteBytes(&current, 4);
  p.WriteBytes(&maximum, 4);
  p.WriteBytes(&period, 2);
  p.WriteString(("v=1;s=1;b=0;|i=" + std::to_string(g.itemId) + ";|").c_str());
}

}  // namespace

bool LoopbackServer::OnTradeRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  auto refuse = [&](const char* why) {
    LOOPBACK_INFO("loopback: game session %s: %s refused: %s\n", s->GetName(), name.c_str(), why);
    return true;
  };
  auto npc = [](const LoopbackArg& arg) { return static_cast<uint32_t>(arg.number); };
  if (name == "EV_C2S_Interactive" && a.size() >= 1 && npc(a[0]) == LOOPBACK_BANK_NPC_ID) {
    if (state.bank.empty()) {
      LoopbackBag bag;
      bag.rows = 4;
      bag.columns = 6;
      state.bank.push_back(bag);
      bag.rows = 2;
      state.bank.push_back(bag);
      state.bankMoney = LOOPBACK_BANK_MONEY;
    }
    ev_base::EvMemPacket bank;
    bank.BeginWrite();
    LoopbackWriteBagList(bank, state.bank);
    bank.WriteBytes(&state.bankMoney, 4);
    return SendEventTo(s, "sev_bank_data", {LoopbackArg::Packet(Saved(bank)), D(1)}, "bank");
  }
  if (name == "EV_C2S_Interactive" && a.size() >= 1 && npc(a[0]) == LOOPBACK_SALE_NPC_ID)
    return SendEventTo(s, "s2c_open_sale_ui", {D(LOOPBACK_SHOP_NPC_TABLE_ID), D(LOOPBACK_SALE_NPC_ID)}, "business");
  if (name == "EV_C2S_Interactive" && a.size() >= 1) {
    if (npc(a[0]) != LOOPBACK_SHOP_NPC_ID) return refuse("not the shop NPC");
    ev_base::EvMemPacket limited;
    limited.BeginWrite();
    return SendEventTo(s, "s2c_open_npc_shop",
                       {D(LOOPBACK_SHOP_NPC_TABLE_ID), D(LOOPBACK_SHOP_NPC_ID), LoopbackArg::Packet(Saved(limited))},
                       "business");
  }
  LoopbackItemState& items = state.items;
  // The point shop.
  if (name == "c2s_point_shop_query_open") return SendEventTo(s, "s2c_point_shop_open", {}, "business");
  if (name == "c2s_point_shop_query_point")
    return SendEventTo(s, "s2c_point_shop_get_point", {I(state.shopPoints), I(0)}, "business");
  if (name == "Ev_PShop_Open_Req" && a.size() >= 3) {
    ev_base::EvMemPacket goods;
    goods.BeginWrite();
    for (const PointGoods& g : kPointGoods) WritePointGoods(goods, g, state.pointGoodsSold[g.index]);
    return SendEventTo(s, "Ev_PShop_Open_Rep",
                       {D(npc(a[0])), D(npc(a[1])), D(sizeof kPointGoods / sizeof kPointGoods[0]),
                        LoopbackArg::Packet(Saved(goods))},
                       "business");
  }
  if (name == "c2s_buy_items_from_point_shop" && a.size() >= 2) {
    const PointGoods* g = FindPointGoods(a[0].number);
    if (!g) return refuse("no such point goods");
    if (a[1].number != 1) return refuse("one at a time");
    int32_t& sold = state.pointGoodsSold[g->index];
    if (g->limited && sold >= g->stock) return refuse("sold out");
    if (state.shopPoints < g->points) return refuse("not enough points");
    int b = -1, r = -1, c = -1;
    if (!items.FreeSlot(&b, &r, &c)) return refuse("the bags are full");
    state.shopPoints -= g->points;
    ++sold;
    LoopbackItem item;
    item.itemId = g->itemId;
    item.count = 1;
    item.serial = items.nextSerial++;
    items.bags[size_t(b)].items[{r, c}] = item;
    ev_base::EvMemPacket changed;
    changed.BeginWrite();
    const uint32_t one = 1;
    changed.WriteBytes(&one, 4);
    WritePointGoods(changed, *g, sold);
    return SendEventTo(s, "sev_bag_item_added", {C(0), C(b), C(r), C(c), LoopbackArg::Packet(LoopbackItemRecord(item))},
                       "item") &&
           SendEventTo(s, "s2c_point_shop_get_point", {I(state.shopPoints), I(0)}, "business") &&
           SendEventTo(s, "EV_pShop_Sync_Info", {LoopbackArg::Float(1.0f), LoopbackArg::Packet(Saved(changed))},
                       "business");
  }
  if (name == "c2s_buy_items" && a.size() >= 5) {
    if (npc(a[0]) != LOOPBACK_SHOP_NPC_ID) return refuse("not the shop NPC");
    const int64_t itemId = a[3].number;
    if (itemId <= 0 || itemId > 0xFFFF) return refuse("no such goods");
    const LoopbackShopRow* shop = m_clientData.FindShop(LOOPBACK_SHOP_NPC_TABLE_ID);
    if (shop && !shop->goods.count(static_cast<int>(itemId))) return refuse("the shop does not sell it");
    // In the world goods that stack join a stack of theirs with room.
    const int limit = m_world ? m_world->StackLimit(static_cast<uint16_t>(itemId)) : 1;
    int b = -1, r = -1, c = -1;
    LoopbackItem* stack = nullptr;
    for (size_t bag = 0; limit > 1 && !stack && bag < items.bags.size(); ++bag)
      for (auto& slot : items.bags[bag].items)
        if (slot.second.itemId == itemId && slot.second.count < limit) {
          stack = &slot.second;
          b = static_cast<int>(bag), r = slot.first.first, c = slot.first.second;
          break;
        }
    if (!stack && !items.FreeSlot(&b, &r, &c)) return refuse("the bags are full");
    // In the world the player pays from his purse (the world tells him).
    if (m_world && state.worldPlayer &&
        !m_world->OnShopBuy(state.worldPlayer, static_cast<uint16_t>(itemId), shop ? shop->agio : 1.0f))
      return true;
    if (stack) {
      ++stack->count;
      return SendEventTo(s, "sev_bag_item_update", {C(0), C(b), C(r), C(c), LoopbackArg::Packet(LoopbackItemRecord(*stack))},
                         "item");
    }
    LoopbackItem item;
    item.itemId = static_cast<uint16_t>(itemId);
    item.count = 1;
    item.serial = items.nextSerial++;
    items.bags[size_t(b)].items[{r, c}] = item;
    return SendEventTo(s, "sev_bag_item_added", {C(0), C(b), C(r), C(c), LoopbackArg::Packet(LoopbackItemRecord(item))},
                       "item");
  }
  if (name == "c2s_sale_items" && a.size() >= 2) {
    if (npc(a[0]) != LOOPBACK_SHOP_NPC_ID && npc(a[0]) != LOOPBACK_SALE_NPC_ID) return refuse("not the shop NPC");
    const uint32_t serial = static_cast<uint32_t>(a[1].number);
    for (size_t b = 0; b < items.bags.size(); ++b)
      for (auto it = items.bags[b].items.begin(); it != items.bags[b].items.end(); ++it)
        if (it->second.serial == serial) {
          const int row = it->first.first, column = it->first.second;
          // In the world the shop pays into the player's purse.
          if (m_world && state.worldPlayer &&
              !m_world->OnShopSell(state.worldPlayer, it->second.itemId, it->second.count))
            return true;
          items.bags[b].items.erase(it);
          return SendEventTo(s, "sev_bag_item_removed", {C(static_cast<int>(b)), C(row), C(column)}, "item");
        }
    return refuse("no such item");
  }
  // Player trade with a partner the server plays: it agrees at once, offers
  // LOOPBACK_TRADE_PARTNER_MONEY and one item, locks when the player locks
  // and finishes on the confirmation: the player's offered items leave the
  // bags and the partner's item goes into the first free slot.
  LoopbackItem partnerItem;
  partnerItem.itemId = static_cast<uint16_t>(LOOPBACK_TRADE_PARTNER_ITEM_ID);
  partnerItem.count = 1;
  partnerItem.serial = LOOPBACK_TRADE_PARTNER_ITEM_SERIAL;
  if (name == "c2s_request_trade" && a.size() >= 1) {
    state.tradePartner = npc(a[0]);
    state.tradeOffer.clear();
    return SendEventTo(s, "s2c_begin_trade", {D(state.tradePartner)}, "business") &&
           SendEventTo(s, "s2c_change_trade_money", {D(LOOPBACK_TRADE_PARTNER_MONEY)}, "business") &&
           SendEventTo(s, "s2c_add_trade_item", {LoopbackArg::Packet(LoopbackItemRecord(partnerItem))}, "business");
  }
  if (state.tradePartner == 0 && name.compare(0, 4, "c2s_") == 0 && name.find("trade") != std::string::npos)
    return refuse("no trade");
  if (name == "c2s_add_trade_item" && a.size() >= 1) {
    const uint32_t serial = npc(a[0]);
    bool inBags = false;
    for (const LoopbackBag& bag : items.bags)
      for (const auto& slot : bag.items) inBags = inBags || slot.second.serial == serial;
    if (!inBags) return refuse("no such item");
    for (uint32_t offered : state.tradeOffer)
      if (offered == serial) return refuse("offered already");
    state.tradeOffer.push_back(serial);
    return true;
  }
  if (name == "c2s_del_trade_item" && a.size() >= 1) {
    for (auto it = state.tradeOffer.begin(); it != state.tradeOffer.end(); ++it)
      if (*it == npc(a[0])) {
        state.tradeOffer.erase(it);
        return true;
      }
    return refuse("not offered");
  }
  if (name == "c2s_lock_trade_items")
    return SendEventTo(s, "s2c_lock_trade", {}, "business") && SendEventTo(s, "s2c_other_lock_trade", {}, "business");
  if (name == "c2s_cancel_trade") {
    state.tradePartner = 0;
    state.tradeOffer.clear();
    return SendEventTo(s, "s2c_cancel_trade", {}, "business");
  }
  if (name == "c2s_confirm_trade") {
    state.tradePartner = 0;
    bool sent = true;
    for (uint32_t serial : state.tradeOffer)
      for (size_t b = 0; b < items.bags.size(); ++b)
        for (auto it = items.bags[b].items.begin(); it != items.bags[b].items.end(); ++it)
          if (it->second.serial == serial) {
            const int row = it->first.first, column = it->first.second;
            items.bags[b].items.erase(it);
            sent = sent && SendEventTo(s, "sev_bag_item_removed", {C(static_cast<int>(b)), C(row), C(column)}, "item");
            break;
          }
    state.tradeOffer.clear();
    int b = -1, r = -1, c = -1;
    if (items.FreeSlot(&b, &r, &c)) {
      items.bags[size_t(b)].items[{r, c}] = partnerItem;
      sent = sent && SendEventTo(s, "sev_bag_item_added",
                                 {C(0), C(b), C(r), C(c), LoopbackArg::Packet(LoopbackItemRecord(partnerItem))}, "item");
    }
    return sent && SendEventTo(s, "s2c_finish_trade", {}, "business");
  }
  if (name == "cev_update_bank_money" && a.size() >= 2) {
    const bool deposit = a[0].number != 0;
    const int64_t amount = a[1].number;
    if (state.bank.empty() || amount < 1 || amount > 1999999999) return refuse("no such amount");
    if (!deposit && amount > state.bankMoney) return refuse("the warehouse lacks it");
    if (deposit && state.bankMoney + amount > 1999999999) return refuse("the warehouse is full");
    state.bankMoney = static_cast<uint32_t>(deposit ? state.bankMoney + amount : state.bankMoney - amount);
    return SendEventTo(s, "sev_bank_money_updated", {D(state.bankMoney)}, "bank");
  }
  if (name == "cev_update_bank_item" && a.size() >= 8) {
    int v[8];
    for (int i = 0; i < 8; ++i) v[i] = static_cast<int>(static_cast<int32_t>(a[size_t(i)].number));
    // Out of the warehouse (1) into the bags (0): a free bag slot, or the
    // first one for -1.
    if (v[0] == 1 && v[4] == 0 && !state.bank.empty()) {
      if (v[1] < 0 || static_cast<size_t>(v[1]) >= state.bank.size()) return refuse("no such warehouse bag");
      auto& held = state.bank[size_t(v[1])].items;
      auto it = held.find({v[2], v[3]});
      if (it == held.end()) return refuse("no item");
      int tb = v[5], tr = v[6], tc = v[7];
      if (tb < 0 && !items.FreeSlot(&tb, &tr, &tc)) return refuse("the bags are full");
      if (tb < 0 || static_cast<size_t>(tb) >= items.bags.size() || tr < 0 || tc < 0 ||
          tr >= items.bags[size_t(tb)].rows || tc >= items.bags[size_t(tb)].columns || items.At(tb, tr, tc))
        return refuse("no free bag slot");
      const LoopbackItem moved = it->second;
      held.erase(it);
      items.bags[size_t(tb)].items[{tr, tc}] = moved;
      return SendEventTo(s, "sev_bank_item_removed",
                         {LoopbackArg::Int('i', v[1]), LoopbackArg::Int('i', v[2]), LoopbackArg::Int('i', v[3])},
                         "bank") &&
             SendEventTo(s, "sev_bag_item_added", {C(0), C(tb), C(tr), C(tc), LoopbackArg::Packet(LoopbackItemRecord(moved))},
                         "item");
    }
    // From the bags (0) into the warehouse (1).
    if (v[0] != 0 || v[4] != 1 || state.bank.empty()) return refuse("not a move into the warehouse");
    LoopbackItem* item = items.At(v[1], v[2], v[3]);
    if (!item) return refuse("no item");
    int tb = v[5], tr = v[6], tc = v[7];
    if (tb < 0) {
      tb = 0;
      bool found = false;
      for (int r = 0; r < state.bank[0].rows && !found; ++r)
        for (int c = 0; c < state.bank[0].columns && !found; ++c)
          if (!state.bank[0].items.count({r, c})) tr = r, tc = c, found = true;
      if (!found) return refuse("the warehouse is full");
    }
    if (tb != 0 || tr < 0 || tc < 0 || tr >= state.bank[0].rows || tc >= state.bank[0].columns ||
        state.bank[0].items.count({tr, tc}))
      return refuse("no free warehouse slot");
    const LoopbackItem moved = *item;
    items.bags[size_t(v[1])].items.erase({v[2], v[3]});
    state.bank[0].items[{tr, tc}] = moved;
    const LoopbackArg I0 = LoopbackArg::Int('i', 0), IR = LoopbackArg::Int('i', tr), IC = LoopbackArg::Int('i', tc);
    return SendEventTo(s, "sev_bag_item_removed", {C(v[1]), C(v[2]), C(v[3])}, "item") &&
           SendEventTo(s, "sev_bank_item_added", {I0, IR, IC, LoopbackArg::Packet(LoopbackItemRecord(moved))}, "bank");
  }
  return true;
}

// ---- the own stall ----

namespace {

enum { SYNC_STALL_STATE = 120, SYNC_STALL_SLOGAN = 121 };

std::string StallRecord(uint32_t holder, const LoopbackStall& stall, LoopbackItemState& items) {
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 256);
  p.BeginWrite();
  p.WriteBytes(&holder, 4);
  // Only what is still in the bags is on sale.
  std::vector<std::pair<int32_t, const LoopbackItem*>> held;
  for (const auto& entry : stall.items) {
    int b = 0, r = 0, c = 0;
    if (const LoopbackItem* item = items.FindSerial(entry.second.serial, &b, &r, &c)) held.emplace_back(entry.first, item);
  }
  const int32_t count = static_cast<int32_t>(held.size());
  p.WriteBytes(&count, 4);
  for (const auto& entry : held) {
    const LoopbackStall::Item& on = stall.items.at(entry.first);
    p.WriteBytes(&entry.first, 4);
    p.WriteBytes(&on.serial, 4);
    p.WriteBytes(&on.price, 4);
    LoopbackWriteItem(p, *entry.second);
  }
  return Saved(p);
}

std::string TalkRecord(const LoopbackStall& stall) {
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 256);
  p.BeginWrite();
  const int32_t count = static_cast<int32_t>(stall.talk.size());
  p.WriteBytes(&count, 4);
  for (const auto& line : stall.talk) {
    std::string writer = line.first, text = line.second;
    const uint32_t value = 0;
    ev_base::EvMemPacket::SerializeStdString(p, writer);
    ev_base::EvMemPacket::SerializeStdString(p, text);
    p.WriteBytes(&value, 4);
  }
  return Saved(p);
}

}  // namespace

bool LoopbackServer::OnStallRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  LoopbackStall& stall = state.stall;
  const uint32_t holder = PlayerObjectId(state);
  auto refuse = [&](const char* why) {
    LOOPBACK_INFO("loopback: game session %s: %s refused: %s\n", s->GetName(), name.c_str(), why);
    return true;
  };
  if (!holder) return refuse("no player");
  CGameUser* worldUser = m_world && state.worldPlayer ? m_world->FindPlayer(state.worldPlayer) : nullptr;
  auto refresh = [&] {
    return SendEventTo(s, "sev_refresh_stall",
                       {D(holder), LoopbackArg::Packet(StallRecord(holder, stall, state.items))}, "stall");
  };
  auto tellState = [&] {
    ev_base::EvMemPacket p(64, 8);
    p.BeginWrite();
    const uint8_t open = stall.open ? 1 : 0;
    p.WriteBytes(&holder, 4);
    p.WriteBytes(&open, 1);
    p.WriteBytes(&holder, 4);  // the stall's id is its holder's
    if (worldUser) {
      worldUser->m_stallId = holder;
      worldUser->SetStallState(stall.open);
    }
    LOOPBACK_INFO("loopback: game session %s: the stall is %s\n", s->GetName(), stall.open ? "open" : "closed");
    return SendSystemCommandTo(s, "sync", SYNC_STALL_STATE, Bytes(p));
  };
  auto tellSlogan = [&] {
    ev_base::EvMemPacket p(256, 8);
    p.BeginWrite();
    p.WriteBytes(&holder, 4);
    p.WriteString(stall.slogan.c_str());
    if (worldUser) worldUser->SetStallSlogan(stall.slogan.c_str());
    return SendSystemCommandTo(s, "sync", SYNC_STALL_SLOGAN, Bytes(p));
  };
  if (name == "cev_add_stall_item" && a.size() >= 2) {
    const uint32_t serial = static_cast<uint32_t>(a[0].number);
    const int64_t price = a[1].number;
    int b = 0, r = 0, c = 0;
    if (!state.items.FindSerial(serial, &b, &r, &c)) return refuse("no such item in the bags");
    if (price < 1 || price > 2000000000) return refuse("no such price");
    for (const auto& entry : stall.items)
      if (entry.second.serial == serial) return refuse("on the stall already");
    if (static_cast<int>(stall.items.size()) >= LOOPBACK_STALL_SLOTS) return refuse("the stall is full");
    LoopbackStall::Item item;
    item.serial = serial;
    item.price = static_cast<int32_t>(price);
    stall.items[stall.nextId++] = item;
    LOOPBACK_INFO("loopback: game session %s: item %u on the stall at %d\n", s->GetName(), serial, item.price);
    return refresh();
  }
  if (name == "cev_del_stall_item" && a.size() >= 1) {
    if (!stall.items.erase(static_cast<int32_t>(a[0].number))) return refuse("no such stall item");
    return refresh();
  }
  if (name == "cev_clear_stall") {
    stall.items.clear();
    return refresh();
  }
  if (name == "cev_set_slogan" && a.size() >= 1) {
    stall.slogan = a[0].text.substr(0, a[0].text.find('\0'));
    return tellSlogan();
  }
  if (name == "cev_open_stall") {
    if (stall.open) return refuse("open already");
    stall.open = true;
    return tellState() && tellSlogan() && refresh();
  }
  if (name == "cev_close_stall") {
    if (!stall.open) return refuse("not open");
    stall.open = false;
    return tellState();
  }
  if (name == "cev_view_stall_talk" && a.size() >= 1) {
    if (static_cast<uint32_t>(a[0].number) != holder) return refuse("no such stall");
    return SendEventTo(s, "sev_view_stall_talk", {D(holder), LoopbackArg::Packet(TalkRecord(stall))}, "stall");
  }
  if (name == "cev_clear_stall_talk") {
    stall.talk.clear();
    return SendEventTo(s, "sev_view_stall_talk", {D(holder), LoopbackArg::Packet(TalkRecord(stall))}, "stall");
  }
  return refuse("not answered");
}
