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

