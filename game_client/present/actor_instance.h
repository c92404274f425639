// Actor instances made and given back through the actor engine, for the
// presentation's creatures, weapons and effects and for the stage scripts.
#pragma once

#include <cstdint>
#include <string>

class EV_ActorInstance;

// One named effect hung on a role model: the selection screen's showcase
// roles and the item windows' role preview keep them.
struct SEffectData {
  int32_t nId = 0;
  EV_ActorInstance* pGraph = nullptr;
  int32_t nValue = 0;
  uint8_t cLoop = 0;
  std::string strTag;
};

// The name the actor engine loads a data file of the type (actor, skin,
// material, effect) by: the engine adds the type's extension (or its
// fall-back) itself, so a name given with either loses it. The client's
// tables name their files with the extension.
std::string ObjectLoadName(int type, const char* file);
// The same for an actor file (".koa", ".eva").
std::string ActorLoadName(const char* file);
// An actor instance of the file from the actor engine, or null (a made
// object of another kind goes back at once).
EV_ActorInstance* MakeActorInstance(const char* file);
// Gives the instance back to the actor engine and clears the pointer.
void DestroyActorInstance(EV_ActorInstance*& instance);
