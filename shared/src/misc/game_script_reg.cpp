#include "shared/misc/game_script_reg.h"

#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_scene/scene_script.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/gs_skill/skill_script.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_war/gs_war.h"

namespace {
// In the order the manager applies them: a later publication of a name
// replaces an earlier one. The creature script class is not among them: the
// NPC scripts build it in their own set-up.
const GameScriptRegFunc kFuncs[] = {
    &RegisterCreatureScriptFunctions,
    &RegisterSkillScriptFunctions,
    &RegisterItemScriptFunctions,
    &RegisterSceneScriptFunctions,
    &RegisterNpcScriptFunctions,
    &RegisterChatScriptFunctions,
    &RegisterWarScriptFunctions,
    &RegisterTaskScriptFunctions,
    &RegisterEctypeScriptFunctions,
    &RegisterGuildScriptFunctions,
    &RegisterTrafficScriptFunctions,
    &RegisterBattleScriptFunctions,
};
}  // namespace

const GameScriptRegFunc* GetGameScriptRegFuncs(int* count) {
  if (count) *count = static_cast<int>(sizeof kFuncs / sizeof kFuncs[0]);
  return kFuncs;
}
