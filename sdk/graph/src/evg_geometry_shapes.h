// The shapes of the geometry generator and the mesh buffer, written once:
// each places vertices through a sink and writes 16-bit index triples.
#pragma once

#include <cstdint>

namespace ev_graph {
namespace shapes {

// Receives each vertex: absolute index, position, normal, texture co-ordinates.
class Sink {
 public:
  virtual ~Sink() {}
  virtual void Vertex(int32_t i, float x, float y, float z, float nx, float ny, float nz, float u, float v) = 0;
};

// pi / 180 as a 32-bit float.
constexpr float kDegToRad = 0.017453292f;

// Each writes its vertices from `base` and its indices at `ib`, every index
// shifted by `base`, and places every z at z + zShift where it takes one.
void Quad(Sink& s, int32_t base, uint16_t* ib, float w, float h);
void Trapezoid(Sink& s, int32_t base, uint16_t* ib, float top, float bottom, float h);
void Box(Sink& s, int32_t base, uint16_t* ib, float sx, float sy, float sz);
void Disc(Sink& s, int32_t base, uint16_t* ib, int32_t n, float r, float a, float b, float z);
void Tube(Sink& s, int32_t base, uint16_t* ib, int32_t n, float a, float b, float rb, float rt, float h, int32_t mode,
          float zShift);
void Sphere(Sink& s, int32_t base, uint16_t* ib, int32_t n, int32_t st, float r, float l0, float l1, float g0,
            float g1, int32_t mode);
void Torus(Sink& s, int32_t base, uint16_t* ib, int32_t n, int32_t st, float ri, float ro, float a0, float a1,
           float b0, float b1);
// (row j, column k) grid and the strip of separate quads.
void Grid(Sink& s, uint16_t* ib, float w, float h, int32_t c, int32_t r);
void Strip(Sink& s, uint16_t* ib, int32_t n, float w, float h);

}  // namespace shapes
}  // namespace ev_graph
