// The device's seam to its texture manager. The manager itself (records,
// search path, memory budget, "DumpTexture.csv") is built with the device
// implementation; this base keeps no textures: creation gives the id 0, the
// other calls do nothing and report false, so the device interface can run
// before a platform device exists.
#pragma once

#include <cstdint>

namespace ev_base {
class EvIni;
}

namespace ev_graph {

class EvgDevice;

class EvgTextureImp {
 public:
  EvgTextureImp() : m_pDevice(nullptr) {}
  virtual ~EvgTextureImp() {}

  // Keeps the device; the texture directories come from the configuration.
  virtual void Init(EvgDevice* device, ev_base::EvIni& ini);
  virtual void ReleaseAll() {}
  virtual uint32_t CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels,
                                 int32_t format, bool qualityManaged);
  virtual uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass, int32_t mipLevels,
                                           int32_t format);
  virtual uint32_t CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format);
  virtual uint32_t CreateBumpMap(int32_t width, int32_t height, int32_t kind);
  virtual uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, bool readable);
  virtual uint32_t CreateDepthStencilTexture(bool createNow);
  virtual bool ReleaseTexture(uint32_t id);
  virtual bool UseTexture(int32_t stage, uint32_t id);
  virtual bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels);
  // toFile: write "DumpTexture.csv".
  virtual void Dump(bool toFile) { (void)toFile; }

  // Hooks the device calls around device loss, reset and each frame.
  void ComputeMemoryBudget() {}
  void ReleaseUnmanagedDeviceTextures() {}
  void BeginFrame() {}
  void EndFrame() {}

  EvgDevice* GetDevice() const { return m_pDevice; }

 protected:
  EvgDevice* m_pDevice;
};

}  // namespace ev_graph
