// What the front end asks of a back end. A Platform answers the Direct3D
// object's questions (adapters, modes, caps, formats) and makes one Backend
// per device; the Backend owns the drawing resources behind the front end's
// objects and reads the device's state shadow when it draws.
#pragma once

#include <string>
#include <vector>

#include "d3d8_objects.h"

namespace evd3d {

struct AdapterInfo {
  std::string description;
  D3DDISPLAYMODE desktop{};
  std::vector<D3DDISPLAYMODE> modes;
};

struct DrawArgs {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primCount = 0;
  UINT vertexCount = 0;  // vertices (non-indexed) or indices (indexed) the primitives take
  bool indexed = false;
  UINT startVertex = 0;  // non-indexed
  UINT minIndex = 0, numVertices = 0, startIndex = 0;  // indexed
  INT baseVertex = 0;
  // Indexed: the smallest and largest index the draw reads, before
  // baseVertex, as the front end found them checking the indices.
  UINT lowIndex = 0, highIndex = 0;
  // User-pointer draws.
  const void* upVertices = nullptr;
  UINT upStride = 0;
  const void* upIndices = nullptr;
  D3DFORMAT upIndexFormat = D3DFMT_INDEX16;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Sets up drawing for the presentation parameters (first call and Reset).
  virtual bool Configure(const D3DPRESENT_PARAMETERS& pp, std::string* why) = 0;
  // Whether surfaces of this kind keep their pixels in the back end.
  virtual bool GpuSurfaces() const = 0;

  virtual bool CreateSurface(Surface* s) = 0;  // render target, depth, back buffer
  virtual bool CreateTexture(Texture* t) = 0;
  virtual bool CreateBuffer(Buffer* b) = 0;
  virtual void DestroySurface(Surface* s) = 0;
  virtual void DestroyTexture(Texture* t) = 0;
  virtual void DestroyBuffer(Buffer* b) = 0;
  // The memory copy of a level changed inside r.
  virtual void UploadLevel(Texture* t, UINT level, const RECT& r) = 0;
  // The memory copy of a buffer changed in [offset, offset + size).
  virtual void UploadBuffer(Buffer* b, UINT offset, UINT size, DWORD lockFlags) = 0;
  // Pixels of a back-end surface, in its format, to memory and back.
  virtual HRESULT ReadSurface(Surface* s, const RECT& r, uint8_t* dst, UINT pitch) = 0;
  virtual HRESULT WriteSurface(Surface* s, const RECT& r, const uint8_t* src, UINT pitch) = 0;
  virtual HRESULT CopySurface(Surface* src, const RECT& r, Surface* dst, POINT at) = 0;
  // The front buffer as A8R8G8B8 rows, top row first.
  virtual HRESULT ReadFront(UINT w, UINT h, uint8_t* dst, UINT pitch) = 0;

  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT Draw(const DrawArgs& a) = 0;
  virtual HRESULT Present(HWND window) = 0;
  virtual void EndScene() {}

  virtual bool CreatePixelShader(PixelShader* ps, std::string* why) = 0;
  virtual void DeletePixelShader(PixelShader* ps) = 0;
  virtual UINT AvailableTextureMem() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual const char* Name() const = 0;
  virtual UINT AdapterCount() = 0;
  virtual const AdapterInfo& Adapter(UINT index) = 0;
  virtual bool DeviceTypeAvailable(D3DDEVTYPE type) = 0;
  virtual void Caps(D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  virtual bool FormatSupported(D3DDEVTYPE type, D3DFORMAT format, DWORD usage) = 0;
  virtual bool Recording() const { return false; }
  virtual Backend* CreateBackend(Device* device, std::string* why) = 0;
};

// The platforms; null with a reason when the back end cannot start.
Platform* CreateGlPlatform(std::string* why);
Platform* CreateRecordPlatform(std::string* why);

// Default capabilities for a device that draws everything this layer offers.
void FullCaps(D3DDEVTYPE type, D3DCAPS8* caps);

}  // namespace evd3d
