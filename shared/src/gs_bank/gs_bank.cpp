#include "shared/gs_bank/gs_bank.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsBank, CGameSystemImp, 0, nullptr)

CGsBank* FindGsBank() {
  return FindGameSystemAs<CGsBank>("bank");
}

CGsBank* GetGsBank() {
  CGsBank* bank = FindGsBank();
  if (!bank) EvAssertFailed("pGsBank", __FILE__, __LINE__);
  return bank;
}

