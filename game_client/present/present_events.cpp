// The present system's handlers of the world's events (being written).
#include "present/present.h"

void CPresent::Event_CreShowAttribChanged(CGameCreature*, int32_t) {}
void CPresent::Event_PresentBloodRefresh(uint32_t) {}
void CPresent::Event_CreatureDie(CGameCreature*, CGameCreature*, int32_t) {}
void CPresent::Event_CreatureRevive(CGameCreature*, CGameCreature*, int32_t) {}
void CPresent::Event_CreatureModelChanged(CGameCreature*) {}
void CPresent::Event_CreatureDataChange(CGameCreature*) {}
int32_t CPresent::_OnCreatureDataChange(uint32_t) { return 0; }
void CPresent::Event_SkillBuffAdded(CGameCreature*, void*, int32_t, bool) {}
void CPresent::Event_SkillBuffRemoved(CGameCreature*, uint32_t) {}
void CPresent::Event_TargetCreature(uint32_t) {}
void CPresent::Event_ClearTarget(int32_t) {}
void CPresent::Event_AddMapNote(int32_t, int32_t, const char*) {}
void CPresent::Event_ClearAllMapNote() {}
void CPresent::Event_OnlyShowNpc(int32_t) {}
