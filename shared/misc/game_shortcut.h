// Shortcut records of the action bar. The bar travels as a packet block of
// a u16 count and that many 16-byte records (message 1120 to the server,
// 1117 "s2c_shortcut" from it) and is stored with the character as a
// versioned, checksummed 1024-byte block (versions 1, 2 and 3; the writer
// writes 3). Items are stored by database id, because run-time serials are
// handed out afresh each time the player enters the game; the item id
// serves when the database id is 0.
//
// Failure rule: a stored block that fails the size, version or checksum test
// reads as an empty bar (one log line) and is never repaired; a list too
// long for the block is refused (one log line) and the old block stays.
#pragma once

#include <cstdint>
#include <vector>

namespace ev_base {
class EvMemPacket;
}
class CGameUser;

enum {
  SHORTCUT_SKILL = 1,
  SHORTCUT_ITEM = 2,
  SHORTCUT_ACTION = 4,
  SHORTCUT_RECORD_BYTES = 16,
  SHORTCUT_BLOCK_BYTES = 1024,
  SHORTCUT_BLOCK_HEADER = 32,
  SHORTCUT_BLOCK_VERSION = 3,
};

// One record as it travels (16 bytes, little-endian on the wire).
struct SShortcut {
  uint16_t slot = 0;
  uint16_t kind = 0;
  uint32_t value = 0;  // skill id, item serial or action id
  uint32_t extra = 0;  // the item's template id (kind 2)
  uint8_t flag = 0;    // kind 1 only
  uint8_t unused[3] = {0, 0, 0};
};
static_assert(sizeof(SShortcut) == 16, "a shortcut record is 16 bytes");

// What the conversions need of the player's bags.
class IShortcutItems {
 public:
  virtual ~IShortcutItems() {}
  // The item with that run-time serial: its database id and template id.
  virtual bool FindBySerial(uint32_t serial, uint64_t* dbId, uint16_t* itemId) = 0;
  // The run-time serial of the item with that database id.
  virtual bool FindByDbId(uint64_t dbId, uint32_t* serial) = 0;
  // The run-time serial of the first item of that template, in bag order.
  virtual bool FindByItemId(uint16_t itemId, uint32_t* serial) = 0;
};

// The stored block from the record list; false (block unchanged) when the
// list does not fit. An empty list changes nothing and answers true.
bool WriteShortcutBlock(const std::vector<SShortcut>& records, IShortcutItems* items,
                        uint8_t block[SHORTCUT_BLOCK_BYTES]);
// Appends the records of a stored block of that version; false for a block
// that is not valid for it.
bool ReadShortcutBlockV1(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items);
bool ReadShortcutBlockV2(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items);
bool ReadShortcutBlockV3(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items);
// The reader of the block's own version.
bool ReadShortcutBlock(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items);

// The record list block of a packet, and its writing.
bool ReadShortcutRecords(ev_base::EvMemPacket& packet, std::vector<SShortcut>& records, bool* empty);
bool WriteShortcutRecords(ev_base::EvMemPacket& packet, const std::vector<SShortcut>& records);

// Packet to the stored block of a user, and back, with the items looked up
// in the user's own bags (an item found by serial must have its template).
bool SaveShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user);
bool LoadShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user);
// The same with the item lookups given.
bool SaveShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user, IShortcutItems* items);
bool LoadShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user, IShortcutItems* items);
