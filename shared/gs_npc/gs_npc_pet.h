// The pet game system, named "pet": the pet settings of "pet_config.ini"
// in the npc data directory, the names of pet foods, a creature's pet list
// (the system's data on the creature), whether a user may tame an NPC or
// feed a pet, the small pet's growth and the buffs its skills give its
// owner. The class is abstract: the registry knows it by name but refuses
// to make it; the client and the server list their own subclasses and fill
// the hooks they need. Refusals answer false (taming and feeding with a
// notice to the user); nothing here throws but the feeding precondition.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/data/ev_ini.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/misc/game_system.h"

class CGameCreature;
class CItemInstance;

class CGameSystemPet : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemPet)

 public:
  enum { BUFF_SMALL_PET = 5003, BUFF_SMALL_PET_POINTS = 5004, MAX_SMALL_PET_SKILLS = 5 };

  CGameSystemPet();
  ~CGameSystemPet() override;

  // Reads the settings; a missing file keeps the defaults. Always true.
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }

  // ---- hooks the subclasses fill ----
  // A new NPC of that type at the tile (direction 0 to 15); none here.
  virtual CGameCreature* CreateNpc(CGameCreature* creator, int32_t npcId, int32_t tileX, int32_t tileY,
                                   int32_t direction);
  // A user with a pet creature out died.
  virtual void OnUserPetDead(CGameCreature* user, int32_t value) { (void)user, (void)value; }
  // A combat pet's enjoy rate stayed at 0: the side that simulates the
  // world tells the owner ("EV_S2C_CombatPetHungry" with the owner's id, 1).
  virtual void OnCombatPetHungry(CGameCreature* owner) { (void)owner; }
  // The small pet's growth timer fed or starved the pet.
  virtual void OnPetFeedStep(CGameCreature* pet) { (void)pet; }
  // The small pet's enjoy rate reached 0: it goes back.
  virtual void RecallSmallPet(CGameCreature* owner, int32_t slot, int32_t value) {
    (void)owner, (void)slot, (void)value;
  }
  // A user takes flight: its pet goes back first. The side that simulates
  // the world recalls it; a client sees the pet leave through the server.
  virtual void RecallPetBeforeFlight(CGameCreature* user) { (void)user; }
  // True when the user's active combat pet is dead and none is out.
  virtual bool IsActivePetDead(CGameCreature* user);
  // A slot's record changed in the sections of the mask.
  virtual void SyncPetRecord(CGameCreature* owner, int32_t slot, uint32_t mask) {
    (void)owner, (void)slot, (void)mask;
  }
  // Whether the item may leave the user: not the item holding the puppet
  // that is out.
  virtual bool CanReleaseItem(CGameCreature* user, const CItemInstance* item);
  // The item code's question before an item leaves its owner.
  virtual bool IsItemFree(CGameCreature* user, const CItemInstance* item) { return CanReleaseItem(user, item); }
  // A record of the user's list changed (its key), or a pet skill's
  // automatic use was switched.
  virtual void OnPetRecordChanged(CGameCreature* user, int32_t key) { (void)user, (void)key; }
  virtual void OnPetSkillAutoChanged(CGameCreature* user, int32_t skillId, bool on) {
    (void)user, (void)skillId, (void)on;
  }
  // The expressions' feed check: an error code, 0 allowed (always 0 here).
  virtual int32_t CheckFeed(CGameCreature* user, CGameCreature* pet, int32_t itemClassId) {
    return (void)user, (void)pet, (void)itemClassId, 0;
  }
  // The pet item's record and state are to be refreshed (the client's).
  virtual void RefreshPetItem(CGameCreature* owner, uint32_t itemSerial, int32_t flag) {
    (void)owner, (void)itemSerial, (void)flag;
  }
  virtual void RefreshPetState(CGameCreature* owner, uint32_t itemSerial) { (void)owner, (void)itemSerial; }
  // A pet egg item's record is to be written (the client's).
  virtual void OnPetEggItem(CItemInstance* item) { (void)item; }

  // ---- pet lists ----
  // The creature's pet list: this system's data on it; null without one.
  CPetList* GetPetList(CGameCreature* creature) const;
  // Gives the creature an empty pet list when it has none. The system owns
  // the lists; FreePetList takes one back before its creature goes.
  CPetList* MakePetList(CGameCreature* creature);
  void FreePetList(CGameCreature* creature);
  // The record of the slot, occupied or not; null for a null creature, one
  // without a list or a slot beyond it.
  SPetInfo* GetPetInfo(CGameCreature* creature, int32_t slot) const;
  const std::string& GetPetFoodName(int32_t foodId) const;

  // ---- taming and feeding ----
  bool CanTame(CGameCreature* npc, CGameCreature* user);
  bool CanFeedPet(CGameCreature* user, SPetInfo* info, CItemInstance* food);

  // ---- the small pet (slot 4 from the expressions) ----
  void UpdateSmallPetRate(CGameCreature* owner, int32_t slot, int32_t exp, int32_t close, int32_t enjoy);
  bool CanAddPetPoint(CGameCreature* owner, int32_t slot);
  void ClearSmallPetPoints(CGameCreature* owner, int32_t slot);
  bool CanForgetSmallPetSkill(CGameCreature* owner, int32_t slot);
  bool CanForgetSmallPetSkillByStudy(CGameCreature* owner, int32_t slot);
  bool CanForgetPetSingleSkill(CGameCreature* owner, int32_t slot, int32_t skillId);
  bool CanAddSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId, int32_t level);
  bool AddSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId, int32_t level);
  void ForgetSmallPetEffect(CGameCreature* owner, int32_t slot, int32_t skillId);
  void ClearSmallPetEffects(CGameCreature* owner, int32_t slot);
  void ClearSmallPetEffectsByStudy(CGameCreature* owner, int32_t slot);
  void AddPetEffectsToOwner(CGameCreature* owner, int32_t slot);
  void RemovePetEffectsFromOwner(CGameCreature* owner, int32_t slot, bool all);
  // Attribute points earned by a small pet of that level.
  int32_t GetLevelPoints(int32_t level) const;

  // ---- settings ----
  ev_base::EvIni m_PetConfig;
  uint8_t MaxSmalllPetLev;
  uint8_t MinLevHaveTalent;
  uint8_t PointPerLev;
  uint8_t PointScale;
  uint8_t CloseRateTimer;
  uint8_t CloseRateDead;
  uint8_t DropBodyPendCount;
  bool SmallPetAutoFeed;
  bool CombatPetAutoFeed;
  std::unordered_map<int32_t, std::string> m_PetFoodMap;

  // The slot's record when the slot is held (state not 0); else null.
  SPetInfo* HeldSlot(CGameCreature* owner, int32_t slot) const;

 private:
  std::map<CGameCreature*, std::unique_ptr<CPetList>> m_lists;
};

// The pet kind of a creature's NPC row (the "Type" of its pet table row),
// 0 without one; 4 is the puppet.
int32_t GetCreaturePetKind(CGameCreature* creature);

// The system named "pet", looked up once and cached; null while there is
// none. The cache is forgotten when the system goes.
CGameSystemPet* GetGameSystemPet();
