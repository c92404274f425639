// The test server's own writer of items as the client receives them: one
// item in its network form (a presence mask, then the fields the mask names),
// a bag list (a count byte, then per bag its kind, rows, columns and, slot by
// slot, a presence bit in the bit part and the item of an occupied slot), and
// a container (the bag list, then the cool-downs as key and remaining
// milliseconds). It is written from the wire tables alone, so that fixtures
// and the server's item notifications test the client's readers against an
// independent writer. The writers only append; a packet that runs out sets
// its error flag and the caller checks it once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ev_base {
class EvMemPacket;
}

struct LoopbackItem {
  uint16_t itemId = 0;
  std::vector<int32_t> params;
  std::vector<std::string> binParams;  // each 1..255 bytes
  uint8_t bind = 0;
  uint32_t expireTime = 0;
  uint16_t attribId = 0;
  uint8_t attribNum = 0;
  int8_t attribDelta = 0;
  uint8_t holes = 0;
  uint16_t enchant = 0;
  uint64_t dbId = 0;
  uint32_t serial = 0;
  uint8_t count = 0;
  uint8_t smithLevel = 0;
  uint16_t gemAttrib[3] = {0, 0, 0};
  uint32_t gemValue[3] = {0, 0, 0};
  uint8_t locked = 0;
  uint8_t mark = 0;
  uint8_t smithingMax = 0;
  uint8_t smithingFailOnHistory = 0;
  uint8_t smithingFailScript = 0;
  uint32_t unlockRequestTime = 0;
};

struct LoopbackBag {
  uint8_t kind = 0;  // 0 normal, 1 task items only
  uint8_t rows = 5;
  uint8_t columns = 6;
  std::map<std::pair<int, int>, LoopbackItem> items;  // by (row, column)
};

// The container's cool-downs: key, remaining milliseconds.
typedef std::vector<std::pair<int32_t, uint32_t>> LoopbackItemCds;

// The presence mask the network form announces for the item.
uint16_t LoopbackItemMask(const LoopbackItem& item);
void LoopbackWriteItem(ev_base::EvMemPacket& p, const LoopbackItem& item);
void LoopbackWriteBagList(ev_base::EvMemPacket& p, const std::vector<LoopbackBag>& bags);
void LoopbackWriteContainer(ev_base::EvMemPacket& p, const std::vector<LoopbackBag>& bags,
                            const LoopbackItemCds& cds);
// A carried inventory as a new character has it: an empty normal bag and an
// empty task bag of 5 x 6.
std::vector<LoopbackBag> LoopbackStartingBags();

// The worn items by equipment part (0..12), in the network form of the
// equipment: a count byte of 13, then per part a presence byte and the item.
typedef std::map<int, LoopbackItem> LoopbackEquipment;
void LoopbackWriteEquipment(ev_base::EvMemPacket& p, const LoopbackEquipment& equipment);

// What the server keeps of one player's items in the game: the bags, the
// worn items and the next runtime serial it gives out.
struct LoopbackItemState {
  std::vector<LoopbackBag> bags;
  LoopbackEquipment equipment;
  uint32_t nextSerial = 1;
  // The sample data's items: a sword, a stack of five potions and a helm in
  // the first bag, an armour worn in part 4.
  void Start();
  // The item dialogs' sample items in the first bag's second and third
  // rows (items.csv of the sample client).
  void AddDialogSamples();
  LoopbackItem* At(int bag, int row, int column);
  // The first empty slot of the normal bags; false when they are full.
  bool FreeSlot(int* bag, int* row, int* column) const;
  // The bag item with that serial and its place; null when none has it.
  LoopbackItem* FindSerial(uint32_t serial, int* bag, int* row, int* column);
};
// One item as an 'm' argument (the packet's saved form).
std::string LoopbackItemRecord(const LoopbackItem& item);
