#include "gs_npc/gs_creature_clt.h"

#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_system.h"
#include "ui/ui_layer_world.h"

namespace {

const EvClassHandlerEntry kCreatureCltHandlers[] = {
    {&g_evIllusionItemUpdate, EV_HANDLER(&CGsCreatureClt::Event_IllusionItemUpdate)},
    {nullptr, EvEventHandler()},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CGsCreatureClt, CGsCreature, 0, kCreatureCltHandlers)

// The module's own declaration of the school's talk refresh; the school
// client's definition is the one raised, this one only names the same entry.
EvEvent g_evCreRefreshSchoolTalk("RefreshSchoolTalk", "i", ED_KEY_COMMAND);

CGsCreatureClt::CGsCreatureClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGsCreatureClt::~CGsCreatureClt() { m_pRemoteSender = nullptr; }

bool CGsCreatureClt::Init(ev_base::EvIni* ini) { return CGsCreature::Init(ini); }

void CGsCreatureClt::Event_IllusionItemUpdate(uint32_t itemId, uint8_t usedToday, uint32_t day) {
  CGameUser* user = GetUser();
  if (!user) return;
  user->m_illItem = static_cast<uint16_t>(itemId & 0xffffu);
  user->m_illTNum = usedToday;
  user->m_illTNumT = static_cast<int32_t>(day);
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetAttributePanel().RefreshIllusionPage();
}

// Looked up each time rather than kept: a test or a second start makes a new
// manager, and a kept pointer would outlive the system it named.
CGsCreatureClt* GetGsCreatureClt() {
  return FindGameSystemAs<CGsCreatureClt>("creature");
}
