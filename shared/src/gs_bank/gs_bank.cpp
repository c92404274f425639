#include "shared/gs_bank/gs_bank.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsBank, CGameSystemImp, 0, nullptr)

CGsBank* FindGsBank() {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName("bank") : nullptr;
  return system && system->IsKindOf(&CGsBank::ms_classType) ? static_cast<CGsBank*>(system) : nullptr;
}

CGsBank* GetGsBank() {
  CGsBank* bank = FindGsBank();
  if (!bank) EvAssertFailed("pGsBank", __FILE__, __LINE__);
  return bank;
}

