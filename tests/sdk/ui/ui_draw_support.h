// For the tests of the UI's engine back ends: a graphics device that records
// every draw with its vertices, states and draw parameters and logs its
// clears, viewports and transforms, and a texture source with pictures made
// in memory.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_texture.h"
#include "../graph/record_device_base.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace uitest {

struct RecordedDraw {
  int type;
  int count;
  int primitives;
  uint32_t format;
  std::vector<float> floats;  // every vertex's words read as floats
  std::vector<uint32_t> words;
  ev_graph::EvRenderParam param;  // the draw parameters last applied
  int minFilter = 0, magFilter = 0;  // the texture filters while it was drawn
  int stride() const { return int(words.size()) / (count ? count : 1); }
  float F(int vertex, int word) const { return floats[size_t(vertex * stride() + word)]; }
  uint32_t W(int vertex, int word) const { return words[size_t(vertex * stride() + word)]; }
};

using RecordTextures = graphtest::RecordTextures;

class RecordDevice : public graphtest::RecordDeviceBase {
 public:
  RecordDevice() : RecordDeviceBase(1024, 768, "record device") {}

  static int Stride(uint32_t format) {
    switch (format) {
      case 9: return 16;
      case 10: return 20;
      case 25: return 24;
      case 26: return 28;
      default: return 0;
    }
  }

  bool Clear(bool stencil, bool colour, bool depth, uint32_t, float z, uint32_t) override {
    Log("clear" + std::string(stencil ? " stencil" : "") + (colour ? " colour" : "") + (depth ? " depth" : "") + " " +
        Num(z));
    return true;
  }
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& m) override {
    transforms[mode] = m;
    static const char* const names[] = {"world", "view", "projection", "texture"};
    Log(std::string("transform ") + (mode >= 0 && mode < 4 ? names[mode] : "?"));
    return 0;
  }
  int32_t GetTransform(ev_graph::EvgTransformMode, EvMatrix4&) override { return 0; }
  void PushViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minZ, float maxZ) override {
    Log("viewport " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
        std::to_string(h) + " " + Num(minZ) + "-" + Num(maxZ));
  }
  int32_t PopViewport() override {
    Log("pop viewport");
    return 0;
  }
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* v, int32_t count, int32_t prims) override {
    RecordedDraw d;
    d.type = type;
    d.count = count;
    d.primitives = prims;
    d.format = GetVertexShader();
    const int words = Stride(d.format) / 4 * count;
    d.floats.resize(size_t(words));
    d.words.resize(size_t(words));
    std::memcpy(d.floats.data(), v, size_t(words) * 4);
    std::memcpy(d.words.data(), v, size_t(words) * 4);
    d.param = lastParam;
    d.minFilter = m_iMinFilter;
    d.magFilter = m_iMagFilter;
    draws.push_back(d);
    return true;
  }
  void SetMipFilter(int32_t f) override { m_iMipFilter = f; }
  void SetMinFilter(int32_t f) override { m_iMinFilter = f; }
  void SetMagFilter(int32_t f) override { m_iMagFilter = f; }
  void EnableFog(bool on) override { m_dwFogEnabled = on ? 1 : 0; }

  // The call log: clears, viewports and transforms in order, and whatever a
  // test adds to it.
  void Log(const std::string& line) { calls.push_back(line); }
  static std::string Num(float v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
  }

  std::vector<RecordedDraw> draws;
  std::vector<std::string> calls;
};

// Pictures by name with their sizes; ids from 1. Dynamic textures keep their
// last upload.
class MemoryTextures : public ui::IUiTextureSource {
 public:
  MemoryTextures() { ui::SetUiTextureSource(this); }
  ~MemoryTextures() override { ui::SetUiTextureSource(nullptr); }

  void Add(const std::string& name, int32_t w, int32_t h) { files[name] = {w, h}; }
  uint32_t CreateTexture(const char* fileName) override {
    ++lookups;
    auto it = files.find(fileName ? fileName : "");
    if (it == files.end()) return 0;
    sizes[++next] = it->second;
    return next;
  }
  uint32_t CreateTextureFromMemory(const void*, int32_t, int32_t w, int32_t h) override {
    sizes[++next] = {w, h};
    return next;
  }
  uint32_t CreateDynamicTexture(int32_t w, int32_t h) override {
    sizes[++next] = {w, h};
    return next;
  }
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) override {
    ++uploads;
    uploaded[id] = pixels;
    return true;
  }
  void GetTextureSize(uint32_t id, int32_t* w, int32_t* h) override {
    auto it = sizes.find(id);
    *w = it == sizes.end() ? 0 : it->second.first;
    *h = it == sizes.end() ? 0 : it->second.second;
  }
  // A texture the manager forgot, as after a device reset.
  void Forget(uint32_t id) { sizes.erase(id); }

  std::map<std::string, std::pair<int32_t, int32_t>> files;
  std::map<uint32_t, std::pair<int32_t, int32_t>> sizes;
  std::map<uint32_t, const uint32_t*> uploaded;
  uint32_t next = 0;
  int lookups = 0;
  int uploads = 0;
};

}  // namespace uitest
