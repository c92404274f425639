// The scene side of the present creature tests: the engine and the sloped scene.
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "present_creature_test_support.h"
#include "present/present_scene.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"

namespace presenttest {

namespace {
TslSceneGraphMgr* s_pManager = nullptr;
}

bool StartSceneEngine() {
  s_pManager = new TslSceneGraphMgr();
  ev_base::EvIni ini;
  return s_pManager->Init(ini);
}

void StopSceneEngine() {
  if (!s_pManager) return;
  s_pManager->Shutdown();
  delete s_pManager;
  s_pManager = nullptr;
}

CPresentScene* MakeSlopedScene() {
  CPresentScene* scene = new CPresentScene();
  scene->Init(nullptr);
  if (!scene->AllocBlockMaps(1, 1, 0, 0)) return scene;
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  map->m_id = 1;
  map->SetFileName("blk_0_0");
  TslBlockGraph* block = static_cast<TslBlockGraph*>(scene->CreateBlock(map));
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  // Height byte b is 8b units; terrain vertices stand 40 units apart.
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) block->HeightPair(x, y)[0] = block->HeightPair(x, y)[1] = uint8_t(x);
  block->Build(false, true);
  scene->Render(nullptr, nullptr, 2);
  return scene;
}

void DestroyScene(CPresentScene* scene) {
  if (s_pManager && scene) s_pManager->DestroyScene(scene);
}

}  // namespace presenttest
