#include "present/actor_instance.h"

#include <cctype>
#include <cstring>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"

std::string ObjectLoadName(int type, const char* file) {
  std::string name = file ? file : "";
  for (const char* extension : {EvEngineActor::GetExtension(type), EvEngineActor::GetFallbackExtension(type)}) {
    const size_t n = std::strlen(extension);
    if (n == 0 || name.size() <= n) continue;
    std::string tail = name.substr(name.size() - n);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == extension) {
      name.erase(name.size() - n);
      break;
    }
  }
  return name;
}

std::string ActorLoadName(const char* file) { return ObjectLoadName(EV_DATA_ACTOR, file); }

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
