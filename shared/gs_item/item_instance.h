// One concrete item: its template id, identity numbers, binding, lifetime,
// stack count, smithing level, rolled attribute, gem holes and gems, lock,
// and two lists of free parameters whose meaning depends on the item type.
// Everything that describes the kind of item lives in its template, looked
// up through the item system on first use and kept.
//
// The record travels in three forms through an EvMemPacket: the network form
// (a presence mask, then the fields it names), the database form (a version
// byte, then the network form without the serial) and the brief form (item
// id and smithing level). Each returns whether the packet's sticky error flag
// is clear at the end; fields after a failure keep their previous values. A
// record that no form can tell (more than 255 entries in a parameter list or
// a binary parameter over 255 bytes) is refused with the packet's error flag
// set, never written short. Failures log at ERRO with the class and
// operation in brackets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shared/gs_item/item_array.h"
#include "shared/gs_item/item_class.h"

namespace ev_base {
class EvMemPacket;
}
struct SAttribAddtion;
class CGameWorld;
class CGsItem;
class CSoulFlashClass;

// The binary parameters of an item: each a byte block of 1..255 bytes. The
// blocks are kept end to end in one buffer the list owns, each after a
// byte holding its length: the list is its buffer's count and room alone.
class CItemBinParams {
 public:
  enum { MAX_BLOCK = 255 };
  int Count() const;
  // Index 0 .. Count() - 1.
  int Size(int index) const { return m_bytes[Offset(index)]; }
  const uint8_t* Data(int index) const { return m_bytes.data() + Offset(index) + 1; }
  // False, and nothing kept, for an empty block or one over 255 bytes.
  bool Append(const void* data, int size);
  void Clear() { m_bytes.clear(); }
  // The blocks as they are kept, each after its length byte.
  const uint8_t* Stored() const { return m_bytes.data(); }
  int StoredSize() const { return static_cast<int>(m_bytes.size()); }
  bool operator==(const CItemBinParams& o) const { return m_bytes == o.m_bytes; }

 private:
  // Where the length byte of the block lies.
  size_t Offset(int index) const;

  // Room inside for a block of 23 bytes (the soul flash's record is 21).
  CItemArray<uint8_t, 24> m_bytes;
};

struct SItemGem {
  uint16_t attrib = 0;  // 0: an empty slot
  uint32_t value = 0;   // stored and sent as it stands
};

inline bool CItemBinParams::Append(const void* data, int size) {
  if (size <= 0 || size > MAX_BLOCK) return false;
  // The length byte and the block in one growth.
  uint8_t* to = m_bytes.extend(1 + static_cast<size_t>(size));
  to[0] = static_cast<uint8_t>(size);
  CopyShortBytes(to + 1, data, static_cast<size_t>(size));
  return true;
}

// Aligned to a cache line: its first line holds the leading block of fields
// (see the fields below).
class alignas(64) CItemInstance final {
 public:
  enum {
    MAX_PARAMS = 20,          // more is logged, still written
    MAX_COUNTED = 255,        // what a one-byte count can tell
    DATABASE_VERSION = 4,
    GEM_SLOTS = 3,
    // Bits of the presence mask of the network form.
    MASK_EXPIRE = 0x0001,
    MASK_ATTRIB = 0x0002,
    MASK_HOLES = 0x0004,
    MASK_ENCHANT = 0x0008,
    MASK_DBID = 0x0010,
    MASK_SERIAL = 0x0020,
    MASK_COUNT = 0x0040,
    MASK_SMITH = 0x0080,
    MASK_GEM1 = 0x0100,
    MASK_GEM2 = 0x0200,
    MASK_GEM3 = 0x0400,
    MASK_LOCKED = 0x0800,
    MASK_MARK = 0x1000,
    MASK_HISTORY = 0x2000,
    MASK_UNLOCK = 0x4000,
  };

  CItemInstance();
  // Not virtual: nothing derives from an item.
  ~CItemInstance();
  CItemInstance(const CItemInstance&) = default;
  CItemInstance& operator=(const CItemInstance&) = default;

  // Not virtual either: a record has no table, so its first line holds fields.
  const char* GetClassName() const { return "CItemInstance"; }

  // Records come from a free list of the game thread: a bag list read makes
  // and frees them by the hundred.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  void Reset();

  // ---- the three forms ----
  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeDatabase(ev_base::EvMemPacket& packet);
  bool SerializeBrief(ev_base::EvMemPacket& packet);
  // The look form other players' worn items travel in: the brief form.
  bool SerializeLook(ev_base::EvMemPacket& packet) { return SerializeBrief(packet); }
  // Makes this record the one a brief read of these two fields makes: every
  // other field as a new record holds it, the tick as its serial and the
  // template found. A look form read at a later tick turns the worn item it
  // takes off into the one it puts on, instead of freeing one and making one.
  void MakeBrief(uint16_t itemId, uint8_t smithLevel, CGsItem* system);
  // The same at the tick given, with the template the item system finds for
  // the id already found; inline, as a look form read makes one for each
  // worn item it replaces.
  void MakeBriefAt(uint32_t tick, uint16_t itemId, uint8_t smithLevel, CItemClass* itemClass);
  // The presence mask the network form writes (without the serial bit when
  // the serial is left out).
  uint16_t ComputeMask(bool withSerial) const;

  // ---- template and attributes ----
  // The look-ups fill the caches; a record is still a value to its callers.
  CItemClass* GetItemClass() const;
  int32_t GetItemType() const;
  SAttribAddtion* GetAttrib() const;
  // Gem n = 1..3; null for another n.
  SAttribAddtion* GetGemAttrib(int n) const;
  SAttribAddtion* GetGemAttrib1() const { return GetGemAttrib(1); }
  SAttribAddtion* GetGemAttrib2() const { return GetGemAttrib(2); }
  SAttribAddtion* GetGemAttrib3() const { return GetGemAttrib(3); }
  int GetColor() const;
  int GetNeedLevel() const;
  int GetItemLevel() const;
  int GetParty() const;
  std::string GetName() const;
  std::string GetIconName() const;
  std::string GetModelName(bool firstSet) const;
  int GetRating() const;
  int32_t GetCardPoints() const;
  bool IsNeedLog() const;

  // ---- rules ----
  int SetHoleCount(int count);
  bool ChangeItemId(uint16_t id);
  bool CanTrade() const;
  bool CanSell() const;
  bool CanDelete() const;
  // 0 free, 1 locked, 2 unlock asked and still waiting.
  int IsLocked() const;
  int GetGemCount() const;
  bool IsSame(const CItemInstance* other) const;
  // IsSame against the record a brief read of these two fields makes now
  // (see MakeBrief), without making it.
  bool IsSameAsBrief(uint16_t itemId, uint8_t smithLevel) const;
  // The same against the record such a read makes at the tick given.
  bool IsSameAsBriefAt(uint32_t tick, uint16_t itemId, uint8_t smithLevel) const;
  int AddCount(int n);
  int SubCount(int n);
  void SetSmithLevel(int level);
  // The item as one create-string clause list (the lost-mail log), in one
  // buffer shared by all calls; empty when the record would not be valid.
  // A template that does not stack leaves the item's own count at 1.
  const char* ToCreateString();

  // ---- setters without checks; callers tell the bag ----
  void SetMark(uint8_t value) { m_Mark = value; }
  void SetEnchantAttrib(uint16_t id) { m_EnchantAttrib = id; }
  void SetGemAttrib1(uint16_t id) { SetGemAttrib(0, id); }
  void SetGemAttrib2(uint16_t id) { SetGemAttrib(1, id); }
  void SetGemAttrib3(uint16_t id) { SetGemAttrib(2, id); }
  void SetGemValue1(uint32_t value) { m_Gems[0].value = value; }
  void SetGemValue2(uint32_t value) { m_Gems[1].value = value; }
  void SetGemValue3(uint32_t value) { m_Gems[2].value = value; }

  // The item system's factory sets the attribute together with its record.
  void SetAttribCache(SAttribAddtion* attrib) { m_pAttrib = attrib; }
  void SetClassCache(CItemClass* itemClass) { m_pClass = itemClass; }

  // Fields. Those a brief record holds and IsSame compares come first, in
  // one block of 56 bytes (no padding but inside the gems) with the
  // parameter count beside it: comparing a worn item with the record a look
  // form reads touches the record's first cache line only. The other fields
  // a brief record clears (template cache, database id, version, binary
  // parameter count) follow in the second line, and the attribute caches,
  // which the getters trust only for the ids they were found for, lie in
  // the third: making a record brief writes two of its lines.
  // The forms name the fields in their own order.
  uint32_t m_Serial;
  uint16_t m_ItemId;
  uint8_t m_SmithLevel;
  uint8_t m_Locked;
  SItemGem m_Gems[GEM_SLOTS];
  int32_t m_Bind;
  uint32_t m_UnlockRequestTime;
  uint32_t m_ExpireTime;
  uint16_t m_EnchantAttrib;
  uint16_t m_AttribId;
  uint8_t m_AttribNum;
  int8_t m_AttribDelta;
  uint8_t m_HoleCount;
  uint8_t m_Mark;
  uint8_t m_Count;
  uint8_t m_SmithingMax;
  uint8_t m_SmithingFailOnHistory;
  uint8_t m_SmithingFailScript;
  CItemArray<int32_t, 4> m_Param;

 private:
  // Caches of the item system's tables; not owned.
  mutable CItemClass* m_pClass;

 public:
  uint64_t m_DbId;
  uint8_t m_Version;
  CItemBinParams m_BinParam;

 private:
  // Checked against the ids before use, and never used for a zero id, so a
  // record made brief (every id zero) may keep them.
  mutable SAttribAddtion* m_pAttrib;
  mutable SAttribAddtion* m_pGemAttribs[GEM_SLOTS];

  friend class CGsItem;
  // A bag list read reads over the records its bags held.
  friend class CItemBag;
  // The network form; with a version of 0..255, that byte first, as the
  // database form begins.
  bool WriteNet(ev_base::EvMemPacket& packet, bool withSerial, int version = -1);
  // WriteNet's body, inline in it and in a bag's record.
  bool WriteNetBody(ev_base::EvMemPacket& packet, bool withSerial, int version);
  // The bind byte and the fields the mask names, from at on; the room was
  // checked.
  void WriteTail(uint8_t* at, uint16_t mask) const;
  // The readers with the item system already found: bag lists read items by
  // the hundred.
  bool ReadNet(ev_base::EvMemPacket& packet, CGsItem* system);
  // The two halves of ReadNet before the fields are made consistent: the
  // record read in one go when it lies whole in the packet (false, nothing
  // read or kept, otherwise), and part by part with every shortfall told;
  // false when the read stops there.
  bool ReadNetWhole(ev_base::EvMemPacket& packet);
  // ReadNet's body, inline in it and in ReadDatabase.
  bool ReadNetFields(ev_base::EvMemPacket& packet, CGsItem* system);
  bool ReadNetParts(ev_base::EvMemPacket& packet);
  // The bind byte and the fields the mask names, from at on; the room was
  // checked.
  void ReadTail(const uint8_t* at, uint16_t mask);
  bool ReadDatabase(ev_base::EvMemPacket& packet, CGsItem* system);
  // ReadDatabase with the world that numbers the record already found: a
  // bag's record finds it once for its items.
  bool ReadDatabaseIn(ev_base::EvMemPacket& packet, CGsItem* system, CGameWorld* world);
  bool ReadBrief(ev_base::EvMemPacket& packet, CGsItem* system);
  void SetGemAttrib(int slot, uint16_t id);
  // Every field in the first two lines as a new record holds it but the
  // first word (serial, item id, smithing level and lock), which the
  // caller writes; the attribute caches are left.
  void ClearAfterFirstWord();

  // The leading block of fields (see the fields above).
  static constexpr size_t kBlockBytes = 56;
};

inline bool CItemInstance::IsSameAsBriefAt(uint32_t tick, uint16_t itemId, uint8_t smithLevel) const {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The leading block as seven words: serial, id, smithing level and lock;
  // the three gems, each with two bytes of padding left out; then fields a
  // brief record leaves zero. The first word tells most records apart.
  const unsigned char* block = reinterpret_cast<const unsigned char*>(this);
  auto word = [block](size_t i) {
    uint64_t w;
    memcpy(&w, block + i * 8, 8);
    return w;
  };
  if (word(0) != (tick | uint64_t{itemId} << 32 | uint64_t{smithLevel} << 48)) return false;
  const uint64_t gemFields = 0xffffffff0000ffffull;
  static_assert(kBlockBytes == 7 * 8, "seven words");
  return ((word(1) | word(2) | word(3)) & gemFields) == 0 && (word(4) | word(5) | word(6)) == 0 && m_Param.empty();
#else
  if (m_Serial != tick || m_ItemId != itemId || m_SmithLevel != smithLevel) return false;
  for (const SItemGem& gem : m_Gems)
    if (gem.attrib != 0 || gem.value != 0) return false;
  return m_Bind == 0 && m_Locked == 0 && m_UnlockRequestTime == 0 && m_EnchantAttrib == 0 && m_AttribId == 0 &&
         m_AttribNum == 0 && m_AttribDelta == 0 && m_HoleCount == 0 && m_Mark == 0 && m_Count == 0 &&
         m_ExpireTime == 0 && m_Param.empty() && m_SmithingMax == 0 && m_SmithingFailOnHistory == 0 &&
         m_SmithingFailScript == 0;
#endif
}

inline void CItemInstance::ClearAfterFirstWord() {
  // The rest of the leading block in one write.
  memset(reinterpret_cast<unsigned char*>(this) + 8, 0, kBlockBytes - 8);
  m_Param.clear();
  m_pClass = nullptr;
  m_DbId = 0;
  m_Version = 0;
  m_BinParam.Clear();
}

inline void CItemInstance::MakeBriefAt(uint32_t tick, uint16_t itemId, uint8_t smithLevel, CItemClass* itemClass) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The first word as IsSameAsBriefAt reads it, lock clear, in one write.
  const uint64_t first = tick | uint64_t{itemId} << 32 | uint64_t{smithLevel} << 48;
  memcpy(static_cast<void*>(this), &first, 8);
#else
  m_Serial = tick;
  m_ItemId = itemId;
  m_SmithLevel = smithLevel;
  m_Locked = 0;
#endif
  ClearAfterFirstWord();
  m_pClass = itemClass;
}

// Whether two items may share a stack: a countable template, the same item
// id, colour and expiry, bind kinds equal or 1 and 2, and with checkCount
// their counts together within the template's largest stack.
bool CanStackItems(const CItemInstance* a, const CItemInstance* b, bool checkCount);
// The item's price basis: the template's value by the attribute's rate, the
// smithing level and the share of the stack.
uint32_t GetItemValue(const CItemInstance* item);
// An expiry time that is set and already passed.
bool IsItemExpired(const CItemInstance* item);

// The soul-flash record kept in binary parameter 0 of a soul-flash item.
struct SSoulFlashData {
  enum { VERSION = 1, STORED_SIZE = 21 };
  uint8_t m_LevelLimit = 1;
  uint16_t m_AttribId = 0;
  uint8_t m_AttribNum = 0;
  uint8_t m_PartyReq = 6;
  uint8_t m_WeaponTypeReq = 0;
  uint8_t m_Mode = 0;
  uint8_t m_Level = 1;
  uint32_t m_Exp = 0;
  uint32_t m_LastCombatTime = 0;
  const void* m_pClass = nullptr;  // the soul-flash template, cached by GetClass

  // Stores a default record in an item of type 19; false for another item.
  static bool InitSoulFlashItem(CItemInstance* item);
  // The soul-flash template the item template names, looked up once.
  const CSoulFlashClass* GetClass(const CItemClass* itemClass);
};
// Resets the record, then reads binary parameter 0 of the item; false with a
// log line when the item has no parameter or it does not read. A record of
// another version reads as the defaults.
bool LoadSoulFlashData(const CItemInstance* item, SSoulFlashData* data);
