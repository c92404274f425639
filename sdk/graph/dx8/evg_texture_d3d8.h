// The Direct3D 8 half of the texture manager, as far as the device needs it
// today: the table of texture formats the device fills from the adapter's
// checks, the choice of the full-alpha, one-bit-alpha and opaque formats for
// a colour depth, and binding "no texture" to a stage. Texture records, files
// and uploads come with the texture manager itself; until then every id but
// 0 is unknown here.
//
// Failure rule: a refused format choice is false with one log line.
#pragma once

#include <evplat/d3d8/d3d8.h>

#include <cstdint>

#include "graph/evg_texture.h"

namespace ev_graph_dx8 {

class EvgDeviceD3D8;

struct EvgTextureFormat {
  int32_t code;
  int32_t supported;
  int32_t colorBits;
  int32_t alphaBits;
  int32_t redBits, greenBits, blueBits;
  // Writes rows of 32-bit pixels in this format; comes with the pixel
  // converters of the texture manager.
  void (*converter)(int32_t width, int32_t height, void* bits, int32_t pitch, const uint32_t* source,
                    int32_t sourcePitch);
};

class EvgTextureDev : public ev_graph::EvgTextureImp {
 public:
  enum { MAX_FORMATS = 32, DEVICE_FORMATS = 11 };

  EvgTextureDev();
  ~EvgTextureDev() override {}

  // The platform device and the engine device that owns this manager.
  void SetDevice(IDirect3DDevice8* device, EvgDeviceD3D8* owner);
  IDirect3DDevice8* GetPlatformDevice() const { return m_pd3dDevice; }

  // Fills the eleven records the device knows, each supported or not.
  void ResetFormats();
  void SetFormatSupported(int32_t code, bool supported);
  // The platform format a table code is created in (D3DFMT_UNKNOWN past the table).
  static D3DFORMAT PlatformFormat(int32_t code);
  // Chooses the three formats for 16 or 32 bits (falls back from 32 to 16).
  virtual bool SelectTextureFormats(int32_t bits);

  bool UseTexture(int32_t stage, uint32_t id) override;

  // Set by the device when DXT5 textures can be made on the adapter.
  static bool s_bDxt5Supported;

  IDirect3DDevice8* m_pd3dDevice;
  EvgDeviceD3D8* m_pOwner;
  int32_t colorDepth;
  int32_t formatCount;
  EvgTextureFormat formats[MAX_FORMATS];
  const EvgTextureFormat* fullAlphaFormat;
  const EvgTextureFormat* opaqueFormat;
  const EvgTextureFormat* oneBitAlphaFormat;
};

}  // namespace ev_graph_dx8
