// The loopback server's item share: the player's bags and equipment after
// game entry, and the notifications a server answers the item requests
// with. The server keeps its own copy of the items and decides as a server
// would, plainly: a request that does not fit the copy is dropped with a
// line and nothing is sent.
#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_world.h"
#include "loopback_args.h"

namespace {

// A position byte as the client sends it (-1 is 255 on the wire).
int Pos(const LoopbackArg& a) { return static_cast<int8_t>(static_cast<uint8_t>(a.number)); }

using loopback_args::Saved;
using loopback_args::C;
using loopback_args::I;

}  // namespace

bool LoopbackServer::SendItemRefresh(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("item") <= 0) return true;  // a client without items still plays
  state.items = LoopbackItemState();
  state.items.Start();
  state.stall = LoopbackStall();
  if (m_scenario.itemDialogs) state.items.AddDialogSamples();
  ev_base::EvMemPacket container;
  container.BeginWrite();
  LoopbackWriteContainer(container, state.items.bags, LoopbackItemCds());
  ev_base::EvMemPacket equipment;
  equipment.BeginWrite();
  LoopbackWriteEquipment(equipment, state.items.equipment);
  LOOPBACK_INFO("loopback: game session %s: the player's items sent\n", s->GetName());
  if (!SendEventTo(s, "sev_item_refresh_container", {LoopbackArg::Packet(Saved(container))}, "item") ||
      !SendEventTo(s, "sev_item_refresh_equipment", {LoopbackArg::Packet(Saved(equipment))}, "item"))
    return false;
  WearWorldItems(state);
  return true;
}

void LoopbackServer::WearWorldItems(Session& state) {
  if (!m_world || !state.worldPlayer) return;
  std::map<int, uint16_t> worn;
  for (const auto& e : state.items.equipment) worn[e.first] = e.second.itemId;
  m_world->WearItems(state.worldPlayer, worn);
  m_world->SendDataChange(state.worldPlayer);
}

bool LoopbackServer::OnItemRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  LoopbackItemState& items = state.items;
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  auto refuse = [&](const char* why) {
    LOOPBACK_INFO("loopback: game session %s: %s refused: %s\n", s->GetName(), name.c_str(), why);
    return true;
  };
  auto record = [](const LoopbackItem& item) { return LoopbackArg::Packet(LoopbackItemRecord(item)); };
  if (name == "cev_move_items" && a.size() >= 6) {
    const int b1 = Pos(a[0]), r1 = Pos(a[1]), c1 = Pos(a[2]), b2 = Pos(a[3]), r2 = Pos(a[4]), c2 = Pos(a[5]);
    LoopbackItem* from = items.At(b1, r1, c1);
    if (!from) return refuse("no item");
    if (b2 < 0 || static_cast<size_t>(b2) >= items.bags.size() || r2 < 0 || c2 < 0 ||
        r2 >= items.bags[size_t(b2)].rows || c2 >= items.bags[size_t(b2)].columns)
      return refuse("no such slot");
    LoopbackItem moved = *from;
    LoopbackItem* to = items.At(b2, r2, c2);
    if (to) {
      items.bags[size_t(b1)].items[{r1, c1}] = *to;
    } else {
      items.bags[size_t(b1)].items.erase({r1, c1});
    }
    items.bags[size_t(b2)].items[{r2, c2}] = moved;
    return SendEventTo(s, "sev_bag_item_exchange_grid", {C(b1), C(r1), C(c1), C(b2), C(r2), C(c2)}, "item");
  }
  if (name == "cev_divide_a_item" && a.size() >= 7) {
    const int b1 = Pos(a[0]), r1 = Pos(a[1]), c1 = Pos(a[2]), b2 = Pos(a[3]), r2 = Pos(a[4]), c2 = Pos(a[5]);
    const int n = static_cast<int>(static_cast<uint8_t>(a[6].number));
    LoopbackItem* from = items.At(b1, r1, c1);
    if (!from || n <= 0 || n >= from->count) return refuse("bad count");
    if (items.At(b2, r2, c2) || b2 < 0 || static_cast<size_t>(b2) >= items.bags.size() || r2 < 0 || c2 < 0 ||
        r2 >= items.bags[size_t(b2)].rows || c2 >= items.bags[size_t(b2)].columns)
      return refuse("no free slot");
    from->count = static_cast<uint8_t>(from->count - n);
    LoopbackItem part = *from;
    part.count = static_cast<uint8_t>(n);
    part.serial = items.nextSerial++;
    items.bags[size_t(b2)].items[{r2, c2}] = part;
    return SendEventTo(s, "sev_bag_item_update", {C(0), C(b1), C(r1), C(c1), record(*from)}, "item") &&
           SendEventTo(s, "sev_bag_item_added", {C(0), C(b2), C(r2), C(c2), record(part)}, "item");
  }
  if (name == "cev_delete_a_item" && a.size() >= 3) {
    const int b = Pos(a[0]), r = Pos(a[1]), c = Pos(a[2]);
    if (!items.At(b, r, c)) return refuse("no item");
    items.bags[size_t(b)].items.erase({r, c});
    return SendEventTo(s, "sev_bag_item_removed", {C(b), C(r), C(c)}, "item");
  }
  if (name == "cev_equip_a_item" && a.size() >= 5) {
    const int b = Pos(a[0]), r = Pos(a[1]), c = Pos(a[2]), part = Pos(a[3]);
    LoopbackItem* item = items.At(b, r, c);
    if (!item || part < 0 || part > 12) return refuse("no item or part");
    const LoopbackItem worn = *item;
    items.bags[size_t(b)].items.erase({r, c});
    auto old = items.equipment.find(part);
    const bool hadOld = old != items.equipment.end();
    const LoopbackItem previous = hadOld ? old->second : LoopbackItem();
    items.equipment[part] = worn;
    if (!SendEventTo(s, "sev_bag_item_removed", {C(b), C(r), C(c)}, "item") ||
        !SendEventTo(s, "sev_equipment_equiped", {I(part), record(worn)}, "item"))
      return false;
    WearWorldItems(state);
    if (!hadOld) return true;
    items.bags[size_t(b)].items[{r, c}] = previous;
    return SendEventTo(s, "sev_bag_item_added", {C(0), C(b), C(r), C(c), record(previous)}, "item");
  }
  if (name == "cev_unequip_a_item" && a.size() >= 4) {
    const int part = Pos(a[0]);
    int b = Pos(a[1]), r = Pos(a[2]), c = Pos(a[3]);
    auto worn = items.equipment.find(part);
    if (worn == items.equipment.end()) return refuse("the part is empty");
    if (b < 0 && !items.FreeSlot(&b, &r, &c)) return refuse("the bags are full");
    if (items.At(b, r, c) || static_cast<size_t>(b) >= items.bags.size() || r < 0 || c < 0 ||
        r >= items.bags[size_t(b)].rows || c >= items.bags[size_t(b)].columns)
      return refuse("no free slot");
    const LoopbackItem item = worn->second;
    items.equipment.erase(worn);
    items.bags[size_t(b)].items[{r, c}] = item;
    if (!SendEventTo(s, "sev_equipment_unequiped", {I(part)}, "item") ||
        !SendEventTo(s, "sev_bag_item_added", {C(0), C(b), C(r), C(c), record(item)}, "item"))
      return false;
    WearWorldItems(state);
    return true;
  }
  if (name == "cev_use_a_item" && a.size() >= 5) {
    const int b = Pos(a[0]), r = Pos(a[1]), c = Pos(a[2]);
    LoopbackItem* item = items.At(b, r, c);
    if (!item) return refuse("no item");
    if (m_world && state.worldPlayer) {
      // In the world the world plays the use: the item rules' checks, the
      // item's release with its effect, the begin and the end told; a use
      // it refuses or that does not end consumes nothing.
      if (!m_world->OnItemUse(state.worldPlayer, b, r, c, item->itemId, item->serial, item->count, a[3].text))
        return true;
    } else if (!SendEventTo(s, "sev_item_use_begin", {I(b), I(r), I(c), LoopbackArg::Packet(a[3].text)}, "item") ||
               !SendEventTo(s, "sev_item_use_end", {I(b), I(r), I(c), I(1), LoopbackArg::Int('b', 0)}, "item")) {
      return false;
    }
    LOOPBACK_INFO("loopback: game session %s: item %d used at %d,%d,%d, %d left\n", s->GetName(),
                  static_cast<int>(item->itemId), b, r, c, item->count > 1 ? item->count - 1 : 0);
    if (item->count > 1) {
      --item->count;
      return SendEventTo(s, "sev_bag_item_update", {C(0), C(b), C(r), C(c), record(*item)}, "item");
    }
    items.bags[size_t(b)].items.erase({r, c});
    return SendEventTo(s, "sev_bag_item_removed", {C(b), C(r), C(c)}, "item");
  }
  if (name == "cev_item_smithing" && m_scenario.itemDialogs && a.size() >= 6) {
    // Every attempt succeeds: the target goes one level up, the stone and
    // each luck item lose one.
    int b, r, c;
    LoopbackItem* target = items.FindSerial(static_cast<uint32_t>(a[0].number), &b, &r, &c);
    if (!target) return refuse("no target");
    int sb, sr, sc;
    if (!items.FindSerial(static_cast<uint32_t>(a[1].number), &sb, &sr, &sc)) return refuse("no stone");
    target->smithLevel = static_cast<uint8_t>(target->smithLevel + 1);
    if (!SendEventTo(s, "sev_bag_item_update", {C(0), C(b), C(r), C(c), record(*target)}, "item")) return false;
    for (size_t i = 1; i < 6; ++i) {
      LoopbackItem* used = items.FindSerial(static_cast<uint32_t>(a[i].number), &b, &r, &c);
      if (!used) continue;
      if (used->count > 1) {
        --used->count;
        if (!SendEventTo(s, "sev_bag_item_update", {C(0), C(b), C(r), C(c), record(*used)}, "item")) return false;
      } else {
        items.bags[size_t(b)].items.erase({r, c});
        if (!SendEventTo(s, "sev_bag_item_removed", {C(b), C(r), C(c)}, "item")) return false;
      }
    }
    return SendEventTo(s, "sev_item_smithing_result", {LoopbackArg::Int('b', 1)}, "item");
  }
  if (name == "cev_item_see_equipment" && !a.empty()) {
    const uint32_t id = static_cast<uint32_t>(a[0].number);
    if (id == 0 || id != m_scenario.seeEquipmentId) return refuse("no such role");
    // The second role wears the sample sword and helm.
    LoopbackEquipment worn;
    LoopbackItem sword;
    sword.itemId = 1001;
    sword.serial = 90001;
    LoopbackItem helm;
    helm.itemId = 1101;
    helm.serial = 90002;
    worn[0] = sword;
    worn[1] = helm;
    ev_base::EvMemPacket equipment;
    equipment.BeginWrite();
    LoopbackWriteEquipment(equipment, worn);
    return SendEventTo(s, "sev_item_other_equipment_data",
                       {LoopbackArg::Int('d', static_cast<int64_t>(id)), LoopbackArg::Packet(Saved(equipment))}, "item");
  }
  return true;
}
