// Stand-ins of what the in-game stage reaches in the world UI, the sync
// client and the miscellaneous system until
// those subsystems exist: each call is written to the stand-in call log, and
// the few switches a test may set are kept here.
#pragma once

#include <cstdint>

#include "shared/misc/game_object.h"

class CGameUser;
struct CItemInstance;

// What the escape chain asks of the skill and item clients: the local
// player's skill in use (0 for none) and the stop request the skill client
// sends; the item the player's container has in use (null for none) and the
// item client's stop request. The requests are written to the call log;
// tests set the answers.
int32_t UserSkillInUse(CGameUser* user);
void SetUserSkillInUse(int32_t skillId);
void SkillCltStopUseSkill(int32_t skillId);
CItemInstance* UserItemInUse(CGameUser* user);
void SetUserItemInUse(CItemInstance* item);
void ItemCltStopUseItem(CItemInstance* item);
// The local player's GM level (0 for players).
int32_t UserGmLevel(CGameUser* user);
void SetUserGmLevel(int32_t level);

// The present system's statistics switch of "stat char".
bool GetPresentStat();
void SetPresentStat(bool on);
