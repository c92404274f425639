#include "shared/gs_sync/gs_sync.h"

#include "base/core/ev_assert.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemSync, CGameSystemImp, 0, nullptr)

namespace {
CGameSystemSync* s_pGsSync = nullptr;
}  // namespace

CGameSystemSync::~CGameSystemSync() {
  if (s_pGsSync == this) s_pGsSync = nullptr;
}

CGameSystemSync* GetGsSync() {
  if (!s_pGsSync) {
    s_pGsSync = FindGameSystemAs<CGameSystemSync>("sync");
    if (!s_pGsSync) EvAssertFailed("pGsSync", __FILE__, __LINE__);
  }
  return s_pGsSync;
}

CGameSystemSync* FindGsSync() {
  if (!s_pGsSync) {
    s_pGsSync = FindGameSystemAs<CGameSystemSync>("sync");
  }
  return s_pGsSync;
}

void ResetGsSyncCache() { s_pGsSync = nullptr; }
