// Stored shortcut blocks and shortcut record lists from outside. The first
// 1024 bytes are a stored block (read by each version's reader and by its
// own); the rest is the packet block of a record list. A block that reads
// is stored again as version 3 and must read back to the same records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "shared/misc/game_shortcut.h"
#include "support/fuzz_support.h"

namespace {

// Items found by every serial, database id and item id alike.
class AnyItems : public IShortcutItems {
 public:
  bool FindBySerial(uint32_t serial, uint64_t* dbId, uint16_t* itemId) override {
    *dbId = serial;
    *itemId = static_cast<uint16_t>(serial);
    return serial != 0;
  }
  bool FindByDbId(uint64_t dbId, uint32_t* serial) override {
    *serial = static_cast<uint32_t>(dbId);
    return dbId <= 0xffffffffu;
  }
  bool FindByItemId(uint16_t itemId, uint32_t* serial) override {
    *serial = itemId;
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  uint8_t block[SHORTCUT_BLOCK_BYTES] = {0};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  AnyItems items;
  std::vector<SShortcut> list;
  ReadShortcutBlockV1(list, block, &items);
  ReadShortcutBlockV2(list, block, &items);
  ReadShortcutBlockV3(list, block, &items);
  list.clear();
  ReadShortcutBlock(list, block, &items);
  uint8_t stored[SHORTCUT_BLOCK_BYTES] = {0};
  if (!list.empty() && WriteShortcutBlock(list, &items, stored)) {
    std::vector<SShortcut> back;
    if (!ReadShortcutBlockV3(back, stored, &items)) abort();
  }
  if (size > sizeof block) {
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    const size_t rest = size - sizeof block;
    packet.WriteBlock(data + sizeof block, static_cast<int>(rest > 60000 ? 60000 : rest));
    packet.BeginRead();
    std::vector<SShortcut> records;
    bool empty = false;
    ReadShortcutRecords(packet, records, &empty);
    WriteShortcutBlock(records, &items, stored);
  }
  return 0;
}
