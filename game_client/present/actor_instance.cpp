#include "present/actor_instance.h"

#include <cctype>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"

std::string ActorLoadName(const char* file) {
  std::string name = file ? file : "";
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".koa" || tail == ".eva") name.erase(name.size() - 4);
  }
  return name;
}

EV_ActorInstance* MakeActorInstance(const char* file) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine || !file || !*file) return nullptr;
  EV_ObjectInst* made = engine->CreateInstance(EV_DATA_ACTOR, ActorLoadName(file).c_str());
  if (made && !made->IsKindOf(&EV_ActorInstance::ms_classType)) {
    engine->DestroyInstance(made);
    return nullptr;
  }
  return static_cast<EV_ActorInstance*>(made);
}

void DestroyActorInstance(EV_ActorInstance*& instance) {
  if (!instance) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
  instance = nullptr;
}
