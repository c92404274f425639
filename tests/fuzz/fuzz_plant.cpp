// "plant.xml" as a scene reads it: the groups are loaded, every group picks
// plants until its weights run out or a bound is reached, then the plants are
// saved and read again; the second reading must hold the same groups and
// models.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "base/core/ev_random.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_plant.h"
#include "scene/tsl_scene_graph_mgr.h"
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

int CountItems(TslPlantManager& m) {
  int n = 0;
  for (TslPlantGroup* g = m.FirstGroup(); g; g = m.NextGroup()) n += g->m_count;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartScenes();
  if (size > evfuzz::kMaxField) return 0;
  if (!evfuzz::WriteScratchFile("plant.xml", data, size)) return 0;
  TslPlantManager plants;
  if (!plants.LoadPlants("plant.xml")) abort();
  if (plants.CountGroups() > TslPlantManager::MAX_GROUPS - 1) abort();
  const int items = CountItems(plants);
  EvSRand(7);
  for (TslPlantGroup* g = plants.FirstGroup(); g; g = plants.NextGroup()) {
    if (g->m_count > g->m_capacity) abort();
    int32_t id = 0;
    float scale = 0;
    for (int n = 0; n < 64; ++n) {
      TslPlantItem* item = plants.PickPlant(g->m_index, &id, &scale);
      if (!item) break;
      if (item->m_density - int64_t(item->m_placed) <= 0) abort();
      ++item->m_placed;
    }
  }
  plants.AddGroup("added");
  // A full manager takes no group, stays unchanged and writes nothing: the
  // file an earlier input wrote must not stand in for this one's.
  remove("back.xml");
  if (!plants.SavePlants("back.xml") || access("back.xml", F_OK) != 0) return 0;
  TslPlantManager again;
  again.LoadPlants("back.xml");
  if (again.CountGroups() != plants.CountGroups() || CountItems(again) != items) abort();
  return 0;
}
