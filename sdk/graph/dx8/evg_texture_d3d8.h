// The Direct3D 8 half of the texture manager: the table of texture formats
// the device fills from the adapter's checks, the choice of the full-alpha,
// one-bit-alpha and opaque formats for a colour depth, and every platform
// operation of the manager: textures from file bytes (through the D3DX
// loader, DXT files kept compressed), from decoded images, dynamic textures,
// bump maps, render targets with an optional readable copy, uploads of
// 32-bit 0xAARRGGBB pixels through the format's converter, locks and binds.
//
// Failure rule: every platform failure is false with one warning on "d3d8";
// the manager then leaves the record without a platform texture. Broken
// invariants (mip counts, missing data, a mismatched render-target unlock)
// raise the engine assertion.
#pragma once

#include <evplat/d3d8/d3d8.h>

#include <cstdint>

#include "graph/evg_texture.h"

class EvImage;

namespace ev_graph_dx8 {

class EvgDeviceD3D8;

struct EvgTextureFormat {
  int32_t code;
  int32_t supported;
  int32_t colorBits;
  int32_t alphaBits;
  int32_t redBits, greenBits, blueBits;
  // Writes rows of 32-bit 0xAARRGGBB pixels in this format.
  void (*converter)(int32_t width, int32_t height, void* bits, int32_t pitch, const uint32_t* source,
                    int32_t sourcePitch);
};

class EvgTextureDev : public ev_graph::EvgTextureImp {
 public:
  enum { MAX_FORMATS = 32, DEVICE_FORMATS = 11 };

  EvgTextureDev();
  ~EvgTextureDev() override;

  // The platform device and the engine device that owns this manager.
  void SetDevice(IDirect3DDevice8* device, EvgDeviceD3D8* owner);
  IDirect3DDevice8* GetPlatformDevice() const { return m_pd3dDevice; }

  // Fills the eleven records the device knows, each supported or not.
  void ResetFormats();
  void SetFormatSupported(int32_t code, bool supported);
  // The platform format a table code is created in (D3DFMT_UNKNOWN past the table).
  static D3DFORMAT PlatformFormat(int32_t code);
  // Chooses the three formats for 16 or 32 bits (falls back from 32 to 16).
  bool SelectTextureFormats(int32_t bits) override;

  bool CreateDynamicDev(ev_graph::EvgTextureRecord* record) override;
  bool CreateBumpMapDev(ev_graph::EvgTextureRecord* record) override;
  bool CreateRenderTargetDev(ev_graph::EvgTextureRecord* record) override;
  bool CreateDepthStencilDev(ev_graph::EvgTextureRecord* record) override;
  bool UpdateDynamicDev(ev_graph::EvgTextureRecord* record, const uint32_t* pixels) override;
  bool CreateFromMemoryDev(ev_graph::EvgTextureRecord* record) override;
  bool DeleteTextureDev(ev_graph::EvgTextureRecord* record) override;
  bool UseTextureDev(int32_t stage, ev_graph::EvgTextureRecord* record) override;
  bool UpdateTextureDev(ev_graph::EvgTextureRecord* record, const uint32_t* pixels) override;
  bool LockTextureDev(ev_graph::EvgTextureRecord* record, ev_graph::EvgTextureLock& lock) override;
  void UnlockTextureDev(ev_graph::EvgTextureRecord* record, ev_graph::EvgTextureLock& lock) override;
  virtual bool CreateTextureDev(ev_graph::EvgTextureRecord* record, bool managed);
  virtual bool CreateTextureFromImage(ev_graph::EvgTextureRecord* record, EvImage* image);
  bool UploadDynamic(ev_graph::EvgTextureRecord* record, const uint32_t* pixels);

  // The table record a texture record is created in.
  const EvgTextureFormat* ChooseFormat(const ev_graph::EvgTextureRecord* record) const;
  // The platform texture of a record (null when it has none).
  static IDirect3DTexture8* PlatformTexture(const ev_graph::EvgTextureRecord* record) {
    return record ? static_cast<IDirect3DTexture8*>(record->platformTexture) : nullptr;
  }

  IDirect3DDevice8* m_pd3dDevice;
  EvgDeviceD3D8* m_pOwner;
  int32_t colorDepth;
  int32_t formatCount;
  EvgTextureFormat formats[MAX_FORMATS];
  const EvgTextureFormat* fullAlphaFormat;
  const EvgTextureFormat* opaqueFormat;
  const EvgTextureFormat* oneBitAlphaFormat;

 private:
  bool DynamicSupported() const;
  D3DFORMAT BackBufferFormat() const;
};

}  // namespace ev_graph_dx8
