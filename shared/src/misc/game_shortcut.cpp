#include "shared/misc/game_shortcut.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_common.h"

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Entry sizes of the three sections by version (index version - 1).
const int kEntryBytes[3][3] = {{8, 16, 8}, {4, 16, 4}, {6, 16, 4}};

bool BlockValid(const uint8_t* block, int version) {
  const uint16_t size = Get16(block);
  if (size <= SHORTCUT_BLOCK_HEADER || size >= SHORTCUT_BLOCK_BYTES) return false;
  if (Get16(block + 2) != version) return false;
  return EvCrc32(block + 8, size - 8u) == Get32(block + 4);
}

bool ReadVersion(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items, int version) {
  if (!block) return false;
  if (!BlockValid(block, version)) {
    if (Get16(block) > SHORTCUT_BLOCK_HEADER)
      if (ev_base::EvLog* log = RootLog()) log->Error("[Shortcut] stored block version %d refused\n", version);
    return false;
  }
  const uint16_t size = Get16(block);
  for (int section = 0; section < 3; ++section) {
    const int offset = Get16(block + 8 + 2 * section);
    // The count must lie inside the block.
    if (offset + 2 > size) continue;
    const int count = Get16(block + offset);
    const int entry = kEntryBytes[version - 1][section];
    int at = offset + 2;
    for (int i = 0; i < count && at + entry <= SHORTCUT_BLOCK_BYTES; ++i, at += entry) {
      const uint8_t* e = block + at;
      SShortcut r;
      r.slot = Get16(e);
      if (section == 0) {
        r.kind = SHORTCUT_SKILL;
        r.value = version == 1 ? Get32(e + 4) : Get16(e + 2);
        if (version == 3) r.flag = static_cast<uint8_t>(Get16(e + 4));
      } else if (section == 1) {
        r.kind = SHORTCUT_ITEM;
        const uint64_t dbId = Get32(e + 4) | (static_cast<uint64_t>(Get32(e + 8)) << 32);
        const uint16_t itemId = Get16(e + 12);
        r.extra = itemId;
        uint32_t serial = 0;
        const bool found = items && (dbId ? items->FindByDbId(dbId, &serial) : items->FindByItemId(itemId, &serial));
        r.value = found ? serial : 0;
      } else {
        r.kind = SHORTCUT_ACTION;
        r.value = version == 1 ? Get32(e + 4) : Get16(e + 2);
      }
      list.push_back(r);
    }
  }
  return true;
}

// The lookups in a user's own bags.
class CUserBagItems : public IShortcutItems {
 public:
  explicit CUserBagItems(CGameUser* user) : m_pItems(user ? user->GetBag() : nullptr) {}
  bool FindBySerial(uint32_t serial, uint64_t* dbId, uint16_t* itemId) override {
    CItemInstance* item = m_pItems ? m_pItems->GetItemBySerial(serial) : nullptr;
    if (!item) return false;
    CItemClass* pItemClass = item->GetItemClass();
    EV_ASSERT(pItemClass);
    *dbId = item->m_DbId;
    *itemId = static_cast<uint16_t>(pItemClass->m_ID);
    return true;
  }
  bool FindByDbId(uint64_t dbId, uint32_t* serial) override {
    CItemInstance* item =
        m_pItems ? m_pItems->FindItemByDbId(static_cast<uint32_t>(dbId), static_cast<uint32_t>(dbId >> 32)) : nullptr;
    if (item) *serial = item->m_Serial;
    return item != nullptr;
  }
  bool FindByItemId(uint16_t itemId, uint32_t* serial) override {
    CItemInstance* item = m_pItems ? m_pItems->FindItemByResId(itemId) : nullptr;
    if (item) *serial = item->m_Serial;
    return item != nullptr;
  }

 private:
  CItemBags* m_pItems;
};

}  // namespace

bool WriteShortcutBlock(const std::vector<SShortcut>& records, IShortcutItems* items,
                        uint8_t block[SHORTCUT_BLOCK_BYTES]) {
  if (records.empty()) return true;
  std::vector<uint8_t> skills, things, actions;
  int s1 = 0, s2 = 0, s3 = 0;
  for (const SShortcut& r : records) {
    uint8_t e[16] = {0};
    Put16(e, r.slot);
    if (r.kind == SHORTCUT_SKILL) {
      Put16(e + 2, r.value);
      Put16(e + 4, r.flag);
      skills.insert(skills.end(), e, e + 6);
      ++s1;
    } else if (r.kind == SHORTCUT_ITEM) {
      uint64_t dbId = 0;
      uint16_t itemId = 0;
      if (!(items && items->FindBySerial(r.value, &dbId, &itemId))) {
        dbId = 0;
        itemId = static_cast<uint16_t>(r.extra);
      }
      Put32(e + 4, static_cast<uint32_t>(dbId));
      Put32(e + 8, static_cast<uint32_t>(dbId >> 32));
      Put16(e + 12, itemId);
      things.insert(things.end(), e, e + 16);
      ++s2;
    } else if (r.kind == SHORTCUT_ACTION) {
      Put16(e + 2, r.value);
      actions.insert(actions.end(), e, e + 4);
      ++s3;
    }
  }
  const int size = 40 + 6 * s1 + 16 * s2 + 4 * s3;
  if (size >= SHORTCUT_BLOCK_BYTES) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[Shortcut] %d bytes do not fit the stored block\n", size);
    return false;
  }
  uint8_t out[SHORTCUT_BLOCK_BYTES];
  std::memcpy(out, block, sizeof out);
  Put16(out, size);
  Put16(out + 2, SHORTCUT_BLOCK_VERSION);
  int at = SHORTCUT_BLOCK_HEADER;
  const std::vector<uint8_t>* sections[3] = {&skills, &things, &actions};
  const int counts[3] = {s1, s2, s3};
  for (int i = 0; i < 3; ++i) {
    Put16(out + 8 + 2 * i, at);
    Put16(out + at, counts[i]);
    at += 2;
    if (!sections[i]->empty()) std::memcpy(out + at, sections[i]->data(), sections[i]->size());
    at += static_cast<int>(sections[i]->size());
  }
  Put16(out + 14, at);
  Put32(out + 4, EvCrc32(out + 8, size - 8u));
  std::memcpy(block, out, sizeof out);
  return true;
}

bool ReadShortcutBlockV1(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items) {
  return ReadVersion(list, block, items, 1);
}
bool ReadShortcutBlockV2(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items) {
  return ReadVersion(list, block, items, 2);
}
bool ReadShortcutBlockV3(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items) {
  return ReadVersion(list, block, items, 3);
}

bool ReadShortcutBlock(std::vector<SShortcut>& list, const uint8_t* block, IShortcutItems* items) {
  if (!block) return false;
  const uint16_t version = Get16(block + 2);
  if (version < 1 || version > 3) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[Shortcut] stored block of unknown version %d\n", version);
    return false;
  }
  return ReadVersion(list, block, items, version);
}

bool ReadShortcutRecords(ev_base::EvMemPacket& packet, std::vector<SShortcut>& records, bool* empty) {
  *empty = false;
  const void* data = nullptr;
  int n = 0;
  if (!packet.ReadBlock(&data, &n) || n < 2) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  int count = static_cast<int16_t>(Get16(p));
  if (count <= 0 || n == 2) {
    *empty = true;
    return true;
  }
  for (int at = 2; count > 0 && at + SHORTCUT_RECORD_BYTES <= n; at += SHORTCUT_RECORD_BYTES, --count) {
    SShortcut r;
    r.slot = Get16(p + at);
    r.kind = Get16(p + at + 2);
    r.value = Get32(p + at + 4);
    r.extra = Get32(p + at + 8);
    r.flag = p[at + 12];
    records.push_back(r);
  }
  return true;
}

bool WriteShortcutRecords(ev_base::EvMemPacket& packet, const std::vector<SShortcut>& records) {
  std::vector<uint8_t> bytes(2 + SHORTCUT_RECORD_BYTES * records.size(), 0);
  Put16(bytes.data(), static_cast<uint32_t>(records.size()));
  uint8_t* p = bytes.data() + 2;
  for (const SShortcut& r : records) {
    Put16(p, r.slot);
    Put16(p + 2, r.kind);
    Put32(p + 4, r.value);
    Put32(p + 8, r.extra);
    p[12] = r.flag;
    p += SHORTCUT_RECORD_BYTES;
  }
  return packet.WriteBlock(bytes.data(), static_cast<int>(bytes.size()));
}

bool SaveShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user, IShortcutItems* items) {
  if (!packet || !user) return false;
  std::vector<SShortcut> records;
  bool empty = false;
  if (!ReadShortcutRecords(*packet, records, &empty)) return false;
  if (empty) return true;
  return WriteShortcutBlock(records, items, user->m_shortcut);
}

bool LoadShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user, IShortcutItems* items) {
  if (packet && user && Get16(user->m_shortcut) > SHORTCUT_BLOCK_HEADER) {
    std::vector<SShortcut> records;
    ReadShortcutBlock(records, user->m_shortcut, items);
    if (WriteShortcutRecords(*packet, records)) return true;
  }
  if (packet) WriteShortcutRecords(*packet, std::vector<SShortcut>());
  return false;
}

bool SaveShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user) {
  CUserBagItems items(user);
  return SaveShortcutBlock(packet, user, &items);
}

bool LoadShortcutBlock(ev_base::EvMemPacket* packet, CGameUser* user) {
  CUserBagItems items(user);
  return LoadShortcutBlock(packet, user, &items);
}
