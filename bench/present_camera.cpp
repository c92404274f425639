// The follow camera's frame: CCamera::Tick with its five-ray collision over
// a one-block scene whose ground rises into a wall 100 units behind the
// player, against the five plain TslSceneGraph::PickRay calls along the same
// rays. The camera also turns the engine camera three times (yaw, pitch,
// distance) and normalises its angles; the plain loop does only the picks.
// Ratios are medians of the repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "ev_bench_ratio.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"

namespace {

const float kWallX = 2000.0f;
const EvVector3 kPlayer(kWallX - 100.0f, 1000.0f, 0.0f);

CPresent* g_present = nullptr;
CCamera* g_camera = nullptr;
ev_base::EvCameraGame* g_engineCamera = nullptr;

// Flat ground up to kWallX, then 2040 units up within 40.
CPresentScene* Walled() {
  CPresentScene* scene = new CPresentScene();
  scene->Init(nullptr);
  if (!scene->AllocBlockMaps(1, 1, 0, 0)) return scene;
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  map->m_id = 1;
  map->SetFileName("blk_0_0");
  TslBlockGraph* block = static_cast<TslBlockGraph*>(scene->CreateBlock(map));
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  const int wallVertex = static_cast<int>(kWallX / 40.0f);
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) block->HeightPair(x, y)[0] = block->HeightPair(x, y)[1] = uint8_t(x > wallVertex ? 255 : 0);
  block->Build(false, true);
  scene->Render(nullptr, nullptr, 2);
  return scene;
}

// The camera level, turned to look back at the player from the wall's side.
void Aim() {
  g_camera->m_fRotateX = 90.0f;
  g_camera->m_fRotateZ = 270.0f;
  g_camera->m_fDistance = 300.0f;
  g_camera->SetWantDistance(300.0f);
  g_camera->m_vTarget = kPlayer;
}

void BM_CameraTick(benchmark::State& state) {
  Aim();
  for (auto _ : state) {
    g_camera->Tick(16, kPlayer);
    benchmark::DoNotOptimize(g_camera->m_fDistance);
  }
  if (!(g_camera->m_fDistance < 101.0f)) state.SkipWithError("the camera did not meet the wall");
}

void BM_FivePickRays(benchmark::State& state) {
  Aim();
  g_camera->Tick(16, kPlayer);
  EvVector3 origin, dir;
  g_engineCamera->GetCenterRay(origin, dir);
  dir = EvVector3(-dir.x, -dir.y, -dir.z);
  const EvVector3 head(kPlayer.x, kPlayer.y, kPlayer.z + 20.0f);
  const EvVector3 starts[5] = {head, EvVector3(head.x, head.y + 16.0f, head.z), EvVector3(head.x, head.y - 16.0f, head.z),
                               EvVector3(head.x, head.y, head.z + 16.0f), EvVector3(head.x, head.y, head.z - 16.0f)};
  TslSceneGraph* scene = g_present->GetScene();
  for (auto _ : state) {
    float nearest = 1e10f;
    for (const EvVector3& start : starts) {
      float distance = 1e10f;
      int32_t tx = 0, ty = 0;
      TslObject* object = nullptr;
      if (scene->PickRay(start, dir, &distance, &tx, &ty, CCamera::PICK_FLAGS, &object) && distance < nearest)
        nearest = distance;
    }
    benchmark::DoNotOptimize(nearest);
  }
}

BENCHMARK(BM_CameraTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FivePickRays)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "the engine base did not start\n");
    return 1;
  }
  TslSceneGraphMgr* manager = new TslSceneGraphMgr();
  ev_base::EvIni ini;
  int rc = 1;
  if (!manager->Init(ini)) {
    std::fprintf(stderr, "the scene engine did not start\n");
  } else {
    CPresent present;
    CPresentScene* scene = Walled();
    present.m_pScene = scene;
    ev_base::EvCameraGame engineCamera;
    CCamera camera;
    camera.m_pPresent = &present;
    camera.m_pCamera = &engineCamera;
    g_present = &present;
    g_camera = &camera;
    g_engineCamera = &engineCamera;
    ev_bench::RunOptions options;
    options.interleave = true;
    rc = ev_bench::RunWithRatios(
        argc, argv, {{"camera tick with collision vs five plain pick rays", "BM_CameraTick", "BM_FivePickRays", 1.1}},
        options);
    present.m_pScene = nullptr;
    scene->Close();
    delete scene;
  }
  manager->Shutdown();
  delete manager;
  evBaseExit();
  return rc;
}
