// A creature's soul flash: the companion that holds at most one soul-flash
// item (type 19). Its state (level, experience, mode, level limit, own
// attribute) lives in the item's record, so it travels with the item. While
// it holds the item the owner gains what the item gives a wearer plus the
// soul flash's growth, own attribute and smithing bonus. Birth (a seed item
// made into a soul flash imprinted with the weapon) and practice (the weapon
// imprinted again) run on timers 101 and 102. The client keeps the soul
// flash as the server sends it and runs the checks before its requests.
// Single-threaded; the soulflash_* events reach their listeners inside the
// call that fires them.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_object.h"

class CGameCreature;
class CItemInstance;
namespace ev_base {
class EvMemPacket;
class EvDict;
}  // namespace ev_base

class CSoulFlash : public CGameObject {
  EV_OBJECT_DECLARE(CSoulFlash)

 public:
  enum {
    BIRTH_TIMER = 101,
    PRACTICE_TIMER = 102,
    SEED_TYPE = 67,
    MIN_WEAPON_LEVEL = 10,
    SAVE_VERSION = 1,
    SAVE_BYTES = 20480,
    SAVE_BITS = 1024,
  };

  explicit CSoulFlash(CGameCreature* owner);
  // The owner's destroy step empties the soul flash first; an item still
  // held is logged and deleted here (a throw would end the process).
  ~CSoulFlash() override;

  void OnTimer(int32_t id) override;
  bool Load(ev_base::EvDict& record) override;
  bool Save(ev_base::EvDict& record) override;
  virtual void OnChanged(int extra);
  virtual void OnEquiped(int extra);
  virtual void OnBeforeUnequip(int extra) { (void)extra; }
  virtual void OnUnequiped(uint64_t dbId, bool notify, int extra);

  // Replaces every binary parameter of the item with the record's stored form.
  static bool SaveSoulFlashToItem(CItemInstance* item, const SSoulFlashData& data);

  bool CanEquip(CItemInstance* item);
  bool Equip(CItemInstance* item, bool check, int extra);
  bool EquipReplace(CItemInstance* item, bool check, int extra);
  bool Unequip(bool deleteItem, bool notify, int extra);
  void OnOwnerDestroy();
  void Attach(CItemInstance* item, bool applyItem, bool applySuit);
  void Detach(CItemInstance* item, bool applyItem, bool applySuit);
  bool SetLevel(int level);
  bool AddExp(uint32_t amount);
  void ApplyWeapon(CItemInstance* weapon, CItemInstance* flash);

  bool CanBirth(CItemInstance* seed);
  bool BeginBirth(CItemInstance* seed);
  bool EndBirth(CItemInstance* seed);
  bool CanPractice();
  bool BeginPractice();
  bool EndPractice();
  bool CanCombat();

  // The forms; read in packet mode 1, write in mode 2.
  void SerializeFull(ev_base::EvMemPacket& packet);
  bool SerializeDatabase(ev_base::EvMemPacket& packet, int version);
  bool SerializeSync(ev_base::EvMemPacket& packet);

  CItemInstance* GetEquipment() const { return m_pEquipment; }
  CGameCreature* GetOwner() const { return m_pOwner; }
  const std::string& GetError() const { return m_strError; }

  CItemInstance* m_pEquipment;
  CGameCreature* m_pOwner;
  bool m_bInCombat;
  uint32_t m_BirthSeedSerial;
  std::string m_strError;

 private:
  // The registry may not make one without its owner.
  CSoulFlash();
  void Contribute(CItemInstance* item, bool applyItem, bool applySuit, bool remove);
  // Special states 1, 2, 4, 6 and 5 taken away or given back, in that order.
  void ChangeBusyStates(bool giveBack);
  bool Refuse(const char* key);
};

// ---- mode functions (mode 1 attack, 2 defence, 3 attack-plus) ----
int32_t GetSoulFlashKillExp(int level);
uint32_t GetSoulFlashCombatNimbus(int level);
uint32_t GetSoulFlashBonusAttrib(int mode, int smithLevel);
int32_t GetSoulFlashDamage(int mode, CGameCreature* creature, CItemInstance* item);
uint32_t GetSoulFlashCD(int mode);
uint32_t GetSoulFlashDuration(int mode);
uint32_t GetSoulFlashAttackCD(int mode);
std::string GetSoulFlashModeText(int mode);
