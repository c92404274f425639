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

CNpcBankEntry::CNpcBankEntry() { m_strName = "bank"; }

bool CNpcBankEntry::BuildLine(CGameCreature* npc, CGameObject* user, char* buffer, int size) {
  (void)npc, (void)user;
  // Built on first use: the texts are the localisation's for the whole run.
  static const std::string s_line = std::string(
      "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item type=\"TEXT\" text=\"") +
      LanFind("MSG_BANK") + "\" font=\"" + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") +
      "\" color=\"#ffff7733\" hlink=\"ImgString:bank:NA?NA=0\" /> </Items></Line>";
  if (!buffer || size <= 0) return false;
  // A bounded copy: a short buffer keeps the start of the line.
  const size_t n = std::min(s_line.size(), static_cast<size_t>(size) - 1);
  memcpy(buffer, s_line.data(), n);
  buffer[n] = '\0';
  return true;
}
