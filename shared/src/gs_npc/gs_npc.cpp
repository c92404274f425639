#include "shared/gs_npc/gs_npc.h"

#include "shared/gs_npc/ai_mgr.h"

#include <string>

#include "base/core/ev_assert.h"
#include "npc_internal.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

using namespace gs_npc;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsNpc, CGameSystemImp, 0, nullptr)

namespace {

CGsNpc* s_pGsNpc = nullptr;

CGameResTableItemDropBag* s_pDropBags = nullptr;
CGameResTableDropColorClass* s_pDropColors = nullptr;
CGameResTableWorldDrop* s_pWorldDrops = nullptr;
CGameResTable<SNpc>* s_pNpcs = nullptr;
CGameResTableForce* s_pForces = nullptr;
CGameResTableSmallPet* s_pSmallPets = nullptr;
CGameResTable<SPetTypeData>* s_pPets = nullptr;

// Makes the table, keeps it where Exit finds it, then loads it.
template <class Table, class Slot>
bool LoadTable(Slot*& slot, const std::string& path, bool localised, const char* failure) {
  delete slot;
  Table* table = new Table();
  slot = table;
  const bool ok = localised ? table->Load(path.c_str(), false, &LanFind, "table")
                            : table->Load(path.c_str(), false, nullptr, nullptr);
  return ok || Fail(failure);
}

template <class T>
void DeleteAndClear(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}

}  // namespace

CGsNpc::CGsNpc() : m_pAIMgr(nullptr) {}

CGsNpc::~CGsNpc() {
  if (s_pGsNpc == this) s_pGsNpc = nullptr;
}

bool CGsNpc::Init(ev_base::EvIni* ini) {
  (void)ini;
  const std::string language = GetLanguageDir();
  if (!LoadTable<CGameResTableItemDropBag>(s_pDropBags, language + "npc/item_drop_bag.csv", false, "初始化[item_drop_bag.csv]出错\n"))
    return false;
  // The two lists are the product of their tables: a second load fills
  // them anew instead of doubling every entry.
  ClearNpcDropLists();
  if (!LoadTable<CGameResTableDropColorClass>(s_pDropColors, language + "npc/item_drop_color.csv", false, "初始化[item_drop_color.csv]出错\n"))
    return false;
  if (!LoadTable<CGameResTableWorldDrop>(s_pWorldDrops, language + "npc/world_drop.csv", false, "初始化[good_item_drop.csv]出错\n"))
    return false;
  if (!LoadTable<CGameResTableNpc>(s_pNpcs, GetLocalizeCommonFile("npc/npc.csv"), true, "初始化 [NPC] 表格出错\n")) return false;
  if (!LoadTable<CGameResTableForce>(s_pForces, language + "npc/force.csv", true, "初始化 [Force] 表格出错\n")) return false;
  if (!LoadTable<CGameResTableSmallPet>(s_pSmallPets, language + "npc/small_pet.csv", false, "初始化 [small_pet] 表格出错\n")) return false;
  return LoadTable<CGameResTablePet>(s_pPets, GetLocalizeCommonFile("npc/pet.csv"), false, "初始化 [宠物] 表格出错\n");
}

void CGsNpc::Exit() {
  if (m_pAIMgr) {
    m_pAIMgr->Exit();
    delete m_pAIMgr;
    m_pAIMgr = nullptr;
  }
  DeleteAndClear(s_pNpcs);
  DeleteAndClear(s_pSmallPets);
  DeleteAndClear(s_pForces);
  DeleteAndClear(s_pDropBags);
  DeleteAndClear(s_pPets);
  DeleteAndClear(s_pDropColors);
  DeleteAndClear(s_pWorldDrops);
  if (s_pGsNpc == this) s_pGsNpc = nullptr;
}

CGsNpc* GetGsNpc() {
  if (!s_pGsNpc) {
    s_pGsNpc = FindGameSystemAs<CGsNpc>("npc");
    if (!s_pGsNpc) EvAssertFailed("pGsNpc", "shared/gs_npc/gs_npc", __LINE__);
  }
  return s_pGsNpc;
}

SNpc* GetNpcData(int32_t id) { return s_pNpcs ? s_pNpcs->Find(id) : nullptr; }
SForce* GetForceData(int32_t id) { return s_pForces ? s_pForces->Find(id) : nullptr; }
SPetTypeData* GetPetTypeData(int32_t id) { return s_pPets ? s_pPets->Find(id) : nullptr; }
SSmallPetExp* GetSmallPetExp(int32_t id) { return s_pSmallPets ? s_pSmallPets->Find(id) : nullptr; }

SItemDropBag* GetItemDropBag(int32_t id) {
  SItemDropBag* bag = s_pDropBags ? s_pDropBags->Find(id) : nullptr;
  return bag && bag->bUsable ? bag : nullptr;
}

CGameResTable<SNpc>* GetNpcTable() { return s_pNpcs; }
void SetNpcTable(CGameResTable<SNpc>* table) {
  if (table == s_pNpcs) return;
  delete s_pNpcs;
  s_pNpcs = table;
}
CGameResTableForce* GetForceTable() { return s_pForces; }
CGameResTableItemDropBag* GetItemDropBagTable() { return s_pDropBags; }
CGameResTableDropColorClass* GetDropColorTable() { return s_pDropColors; }
CGameResTableWorldDrop* GetWorldDropTable() { return s_pWorldDrops; }
CGameResTable<SPetTypeData>* GetPetTable() { return s_pPets; }
void SetPetTypeTable(CGameResTable<SPetTypeData>* table) {
  if (table == s_pPets) return;
  delete s_pPets;
  s_pPets = table;
}
CGameResTableSmallPet* GetSmallPetTable() { return s_pSmallPets; }
void SetSmallPetTable(CGameResTableSmallPet* table) {
  if (table == s_pSmallPets) return;
  delete s_pSmallPets;
  s_pSmallPets = table;
}
