#include "present/present_scene_creature.h"

#include "local_user.h"
#include "shared/gs_creature/game_user.h"

CGameCreature* PresentSceneCtrlCre() { return GetUser2(); }

void PresentSceneCrePosition(const CGameCreature* creature, float& x, float& y) {
  x = creature->m_position.x;
  y = creature->m_position.y;
}

bool PresentSceneCreIsUser(const CGameCreature* creature) { return creature->IsUser(); }
bool PresentSceneCreInInstance(const CGameCreature* creature) { return creature->IsInEctype(); }
void PresentSceneSetPkAreaKind(CGameCreature* creature, int32_t kind) { creature->m_pkAreaKind = kind; }
