// A creature's worn items: thirteen slots, each holding at most one item the
// equipment owns. It picks the slot of an item type, checks whether the
// owner may put an item on, adds and removes what a worn item gives its
// wearer (template expressions, the item's attribute, smithing and gem
// attributes, suit bonuses), fires the equipment events, and reads and
// writes the slots in the network, database and look forms and in the
// creature's record ("equipment"). It never moves items between bags and
// slots itself: the server decides such moves and the client applies them.
// Single-threaded; the events reach their listeners inside the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGameCreature;
class CItemInstance;
struct SAttribAddtion;
namespace ev_base {
class EvMemPacket;
class EvDict;
}  // namespace ev_base

// Whether items of the type go into the part: types 1..9 into part type - 1,
// rings (10) into 9 and 10, 11 into 11, 12 into 12.
bool IsEquipPartOfType(int type, int part);
// The localised name of the part; "UnknownEquipPart" above 12.
std::string GetEquipPartName(int part);

// Aligned to a cache line: a look form read walks the table pointer and the
// slots, which then fill two lines.
class alignas(64) CCreatureEquipments {
 public:
  enum {
    SLOTS = 13,
    NO_PART = 13,          // FindFreePart: the type has no part
    NO_LEVEL = 1000,       // GetEquipLevel of a part that does not exist
    SAVE_VERSION = 1,
    SAVE_BYTES = 20480,
    SAVE_BITS = 1024,
  };

  explicit CCreatureEquipments(CGameCreature* owner);
  // The owner empties the equipment first; an item still held is logged and
  // deleted here (a throw from a destructor would end the process).
  virtual ~CCreatureEquipments();
  CCreatureEquipments(const CCreatureEquipments&) = delete;
  CCreatureEquipments& operator=(const CCreatureEquipments&) = delete;

  virtual bool Load(ev_base::EvDict& record);
  virtual bool Save(ev_base::EvDict& record);
  virtual void OnChanged(int slot, int extra);
  virtual void OnEquiped(int slot, int extra);
  virtual void OnBeforeUnequip(int slot, int extra) { (void)slot, (void)extra; }
  virtual void OnUnequiped(int slot, uint64_t dbId, bool notify, int extra);

  // ---- queries ----
  CItemInstance* GetEquip(int slot) const;
  CItemInstance* FindBySerial(uint32_t serial) const;
  CItemInstance* FindByResId(uint16_t itemId) const;
  int GetSlotBySerial(uint32_t serial) const;
  int GetSlotByDbId(uint64_t dbId) const;
  int GetEquipLevel(int slot) const;
  int GetEquipLevelOfItem(const CItemInstance* item) const;
  static bool IsValidEquipPart(int part) { return part >= 0 && part < SLOTS; }
  int32_t GetWeaponType() const;
  int32_t GetNormalAttackSkill() const;
  int CountSuitItems(int32_t suitId) const;
  static bool GetEquipParts(int type, std::vector<int>& parts);
  int FindFreePart(const CItemInstance* item) const;
  // On refusal the reason is in m_strError (it may be empty).
  bool CanEquip(CItemInstance* item);
  const std::string& GetError() const { return m_strError; }

  // ---- changes ----
  bool Equip(CItemInstance* item, bool check, int slot, int extra);
  bool EquipAt(CItemInstance* item, int slot, bool check, int extra);
  bool Unequip(int slot, bool deleteItem, bool notify, int extra);
  void UnequipAll(bool deleteItem, bool notify, int extra);
  // Stores the item: level byte, binding on equip, contributions.
  void SetEquipAt(int slot, CItemInstance* item);
  void ApplyItem(CItemInstance* item, bool applyItem, bool applySuit, bool remove);
  void ApplyAttrib(CItemInstance* item, const SAttribAddtion* attrib, int count, bool remove, bool exact,
                   bool useDelta);

  // ---- forms; each true when the packet has no error ----
  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeDatabase(ev_base::EvMemPacket& packet);
  bool SerializeSync(ev_base::EvMemPacket& packet);

  CGameCreature* GetOwner() const { return m_pOwner; }

  CItemInstance* m_Equipments[SLOTS];
  CGameCreature* m_pOwner;
  uint8_t m_EquipLevels[SLOTS];
  bool m_bApplyAttrib;
  std::string m_strError;

 private:
  enum EForm { FORM_NETWORK, FORM_DATABASE };
  bool SerializeForm(ev_base::EvMemPacket& packet, EForm form);
  // Equips an item a read made; one EquipAt does not take is deleted.
  void PlaceRead(CItemInstance* item, int slot);
};
