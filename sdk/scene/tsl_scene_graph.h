// The scene with graphics, as far as the blocks and scene objects need it: it
// owns the scene-object catalogue and the terrain texture list, makes graph
// blocks, keeps the frame stamp and the ray serial, recomputes terrain
// normals tile by tile and removes objects that were marked for deletion.
// Streaming, culling, drawing and queries over the whole scene build on it.
#pragma once

#include <cstdint>

#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_terrain_manager.h"
#include "scene/tslb_scene.h"

namespace ev_graph {
class EvgDevice;
}
class TslBlockGraph;
class TslObject;

class TslSceneGraph : public TslScene {
  EV_OBJECT_DECLARE(TslSceneGraph)

 public:
  TslSceneGraph();
  ~TslSceneGraph() override;

  TslBlock* CreateBlock(TslBlockMap* map) override;

  TslObjCatalog& GetCatalog() { return m_catalog; }
  TslTerrainManager& GetTerrainManager() { return m_terrain; }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }
  void SetDevice(ev_graph::EvgDevice* device) { m_pDevice = device; }

  int32_t GetFrameStamp() const { return m_iFrameStamp; }
  void NextFrame() { ++m_iFrameStamp; }
  // A new serial for a ray that tests objects; never 0.
  uint32_t NextRaySerial();

  // Recomputes the normal of the first vertex of a terrain tile (world-relative
  // terrain-tile coordinates) from the edges of the triangles around it.
  void UpdateTile(int32_t tx, int32_t ty);
  // The graph block holding a terrain tile and the tile's place in it.
  TslBlockGraph* FindTerrainTile(int32_t tx, int32_t ty, int32_t& localX, int32_t& localY) const;
  // Takes an object out of its block (cells and object list) and deletes it.
  void RemoveObject(TslObject* object);

  uint8_t m_bSharedModels;  // models of shared entries use one instance

 private:
  TslObjCatalog m_catalog;
  TslTerrainManager m_terrain;
  ev_graph::EvgDevice* m_pDevice;
  int32_t m_iFrameStamp;
  uint32_t m_dwRaySerial;
};
