// For the scene library's drawing tests: a graphics device that records
// every indexed draw with its vertices, indices, vertex format and the draw
// parameters last applied, counts the other draws, and draws nothing.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "graph/evg_texture.h"
#include "../graph/record_device_base.h"

namespace scenetest {

struct IndexedDraw {
  int type = 0;
  int vertexCount = 0;
  int primitives = 0;
  uint32_t format = 0;
  std::vector<uint8_t> vertexBytes;  // vertexCount x the format's stride
  std::vector<uint16_t> indices;
  ev_graph::EvRenderParam param;
  EvMatrix4 world;
  // A 32-bit word of a vertex of the given stride.
  uint32_t Word(int vertex, int stride, int word) const {
    uint32_t w;
    std::memcpy(&w, &vertexBytes[size_t(vertex * stride + word * 4)], 4);
    return w;
  }
  float Float(int vertex, int stride, int word) const {
    float f;
    std::memcpy(&f, &vertexBytes[size_t(vertex * stride + word * 4)], 4);
    return f;
  }
};

class SceneRecordDevice : public graphtest::RecordDeviceBase {
 public:
  SceneRecordDevice() : RecordDeviceBase(800, 600, "scene record device") {}

  // Bytes per vertex of the formats the scene draws with.
  static int Stride(uint32_t format) {
    int bytes = 0;
    if (format & ev_graph::EVGVF_XYZ) bytes += 12;
    if (format & ev_graph::EVGVF_NORMAL) bytes += 12;
    if (format & ev_graph::EVGVF_DIFFUSE) bytes += 4;
    if (format & ev_graph::EVGVF_SPECULAR) bytes += 4;
    // TEX1 to TEX4 say how many texture pairs follow.
    if (format & ev_graph::EVGVF_TEX1) bytes += 8;
    if (format & ev_graph::EVGVF_TEX2) bytes += 16;
    if (format & ev_graph::EVGVF_TEX3) bytes += 24;
    if (format & ev_graph::EVGVF_TEX4) bytes += 32;
    return bytes;
  }

  bool SetLight(int32_t, const EvLightRecord*) override { return true; }
  bool DrawPrimitive(ev_graph::EvgPrimitiveType, const void*, int32_t, int32_t) override {
    ++plainDraws;
    return true;
  }
  bool DrawIndexPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, int32_t primitives) override {
    IndexedDraw d;
    d.type = type;
    d.vertexCount = vertexCount;
    d.primitives = primitives;
    d.format = GetVertexShader();
    const int stride = Stride(d.format);
    d.vertexBytes.assign(static_cast<const uint8_t*>(vertices),
                         static_cast<const uint8_t*>(vertices) + size_t(stride) * size_t(vertexCount));
    d.indices.assign(indices, indices + indexCount);
    d.param = lastParam;
    d.world = transforms[0];
    draws.push_back(d);
    return true;
  }

  // The debug-text lines handed over, a separator as "<separator>".
  void AddStatLine(const char* text) override { statLines.push_back(text ? text : ""); }
  void AddStatSeparator() override { statLines.push_back("<separator>"); }

  std::vector<IndexedDraw> draws;
  int plainDraws = 0;
  std::vector<std::string> statLines;
};

}  // namespace scenetest
