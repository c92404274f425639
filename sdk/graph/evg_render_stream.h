// What the engine holds of a device's vertex and index pools: lock a number
// of bytes with a stride, write them, unlock, and keep the 32-bit entry id
// that the device's stream selection turns back into a buffer, a stride and a
// first vertex or index. Dynamic data lives for the frame it was written in;
// static streams and groups live until their owner releases them.
//
// Failure rule: misuse raises the engine's error exception with a fixed text
// naming the operation; broken preconditions raise the engine assertion.
#pragma once

#include <cstdint>

namespace ev_graph {

struct EvHWStream;
struct EvStreamGroup;

class EvRenderStream {
 public:
  // The D3D8 pools assert on a destruction out of order, so this may throw.
  virtual ~EvRenderStream() noexcept(false) {}
  // Sizes of the fixed (dynamic) streams; the two trailing values are unused.
  virtual bool Init(uint32_t dwTotalStream, const uint32_t* pdwSize, uint32_t reserved0, uint32_t reserved1) = 0;
  // A static stream of exactly size bytes (bStatic must be true).
  virtual EvHWStream* CreateStream(uint32_t size, bool bStatic) = 0;
  virtual void ReleaseStream(EvHWStream* stream) = 0;
  // One locked range, cut into entries by Lock with the group.
  virtual EvStreamGroup* LockGroup(uint32_t size, EvHWStream* stream) = 0;
  virtual void UnlockGroup(EvStreamGroup* group) = 0;
  // Null when size is 0; the id goes to *id either way.
  virtual void* Lock(uint32_t* id, uint32_t size, uint32_t stride, EvStreamGroup* group, EvHWStream* stream) = 0;
  virtual bool Unlock(uint32_t id) = 0;
};

}  // namespace ev_graph
