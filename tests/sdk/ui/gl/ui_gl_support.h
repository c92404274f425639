// Shared by the UI's gl pixel tests: a colour comparison with a tolerance,
// textures the test makes in memory on the started device, and a texture
// source that hands them to UI images by name.
#pragma once

#include <evplat/d3d8/d3d8_gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graph/dx8/evg_texture_d3d8.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace uigltest {

using namespace ui;

inline int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

inline ::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance = 3) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(Channel(got, s) - Channel(want, s)) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want 0x%08X (+-%d)", got, want, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

// Source-over blending of an ARGB colour onto an opaque one.
inline DWORD Over(uint32_t top, DWORD below) {
  const double a = double(top >> 24) / 255.0;
  DWORD out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8)
    out |= DWORD(std::lround(a * Channel(top, s) + (1.0 - a) * Channel(below, s))) << s;
  return out;
}

// Textures the test makes, bound by id.
class GlTextures : public ev_graph_dx8::EvgTextureDev {
 public:
  std::map<uint32_t, IDirect3DTexture8*> textures;
  std::map<uint32_t, std::pair<int, int>> sizes;
  uint32_t next = 0;

  ~GlTextures() override {
    for (auto& kv : textures) kv.second->Release();
  }
  bool UseTexture(int32_t stage, uint32_t id) override {
    auto it = textures.find(id);
    return m_pd3dDevice &&
           SUCCEEDED(m_pd3dDevice->SetTexture(DWORD(stage), it == textures.end() ? nullptr : it->second));
  }
  bool ReleaseTexture(uint32_t) override { return true; }
  uint32_t Make(int w, int h, const uint32_t* pixels) {
    IDirect3DTexture8* t = nullptr;
    if (FAILED(m_pd3dDevice->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t))) return 0;
    textures[++next] = t;
    sizes[next] = {w, h};
    Upload(next, pixels);
    return next;
  }
  bool Upload(uint32_t id, const uint32_t* pixels) {
    auto it = textures.find(id);
    if (it == textures.end()) return false;
    const int w = sizes[id].first, h = sizes[id].second;
    D3DLOCKED_RECT lr;
    if (FAILED(it->second->LockRect(0, &lr, nullptr, 0))) return false;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
      if (pixels)
        std::memcpy(row, pixels + size_t(y) * size_t(w), size_t(w) * 4);
      else
        std::memset(row, 0, size_t(w) * 4);
    }
    it->second->UnlockRect(0);
    return true;
  }
};

// Pictures by name, made in memory.
class GlSource : public IUiTextureSource {
 public:
  explicit GlSource(GlTextures* t) : m_t(t) { SetUiTextureSource(this); }
  ~GlSource() override { SetUiTextureSource(nullptr); }
  struct Picture {
    int w, h;
    std::vector<uint32_t> pixels;
  };
  std::map<std::string, Picture> files;

  uint32_t CreateTexture(const char* name) override {
    auto it = files.find(name ? name : "");
    return it == files.end() ? 0 : m_t->Make(it->second.w, it->second.h, it->second.pixels.data());
  }
  uint32_t CreateTextureFromMemory(const void*, int32_t, int32_t w, int32_t h) override {
    return m_t->Make(w, h, nullptr);
  }
  uint32_t CreateDynamicTexture(int32_t w, int32_t h) override { return m_t->Make(w, h, nullptr); }
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) override { return m_t->Upload(id, pixels); }
  void GetTextureSize(uint32_t id, int32_t* w, int32_t* h) override {
    auto it = m_t->sizes.find(id);
    *w = it == m_t->sizes.end() ? 0 : it->second.first;
    *h = it == m_t->sizes.end() ? 0 : it->second.second;
  }

 private:
  GlTextures* m_t;
};

}  // namespace uigltest
