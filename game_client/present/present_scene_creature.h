// What the present scene reads and writes of the controlled creature. The
// creature layer's headers cannot meet the scene library's in one source (its
// walk-grid stand-ins take the scene library's path type names), so the
// scene reaches the creature through these few calls.
#pragma once

#include <cstdint>

class CGameCreature;

// The controlled creature (GetUser2), or null.
CGameCreature* PresentSceneCtrlCre();
// Its world position on the ground plane.
void PresentSceneCrePosition(const CGameCreature* creature, float& x, float& y);
bool PresentSceneCreIsUser(const CGameCreature* creature);
bool PresentSceneCreInInstance(const CGameCreature* creature);
void PresentSceneSetPkAreaKind(CGameCreature* creature, int32_t kind);
