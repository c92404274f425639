// Game actions turned into present actions, and the damage they show (being written).
#include "present/present.h"

void CPresent::Event_ActionBegin(CGameCreature*, CAction*) {}
void CPresent::Event_ActionEnd(CGameCreature*, CAction*) {}
void CPresent::Event_SkillDamageList(int32_t, CGameCreature*, void*) {}
int32_t CPresent::_soulflash_practice_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_sit_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_play_pose_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_preskill_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_lead_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_move_to_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_melee_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_range_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_soulflash_birth_action_begin(CGameCreature*, CAction*) { return 0; }
int32_t CPresent::_SkillDamageShow(const SDelayedDamage&) { return 0; }
int32_t CPresent::OnAction(uint32_t, const SPresentReleaseParam*, const SGraphParam*, SHitInfo*) { return 0; }
int32_t CPresent::_TickDelayed() { return 1; }
