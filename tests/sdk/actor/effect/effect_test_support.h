// Shared by the effect tests: effect bodies written to bytes and read back,
// and owners made from small actors in the scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../actor_test_support.h"
#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_effect_projector.h"
#include "actor/effect/ev_effect_ribbon.h"
#include "actor/effect/ev_eft_blur.h"
#include "actor/effect/ev_eft_emitter.h"
#include "actor/effect/ev_eft_projector.h"
#include "actor/effect/ev_eft_ribbon.h"
#include "base/data/ev_archive.h"

namespace efftest {

using actortest::Bytes;

// Property dictionary (version and count), marker, empty text, marker.
const size_t kHead = 4 + 4 + 1 + 4 + 1;

inline Bytes Body(EV_ObjectData& object) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  EXPECT_TRUE(object.Serialize(ar));
  return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

// Reads a body into a fresh object; the Serialize answer goes to ok.
template <class T>
std::unique_ptr<T> Read(const Bytes& bytes, bool* ok = nullptr) {
  std::unique_ptr<T> t(new T());
  ev_base::EvMemoryArchive ar(bytes.data(), static_cast<int>(bytes.size()));
  const bool r = t->Serialize(ar);
  if (ok) *ok = r;
  return t;
}

// An object file: class reference and body.
inline Bytes ObjectFile(EV_ObjectData& object) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  ar.WriteClass(object.GetClassType());
  EXPECT_TRUE(object.Serialize(ar));
  return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

// The engine started, a model folder for actors and one for effects.
class EffectEngineTest : public actortest::ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
    m_engine->AddSearchPath("m/", EV_DATA_EFFECT);
    std::srand(1234);
  }
  void PutActor(const std::string& name, EV_Actor& actor) {
    actortest::WriteBytes("m/" + name, actortest::ActorFileBytes(actor));
  }
  void PutEffect(const std::string& name, EV_ObjectData& effect) {
    actortest::WriteBytes("m/" + name, ObjectFile(effect));
  }
  // A still owner of a simple actor with bones "root", "body" and "hand".
  EV_ActorInstance* Owner(int frames = 4) {
    EV_Actor def;
    actortest::FillSimpleActor(def, frames);
    PutActor("owner.koa", def);
    EV_ActorInstance* inst = CreateActor("owner");
    EXPECT_NE(inst, nullptr);
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
      inst->UpdateMatrices();
    }
    return inst;
  }
  // An instance of the definition, attached and initialised on the owner.
  template <class Inst>
  Inst* Attach(EV_ObjectData* def, EV_ActorInstance* owner) {
    Inst* inst = static_cast<Inst*>(m_engine->CreateInstanceFromData(EV_DATA_EFFECT, def));
    EXPECT_NE(inst, nullptr);
    if (inst) inst->Init(nullptr, owner);
    return inst;
  }
  // Gives back an instance of an unpooled definition.
  static void Destroy(EV_ObjectInst* inst) {
    if (!inst) return;
    inst->Detach();
    delete inst;
  }
};

}  // namespace efftest
