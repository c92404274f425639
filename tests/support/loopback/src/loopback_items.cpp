#include "support/loopback/loopback_items.h"

#include "base/core/ev_mem_packet.h"
#include "loopback_args.h"

using ev_base::EvMemPacket;

namespace {

using loopback_args::Put;

}  // namespace

uint16_t LoopbackItemMask(const LoopbackItem& item) {
  uint16_t mask = 0x0800 | 0x4000;  // the lock byte and the unlock time always follow
  if (item.expireTime) mask |= 0x0001;
  if (item.attribId) mask |= 0x0002;
  if (item.holes) mask |= 0x0004;
  if (item.enchant) mask |= 0x0008;
  if (item.dbId) mask |= 0x0010;
  if (item.serial) mask |= 0x0020;
  if (item.count) mask |= 0x0040;
  if (item.smithLevel) mask |= 0x0080;
  for (int i = 0; i < 3; ++i)
    if (item.gemAttrib[i]) mask |= static_cast<uint16_t>(0x0100 << i);
  if (item.mark) mask |= 0x1000;
  if (item.smithingMax || item.smithingFailOnHistory || item.smithingFailScript) mask |= 0x2000;
  return mask;
}

void LoopbackWriteItem(EvMemPacket& p, const LoopbackItem& item) {
  const uint16_t mask = LoopbackItemMask(item);
  Put(p, mask);
  Put(p, item.itemId);
  Put(p, static_cast<uint8_t>(item.params.size()));
  for (int32_t v : item.params) Put(p, v);
  Put(p, static_cast<uint8_t>(item.binParams.size()));
  for (const std::string& block : item.binParams) p.WriteBlock(block.data(), static_cast<int>(block.size()));
  Put(p, item.bind);
  if (mask & 0x0001) Put(p, item.expireTime);
  if (mask & 0x0002) {
    Put(p, item.attribId);
    Put(p, item.attribNum);
    Put(p, item.attribDelta);
  }
  if (mask & 0x0004) Put(p, item.holes);
  if (mask & 0x0008) Put(p, item.enchant);
  if (mask & 0x0010) Put(p, item.dbId);
  if (mask & 0x0020) Put(p, item.serial);
  if (mask & 0x0040) Put(p, item.count);
  if (mask & 0x0080) Put(p, item.smithLevel);
  for (int i = 0; i < 3; ++i)
    if (mask & (0x0100 << i)) {
      Put(p, item.gemAttrib[i]);
      Put(p, item.gemValue[i]);
    }
  Put(p, item.locked);
  if (mask & 0x1000) Put(p, item.mark);
  if (mask & 0x2000) {
    Put(p, item.smithingMax);
    Put(p, item.smithingFailOnHistory);
    Put(p, item.smithingFailScript);
  }
  Put(p, item.unlockRequestTime);
}

void LoopbackWriteBagList(EvMemPacket& p, const std::vector<LoopbackBag>& bags) {
  Put(p, static_cast<uint8_t>(bags.size()));
  for (const LoopbackBag& bag : bags) {
    Put(p, bag.kind);
    Put(p, bag.rows);
    Put(p, bag.columns);
    for (int r = 0; r < bag.rows; ++r)
      for (int c = 0; c < bag.columns; ++c) {
        auto it = bag.items.find({r, c});
        uint32_t present = it != bag.items.end() ? 1u : 0u;
        p.SerializeBits(&present, 1);
        if (present) LoopbackWriteItem(p, it->second);
      }
  }
}

void LoopbackWriteContainer(EvMemPacket& p, const std::vector<LoopbackBag>& bags, const LoopbackItemCds& cds) {
  LoopbackWriteBagList(p, bags);
  Put(p, static_cast<uint16_t>(cds.size()));
  for (const auto& cd : cds) {
    Put(p, cd.first);
    Put(p, cd.second);
  }
}

std::vector<LoopbackBag> LoopbackStartingBags() {
  LoopbackBag normal, task;
  task.kind = 1;
  return {normal, task};
}

void LoopbackWriteEquipment(EvMemPacket& p, const LoopbackEquipment& equipment) {
  const uint8_t parts = 13;
  Put(p, parts);
  for (int part = 0; part < parts; ++part) {
    auto it = equipment.find(part);
    const uint8_t present = it != equipment.end() ? 1 : 0;
    Put(p, present);
    if (present) LoopbackWriteItem(p, it->second);
  }
}

void LoopbackItemState::Start() {
  bags = LoopbackStartingBags();
  equipment.clear();
  auto make = [this](uint16_t id, uint8_t count) {
    LoopbackItem item;
    item.itemId = id;
    item.count = count;
    item.serial = nextSerial++;
    return item;
  };
  bags[0].items[{0, 0}] = make(1001, 1);
  bags[0].items[{0, 1}] = make(2001, 5);
  bags[0].items[{0, 2}] = make(1101, 1);
  equipment[4] = make(1102, 1);
}

void LoopbackItemState::AddDialogSamples() {
  struct Sample {
    int row, column;
    uint16_t id;
    uint8_t count;
  };
  // Smithing stones (weapon, armour, high weapon), the plain and the ranged
  // luck stone, the enchant stones, the green identify tool, the ring, the
  // soul-flash seed and the sample recipes' herb seeds.
  const Sample samples[] = {{1, 0, 7101, 5}, {1, 1, 7102, 5}, {1, 2, 7104, 5}, {1, 3, 7111, 3},
                            {1, 4, 7112, 2}, {1, 5, 7001, 2}, {2, 0, 7002, 2}, {2, 1, 7121, 2},
                            {2, 2, 1202, 1}, {2, 3, 7131, 1}, {2, 4, 4001, 7}};
  for (const Sample& s : samples) {
    LoopbackItem item;
    item.itemId = s.id;
    item.count = s.count;
    item.serial = nextSerial++;
    // The ring carries the sample's green attribute, still unread.
    if (s.id == 1202) item.attribId = 4;
    bags[0].items[{s.row, s.column}] = item;
  }
}

LoopbackItem* LoopbackItemState::FindSerial(uint32_t serial, int* bag, int* row, int* column) {
  if (serial == 0) return nullptr;
  for (size_t b = 0; b < bags.size(); ++b)
    for (auto& entry : bags[b].items)
      if (entry.second.serial == serial) {
        *bag = static_cast<int>(b);
        *row = entry.first.first;
        *column = entry.first.second;
        return &entry.second;
      }
  return nullptr;
}

LoopbackItem* LoopbackItemState::At(int bag, int row, int column) {
  if (bag < 0 || static_cast<size_t>(bag) >= bags.size()) return nullptr;
  auto it = bags[static_cast<size_t>(bag)].items.find({row, column});
  return it == bags[static_cast<size_t>(bag)].items.end() ? nullptr : &it->second;
}

bool LoopbackItemState::FreeSlot(int* bag, int* row, int* column) const {
  for (size_t b = 0; b < bags.size(); ++b) {
    if (bags[b].kind != 0) continue;
    for (int r = 0; r < bags[b].rows; ++r)
      for (int c = 0; c < bags[b].columns; ++c)
        if (!bags[b].items.count({r, c})) {
          *bag = static_cast<int>(b);
          *row = r;
          *column = c;
          return true;
        }
  }
  return false;
}

std::string LoopbackItemRecord(const LoopbackItem& item) {
  EvMemPacket p;
  p.BeginWrite();
  LoopbackWriteItem(p, item);
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}
