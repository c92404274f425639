// Stand-ins of what the present scene reaches outside the presentation core
// until those subsystems exist: the music engine, the city-war zone test, the scene
// system's model-load budget and the world layer's area notice. Each keeps
// the interface the present scene calls, under the name of what fills it later; what a test must steer is a plain
// switch or registry here, and the calls that only show something go to the
// stand-in call log. Nothing here fails loudly: a missing entry is null or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "scene/tsl_obj_actor.h"

class EV_ActorInstance;
class TslScene;

// ---- the music engine ----
namespace ev_audio {

// Streams background music; absent until a test (or the audio engine)
// switches it on. Play only writes the stand-in call log.
class EvMusic {
 public:
  static EvMusic* GetInstance();
  static void SetPresent(bool present);
  // How often GetInstance was asked, present or not.
  static int GetRequestCount();
  // (name relative to the music folder, loop flag); false for an empty name.
  bool Play(const char* name, bool loop);
  void Stop();
  // The music volume, kept within 0 to 1.
  float GetVolume() const { return m_fVolume; }
  void SetVolume(float volume) { m_fVolume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume); }

 private:
  float m_fVolume = 1.0f;
};

}  // namespace ev_audio

// The engine event fired when a piece of music ends (no arguments).
extern EvEvent g_evMusicFinished;

// ---- city war, scene system ----
// The city-war system's area test: true for a war zone.
class CGameSystemWar {
 public:
  bool IsWarZone(uint16_t areaId) const { return m_warZones.count(areaId) != 0; }
  std::set<uint16_t> m_warZones;
};
CGameSystemWar* GetGsWar();

// The per-frame model-load budget: the scene system's when it has started,
// else the one set here.
enum { SCENE_MODEL_LOAD_BUDGET_DEFAULT = 2 };
int32_t GetSceneModelLoadBudget();
void SetSceneModelLoadBudget(int32_t budget);

// ---- the world layer ----
// The world layer's area notice: given a text and shown. Only called while
// the world layer exists (GetUiLayerWorld).
void UiWorldAreaNotice(const char* text);
