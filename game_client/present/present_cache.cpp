#include "present/present_cache.h"

#include <evplat/win32/kernel.h>

#include "actor/actor_sys.h"
#include "actor/ev_object_data.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "present/actor_instance.h"
#include "present/present_tables.h"
#include "shared/gs_creature/cre_tables.h"

EV_OBJECT_IMPLEMENT(CPresentCache, ev_base::EvObject, 0, nullptr)

const char* const CPresentCache::kEffects[9] = {
    "eff_pitch",         "eff_cursor",      "eff_point",    "eff_cursorground01", "eff_cursorground02",
    "eff_task_finish",   "eff_task_get",    "eff_shadow",   "eff_levelup",
};

bool CPresentCache::s_bFailInit = false;

CPresentCache::CPresentCache() {}

CPresentCache::~CPresentCache() { m_listObject.clear(); }

int32_t CPresentCache::Init(int32_t) {
  if (s_bFailInit) return 0;
  bool escape = false;
  if (CGameClient* client = GetGameClient()) client->GetSettings().GetBool("Debug", "EscapeCache", escape);
  if (!escape) Build();
  return 1;
}

int32_t CPresentCache::Add(int32_t type, const char* name) {
  EV_ASSERT(name);
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine) return 1;
  if (EV_ObjectData* object = engine->LoadObject(ObjectLoadName(type, name).c_str(), type))
    m_listObject.push_back(object);
  return 1;
}

int32_t CPresentCache::Build() {
  if (!m_listObject.empty()) return 1;
  const uint32_t start = timeGetTime();
  if (g_pResModelTable) {
    for (const auto& entry : g_pResModelTable->GetIdIndex()) {
      const SModel* pModel = entry.second;
      EV_ASSERT(pModel);
      const SModel* row = pModel;
      if (row->id == 0 || !row->bCache) continue;
      const std::pair<int32_t, const std::string*> columns[] = {
          {OBJECT_ACTOR, &row->act},      {OBJECT_SKIN, &row->bodySkin},        {OBJECT_SKIN, &row->handSkin},
          {OBJECT_SKIN, &row->footSkin},  {OBJECT_SKIN, &row->replaceSkin},     {OBJECT_MATERIAL, &row->replaceMat},
          {OBJECT_ACTOR, &row->deadModel},
      };
      for (const auto& column : columns)
        if (!column.second->empty()) Add(column.first, column.second->c_str());
    }
  }
  const CPresentTables& tables = GetPresentTables();
  for (int32_t party = 0; party < MAX_PARTY; ++party)
    for (int32_t sex = 0; sex < MAX_SEX; ++sex)
      for (int32_t style = 0; style < MAX_HAIR; ++style)
        if (const SHairInfo* hair = tables.GetHair(party, sex, style))
          if (!hair->strSkin.empty()) Add(OBJECT_SKIN, hair->strSkin.c_str());
  for (int32_t party = 0; party < MAX_PARTY; ++party)
    for (int32_t sex = 0; sex < MAX_SEX; ++sex)
      for (int32_t style = 0; style < MAX_HEAD; ++style)
        if (const SHeadInfo* head = tables.GetHead(party, sex, style))
          if (!head->strSkin.empty()) Add(OBJECT_SKIN, head->strSkin.c_str());
  for (const char* effect : kEffects) Add(OBJECT_ACTOR, effect);
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
    log->Info("res cache cost: %d ms\n", static_cast<int>(timeGetTime() - start));
  return 1;
}

int32_t CPresentCache::Shutdown(int32_t) {
  EvEngineActor* engine = EvEngineActor_Get();
  for (EV_ObjectData* pObject : m_listObject) {
    EV_ASSERT(pObject);
    if (engine) engine->UnloadObject(pObject);
  }
  // Emptied here, so that a second shut-down (the presentation's own after a
  // failed start-up ran one) gives nothing back twice.
  m_listObject.clear();
  return 1;
}

CPresentCache* GetPresentCache() {
  static CPresentCache s_cache;
  return &s_cache;
}
