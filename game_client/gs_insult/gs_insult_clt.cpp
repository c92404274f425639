#include "gs_insult/gs_insult_clt.h"

#include "base/core/ev_base.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"

const char kInsultDragEffect[] = "eff_insult_drag";

EV_OBJECT_IMPLEMENT(CGSInsultClt, CGSInsult, 0, nullptr)

CGSInsultClt::~CGSInsultClt() { CGSInsultClt::Exit(); }

bool CGSInsultClt::Init(ev_base::EvIni* ini) {
  if (!CGSInsult::Init(ini)) return false;
  if (!m_bSubscribed && g_pEvBase) {
    if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast()) {
      broadcast->Subscribe(&g_evCreSetBinder, this, EV_HANDLER(&CGSInsultClt::Event_SetBinder));
      broadcast->Subscribe(&g_evCreEnterScene, this, EV_HANDLER(&CGSInsultClt::Event_EnterScene));
      m_bSubscribed = true;
    }
  }
  return true;
}

// The subscriptions go with the object.
void CGSInsultClt::Exit() { CGSInsult::Exit(); }

bool CGSInsultClt::IsDragged(const CGameCreature* creature) const {
  return m_nOpenFlag && creature && creature->IsDead() && creature->m_binderId != 0;
}

bool CGSInsultClt::AttachDragEffect(CGameCreature* creature) {
  if (!IsDragged(creature)) return false;
  CPresent* present = GetPresent();
  CPresentCreature* shown = present ? present->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()))
                                    : nullptr;
  if (!shown) return false;
  // Looped, replacing an effect of the same name already hung.
  return shown->AddEffect(kInsultDragEffect, 1, "root", 0, true, nullptr, 1.0f) != 0;
}

void CGSInsultClt::Event_SetBinder(CGameCreature* creature) { AttachDragEffect(creature); }

void CGSInsultClt::Event_EnterScene(CGameCreature* creature, CGameScene* scene) {
  (void)scene;
  AttachDragEffect(creature);
}
