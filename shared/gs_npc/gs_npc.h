// The NPC game system, named "npc": it loads and owns the seven NPC tables
// (drop bags, drop colours, world drops, NPC definitions, forces, small-pet
// levels, pet kinds, in that order) and holds the NPC AI manager. The class
// is abstract: the registry knows it by name but refuses to make it, and the
// client and the server list their own subclasses, which supply the frame
// update and create the AI manager after a successful Init. The look-ups
// answer null while their table is absent.
#pragma once

#include <cstdint>

#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_system.h"

class CAIMgr;

class CGsNpc : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsNpc)

 public:
  CGsNpc();
  ~CGsNpc() override;

  // Loads the seven tables in order and stops at the first that fails, with
  // its line on the root log; the tables made before stay for Exit. The ini
  // is not read.
  bool Init(ev_base::EvIni* ini) override;
  // Ends and deletes the AI manager, then releases the tables that exist.
  void Exit() override;

  // The AI manager (owned); null until the side that runs NPCs makes one.
  CAIMgr* m_pAIMgr;
};

// The system named "npc", looked up once and cached; asserts "pGsNpc" when
// the manager lists none. The cache is forgotten when the system exits.
CGsNpc* GetGsNpc();

SNpc* GetNpcData(int32_t id);
SForce* GetForceData(int32_t id);
SPetTypeData* GetPetTypeData(int32_t id);
SSmallPetExp* GetSmallPetExp(int32_t id);
// The pet pages' names: a pet kind's skill table (each skill's close-rate
// requirement) and the small pet's experience row of a level.
inline SPetTypeData* GetPetSkillTable(int32_t key) { return GetPetTypeData(key); }
inline SSmallPetExp* GetSmallPetExpRes(int32_t level) { return GetSmallPetExp(level); }
// Null also for a bag whose "prop" is not 0.
SItemDropBag* GetItemDropBag(int32_t id);

// The tables while loaded (null before Init and after Exit).
CGameResTable<SNpc>* GetNpcTable();
// Puts a table of NPC rows in place of the loaded one (owned from here on;
// null removes it): for tests that make their rows directly.
void SetNpcTable(CGameResTable<SNpc>* table);
// The same for the pet kinds.
void SetPetTypeTable(CGameResTable<SPetTypeData>* table);
CGameResTableForce* GetForceTable();
CGameResTableItemDropBag* GetItemDropBagTable();
CGameResTableDropColorClass* GetDropColorTable();
CGameResTableWorldDrop* GetWorldDropTable();
CGameResTable<SPetTypeData>* GetPetTable();
CGameResTableSmallPet* GetSmallPetTable();
// The same as SetNpcTable for the small-pet levels.
void SetSmallPetTable(CGameResTableSmallPet* table);
