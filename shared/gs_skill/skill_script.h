// The skill system's functions for the game's scripts: NPC use checks, buff
// and skill changes by object id, and the study costs. Creatures are looked
// up in the game world; a function whose creature is missing does nothing
// and answers 0 where it answers anything. Missing arguments read as 0.
#pragma once

class EvLuaBase;

void RegisterSkillScriptFunctions(EvLuaBase* script);
// How many functions it registers, and their names by index (null past them).
extern const int g_skillScriptFunctionCount;
const char* SkillScriptFunctionName(int i);
