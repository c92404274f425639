// "weather.xml" as a scene reads it: the groups and areas are loaded, every
// group weighed at a few points and blended, then the weather is saved and
// read again; the second reading must hold the same groups and areas.
#include <cstdint>
#include <cstdlib>

#include "base/data/ev_ini.h"
#include "scene/tsl_scene_graph_mgr.h"
#include "scene/tsl_weather.h"
#include "support/fuzz_support.h"

namespace {

void StartScenes() {
  static TslSceneGraphMgr* engine = nullptr;
  if (engine) return;
  evfuzz::StartBase();
  engine = new TslSceneGraphMgr();
  ev_base::EvIni ini;
  if (!engine->Init(ini)) abort();
}

size_t CountAreas(const TslWeatherManager& m) {
  size_t n = 0;
  for (const TslWeatherGroup* g : m.GetGroups()) n += g->m_areas.size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartScenes();
  if (size > evfuzz::kMaxField) return 0;
  if (!evfuzz::WriteScratchFile("weather.xml", data, size)) return 0;
  TslWeatherManager weather;
  if (!weather.LoadWeather("weather.xml")) abort();
  // Chain every group, strongest last, and blend at a few points.
  const float points[][2] = {{0, 0}, {100, -50}, {1e6f, 1e6f}, {-3e38f, 3e38f}};
  const float base[3] = {0.5f, 0.5f, 0.5f};
  for (const auto& p : points) {
    TslWeatherGroup* chain = nullptr;
    for (TslWeatherGroup* g : weather.GetGroups()) {
      g->m_weight = g->GetWeight(p[0], p[1]);
      if (!(g->m_weight >= 0.0f && g->m_weight <= 1.0f)) abort();
      g->m_pNext = chain;
      chain = g;
    }
    weather.Blend(0xFF808080u, base, base, base, base, 300, 3000, chain);
  }
  for (const TslWeatherGroup* g : weather.GetGroups()) {
    float l, t, r, b;
    if (!weather.GetGroupBounds(g->m_name, &l, &t, &r, &b)) abort();
    char name[TslWeatherManager::UNIQUE_NAME_SIZE];
    snprintf(name, sizeof name, "%s", g->m_name);
    weather.MakeUniqueName(name);
  }
  if (!weather.SaveWeather("back.xml")) return 0;
  TslWeatherManager again;
  again.LoadWeather("back.xml");
  if (again.GetGroups().size() != weather.GetGroups().size() || CountAreas(again) != CountAreas(weather)) abort();
  return 0;
}
