// Block files as a scene reads them: the walk grid (".blb") into a plain
// block, or the terrain, lighting, layers and objects (".blc") into a graph
// block of a scene that lists three terrain textures and three catalogue
// models. The first byte chooses the file and the parts asked for; the rest
// is the file. A block that reads is built, asked for heights, colours and
// rays, written back and read again into a fresh block: that reading must
// succeed and, for a walk grid, give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"
#include "scene/tslb_block.h"
#include "support/fuzz_support.h"

namespace {

enum : uint8_t { GRAPH = 0x01, TERRAIN = 0x02, DETAIL = 0x04 };

void StartScenes() {
  static TslSceneGraphMgr* engine = nullptr;
  if (engine) return;
  evfuzz::StartBase();
  engine = new TslSceneGraphMgr();
  ev_base::EvIni ini;
  if (!engine->Init(ini)) abort();
}

// A one-block scene of the wanted kind with its block map ready.
TslScene* MakeScene(bool graph) {
  TslScene* scene = graph ? static_cast<TslScene*>(new TslSceneGraph()) : new TslScene();
  scene->Init(nullptr);
  scene->AllocBlockMaps(1, 1, 0, 0);
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  map->m_id = 1;
  map->SetFileName("blk");
  if (graph) {
    TslSceneGraph* g = static_cast<TslSceneGraph*>(scene);
    for (int i = 0; i < 3; ++i) g->GetTerrainManager().AddTexture();
    for (int i = 0; i < 3; ++i) g->GetCatalog().AddEntry(0, "m", "model\\actor\\hero.koa");
  }
  return scene;
}

TslBlock* NewBlock(TslScene* scene) {
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  map->UnloadBlock();
  map->m_pBlock = scene->CreateBlock(map);
  if (map->m_pBlock) map->m_pBlock->SetCoordinates(0, 0);
  return map->m_pBlock;
}

// Reads as LoadBlockFile does, from memory; the block is built afterwards
// only when asked (the second reading only checks the writer).
bool Read(TslBlock* block, const uint8_t* data, size_t size, uint8_t mode, bool build) {
  std::unique_ptr<TslBlockDoc> doc(block->CreateDoc());
  if (!block->m_bPrepared) block->Prepare(false);
  ev_base::EvMemoryArchive in(data, static_cast<int>(size));
  TslCheckedArchive checked(&in);
  if (!(mode & GRAPH)) return doc->SerializeBlb(checked);
  const bool detail = (mode & DETAIL) != 0;
  const bool terrain = detail || (mode & TERRAIN) != 0;
  if (!doc->SerializeBlc(checked, terrain, detail)) return false;
  block->m_bTerrainPresent = terrain ? 1 : 0;
  block->m_bDetailPresent = detail ? 1 : 0;
  if (build) doc->OnLoaded(false, terrain, false, detail);
  return true;
}

void Query(TslBlockGraph* g) {
  const float points[][2] = {{0, 0}, {20, 20}, {2559.5f, 4000}, {5119.9f, 5119.9f}, {-1, 5}, {5120, 5120}};
  for (const auto& p : points) {
    float h = 0;
    EvVector3 n;
    int32_t tx = 0, ty = 0;
    g->GetSurfaceHeight(EvVector3(p[0], p[1], 3000), &h, &tx, &ty);
    g->GetGroundHeightAndNormal(p[0], p[1], &h, &n, true);
    g->GetTileColor(p[0], p[1]);
    g->GetShadowColor(p[0], p[1]);
  }
  float d = 0;
  g->RayTrack(EvVector3(10, 10, 2000), EvVector3(5000, 5000, 0), TslBlockGraph::RAY_SURFACE | TslBlockGraph::RAY_WALK, &d);
  int32_t tx = 0, ty = 0;
  TslObject* hit = nullptr;
  g->PickRay(EvVector3(300, 300, 3000), EvVector3(0.3f, 0.2f, -1), &d, &tx, &ty,
             TslBlockGraph::RAY_SURFACE | TslBlockGraph::RAY_OBJECT_BOX, &hit, nullptr);
  g->RefreshObjects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartScenes();
  if (size < 1 || size > evfuzz::kMaxField) return 0;
  const uint8_t mode = data[0];
  const bool graph = (mode & GRAPH) != 0;
  TslScene* scene = MakeScene(graph);
  TslBlock* block = NewBlock(scene);
  if (block && Read(block, data + 1, size - 1, mode, true)) {
    if (graph) Query(static_cast<TslBlockGraph*>(block));
    ev_base::EvMemoryArchive out;
    out.BeginWrite(4096);
    std::unique_ptr<TslBlockDoc> doc(block->CreateDoc());
    const bool written = graph ? doc->SerializeBlc(out, true, true) : doc->SerializeBlb(out);
    if (!written || out.Error()) abort();
    // The copy outlives the first block, whose grid it is compared with.
    std::unique_ptr<uint8_t[]> grid(new uint8_t[TslBlock::GRID_BYTES]);
    std::memcpy(grid.get(), block->GetWalkGrid(), TslBlock::GRID_BYTES);
    const uint8_t again = graph ? (GRAPH | DETAIL) : 0;
    TslBlock* fresh = NewBlock(scene);
    if (!fresh || !Read(fresh, out.GetBuffer(), out.GetSize(), again, false)) abort();
    if (!graph && std::memcmp(grid.get(), fresh->GetWalkGrid(), TslBlock::GRID_BYTES) != 0) abort();
  }
  scene->Close();
  delete scene;
  return 0;
}
