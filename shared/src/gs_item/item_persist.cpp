// The container in the character record ("item", "itemcd"), its cool-downs
// across the wall clock, and the bag set's snapshots.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "item_internal.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

namespace {

void PersistLogError(const char* text) {
  if (g_pEvBase)
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("%s", text);
}

// Runs the writer from the start of the packet, doubling the packet while
// the record does not fit, up to the largest a packet may hold: a full
// container of long items is more than the starting size.
template <class W>
bool WriteGrowing(EvMemPacket& p, W write) {
  for (;;) {
    p.BeginWrite();
    if (write(p) && !p.IsError()) return true;
    const int bytes = p.GetByteCapacity(), bits = p.GetBitCapacity();
    if (bytes >= EvMemPacket::MAX_BYTES && bits >= EvMemPacket::MAX_BITS) return false;
    const int moreBytes = std::min(std::max(bytes * 2, static_cast<int>(CItemContainer::SAVE_BYTES)), EvMemPacket::MAX_BYTES);
    const int moreBits = std::min(std::max(bits * 2, static_cast<int>(CItemContainer::SAVE_BITS)),
                                  EvMemPacket::MAX_BITS);
    if (!p.Reserve(moreBytes, moreBits)) return false;
  }
}

// The room a saved form is first written with, and how it grows when the
// writer does not fit (as WriteGrowing grows a packet): kept from one save
// to the next, so a container that once needed more starts there.
struct SSaveRoom {
  int bytes;
  int bits;
  bool Grow() {
    if (bytes >= EvMemPacket::MAX_BYTES && bits >= EvMemPacket::MAX_BITS) return false;
    bytes = std::min(std::max(bytes * 2, static_cast<int>(CItemContainer::SAVE_BYTES)), EvMemPacket::MAX_BYTES);
    bits = std::min(std::max(bits * 2, static_cast<int>(CItemContainer::SAVE_BITS)), EvMemPacket::MAX_BITS);
    return true;
  }
};

SSaveRoom& ContainerSaveRoom() {
  static SSaveRoom s_room{CItemContainer::SAVE_BYTES, CItemContainer::SAVE_BITS};
  return s_room;
}

// The buffer becomes the key's byte-buffer value, the old one freed.
void KeepSaved(EvDict& record, const char* key, uint8_t* saved, int size, int capacity) {
  EvDictValue* value = record.GetOrAdd(key);
  ev_base::EvDictBuffer* buffer = value->m_iType == ev_base::EVDICT_BUFFER ? value->m_data.buffer : nullptr;
  if (!buffer) {
    buffer = new ev_base::EvDictBuffer();
    value->Clear();
    value->m_iType = ev_base::EVDICT_BUFFER;
    value->m_data.buffer = buffer;
  }
  delete[] buffer->m_pData;
  buffer->m_pData = saved;
  buffer->m_iSize = size;
  buffer->m_iCapacity = capacity;
}

// Writes the saved form of the writer's record straight into a new buffer
// that then becomes the key's value: no packet in between and no copy. The
// value held is replaced only by a whole form, so a save that fails leaves
// it as it was. Room that does not fit is grown and the writer run again.
template <class W>
bool SaveGrowing(EvDict& record, const char* key, SSaveRoom& room, W write) {
  for (;;) {
    const int capacity = 4 + room.bytes + (room.bits + 7) / 8;
    uint8_t* saved = new uint8_t[static_cast<size_t>(capacity)];
    {
      EvMemPacket w(EvMemPacket::INTO_SAVED, saved, capacity, room.bits);
      w.BeginWrite();
      if (write(w) && !w.IsError()) {
        KeepSaved(record, key, saved, w.FinishSaved(), capacity);
        return true;
      }
    }
    delete[] saved;
    if (!room.Grow()) return false;
  }
}

}  // namespace

void ItemLogError(const char* format, ...) {
  if (!g_pEvBase) return;
  ev_base::EvLog* log = g_pEvBase->GetRootLog();
  if (!log) return;
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log->Error("%s", line);
}

bool StoreSavedRecord(EvDict& record, const char* key, const EvMemPacket& p) {
  // The saved form goes straight into the value's own buffer; a buffer the
  // value holds already is written over when it is large enough, as every
  // save of a character after the first finds it.
  int size = p.GetSaveSize();
  if (EvDictValue* held = record.Find(key))
    if (held->m_iType == ev_base::EVDICT_BUFFER && held->m_data.buffer &&
        held->m_data.buffer->m_iCapacity >= size) {
      ev_base::EvDictBuffer* buffer = held->m_data.buffer;
      if (!p.SaveToBuffer(buffer->m_pData, &size)) return false;
      buffer->m_iSize = size;
      return true;
    }
  auto* buffer = new ev_base::EvDictBuffer();
  buffer->m_pData = new uint8_t[static_cast<size_t>(size)];
  buffer->m_iSize = buffer->m_iCapacity = size;
  if (!p.SaveToBuffer(buffer->m_pData, &size)) {
    delete buffer;
    return false;
  }
  EvDictValue* value = record.GetOrAdd(key);
  value->Clear();
  value->m_iType = ev_base::EVDICT_BUFFER;
  value->m_data.buffer = buffer;
  return true;
}

bool FindSavedRecord(EvDict& record, const char* key, const void** data, int* size) {
  const EvDictValue* v = record.Find(key);
  return v && v->GetBuffer(data, size) && *size > 0;
}

bool CItemContainer::Save(EvDict& record) {
  if (!SaveGrowing(record, "item", ContainerSaveRoom(), [this](EvMemPacket& w) {
        uint8_t version = SAVE_VERSION;
        w.SerializeValue(version);
        return SerializeDatabase(w);
      })) {
    PersistLogError("[CItemContainer::Save] Serialize Error!\n");
    return false;
  }
  // The cool-downs take the version, the count and 8 bytes an entry: that
  // room exactly, so the record keeps no more than it needs for them.
  const size_t entries = std::min(m_itemCds.size(), static_cast<size_t>(EvMemPacket::MAX_BYTES));
  SSaveRoom cdRoom{static_cast<int>(std::min<size_t>(3 + 8 * entries, EvMemPacket::MAX_BYTES)), 0};
  if (!SaveGrowing(record, "itemcd", cdRoom, [this](EvMemPacket& w) {
        uint8_t version = SAVE_VERSION;
        w.SerializeValue(version);
        return SerializeCdDatabase(w);
      })) {
    PersistLogError("[CItemContainer::Save] Cd Serialize Error!\n");
    return false;
  }
  return true;
}

bool CItemContainer::Load(EvDict& record) {
  const void* item = nullptr;
  const void* cd = nullptr;
  int itemSize = 0, cdSize = 0;
  if (!FindSavedRecord(record, "item", &item, &itemSize)) item = nullptr, itemSize = 0;
  if (!FindSavedRecord(record, "itemcd", &cd, &cdSize)) cd = nullptr, cdSize = 0;
  return LoadSaved(item, itemSize, cd, cdSize);
}

bool CItemContainer::LoadSaved(const void* item, int itemSize, const void* cd, int cdSize) {
  if (!cd || cdSize <= 0) return true;
  // Both are read where the record keeps them, through views: nothing is
  // copied and the record's bytes are left as they are.
  {
    EvMemPacket p(EvMemPacket::VIEW, cd, cdSize);
    uint8_t version = 0;
    p.SerializeValue(version);
    if (p.IsError() || !SerializeCdDatabase(p)) {
      PersistLogError("[CItemContainer::Load] Cd Serialize Error!\n");
      return false;
    }
  }
  if (!item || itemSize <= 0) {
    InitBags();
    return true;
  }
  EvMemPacket p(EvMemPacket::VIEW, item, itemSize);
  uint8_t version = 0;
  p.SerializeValue(version);
  if (p.IsError() || !SerializeDatabase(p)) {
    PersistLogError("[CItemContainer::Load] Serialize Error!\n");
    return false;
  }
  return true;
}

bool CItemContainer::SerializeCdDatabase(EvMemPacket& p) {
  const uint32_t now = EvNowTick;
  const uint32_t nowSec = EvNowTime;
  if (p.GetMode() != EvMemPacket::MODE_READ) {
    uint16_t count = static_cast<uint16_t>(m_itemCds.size());
    p.SerializeValue(count);
    for (const auto& entry : m_itemCds) {
      int32_t key = entry.first;
      // The fraction of a second left is dropped.
      uint32_t endSec = entry.second <= now ? 0 : (entry.second - now) / 1000 + nowSec;
      p.SerializeRecord(key, endSec);
    }
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  // Read whole before anything is kept: a count that lies about the entries
  // leaves the cool-downs as they were.
  std::vector<std::pair<int32_t, uint32_t>> read;
  read.reserve(std::min<size_t>(count, static_cast<size_t>(p.GetByteLimit()) / 8 + 1));
  for (int i = 0; i < count; ++i) {
    int32_t key = 0;
    uint32_t endSec = 0;
    p.SerializeRecord(key, endSec);
    if (p.IsError()) return false;
    read.emplace_back(key, endSec);
  }
  for (const auto& entry : read)
    if (nowSec < entry.second) m_itemCds[entry.first] = (entry.second - nowSec) * 1000 + now;
  return true;
}

// ---- snapshots ----

uint32_t CItemBags::TakeSnapshot() {
  if (!m_pSnapshot) {
    m_pSnapshot = new EvMemPacket(CItemContainer::SAVE_BYTES, CItemContainer::SAVE_BITS);
    m_pSnapshotSerials = new std::map<uint64_t, uint32_t>();
  }
  // A failed write spoils the packet of the snapshot held: it is dropped.
  if (!WriteGrowing(*m_pSnapshot, [this](EvMemPacket& w) { return SerializeDatabase(w); })) {
    m_snapshotId = 0;
    return 0;
  }
  m_pSnapshotSerials->clear();
  for (CItemBag* bag : m_bags)
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c)
        if (const CItemInstance* item = bag->GetItem(r, c)) (*m_pSnapshotSerials)[item->m_DbId] = item->m_Serial;
  CGameWorld* world = GetGameWorld();
  if (!world) {
    m_snapshotId = 0;
    return 0;
  }
  // The counter may wrap to 0, which means "no snapshot".
  uint32_t id = world->TakeObjectId();
  if (id == 0) id = world->TakeObjectId();
  m_snapshotId = id;
  return id;
}

bool CItemBags::RestoreSnapshot(uint32_t snapshotId) {
  if (m_snapshotId == 0 || snapshotId != m_snapshotId || !m_pSnapshot || !m_pSnapshotSerials) return false;
  m_pSnapshot->BeginRead();
  if (!SerializeDatabase(*m_pSnapshot)) return false;
  for (CItemBag* bag : m_bags)
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c)
        if (CItemInstance* item = bag->GetItem(r, c)) {
          auto it = m_pSnapshotSerials->find(item->m_DbId);
          if (it != m_pSnapshotSerials->end()) item->m_Serial = it->second;
        }
  m_snapshotId = 0;
  return true;
}
