#include "base/core/ev_engine.h"

#include <evplat/win32/kernel.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_hardware_win32.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_text_util.h"

namespace ev_base {

namespace {

// Start-list errors go into evBaseError with a limit of 128 bytes; a long
// name is cut there.
void StartError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StartError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(evBaseError, EvEngineList::ERROR_TEXT_LIMIT, format, args);
  va_end(args);
}

HMODULE ToModule(EvPlatModule* library) { return reinterpret_cast<HMODULE>(library); }
EvPlatModule* FromModule(HMODULE module) { return reinterpret_cast<EvPlatModule*>(module); }

}  // namespace

// ---- the engine class ---------------------------------------------------------------

EV_OBJECT_IMPLEMENT_ABSTRACT(EvEngine, EvObject, 0, nullptr)

EvEngine::EvEngine() {
  memset(m_szName, 0, sizeof m_szName);
  strcpy(m_szName, "Unknown");
}

EvEngine::~EvEngine() {}

bool EvEngine::Init(EvIni&) { return false; }

void EvEngine::Tick(int) {}

bool EvEngine::WantsTick() { return false; }

// ---- the engine list -----------------------------------------------------------------

EvEngineList::EvEngineList() : m_pStart(nullptr), m_pTick(nullptr) {}

EvEngineList::~EvEngineList() { ShutdownAll(); }

bool EvEngineList::Startup(EvIni& ini) {
  EvIniSection* section = ini.FindSection("base.engine");
  if (!section) {
    StartError("[base.engine] not found. cannot startup engine.");
    return false;
  }
  for (int i = 0; i < section->ItemCount(); ++i) {
    EvIniItem* item = section->GetItemAt(i);
    if (!item) continue;
    if (!StartOne(ini, item->GetKey(), item->GetText())) return false;
  }
  return true;
}

bool EvEngineList::StartOne(EvIni& ini, const char* key, const char* value) {
  std::vector<std::string> parts;
  EvStrSplit(value, ",", parts, false);
  // Anything but two texts fails start-up without a reason of its own.
  if (parts.size() != 2) return false;
  const char* first = parts[0].c_str();
  const char* second = parts[1].c_str();

  EvEngine* engine = nullptr;
  HMODULE library = nullptr;
  if (strcmp(first, "local") == 0) {
    EvClassType* type = EvClassType::FindByName(second);
    if (!type) {
      StartError("Local engine [%s] class [%s] not found.", key, second);
      return false;
    }
    EvObject* object = type->CreateInstance();
    // Only engines may stand in the list.
    if (object && !object->IsKindOf(&EvEngine::ms_classType)) {
      delete object;
      object = nullptr;
    }
    engine = static_cast<EvEngine*>(object);
  } else {
    library = LoadLibraryA(first);
    if (!library) {
      StartError("Loading DLL[%s] Failed.", first);
      return false;
    }
    EvEngineFactory factory = reinterpret_cast<EvEngineFactory>(GetProcAddress(library, second));
    if (!factory) {
      StartError("DLL [%s] function [%s] not found.", first, second);
      FreeLibrary(library);
      return false;
    }
    engine = factory();
  }
  if (!engine) {
    StartError("Create engine [%s] instance failed.", key);
    if (library) FreeLibrary(library);
    return false;
  }

  evBaseError[0] = 0;
  if (!engine->Init(ini)) {
    if (evBaseError[0] == 0) StartError("Startup engine [%s] failed.", engine->GetName());
    // Never listed, so never shut down: it goes now.
    delete engine;
    if (library) FreeLibrary(library);
    return false;
  }

  EvEngineNode* node = new EvEngineNode();
  node->pEngine = engine;
  node->hLibrary = FromModule(library);
  node->pNextStart = m_pStart;
  m_pStart = node;
  node->bWantsTick = engine->WantsTick();
  node->reserved = 0;
  node->pNextTick = nullptr;
  if (node->bWantsTick) {
    node->pNextTick = m_pTick;
    m_pTick = node;
  }
  return true;
}

EvEngine* EvEngineList::Find(const char* name) const {
  if (!name) return nullptr;
  for (EvEngineNode* node = m_pStart; node; node = node->pNextStart)
    if (strcmp(node->pEngine->GetName(), name) == 0) return node->pEngine;
  return nullptr;
}

EvEngineNode* EvEngineList::NextTick(EvEngineNode* node) const { return node ? node->pNextTick : m_pTick; }

void EvEngineList::TickAll(int elapsedMs) {
  for (EvEngineNode* node = m_pTick; node; node = node->pNextTick) {
    EvEngineTickProfile& profile = node->pEngine->GetTickProfile();
    profile.m_callsTotal += profile.m_callsThisFrame;
    profile.m_timeTotal += profile.m_timeThisFrame;
    profile.m_callsThisFrame = 0;
    profile.m_timeThisFrame = 0;
    profile.m_timeThisFrame -= EvGetHighResTicks();
    node->pEngine->Tick(elapsedMs);
    profile.m_timeThisFrame += EvGetHighResTicks();
    profile.m_callsThisFrame += 1;
  }
}

void EvEngineList::ShutdownAll() {
  m_pTick = nullptr;
  while (m_pStart) {
    EvEngineNode* node = m_pStart;
    m_pStart = node->pNextStart;
    node->pEngine->Shutdown();
    delete node->pEngine;
    // The library goes after its engine: the engine's code lives in it.
    if (node->hLibrary) FreeLibrary(ToModule(node->hLibrary));
    delete node;
  }
}

}  // namespace ev_base

EvEvent g_evEngineTickBegin("EngineTickBegin", "", ED_LOCAL);
EvEvent g_evEngineTickEnd("EngineTickEnd", "", ED_LOCAL);
