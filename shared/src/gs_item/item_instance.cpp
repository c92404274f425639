#include "shared/gs_item/item_instance.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <new>

#include "shared/gs_misc/gs_misc.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "item_internal.h"

using ev_base::EvMemPacket;

namespace {

void LogError(const char* text) {
  if (g_pEvBase)
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("%s", text);
}

// A record that cannot be told in its form: the packet's sticky error flag,
// set the way the packet refuses a length it cannot write.
void Refuse(EvMemPacket& p) { p.WriteBlock(nullptr, -1); }

uint32_t ItemNow() { return GetGsItem()->GetCurrentTime(); }

}  // namespace

// ---- binary parameters ----

int CItemBinParams::Count() const {
  int count = 0;
  for (size_t at = 0; at < m_bytes.size(); at += 1 + size_t{m_bytes[at]}) ++count;
  return count;
}

size_t CItemBinParams::Offset(int index) const {
  size_t at = 0;
  for (int i = 0; i < index; ++i) at += 1 + size_t{m_bytes[at]};
  return at;
}


// ---- life ----

namespace {

// Freed records wait here for the next one; the sanitizer builds use the
// heap directly, so that a freed record stays poisoned for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
struct SFreeRecord {
  SFreeRecord* next;
};
SFreeRecord* s_pFreeRecords = nullptr;
int s_freeRecordCount = 0;
constexpr int kMaxFreeRecords = 4096;

}  // namespace

void* CItemInstance::operator new(size_t size) {
  if (kPooled && size == sizeof(CItemInstance) && s_pFreeRecords) {
    SFreeRecord* record = s_pFreeRecords;
    s_pFreeRecords = record->next;
    --s_freeRecordCount;
    return record;
  }
  return ::operator new(size, std::align_val_t{alignof(CItemInstance)});
}

void CItemInstance::operator delete(void* block, size_t size) {
  if (!block) return;
  if (kPooled && size == sizeof(CItemInstance) && s_freeRecordCount < kMaxFreeRecords) {
    SFreeRecord* record = static_cast<SFreeRecord*>(block);
    record->next = s_pFreeRecords;
    s_pFreeRecords = record;
    ++s_freeRecordCount;
    return;
  }
  ::operator delete(block, std::align_val_t{alignof(CItemInstance)});
}

CItemInstance::CItemInstance() { Reset(); }

CItemInstance::~CItemInstance() = default;

// The leading block lies as the header says: its first word and the rest
// are written in one go each, seven words compare it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CItemInstance, m_Serial) == 0 && offsetof(CItemInstance, m_Gems) == 8 &&
                  sizeof(SItemGem) == 8 && offsetof(SItemGem, value) == 4 &&
                  offsetof(CItemInstance, m_Bind) == 32 && offsetof(CItemInstance, m_EnchantAttrib) == 44 &&
                  offsetof(CItemInstance, m_SmithingFailScript) == 55 && offsetof(CItemInstance, m_Param) == 56,
              "the leading block of an item record");
#pragma GCC diagnostic pop

void CItemInstance::Reset() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The binary parameters' byte count lies in their first 8 bytes.
  static_assert(offsetof(CItemInstance, m_pClass) == 88 && offsetof(CItemInstance, m_DbId) == 96 &&
                    offsetof(CItemInstance, m_Version) == 104 && offsetof(CItemInstance, m_BinParam) + 8 <= 128 &&
                    offsetof(CItemInstance, m_pAttrib) >= 128 && sizeof(CItemInstance) == 192,
                "the fields a brief record clears end the second line, the attribute caches end the third");
#pragma GCC diagnostic pop
  memset(static_cast<void*>(this), 0, 8);
  ClearAfterFirstWord();
  m_pAttrib = nullptr;
  for (SAttribAddtion*& cache : m_pGemAttribs) cache = nullptr;
}

// ---- forms ----

namespace {

// ComputeMask's body, inline in the writer: every item written takes one.
inline __attribute__((always_inline)) uint16_t ItemMask(const CItemInstance& i, bool withSerial) {
  uint16_t mask = CItemInstance::MASK_LOCKED | CItemInstance::MASK_UNLOCK;
  if (i.m_ExpireTime) mask |= CItemInstance::MASK_EXPIRE;
  if (i.m_AttribId) mask |= CItemInstance::MASK_ATTRIB;
  if (i.m_HoleCount) mask |= CItemInstance::MASK_HOLES;
  if (i.m_EnchantAttrib) mask |= CItemInstance::MASK_ENCHANT;
  if (i.m_DbId) mask |= CItemInstance::MASK_DBID;
  if (withSerial && i.m_Serial) mask |= CItemInstance::MASK_SERIAL;
  if (i.m_Count) mask |= CItemInstance::MASK_COUNT;
  if (i.m_SmithLevel) mask |= CItemInstance::MASK_SMITH;
#pragma GCC unroll 3
  for (int g = 0; g < CItemInstance::GEM_SLOTS; ++g)
    if (i.m_Gems[g].attrib) mask |= static_cast<uint16_t>(CItemInstance::MASK_GEM1 << g);
  if (i.m_Mark) mask |= CItemInstance::MASK_MARK;
  if (i.m_SmithingMax || i.m_SmithingFailOnHistory || i.m_SmithingFailScript) mask |= CItemInstance::MASK_HISTORY;
  return mask;
}

}  // namespace

uint16_t CItemInstance::ComputeMask(bool withSerial) const { return ItemMask(*this, withSerial); }

namespace {

// The bytes after the binary parameters: the bind byte and the fields the
// mask names, all of fixed width; summed from one table per mask byte.
struct STailSizes {
  uint8_t low[256], high[256];
  constexpr STailSizes() : low(), high() {
    // Widths of the fields of mask bits 0..15.
    constexpr uint8_t kWidth[16] = {4, 4, 1, 2, 8, 4, 1, 1, 6, 6, 6, 1, 1, 3, 4, 0};
    for (int v = 0; v < 256; ++v) {
      int l = 0, h = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (v & (1 << bit)) l += kWidth[bit], h += kWidth[bit + 8];
      }
      low[v] = static_cast<uint8_t>(l);
      high[v] = static_cast<uint8_t>(h);
    }
  }
};
constexpr STailSizes kTailSizes;
inline int TailSize(uint16_t mask) { return 1 + kTailSizes.low[mask & 0xff] + kTailSizes.high[mask >> 8]; }

// Copies fields to or from a run of bytes whose room was checked once.
struct SRun {
  uint8_t* at;
  template <class T>
  void Out(const T& v) {
    memcpy(at, &v, sizeof v);
    at += sizeof v;
  }
  template <class T>
  void In(T& v) {
    memcpy(&v, at, sizeof v);
    at += sizeof v;
  }
};

// The run of n bytes at the packet's byte position, or null when fewer
// remain; Skip moves past it afterwards.
uint8_t* Room(EvMemPacket& p, int n) {
  return n <= p.GetByteLimit() - p.GetBytePosition() ? p.GetByteBuffer() + p.GetBytePosition() : nullptr;
}
void Skip(EvMemPacket& p, int n) { p.SkipBytes(n); }

}  // namespace

inline __attribute__((always_inline)) bool CItemInstance::WriteNetBody(EvMemPacket& p, bool withSerial,
                                                                       int version) {
  const bool lead = version >= 0;
  const size_t params = m_Param.size();
  const int blocks = m_BinParam.Count();
  if (params > MAX_PARAMS) LogError("[CItemInstance::Serialize] m_Param Size Error!\n");
  if (blocks > MAX_PARAMS) LogError("[CItemInstance::Serialize] m_BinParam Size Error!\n");
  // The version byte of the database form on its own, as it goes out ahead
  // of a record that is refused or does not fit whole.
  auto writeVersion = [&p, version] {
    uint8_t v = static_cast<uint8_t>(version);
    p.SerializeValue(v);
  };
  // A one-byte count cannot tell more: refuse rather than write a record
  // whose count disagrees with what follows.
  if (params > MAX_COUNTED || blocks > MAX_COUNTED) {
    if (lead) writeVersion();
    Refuse(p);
    return false;
  }
  const uint16_t mask = ItemMask(*this, withSerial);
  const int head = 5 + static_cast<int>(params) * 4 + 1;
  const int tail = TailSize(mask);
  auto writeHead = [&](SRun& w) {
    w.Out(mask);
    w.Out(m_ItemId);
    w.Out(static_cast<uint8_t>(params));
    if (params) CopyShortBytes(w.at, m_Param.data(), params * 4);
    w.at += params * 4;
    w.Out(static_cast<uint8_t>(blocks));
  };
  // The blocks go out as a u16 length and the bytes, one byte longer each
  // than kept: when they and the tail fit as well, the record (after the
  // version byte of the database form) is one run.
  const int blockBytes = m_BinParam.StoredSize() + blocks;
  const int whole = (lead ? 1 : 0) + head + blockBytes + tail;
  if (uint8_t* run = Room(p, whole)) {
    SRun w{run};
    if (lead) w.Out(static_cast<uint8_t>(version));
    writeHead(w);
    const uint8_t* from = m_BinParam.Stored();
    for (int i = 0; i < blocks; ++i) {
      const uint16_t size = from[0];
      w.Out(size);
      CopyShortBytes(w.at, from + 1, size);
      w.at += size;
      from += 1 + size;
    }
    WriteTail(w.at, mask);
    Skip(p, whole);
    return !p.IsError();
  }
  if (lead) writeVersion();
  uint8_t* run = Room(p, head);
  if (!run) {
    Refuse(p);
    return false;
  }
  SRun w{run};
  writeHead(w);
  Skip(p, head);
  for (int i = 0; i < blocks; ++i) p.WriteBlock(m_BinParam.Data(i), m_BinParam.Size(i));
  run = p.IsError() ? nullptr : Room(p, tail);
  if (!run) {
    Refuse(p);
    return false;
  }
  WriteTail(run, mask);
  Skip(p, tail);
  return !p.IsError();
}

bool CItemInstance::WriteNet(EvMemPacket& p, bool withSerial, int version) {
  return WriteNetBody(p, withSerial, version);
}

// The tails are laid out for the fields the mask names: a field that is
// there falls through and one left out takes a jump, where the other way a
// field that is there took two, out and back.
inline __attribute__((always_inline)) void CItemInstance::WriteTail(uint8_t* at, uint16_t mask) const {
  SRun w{at};
  w.Out(static_cast<uint8_t>(m_Bind));
  if (__builtin_expect((mask & MASK_EXPIRE) != 0, 1)) w.Out(m_ExpireTime);
  if (__builtin_expect((mask & MASK_ATTRIB) != 0, 1)) w.Out(m_AttribId), w.Out(m_AttribNum), w.Out(m_AttribDelta);
  if (__builtin_expect((mask & MASK_HOLES) != 0, 1)) w.Out(m_HoleCount);
  if (__builtin_expect((mask & MASK_ENCHANT) != 0, 1)) w.Out(m_EnchantAttrib);
  if (__builtin_expect((mask & MASK_DBID) != 0, 1)) w.Out(m_DbId);
  if (__builtin_expect((mask & MASK_SERIAL) != 0, 1)) w.Out(m_Serial);
  if (__builtin_expect((mask & MASK_COUNT) != 0, 1)) w.Out(m_Count);
  if (__builtin_expect((mask & MASK_SMITH) != 0, 1)) w.Out(m_SmithLevel);
#pragma GCC unroll 3
  for (int i = 0; i < GEM_SLOTS; ++i)
    if (__builtin_expect((mask & (MASK_GEM1 << i)) != 0, 1)) w.Out(m_Gems[i].attrib), w.Out(m_Gems[i].value);
  w.Out(m_Locked);
  if (__builtin_expect((mask & MASK_MARK) != 0, 1)) w.Out(m_Mark);
  if (__builtin_expect((mask & MASK_HISTORY) != 0, 1))
    w.Out(m_SmithingMax), w.Out(m_SmithingFailOnHistory), w.Out(m_SmithingFailScript);
  w.Out(m_UnlockRequestTime);
}

inline __attribute__((always_inline)) void CItemInstance::ReadTail(const uint8_t* at, uint16_t mask) {
  SRun r{const_cast<uint8_t*>(at)};
  uint8_t bind;
  r.In(bind);
  m_Bind = bind;
  if (__builtin_expect((mask & MASK_EXPIRE) != 0, 1)) r.In(m_ExpireTime);
  if (__builtin_expect((mask & MASK_ATTRIB) != 0, 1)) r.In(m_AttribId), r.In(m_AttribNum), r.In(m_AttribDelta);
  if (__builtin_expect((mask & MASK_HOLES) != 0, 1)) r.In(m_HoleCount);
  if (__builtin_expect((mask & MASK_ENCHANT) != 0, 1)) r.In(m_EnchantAttrib);
  if (__builtin_expect((mask & MASK_DBID) != 0, 1)) r.In(m_DbId);
  if (__builtin_expect((mask & MASK_SERIAL) != 0, 1)) r.In(m_Serial);
  if (__builtin_expect((mask & MASK_COUNT) != 0, 1)) r.In(m_Count);
  if (__builtin_expect((mask & MASK_SMITH) != 0, 1)) r.In(m_SmithLevel);
#pragma GCC unroll 3
  for (int i = 0; i < GEM_SLOTS; ++i)
    if (__builtin_expect((mask & (MASK_GEM1 << i)) != 0, 1)) r.In(m_Gems[i].attrib), r.In(m_Gems[i].value);
  if (__builtin_expect((mask & MASK_LOCKED) != 0, 1)) r.In(m_Locked);
  if (__builtin_expect((mask & MASK_MARK) != 0, 1)) r.In(m_Mark);
  if (__builtin_expect((mask & MASK_HISTORY) != 0, 1))
    r.In(m_SmithingMax), r.In(m_SmithingFailOnHistory), r.In(m_SmithingFailScript);
  if (__builtin_expect((mask & MASK_UNLOCK) != 0, 1)) r.In(m_UnlockRequestTime);
}

inline __attribute__((always_inline)) bool CItemInstance::ReadNetWhole(EvMemPacket& p) {
  // Only a record that lies whole in the bytes that remain, read from a
  // packet without an error, in one pass over the bytes with one move of the
  // position at the end. The lists are taken as they are met; a part that
  // does not fit gives up before the fields of the tail are touched, and the
  // reader of the parts then reads the record again from its start (lists
  // cleared first), telling each shortfall as it meets it.
  if (p.IsError()) return false;
  const int room = p.GetByteLimit() - p.GetBytePosition();
  if (room < 6) return false;
  const uint8_t* const at = p.GetByteBuffer() + p.GetBytePosition();
  uint16_t mask, itemId;
  memcpy(&mask, at, 2);
  memcpy(&itemId, at + 2, 2);
  const int params = at[4];
  int end = 5 + params * 4;
  if (end >= room) return false;
  m_Param.clear();
  if (params) CopyShortBytes(m_Param.extend(static_cast<size_t>(params)), at + 5, static_cast<size_t>(params) * 4);
  const int blocks = at[end++];
  m_BinParam.Clear();
  for (int i = 0; i < blocks; ++i) {
    if (room - end < 2) return false;
    const int length = at[end] | at[end + 1] << 8;
    if (length > CItemBinParams::MAX_BLOCK || room - end - 2 < length) return false;
    if (length > 0) m_BinParam.Append(at + end + 2, length);
    end += 2 + length;
  }
  const int tail = TailSize(mask);
  if (room - end < tail) return false;
  m_ItemId = itemId;
  ReadTail(at + end, mask);
  p.SkipBytes(end + tail);
  return true;
}

bool CItemInstance::ReadNetParts(EvMemPacket& p) {
  uint16_t mask = 0;
  uint16_t itemId = 0;
  uint8_t count = 0;
  p.SerializeRecord(mask, itemId, count);
  if (p.IsError()) return false;
  m_ItemId = itemId;
  m_Param.clear();
  if (const uint8_t* run = Room(p, count * 4)) {
    if (count) CopyShortBytes(m_Param.extend(count), run, size_t{count} * 4);
    Skip(p, count * 4);
  } else {
    // Fewer than announced: what is there, then the packet's error.
    for (int i = 0; i < count && !p.IsError(); ++i) {
      int32_t value = 0;
      p.SerializeValue(value);
      if (!p.IsError()) m_Param.push_back(value);
    }
    return false;
  }
  m_BinParam.Clear();
  count = 0;
  p.SerializeRecord(count);
  for (int i = 0; i < count; ++i) {
    // A whole block in the bytes that remain is taken straight from them.
    if (const uint8_t* run = Room(p, 2)) {
      uint16_t length;
      memcpy(&length, run, 2);
      if (length <= CItemBinParams::MAX_BLOCK && Room(p, 2 + length)) {
        if (length > 0) m_BinParam.Append(run + 2, length);
        Skip(p, 2 + length);
        continue;
      }
    }
    const void* data = nullptr;
    int size = 0;
    // A block over 255 bytes cannot be kept with its one-byte length: the
    // record is refused rather than kept short.
    if (!p.ReadBlock(&data, &size) || size > CItemBinParams::MAX_BLOCK) {
      if (!p.IsError()) Refuse(p);
      LogError("[CItemInstance::Serialize] Read Bin Param Error!\n");
      return false;
    }
    if (size > 0) m_BinParam.Append(data, size);
  }
  if (p.IsError()) return false;
  if (const uint8_t* run = Room(p, TailSize(mask))) {
    ReadTail(run, mask);
    Skip(p, TailSize(mask));
  } else {
    // A short record: the fields that are there, one by one, then the error.
    uint8_t bind = 0;
    p.SerializeValue(bind);
    if (!p.IsError()) m_Bind = bind;
    if (mask & MASK_EXPIRE) p.SerializeValue(m_ExpireTime);
    if (mask & MASK_ATTRIB) p.SerializeRecord(m_AttribId, m_AttribNum, m_AttribDelta);
    if (mask & MASK_HOLES) p.SerializeValue(m_HoleCount);
    if (mask & MASK_ENCHANT) p.SerializeValue(m_EnchantAttrib);
    if (mask & MASK_DBID) p.SerializeValue(m_DbId);
    if (mask & MASK_SERIAL) p.SerializeValue(m_Serial);
    if (mask & MASK_COUNT) p.SerializeValue(m_Count);
    if (mask & MASK_SMITH) p.SerializeValue(m_SmithLevel);
    for (int i = 0; i < GEM_SLOTS; ++i)
      if (mask & (MASK_GEM1 << i)) p.SerializeRecord(m_Gems[i].attrib, m_Gems[i].value);
    if (mask & MASK_LOCKED) p.SerializeValue(m_Locked);
    if (mask & MASK_MARK) p.SerializeValue(m_Mark);
    if (mask & MASK_HISTORY) p.SerializeRecord(m_SmithingMax, m_SmithingFailOnHistory, m_SmithingFailScript);
    if (mask & MASK_UNLOCK) p.SerializeValue(m_UnlockRequestTime);
  }
  return true;
}

inline __attribute__((always_inline)) bool CItemInstance::ReadNetFields(EvMemPacket& p, CGsItem* system) {
  if (!ReadNetWhole(p) && !ReadNetParts(p)) return false;
  // An attribute's number and deviation mean nothing without its id, nor a
  // gem's value without its attribute, and the writer leaves them out: they
  // are not kept, so that what is read is what would be written.
  // The attribute and gem records of those that are kept are found on
  // first use (a read does not change the tables, so the answers are the
  // same). One pass for each: the gems unrolled, each a constant place.
  if (m_AttribId)
    m_pAttrib = nullptr;
  else
    m_AttribNum = 0, m_AttribDelta = 0;
#pragma GCC unroll 3
  for (int i = 0; i < GEM_SLOTS; ++i) {
    if (m_Gems[i].attrib)
      m_pGemAttribs[i] = nullptr;
    else
      m_Gems[i].value = 0;
  }
  // The template now; it is asked whether it stacks only for a record read
  // without a count.
  m_pClass = system->FindItemClass(m_ItemId);
  if (m_Count == 0 && m_pClass && m_pClass->m_bCountable) m_Count = 1;
  return !p.IsError();
}

bool CItemInstance::ReadNet(EvMemPacket& p, CGsItem* system) { return ReadNetFields(p, system); }

bool CItemInstance::Serialize(EvMemPacket& p) {
  return p.GetMode() == EvMemPacket::MODE_READ ? ReadNet(p, GetGsItem()) : WriteNet(p, true);
}

bool CItemInstance::SerializeDatabase(EvMemPacket& p) {
  if (p.GetMode() != EvMemPacket::MODE_READ) return WriteNet(p, false, DATABASE_VERSION);
  return ReadDatabase(p, GetGsItem());
}

bool CItemInstance::ReadDatabase(EvMemPacket& p, CGsItem* system) {
  return ReadDatabaseIn(p, system, GetGameWorld());
}

bool CItemInstance::ReadDatabaseIn(EvMemPacket& p, CGsItem* system, CGameWorld* world) {
  uint8_t version = 0;
  p.SerializeValue(version);
  if (p.IsError()) return false;
  m_Version = version;
  if (version > DATABASE_VERSION) {
    LogError("[CItemInstance::SerializeDatabase] Invalid Item Version!\n");
    return false;
  }
  if (!ReadNetFields(p, system)) return false;
  // A stored serial is never reused: this run numbers its own items, from
  // the world's object-id counter (0 without a world).
  m_Serial = world ? world->TakeObjectId() : 0;
  return true;
}

bool CItemInstance::SerializeBrief(EvMemPacket& p) {
  if (p.GetMode() == EvMemPacket::MODE_READ) return ReadBrief(p, GetGsItem());
  p.SerializeRecord(m_ItemId, m_SmithLevel);
  return !p.IsError();
}

bool CItemInstance::ReadBrief(EvMemPacket& p, CGsItem* system) {
  p.SerializeRecord(m_ItemId, m_SmithLevel);
  if (p.IsError()) return false;
  m_Serial = EvNowTick;
  m_pClass = system->FindItemClass(m_ItemId);
  if (m_AttribId) m_pAttrib = system->FindAttrib(m_AttribId);
  return true;
}

void CItemInstance::MakeBrief(uint16_t itemId, uint8_t smithLevel, CGsItem* system) {
  // What the factory's brief read leaves: a new record, then the read's
  // fields (a new record has no attribute to look up).
  MakeBriefAt(EvNowTick, itemId, smithLevel, system->FindItemClass(itemId));
}

// ---- template and attributes ----

CItemClass* CItemInstance::GetItemClass() const {
  if (!m_pClass || m_pClass->m_ID != static_cast<int32_t>(m_ItemId))
    m_pClass = GetGsItem()->FindItemClass(m_ItemId);
  return m_pClass;
}

int32_t CItemInstance::GetItemType() const {
  const CItemClass* c = GetItemClass();
  return c ? c->m_Type : 0;
}

SAttribAddtion* CItemInstance::GetAttrib() const {
  if (m_AttribId == 0) {
    m_pAttrib = nullptr;
    return nullptr;
  }
  if (!m_pAttrib || m_pAttrib->ID != m_AttribId) m_pAttrib = GetGsItem()->FindAttrib(m_AttribId);
  return m_pAttrib;
}

SAttribAddtion* CItemInstance::GetGemAttrib(int n) const {
  if (n < 1 || n > GEM_SLOTS) return nullptr;
  SAttribAddtion*& cache = m_pGemAttribs[n - 1];
  const uint16_t id = m_Gems[n - 1].attrib;
  if (id == 0) {
    cache = nullptr;
    return nullptr;
  }
  if (!cache || cache->ID != id) cache = GetGsItem()->FindAttrib(id);
  return cache;
}

void CItemInstance::SetGemAttrib(int slot, uint16_t id) {
  m_Gems[slot].attrib = id;
  if (id == 0) m_pGemAttribs[slot] = nullptr;
}

int CItemInstance::GetColor() const {
  const CItemClass* c = GetItemClass();
  if (!c) return 0;
  if (c->m_Type == ITEM_TYPE_SOULFLASH) {
    SSoulFlashData data;
    if (LoadSoulFlashData(this, &data)) {
      const SAttribAddtion* a = data.m_AttribId ? GetGsItem()->FindAttrib(data.m_AttribId) : nullptr;
      return a ? a->FactorColor : 0;
    }
  } else if (c->m_Type == ITEM_TYPE_RECIPE) {
    const CItemComposeTable* recipes = GetGsItem()->GetComposeTable();
    if (const SItemCompose* recipe = recipes ? recipes->Find(atoi(c->m_InitValue.c_str())) : nullptr) {
      if (const SAttribAddtion* a = GetGsItem()->FindAttrib(static_cast<uint32_t>(recipe->AttribId)))
        return a->FactorColor;
      return c->m_WorstColor > 0 ? c->m_WorstColor : 0;
    }
  }
  if (const SAttribAddtion* a = GetAttrib()) return a->FactorColor;
  return c->m_WorstColor;
}

int CItemInstance::GetNeedLevel() const {
  const CItemClass* c = GetItemClass();
  if (!c) return 0;
  if (c->m_Type == ITEM_TYPE_SOULFLASH) {
    SSoulFlashData data;
    if (LoadSoulFlashData(this, &data)) return data.m_Level;
  }
  return c->m_MinLevel;
}

int CItemInstance::GetItemLevel() const {
  const CItemClass* c = GetItemClass();
  return c ? c->m_MinLevel : 0;
}

int CItemInstance::GetParty() const {
  const CItemClass* c = GetItemClass();
  if (!c) return ITEM_PARTY_ANY;
  if (c->m_Type == ITEM_TYPE_SOULFLASH) {
    SSoulFlashData data;
    if (LoadSoulFlashData(this, &data)) return data.m_PartyReq;
  }
  return c->m_Party;
}

namespace {
// A binary parameter read as text: up to its first NUL or its end.
std::string BlockText(const CItemBinParams& params, int index) {
  const char* text = reinterpret_cast<const char*>(params.Data(index));
  const size_t size = static_cast<size_t>(params.Size(index));
  return std::string(text, strnlen(text, size));
}
}  // namespace

std::string CItemInstance::GetName() const {
  const CItemClass* c = GetItemClass();
  if (!c) return std::string();
  if (c->m_Type == ITEM_TYPE_NAMED && m_BinParam.Count() >= 3 && m_BinParam.Size(1) > 0)
    return BlockText(m_BinParam, 1);
  return c->GetName();
}

std::string CItemInstance::GetIconName() const {
  const CItemClass* c = GetItemClass();
  if (!c) return std::string();
  if (c->m_Type == ITEM_TYPE_NAMED && m_BinParam.Count() >= 3) return BlockText(m_BinParam, 2);
  return c->m_Icon;
}

std::string CItemInstance::GetModelName(bool firstSet) const {
  return GetItemModelName(GetItemClass(), m_SmithLevel, firstSet);
}

int CItemInstance::GetRating() const {
  const CItemClass* c = GetItemClass();
  if (!c || c->m_Type < 1 || c->m_Type > 9) return -1;
  double rate = 0;
  for (int n = 1; n <= GEM_SLOTS; ++n)
    if (const SAttribAddtion* gem = GetGemAttrib(n)) rate += gem->ValueRate;
  const SAttribAddtion* a = GetAttrib();
  rate += a ? a->ValueRate : 1.0;
  const int rating = static_cast<int>(rate * GetNeedLevel() * (m_SmithLevel + 1));
  return std::max(rating, 0);
}

int32_t CItemInstance::GetCardPoints() const {
  const CItemClass* c = GetItemClass();
  return c ? c->m_CardPoints : 0;
}

bool CItemInstance::IsNeedLog() const {
  const CItemClass* c = GetItemClass();
  return c && c->m_bNeedLog;
}

// ---- rules ----

int CItemInstance::SetHoleCount(int count) {
  const CItemClass* c = GetItemClass();
  const int most = c ? GetMaxHoleCount(c->m_Type, GetColor()) : 0;
  m_HoleCount = static_cast<uint8_t>(std::min(std::max(count, 0), most));
  return m_HoleCount;
}

bool CItemInstance::ChangeItemId(uint16_t id) {
  const CItemClass* next = GetGsItem()->FindItemClass(id);
  const CItemClass* current = GetItemClass();
  if (!next || !current || next->m_Type != current->m_Type || next->m_Party != current->m_Party) return false;
  m_ItemId = id;
  m_pClass = nullptr;
  return true;
}

bool CItemInstance::CanTrade() const {
  const CItemClass* c = GetItemClass();
  if (!c || !c->m_bCanTrade || c->m_bTaskItem || m_Bind == ITEM_BIND_BOUND) return false;
  if (m_ExpireTime && ItemNow() > m_ExpireTime) return false;
  if (c->m_Type == ITEM_TYPE_SOULSTONE && SoulStoneLevel(GetNeedLevel()) < GetGsItem()->m_SoulStone_TradeNeedLev)
    return false;
  return GetGemCount() == 0 && IsLocked() == 0;
}

bool CItemInstance::CanSell() const {
  const CItemClass* c = GetItemClass();
  if (!c || !c->m_bCanShop || c->m_bTaskItem) return false;
  if (m_ExpireTime && ItemNow() > m_ExpireTime) return false;
  return IsLocked() == 0;
}

bool CItemInstance::CanDelete() const {
  const CItemClass* c = GetItemClass();
  return c && c->m_bCanDelete && IsLocked() == 0;
}

int CItemInstance::IsLocked() const {
  if (m_Locked == 1) return 1;
  if (m_UnlockRequestTime == 0) return 0;
  const uint64_t free = static_cast<uint64_t>(m_UnlockRequestTime) + GetCanTradeAfterSoulBindRemoved();
  return ItemNow() < free ? 2 : 0;
}

int CItemInstance::GetGemCount() const {
  int n = 0;
  for (const SItemGem& gem : m_Gems) n += gem.attrib != 0;
  return n;
}

bool CItemInstance::IsSame(const CItemInstance* o) const {
  // The serial first: two records of the same kind mostly differ there (a
  // look form read at a later tick), and it tells them apart at once.
  if (!o || m_Serial != o->m_Serial) return false;
  for (int i = 0; i < GEM_SLOTS; ++i)
    if (m_Gems[i].attrib != o->m_Gems[i].attrib || m_Gems[i].value != o->m_Gems[i].value) return false;
  return m_ItemId == o->m_ItemId && m_Bind == o->m_Bind && m_Locked == o->m_Locked &&
         m_UnlockRequestTime == o->m_UnlockRequestTime && m_EnchantAttrib == o->m_EnchantAttrib &&
         m_AttribId == o->m_AttribId && m_AttribNum == o->m_AttribNum && m_AttribDelta == o->m_AttribDelta &&
         m_SmithLevel == o->m_SmithLevel && m_HoleCount == o->m_HoleCount && m_Mark == o->m_Mark &&
         m_Count == o->m_Count && m_ExpireTime == o->m_ExpireTime && m_Param == o->m_Param &&
         m_SmithingMax == o->m_SmithingMax && m_SmithingFailOnHistory == o->m_SmithingFailOnHistory &&
         m_SmithingFailScript == o->m_SmithingFailScript;
}

bool CItemInstance::IsSameAsBrief(uint16_t itemId, uint8_t smithLevel) const {
  return IsSameAsBriefAt(EvNowTick, itemId, smithLevel);
}

int CItemInstance::AddCount(int n) {
  // A stack never passes what its byte holds; callers keep within the
  // template's largest stack anyway.
  if (n > 0) m_Count = static_cast<uint8_t>(std::min(m_Count + n, 255));
  return m_Count;
}

int CItemInstance::SubCount(int n) {
  if (n <= 0) return m_Count;
  m_Count = n >= m_Count ? 0 : static_cast<uint8_t>(m_Count - n);
  return m_Count;
}

void CItemInstance::SetSmithLevel(int level) {
  const CItemClass* c = GetItemClass();
  if (!c || !(c->m_bCanSmithing || c->m_Type == ITEM_TYPE_SOULFLASH)) {
    m_SmithLevel = 0;
    return;
  }
  const int most = GetGsItem()->m_ItemMaxSmithingLevel;
  m_SmithLevel = static_cast<uint8_t>(std::min(std::max(level, 0), std::min(most, 255)));
}

// ---- free rules ----

bool CanStackItems(const CItemInstance* a, const CItemInstance* b, bool checkCount) {
  if (!a || !b) return false;
  const CItemClass* c = a->GetItemClass();
  if (!c || !c->m_bCountable || a->m_ItemId != b->m_ItemId) return false;
  if (a->GetColor() != b->GetColor() || a->m_ExpireTime != b->m_ExpireTime) return false;
  if (checkCount && c->m_MaxCount < a->m_Count + b->m_Count) return false;
  const int x = a->m_Bind, y = b->m_Bind;
  return x == y || (x == 1 && y == 2) || (x == 2 && y == 1);
}

uint32_t GetItemValue(const CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c) return 0;
  uint32_t value = static_cast<uint32_t>(c->m_Value);
  // A factor (the attribute table's rate, the smithing level) that gives no
  // price, no number or one past 2^32, leaves the value as it was.
  const auto scale = [item, &value](double factor, const char* what) {
    const double product = value * factor;
    if (product > -1.0 && product < 4294967296.0) {
      value = static_cast<uint32_t>(product);
      return;
    }
    ItemLogError("GetItemValue: item %d, %s %g gives no price; the value stays %u\n", static_cast<int>(item->m_ItemId),
                 what, factor, value);
  };
  if (const SAttribAddtion* a = item->GetAttrib()) scale(a->ValueRate, "attribute rate");
  if (item->m_SmithLevel > 0) scale(item->m_SmithLevel / 5.0 + 1, "smithing factor");
  if (c->m_bCountable && c->m_InitCount > 0 && item->m_Count != c->m_InitCount)
    value = value * item->m_Count / static_cast<uint32_t>(c->m_InitCount);
  return value;
}

bool IsItemExpired(const CItemInstance* item) {
  return item && item->m_ExpireTime != 0 && item->m_ExpireTime < ItemNow();
}

bool LoadSoulFlashData(const CItemInstance* item, SSoulFlashData* data) {
  if (!item || !data) return false;
  *data = SSoulFlashData();
  if (item->m_BinParam.Count() == 0) {
    LogError("Load SoulFalsh Error 1!\n");
    return false;
  }
  // The block is a saved packet: u16 byte count, the bytes, u16 bit count,
  // the bit bytes; its sizes must add up to the block exactly.
  const uint8_t* block = item->m_BinParam.Data(0);
  const int size = item->m_BinParam.Size(0);
  int byteCount = -1, bitCount = 0;
  if (size >= 4) {
    byteCount = block[0] | (block[1] << 8);
    if (2 + byteCount + 2 <= size) bitCount = block[2 + byteCount] | (block[3 + byteCount] << 8);
  }
  if (byteCount < 0 || 2 + byteCount + 2 + (bitCount + 7) / 8 != size) {
    LogError("Load SoulFalsh Error 2!\n");
    return false;
  }
  EvMemPacket p(byteCount, bitCount);
  p.LoadRaw(block + 2, byteCount, block + 4 + byteCount, bitCount);
  uint8_t version = 0;
  p.SerializeValue(version);
  if (version == SSoulFlashData::VERSION)
    p.SerializeRecord(data->m_LevelLimit, data->m_AttribId, data->m_AttribNum, data->m_PartyReq,
                      data->m_WeaponTypeReq, data->m_Mode, data->m_Level, data->m_Exp, data->m_LastCombatTime);
  if (p.IsError()) {
    LogError("Load SoulFalsh Error 3!\n");
    return false;
  }
  return true;
}

// ---- a bag's record of items ----
// Here beside the item record's forms, whose steps it takes inline for
// every item of the bag.

bool CItemBag::Serialize(EvMemPacket& packet) { return SerializeRecord(packet, false); }
bool CItemBag::SerializeDatabase(EvMemPacket& packet) { return SerializeRecord(packet, true); }

namespace {

// The place in the grid of each slot counted row by row, for each number of
// columns: a read steps through slots without dividing.
struct SGridIndex {
  uint8_t of[CItemBag::MAX_COLUMNS][CItemBag::SLOTS];
  constexpr SGridIndex() : of() {
    for (int columns = 1; columns <= CItemBag::MAX_COLUMNS; ++columns)
      for (int slot = 0; slot < CItemBag::SLOTS; ++slot)
        of[columns - 1][slot] = static_cast<uint8_t>(slot / columns * CItemBag::STRIDE + slot % columns);
  }
};
constexpr SGridIndex kGridIndex;

// Zero bits for n empty slots, at most 32 a transfer; n is zero after.
void WriteEmptySlots(EvMemPacket& p, int& n) {
  for (; n > 0; n -= std::min(n, 32)) {
    uint32_t none = 0;
    p.SerializeBits(&none, std::min(n, 32));
  }
}

}  // namespace

bool CItemBag::SerializeRecord(EvMemPacket& p, bool database) {
  p.Serialize(&m_kind, 1);
  if (p.GetMode() != EvMemPacket::MODE_READ) {
    uint8_t rows = static_cast<uint8_t>(m_rows), columns = static_cast<uint8_t>(m_columns);
    p.SerializeRecord(rows, columns);
    // The empty slots before an item, or before the end, go out as one run
    // of zero bits: bits are written from the lowest up, so the run is what
    // a bit for each slot would write, and a record's bags are mostly empty.
    int empty = 0;
    for (int r = 0; r < m_rows; ++r)
      for (int c = 0; c < m_columns; ++c) {
        CItemInstance* item = Slot(r, c);
        if (!item) {
          ++empty;
          continue;
        }
        if (empty) WriteEmptySlots(p, empty);
        uint32_t present = 1u;
        p.SerializeBits(&present, 1);
        const bool written = database ? item->WriteNetBody(p, false, CItemInstance::DATABASE_VERSION)
                                      : item->WriteNetBody(p, true, -1);
        if (!written) return false;
      }
    WriteEmptySlots(p, empty);
    return !p.IsError();
  }
  // The records the bag held are read over, in slot order, rather than
  // freed and made anew; a read that fails frees the record it was reading
  // into, and the ones not read over are freed on the way out whatever the
  // end, so the bag ends as if it had been cleared first.
  struct SSpares {
    CItemInstance* items[SLOTS];
    int count = 0, next = 0;
    ~SSpares() {
      for (int i = next; i < count; ++i) CGsItem::DeleteItem(items[i]);
    }
  } spares;
  spares.count = TakeItems(spares.items);
  uint8_t rows = 0, columns = 0;
  p.SerializeRecord(rows, columns);
  if (p.IsError()) return false;
  // Slots read for other sizes than the writer's would take every later
  // bit for another slot: a record of sizes no bag has is refused, and the
  // packet with it, since nothing after it can be read in step. The bag is
  // empty now, so any sizes within the grid are good ones.
  if (rows < 1 || rows > MAX_ROWS || columns < 1 || columns > MAX_COLUMNS) {
    p.WriteBlock(nullptr, -1);
    return false;
  }
  m_rows = rows;
  m_columns = columns;
  // Found once, at the first item.
  CGsItem* system = nullptr;
  CGameWorld* world = nullptr;
  const int slots = m_rows * m_columns;
  const uint8_t* const grid = kGridIndex.of[m_columns - 1];
  // The presence bits of up to 32 slots are read at once, never past the
  // last bit there is: with none left, the one bit read fails at this slot,
  // as it would alone. `rest` holds the bits of the window not yet taken,
  // `left` how many. An item is read with the bit position just past its
  // slot's, since the bits after it may belong to the item; when the item
  // took none, the window is still good, and once it is used up the
  // position goes to its end.
  uint32_t rest = 0;
  int left = 0;
  int windowEnd = 0;  // the bit position past the window's bits
  for (int slot = 0; slot < slots;) {
    if (left == 0) {
      const int bitPos = p.GetBitPosition();
      left = std::min(std::min(32, slots - slot), std::max(p.GetBitLimit() - bitPos, 1));
      rest = 0;
      p.SerializeBits(&rest, left);
      if (p.IsError()) return false;
      windowEnd = bitPos + left;
    }
    if (rest == 0) {
      slot += left;
      left = 0;
      if (p.GetBitPosition() != windowEnd) p.SetPositions(p.GetBytePosition(), windowEnd);
      continue;
    }
    const int first = __builtin_ctz(rest);
    const int after = left - first - 1;  // window bits past this slot's
    const int itemBits = windowEnd - after;
    if (p.GetBitPosition() != itemBits) p.SetPositions(p.GetBytePosition(), itemBits);
    slot += first;
    if (!system) system = GetGsItem(), world = GetGameWorld();
    CItemInstance* item = nullptr;
    if (spares.next < spares.count) {
      // A held record made new, then read as the factory reads a new one.
      item = spares.items[spares.next++];
      item->Reset();
      if (!(database ? item->ReadDatabaseIn(p, system, world) : item->ReadNet(p, system))) {
        CGsItem::DeleteItem(item);
        return false;
      }
    } else {
      item = database ? system->CreateItemFromDatabasePacket(&p) : system->CreateItemFromPacket(&p, false);
      if (!item) return false;
    }
    m_slots[grid[slot]] = item;
    ++m_used;
    if (p.IsError()) return false;
    ++slot;
    left = 0;
    if (after > 0 && p.GetBitPosition() == itemBits) {
      rest >>= first + 1;
      left = after;
    }
  }
  return true;
}
