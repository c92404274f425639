// Shared by the present scene's tests and the cursor tests: small effect
// actors written as files the actor engine finds by name.
#pragma once

#include <string>

#include "actor/actor_sys.h"
#include "game_client/client_test_support.h"
#include "sdk/actor/actor_test_support.h"

class CGameCreature;
struct SModel;

namespace presenttest {

// The controlled player, made in the world (present_scene_user_support.cpp:
// the creature layer's headers do not go with the scene library's).
CGameCreature* NewControlledUser(float x, float y);
void DropUser(CGameCreature* user);
// Players show their appearance only with an actor row for their party and
// sex: without an actor table, one is made whose party 0, sex 0 row wears
// the model id; DropTestActorRows takes it away again.
void PutTestActorRow(int16_t modelId);
void DropTestActorRows();
// Makes the creature the controlled one, or none with null.
void TakeControl(CGameCreature* user);
void MoveCreature(CGameCreature* creature, float x, float y);
void SetCreatureModel(CGameCreature* creature, const SModel* row);
void SetCreatureInstance(CGameCreature* creature, int32_t instance);
int32_t PkAreaKindOf(const CGameCreature* creature);
void SetPkAreaKind(CGameCreature* creature, int32_t kind);

// Writes "<folder><name>.koa": the actor engine tests' simple three-bone
// actor whose one pose is "effect", over its `frames` frames, and lets the
// actor engine search the folder.
inline void PutEffectActor(const std::string& folder, const std::string& name, int frames = 10) {
  EV_Actor actor;
  actor.m_frameCount = frames;
  actor.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  actor.m_bones.push_back(actortest::MakeBone("body", "root", actortest::Walk(frames, 0.0f)));
  for (int f = 0; f < frames; ++f) actor.m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
  SPose effect;
  effect.m_name = "effect";
  effect.m_first = 0;
  effect.m_last = frames - 1;
  actor.m_poses.Set("effect", effect);
  actor.Build();
  const actortest::Bytes bytes = actortest::ActorFileBytes(actor);
  clienttest::Put(folder + name + ".koa", std::string(bytes.begin(), bytes.end()));
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->AddSearchPath(folder.c_str(), EV_DATA_ACTOR);
}

}  // namespace presenttest
