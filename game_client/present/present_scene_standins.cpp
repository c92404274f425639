#include "present/present_scene_standins.h"

#include "gs_scene/gs_scene_clt.h"
#include "scene/tslb_scene.h"
#include "standin/standin_calls.h"

// ---- music ----
namespace ev_audio {

namespace {
bool g_bMusicPresent = false;
int g_iMusicRequests = 0;
}

EvMusic* EvMusic::GetInstance() {
  static EvMusic s_music;
  ++g_iMusicRequests;
  return g_bMusicPresent ? &s_music : nullptr;
}

int EvMusic::GetRequestCount() { return g_iMusicRequests; }

void EvMusic::SetPresent(bool present) { g_bMusicPresent = present; }

bool EvMusic::Play(const char* name, bool loop) {
  if (!name || !*name) return false;
  StandInCall("EvMusic::Play %s %d", name, loop ? 1 : 0);
  return true;
}

void EvMusic::Stop() { StandInCall("EvMusic::Stop"); }

}  // namespace ev_audio

EvEvent g_evMusicFinished("music_finished", "", ED_LOCAL);

// ---- areas ----
namespace {

void SceneTileToWorld(const void* scene, int32_t tx, int32_t ty, float& x, float& y) {
  static_cast<const TslScene*>(scene)->TileToWorld(tx, ty, x, y);
}

SAreaScene AreaSceneOf(const TslScene* scene) {
  SAreaScene s;
  s.width = scene->GetWidth();
  s.height = scene->GetHeight();
  s.originX = scene->GetOriginX();
  s.originY = scene->GetOriginY();
  s.scene = scene;
  s.tileToWorld = &SceneTileToWorld;
  return s;
}

}  // namespace

// Grid keys are the record's place plus 1, so key order is the order the
// areas were added in and key 0 stays "none".
bool CSceneAreaMgr::Load(const TslScene* scene) {
  Clear();
  m_bLoaded = false;
  if (!scene || !Init("UserArea", AreaSceneOf(scene))) return false;
  m_bLoaded = true;
  for (size_t i = 0; i < m_areas.size(); ++i) Register(i);
  Build();
  return true;
}

void CSceneAreaMgr::Unload() {
  Clear();
  m_bLoaded = false;
  m_pCurArea = m_pLastEnterArea = nullptr;
}

void CSceneAreaMgr::AddSceneArea(const SSceneArea& area) {
  m_areas.emplace_back(new SSceneArea(area));
  if (!m_bLoaded) return;
  Register(m_areas.size() - 1);
  Build();
}

void CSceneAreaMgr::Register(size_t index) {
  std::vector<STileRect> rects = m_areas[index]->rects;
  AddArea(static_cast<uint32_t>(index + 1), rects);
}

const SSceneArea* CSceneAreaMgr::FindArea(float x, float y) const {
  const uint32_t key = CAreaMgr::FindArea(x, y);
  return key && key <= m_areas.size() ? m_areas[key - 1].get() : nullptr;
}

bool CPkAreaMgr::Load(const TslScene* scene) {
  Clear();
  m_bLoaded = false;
  if (!scene || !Init("PkArea", AreaSceneOf(scene))) return false;
  m_bLoaded = true;
  for (size_t i = 0; i < m_areas.size(); ++i) Register(i);
  Build();
  return true;
}

void CPkAreaMgr::Unload() {
  Clear();
  m_bLoaded = false;
}

void CPkAreaMgr::AddPkArea(const SPkArea& area) {
  m_areas.emplace_back(new SPkArea(area));
  if (!m_bLoaded) return;
  Register(m_areas.size() - 1);
  Build();
}

void CPkAreaMgr::Register(size_t index) {
  std::vector<STileRect> rects = m_areas[index]->rects;
  AddArea(static_cast<uint32_t>(index + 1), rects);
}

const SPkArea* CPkAreaMgr::FindArea(float x, float y) const {
  const uint32_t key = CAreaMgr::FindArea(x, y);
  return key && key <= m_areas.size() ? m_areas[key - 1].get() : nullptr;
}

// ---- war, battle, scene system ----
CGameSystemWar* GetGsWar() {
  static CGameSystemWar s_war;
  return &s_war;
}

namespace {
int32_t g_iModelLoadBudget = SCENE_MODEL_LOAD_BUDGET_DEFAULT;
}  // namespace

int32_t GetSceneModelLoadBudget() {
  // The scene system's "LoadObjMaxNumPreFrame" once it has read it.
  if (CGsSceneClt* system = GetGsSceneClt()) {
    const uint32_t budget = system->GetLoadObjMaxNumPreFrame();
    if (budget != CGsScene::LOAD_OBJ_UNSET) return budget > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(budget);
  }
  return g_iModelLoadBudget;
}
void SetSceneModelLoadBudget(int32_t budget) { g_iModelLoadBudget = budget; }

void UiWorldAreaNotice(const char* text) { StandInCall("UiWorld AreaNotice %s", text ? text : ""); }

