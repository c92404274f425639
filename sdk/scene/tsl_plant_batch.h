// Near plants of one shared catalogue entry merged into one draw. The
// owner instance's first skin is copied once per plant: positions placed by
// the plant's matrix, normals turned by its rotation, the first section's
// 16-bit indices shifted by the vertices already written; every vertex
// colour carries the plant's draw alpha. Everything is drawn once with the
// texture of the first section's material and the identity as world matrix.
// Plants without an owner instance, a skin with vertices or a first section
// are left out; plants that would take the list past 65,535 vertices are
// left out of this frame's draw.
#pragma once

#include <cstdint>
#include <vector>

namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}
class TslObjModel;

struct TslPlantVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};

struct TslPlantMesh {
  std::vector<TslPlantVertex> vertices;
  std::vector<uint16_t> indices;
  uint32_t texture = 0;
  int32_t plants = 0;  // plants in the mesh
};

namespace TslPlantBatch {

// Position, normal, colour and one texture pair.
constexpr uint32_t FORMAT = 1 | 4 | 8 | 16;

// The merged mesh of the near plants (far ones are skipped); false when no
// plant gave geometry.
bool BuildNear(const std::vector<TslObjModel*>& models, TslPlantMesh& out);
// Builds and draws the near plants in one indexed draw.
void DrawNear(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, const std::vector<TslObjModel*>& models);

}  // namespace TslPlantBatch
