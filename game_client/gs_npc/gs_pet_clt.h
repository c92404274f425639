// The client's pet system ("pet" in [game system]): the player's pet list
// kept from the server's pet messages, the pet creatures' HP, experience,
// enjoy and close rates, the pet bar and the pet call bar, the pet panel
// and its pages, the pet entries of the player menu, the pet requests, and
// the small pets the client spawns itself beside their owners, fed and sent
// looting.
//
// Failure rule: a message for a slot outside 0 to 4 or an empty slot, a rate
// out of range, a lying record or a creature that is gone logs one line and
// changes nothing after it; a pet item whose saved record does not load
// leaves the slot as it was. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "net_notify.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvMemPacket;
}
class CUiPetView;
class CUiSmallPetView;
class CUiCombatPetView;
class CUiCtrlPet;
class CGameUser;
class CGameNpc;
class CItemInstance;
struct SPopmenuObject;

class CGameSystemPetClt : public CGameSystemPet, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemPetClt)

 public:
  enum { PET_NAME_MAX = 10, VIEW_RANGE = 200, SMALL_PET_OFFSET = 20, PET_ITEM_TYPE = 50, PET_FOOD_TYPE = 70,
         SAVED_RECORD_BYTES = 200, SKILL_RECALL = 21 };

  CGameSystemPetClt();
  ~CGameSystemPetClt() override;

  using CGameSystemPet::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return -1; }
  void OnPetEggItem(CItemInstance* item) override { OnItemCreated(item); }

  // ---- the server's pet messages ----
  int32_t RC_UpdatePet(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetOne(ev_base::EvMemPacket* packet);
  int32_t RC_PetDie(ev_base::EvMemPacket* packet);
  int32_t RC_UpdateOpShow(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePuppet(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetHpMp(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetExp(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetEnjoyRate(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetCloseRate(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetDpsArm(ev_base::EvMemPacket* packet);
  int32_t RC_UpdateOpPuppetShow(ev_base::EvMemPacket* packet);
  int32_t RC_UpdatePetSkillAuto(ev_base::EvMemPacket* packet);

  // ---- class events ----
  void Event_NpcBeTamed(uint32_t npcId, uint32_t userId);
  void Event_PetView(uint32_t objectId);
  void Event_PetUpdateSingle(int32_t, int32_t, ev_base::EvMemPacket*) {}
  void Event_PetCall(int32_t call, int32_t slot, uint32_t itemSerial, uint32_t objectId, int32_t flag);
  void Event_CombatPetHungry(uint32_t value, int32_t flag);
  void Event_PetFeedAuto(int32_t kind, int32_t foodId);

  // ---- engine events ----
  void OnCreEnterWorld(void* creature);
  void OnCreLeaveWorld(void* creature);
  void OnMouse(int32_t kind, int32_t pickKind, void* picked);
  void OnMouseOnCre(void* creature);
  void OnMouseLeaveCre(void* creature);
  void OnPopmenuAddItem(SPopmenuObject* object);
  void OnNothing(void*) {}
  void OnDropItem(uint32_t, ev_base::EvMemPacket*) {}
  void OnConfigChange(const char*) {}
  void OnBagItemUpdate(void* creature, int32_t bag, int32_t row, int32_t column, int32_t v1, int32_t v2);
  void OnSmallPetChanged(void* creature);
  void OnItemAdded(void* item);
  void OnItemCreatedEvent(void* item) { OnItemCreated(static_cast<CItemInstance*>(item)); }
  void OnItemCreated(CItemInstance* item);

  // ---- the player menu ----
  void RenamePet(SPopmenuObject* object, int32_t mode, const std::string& command);
  void RecallPet(SPopmenuObject* object, int32_t mode, const std::string& command);
  void FreePet(SPopmenuObject* object, int32_t mode, const std::string& command);
  void ViewCombatPet(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnRenameOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFreeOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The name check of both renames: a system message and false when the
  // name is empty, longer than 10 bytes or changed by the chat filter.
  static bool ValidatePetName(const std::string& name);

  // Spawns the small pet of the record beside its owner; asserts a record
  // and an owner. The previous local creature when the creation fails.
  CGameNpc* SpawnLocalPet(SPetInfo* record, int32_t slotValue, CGameCreature* owner);
  // Loads the pet record saved in a pet item into the slot; false leaves it.
  static bool LoadItemRecord(CItemInstance* item, SPetInfo* slot);

  CUiPetView* GetPetView() const { return m_pPetView; }
  CUiSmallPetView* GetSmallPetView() const { return m_pSmallPetView; }
  CUiCombatPetView* GetCombatPetView() const { return m_pCombatPetView; }
  CUiCtrlPet* GetCtrlPet() const { return m_pCtrlPet; }
  const std::list<uint32_t>& GetPendingCorpses() const { return m_lstPendingCorpses; }

  // The pet panel's refresh when it is shown, keeping or forgetting the
  // selected button; also after the sync client read the pet's data.
  void RefreshPanel(bool resetSelection);

  CNetSysEventClient m_Sender;

 private:
  CGameUser* Player() const;
  CPetList* PlayerPets() const;
  // The player's pet creature (or small pet) when it is a user's pet owned
  // by the player; null otherwise.
  CGameNpc* GuardedPet(bool small) const;
  void RefreshCombatPage();
  void RefreshSmallPage();
  void ShowPetBar(SPetInfo* pet, bool show);
  void AddPendingCorpse(uint32_t id);
  void SendFeed(uint32_t food, uint32_t petId);

  CUiPetView* m_pPetView;
  CUiSmallPetView* m_pSmallPetView;
  CUiCombatPetView* m_pCombatPetView;
  CUiCtrlPet* m_pCtrlPet;
  std::list<uint32_t> m_lstPendingCorpses;
  // The object ids of the creatures the client spawned for the player's slots.
  uint32_t m_localPetIds[PET_SLOT_COUNT];
  bool m_bSubscribed;
};

// The "pet" system as the client's, looked up once and kept; null without it.
CGameSystemPetClt* GetGsPetClt();
void SetGsPetClt(CGameSystemPetClt* pets);
