// The loot and pet share's answers ("lootpet=1"). After the monster and the
// pet enter the view the server offers a roll of the sample sword
// ("EV_S2C_Roll"), names the pet the player's combat pet (the sync
// system's 116) and tells its life and level (the pet system's 207 and
// 208). Then:
//  - "EV_C2S_ViewDropItem" for the dead monster: "EV_S2C_ViewDropItem" with
//    its bag, 250 in money (entry 1) and the sample sword (entry 2);
//  - "EV_C2S_LootBody_One" for an entry still in that bag:
//    "EV_S2C_LootBody_One" with the body and the entry, which leaves the bag;
//  - "EV_C2S_UserRoll" and "EV_C2S_UserCancelRoll": kept, one line each;
//  - "EV_C2S_Interactive" naming the player's pet: "EV_S2C_PetView" for the
//    player, which opens his pet list;
//  - "EV_C2S_SavePet": the carried pet goes back, "EV_S2C_PetCall" with
//    call 0 for its slot.
// Requests for other bodies, entries or creatures change nothing.
#include <cstdio>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/misc/game_system.h"
#include "shared/gs_npc/loot_body.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_world.h"
#include "loopback_args.h"

namespace {

enum { PET_HP_MP = 207, PET_EXP = 208, PET_EXP_COMBAT = 1, SYNC_PET_DATA = 116 };

using loopback_args::Put;

// One drop entry's header through the shared record, then the item in its
// network form for an item entry.
void WriteEntry(ev_base::EvMemPacket& p, int32_t id, int32_t kind, int32_t amount, uint16_t itemId) {
  SDropItem entry;
  entry.m_id = id;
  entry.m_kind = kind;
  entry.m_amount = amount;
  entry.Serialize(p);
  if (kind != DROP_KIND_ITEM) return;
  LoopbackItem item;
  item.itemId = itemId;
  item.count = 1;
  item.serial = static_cast<uint32_t>(900 + id);
  LoopbackWriteItem(p, item);
}

using loopback_args::Saved;
using loopback_args::Bytes;

// What the player is told of the roll he answered, the sword's name in
// between: "passed <sword>." or "need, rolled N, <sword> is yours."
const char kRollPassed[] = "你放弃了";
const char kRollNeed[] = "你选择了需求，掷出了%d点";
const char kRollWon[] = "，";
const char kRollYours[] = "归你所有";
const char kRollEnd[] = "。";
}  // namespace

bool LoopbackServer::SendLootPetOffers(EV_NetClientTcp* s) {
  m_lootLeft = {LOOPBACK_LOOT_MONEY_ENTRY, LOOPBACK_LOOT_SWORD_ENTRY};
  m_petOut = true;
  // The sync system's 116: the pet in view is the player's combat pet.
  ev_base::EvMemPacket owner(16, 8);
  owner.BeginWrite();
  Put(owner, uint32_t(LOOPBACK_PET_OBJECT_ID));
  Put(owner, uint8_t(0));
  if (!SendSystemCommandTo(s, "sync", SYNC_PET_DATA, Bytes(owner))) return false;
  if (m_clientData.FindSystemId("drop") > 0) {
    ev_base::EvMemPacket roll(4096, 256);
    roll.BeginWrite();
    WriteEntry(roll, LOOPBACK_ROLL_ENTRY, DROP_KIND_ITEM, 0, LOOPBACK_LOOT_SWORD_ITEM);
    m_rollOpen = true;
    if (roll.IsError() ||
        !SendEventTo(s, "EV_S2C_Roll", {LoopbackArg::Int('d', LOOPBACK_ROLL_NUMBER), LoopbackArg::Packet(Saved(roll))},
                     "drop"))
      return false;
  }
  ev_base::EvMemPacket hp(64, 8);
  hp.BeginWrite();
  Put(hp, int32_t(LOOPBACK_PET_HP));
  Put(hp, int32_t(LOOPBACK_PET_MAX_HP));
  Put(hp, int32_t(0));
  Put(hp, int16_t(100));
  Put(hp, int32_t(LOOPBACK_PET_GAUGE));
  ev_base::EvMemPacket exp(64, 8);
  exp.BeginWrite();
  Put(exp, uint8_t(PET_EXP_COMBAT));
  Put(exp, int32_t(LOOPBACK_PET_LEVEL));
  Put(exp, int32_t(LOOPBACK_PET_EXP));
  return SendSystemCommandTo(s, "pet", PET_HP_MP, Bytes(hp)) && SendSystemCommandTo(s, "pet", PET_EXP, Bytes(exp));
}

bool LoopbackServer::TellRollResult(EV_NetClientTcp* s, Session& state, bool rolled) {
  if (!m_rollOpen) return true;
  m_rollOpen = false;
  // The sword rides with each line, so that its name is a link to its hint.
  ev_base::EvMemPacket sword(4096, 256);
  sword.BeginWrite();
  LoopbackItem item;
  item.itemId = LOOPBACK_LOOT_SWORD_ITEM;
  item.count = 1;
  item.serial = static_cast<uint32_t>(900 + LOOPBACK_ROLL_ENTRY);
  LoopbackWriteItem(sword, item);
  if (sword.IsError()) return false;
  // The sword's name as the item tables give it (the world's item system);
  // without them the lines go without it.
  std::string name;
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  if (const CItemClass* c = items ? items->FindItemClass(LOOPBACK_LOOT_SWORD_ITEM) : nullptr) name = "[" + c->GetName() + "]";
  auto tell = [&](const std::string& text) {
    LOOPBACK_INFO("loopback: game session %s: the player is told: %s\n", s->GetName(), text.c_str());
    return SendChatEvent(s, "s2c_system_chat_with_item",
                         {LoopbackArg::Int('c', 7), LoopbackArg::Text('S', text), LoopbackArg::Int('i', 1),
                          LoopbackArg::Packet(Saved(sword))});
  };
  if (!rolled) return tell(kRollPassed + name + kRollEnd);
  // He alone rolls for it, so his number wins; in the world the sword then
  // goes into his bag, which tells him so.
  char line[128];
  snprintf(line, sizeof line, kRollNeed, static_cast<int>(LOOPBACK_ROLL_POINTS));
  if (!tell(line + (name.empty() ? std::string() : kRollWon + name + kRollYours) + kRollEnd)) return false;
  if (m_world && state.worldPlayer) m_world->GiveItem(state.worldPlayer, LOOPBACK_LOOT_SWORD_ITEM);
  return true;
}

bool LoopbackServer::OnLootPetRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const int64_t first = request.args.empty() ? 0 : request.args[0].number;
  if (name == "EV_C2S_ViewDropItem") {
    if (first != LOOPBACK_LOOT_MONSTER_OBJECT_ID) return true;
    ev_base::EvMemPacket bag(4096, 256);
    bag.BeginWrite();
    Put(bag, static_cast<int8_t>(m_lootLeft.size()));
    for (int32_t entry : m_lootLeft) {
      if (entry == LOOPBACK_LOOT_MONEY_ENTRY) WriteEntry(bag, entry, DROP_KIND_MONEY, LOOPBACK_LOOT_MONEY, 0);
      else WriteEntry(bag, entry, DROP_KIND_ITEM, 0, LOOPBACK_LOOT_SWORD_ITEM);
    }
    if (bag.IsError()) return false;
    LOOPBACK_INFO("loopback: game session %s: the monster's bag shown, %u entries\n", s->GetName(),
                  static_cast<unsigned>(m_lootLeft.size()));
    return SendEventTo(s, "EV_S2C_ViewDropItem",
                       {LoopbackArg::Int('d', LOOPBACK_LOOT_MONSTER_OBJECT_ID), LoopbackArg::Packet(Saved(bag))}, "drop");
  }
  if (name == "EV_C2S_LootBody_One") {
    if (first != LOOPBACK_LOOT_MONSTER_OBJECT_ID || request.args.size() < 2) return true;
    const int32_t entry = static_cast<int32_t>(request.args[1].number);
    for (size_t i = 0; i < m_lootLeft.size(); ++i) {
      if (m_lootLeft[i] != entry) continue;
      m_lootLeft.erase(m_lootLeft.begin() + static_cast<long>(i));
      LOOPBACK_INFO("loopback: game session %s: entry %d looted\n", s->GetName(), entry);
      return SendEventTo(s, "EV_S2C_LootBody_One",
                         {LoopbackArg::Int('d', LOOPBACK_LOOT_MONSTER_OBJECT_ID), LoopbackArg::Int('d', entry)}, "drop");
    }
    LOOPBACK_INFO("loopback: game session %s: entry %d is not in the bag\n", s->GetName(), entry);
    return true;
  }
  if (name == "EV_C2S_UserRoll" || name == "EV_C2S_UserCancelRoll") {
    LOOPBACK_INFO("loopback: game session %s: %s for roll %lld\n", s->GetName(), name.c_str(),
                  static_cast<long long>(first));
    return TellRollResult(s, state, name == "EV_C2S_UserRoll");
  }
  if (name == "EV_C2S_Interactive") {
    if (first != LOOPBACK_PET_OBJECT_ID || !m_petOut) return true;
    return SendEventTo(s, "EV_S2C_PetView", {LoopbackArg::Int('d', PlayerObjectId(state))}, "pet");
  }
  if (name == "EV_C2S_SavePet") {
    if (!m_petOut) return true;
    m_petOut = false;
    LOOPBACK_INFO("loopback: game session %s: the pet goes back\n", s->GetName());
    return SendEventTo(s, "EV_S2C_PetCall",
                       {LoopbackArg::Int('b', 0), LoopbackArg::Int('i', LOOPBACK_PET_SLOT), LoopbackArg::Int('d', 0),
                        LoopbackArg::Int('d', LOOPBACK_PET_OBJECT_ID), LoopbackArg::Int('b', 0)},
                       "pet");
  }
  return true;
}
