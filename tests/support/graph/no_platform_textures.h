// A texture manager without a platform for tests: every platform operation
// fails, except deleting, which has nothing to delete.
#pragma once

#include "graph/evg_texture.h"

class NoPlatformTextures : public ev_graph::EvgTextureImp {
 public:
  bool CreateDynamicDev(ev_graph::EvgTextureRecord*) override { return false; }
  bool CreateBumpMapDev(ev_graph::EvgTextureRecord*) override { return false; }
  bool CreateRenderTargetDev(ev_graph::EvgTextureRecord*) override { return false; }
  bool CreateDepthStencilDev(ev_graph::EvgTextureRecord*) override { return false; }
  bool UpdateDynamicDev(ev_graph::EvgTextureRecord*, const uint32_t*) override { return false; }
  bool CreateFromMemoryDev(ev_graph::EvgTextureRecord*) override { return false; }
  bool DeleteTextureDev(ev_graph::EvgTextureRecord*) override { return true; }
  bool UseTextureDev(int32_t, ev_graph::EvgTextureRecord*) override { return false; }
  bool UpdateTextureDev(ev_graph::EvgTextureRecord*, const uint32_t*) override { return false; }
  bool LockTextureDev(ev_graph::EvgTextureRecord*, ev_graph::EvgTextureLock&) override { return false; }
  void UnlockTextureDev(ev_graph::EvgTextureRecord*, ev_graph::EvgTextureLock&) override {}
};
