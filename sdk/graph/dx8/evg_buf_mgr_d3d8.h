// The vertex and index pools of the Direct3D 8 device. Dynamic data goes
// into a ring of large dynamic buffers (the fixed streams): appends take
// no-overwrite locks of exactly the written range, a full ring recycles the
// stream at the cursor with one discard lock, and a request larger than every
// fixed stream grows the last one. Static data goes into static streams, one
// buffer each, filled front to back. A group is one locked range cut into
// entries without further locks. Every range is an entry whose 32-bit id is
// its table slot (low 16 bits) and a serial (high 16 bits) that changes when
// the entry is taken and freed, so an old id never finds a recycled entry.
//
// Failure rule: misuse raises the engine's error exception with the
// operation's fixed text ("EvRenderStreamD3d::GetEntry error", ...); broken
// preconditions raise the engine assertion. A stale id gives null from
// GetEntry.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/evg_render_stream.h"

namespace ev_graph {
class EvgDevice;

// A node of the pools' intrusive lists; a head points at itself when empty.
struct EvStreamLink {
  EvStreamLink* prev;
  EvStreamLink* next;
  void* owner;
  void Reset() { prev = next = this; }
  bool Empty() const { return next == this; }
};

struct EvHWStream {
  uint32_t dwTotalSize;
  uint32_t dwUsedSize;
  uint32_t bStatic;
  void* pHWStream;
  EvStreamLink link;
  EvStreamLink entries;
  EvHWStream();
};

struct EvStreamEntry {
  uint16_t slot;
  uint16_t serial;
  uint32_t type;
  uint32_t size;
  uint32_t offset;
  uint32_t stride;
  uint8_t* data;
  EvHWStream* stream;
  EvStreamLink link;
  EvStreamEntry();
  uint32_t Id() const { return static_cast<uint32_t>(slot) | (static_cast<uint32_t>(serial) << 16); }
};

struct EvStreamGroup {
  EvStreamEntry* parent;
  uint32_t used;
  EvStreamGroup* nextFree;
  EvStreamGroup() : parent(nullptr), used(0), nextFree(nullptr) {}
};

struct EvStreamInfo {
  uint32_t dwTotalSize;
  uint32_t dwFreeSize;
  uint32_t dwUsedEntry;
  EvHWStream* stream;
};

}  // namespace ev_graph

namespace ev_graph_dx8 {

using ev_graph::EvHWStream;
using ev_graph::EvStreamEntry;
using ev_graph::EvStreamGroup;
using ev_graph::EvStreamInfo;

enum : uint32_t {
  EVSTREAM_DYNAMIC = 0,
  EVSTREAM_STATIC = 1,
  EVSTREAM_GROUP_PART = 2,
  EVSTREAM_NO_SLOT = 0xFFFF,
  EVSTREAM_STREAMS_PER_BLOCK = 20,
  EVSTREAM_GROUPS_PER_BLOCK = 20,
  EVSTREAM_ENTRIES_PER_BLOCK = 200,
  EVSTREAM_TABLE_GROWTH = 200,
  // Usage bits handed to the device's buffer creation.
  EVSTREAM_USAGE_WRITEONLY = 0x8,
  EVSTREAM_USAGE_SOFTWARE = 0x10,
  EVSTREAM_USAGE_DYNAMIC = 0x200,
};

class EvRenderStreamD3d : public ev_graph::EvRenderStream {
 public:
  explicit EvRenderStreamD3d(ev_graph::EvgDevice* device);
  // Requires the fixed streams to be released ("m_pFixedStream==NULL");
  // static streams still alive are left to their owners.
  ~EvRenderStreamD3d() noexcept(false) override;

  bool Init(uint32_t dwTotalStream, const uint32_t* pdwSize, uint32_t reserved0, uint32_t reserved1) override;
  EvHWStream* CreateStream(uint32_t size, bool bStatic) override = 0;
  void ReleaseStream(EvHWStream* stream) override = 0;
  EvStreamGroup* LockGroup(uint32_t size, EvHWStream* stream) override;
  void UnlockGroup(EvStreamGroup* group) override;
  void* Lock(uint32_t* id, uint32_t size, uint32_t stride, EvStreamGroup* group, EvHWStream* stream) override;
  bool Unlock(uint32_t id) override;
  virtual void* LockHWStream(EvHWStream* stream, uint32_t offset, uint32_t size, bool discard) = 0;
  virtual bool UnlockHWStream(EvHWStream* stream) = 0;
  virtual bool CreateFixedStreams() = 0;
  virtual bool ReleaseFixedStreams() = 0;
  virtual bool ResizeFixedStream(uint32_t index, uint32_t newSize) = 0;

  EvStreamEntry* GetEntry(uint32_t id);
  // Places a dynamic entry; offset in: the write position, out: the aligned start.
  EvStreamEntry* AddEntry(uint32_t index, uint32_t size, uint32_t* offset, uint32_t stride);

  // The device runs with software vertex processing: buffers get that usage.
  void SetSoftwareProcessing(bool on) { m_bSoftwareProcessing = on; }
  bool HasFixedStreams() const { return m_pFixedStream != nullptr; }
  uint32_t GetCursor() const { return m_dwCursor; }
  const EvStreamInfo& GetStreamInfo(uint32_t index) const { return m_StreamInfo[index]; }
  EvHWStream* GetFixedStream(uint32_t index) const { return m_pFixedStream ? &m_pFixedStream[index] : nullptr; }

  // Statistics shown by the device.
  uint32_t m_dwStaticStreams;
  uint32_t m_dwStaticBytes;
  uint32_t m_dwFixedStreams;
  uint32_t m_dwFixedBytes;
  uint32_t m_dwLiveEntries;
  uint32_t m_dwSwitchCount;

 protected:
  // The subclass's device calls and texts.
  virtual bool DeviceCreate(uint32_t size, void** handle, uint32_t usage) = 0;
  virtual bool DeviceRelease(void* handle) = 0;
  virtual const char* CreateErrorText() const = 0;
  virtual const char* ReleaseErrorText() const = 0;

  // Shared bodies of the subclasses' operations.
  EvHWStream* CreateStreamImpl(uint32_t size, bool bStatic);
  void ReleaseStreamImpl(EvHWStream* stream);
  bool CreateFixedStreamsImpl();
  bool ReleaseFixedStreamsImpl();
  // The checks of a resize are asserted by the subclass with its own names.
  void ReplaceFixedBuffer(uint32_t index, uint32_t newSize);
  uint32_t FixedUsage() const;
  uint32_t StaticUsage() const;

  EvStreamEntry* AllocEntry();
  void FreeEntry(EvStreamEntry* entry);
  void FreeStreamEntries(EvHWStream* stream);
  EvHWStream* AllocStreamRecord();
  void FreeStreamRecord(EvHWStream* stream);
  EvStreamGroup* AllocGroup();
  void FreeGroup(EvStreamGroup* group);
  void RecycleFixedStream(uint32_t index);
  // A dynamic lock that found no room: the stream at the cursor, which is
  // the largest of the ring, is emptied for reuse ...
  void RecycleCursorStream();
  // ... or, when no stream can hold `need` bytes, the last stream becomes
  // the cursor for good, is emptied and grows to `need`.
  void RecycleForResize(uint32_t need);
  // The first fixed stream from the cursor on with room for size + stride, or -1.
  int FindFixedStream(uint32_t size, uint32_t stride) const;

  ev_graph::EvgDevice* m_pDevice;
  std::vector<EvStreamInfo> m_StreamInfo;
  uint32_t m_dwTotalStream;
  uint32_t m_dwCursor;
  EvHWStream* m_pFixedStream;
  bool m_bSoftwareProcessing;

 private:
  std::vector<EvHWStream*> m_streamBlocks;
  std::vector<EvStreamGroup*> m_groupBlocks;
  std::vector<EvStreamEntry*> m_entryBlocks;
  EvHWStream* m_pFreeStreams;
  EvStreamGroup* m_pFreeGroups;
  EvStreamEntry* m_pFreeEntries;
  ev_graph::EvStreamLink m_staticStreams;
  EvStreamEntry** m_ppEntryTable;
  uint32_t m_dwEntryCount;
  uint32_t m_dwEntryCapacity;
};

class D3DVertexStreamManager : public EvRenderStreamD3d {
 public:
  explicit D3DVertexStreamManager(ev_graph::EvgDevice* device) : EvRenderStreamD3d(device) {}
  EvHWStream* CreateStream(uint32_t size, bool bStatic) override { return CreateStreamImpl(size, bStatic); }
  void ReleaseStream(EvHWStream* stream) override { ReleaseStreamImpl(stream); }
  void* LockHWStream(EvHWStream* stream, uint32_t offset, uint32_t size, bool discard) override;
  bool UnlockHWStream(EvHWStream* stream) override;
  bool CreateFixedStreams() override { return CreateFixedStreamsImpl(); }
  bool ReleaseFixedStreams() override { return ReleaseFixedStreamsImpl(); }
  bool ResizeFixedStream(uint32_t index, uint32_t newSize) override;

 protected:
  bool DeviceCreate(uint32_t size, void** handle, uint32_t usage) override;
  bool DeviceRelease(void* handle) override;
  const char* CreateErrorText() const override { return "CreateVertexBuffer"; }
  const char* ReleaseErrorText() const override { return "ReleaseVertexBuffer"; }
};

class D3DIndexStreamManager : public EvRenderStreamD3d {
 public:
  explicit D3DIndexStreamManager(ev_graph::EvgDevice* device) : EvRenderStreamD3d(device) {}
  EvHWStream* CreateStream(uint32_t size, bool bStatic) override { return CreateStreamImpl(size, bStatic); }
  void ReleaseStream(EvHWStream* stream) override { ReleaseStreamImpl(stream); }
  void* LockHWStream(EvHWStream* stream, uint32_t offset, uint32_t size, bool discard) override;
  bool UnlockHWStream(EvHWStream* stream) override;
  bool CreateFixedStreams() override { return CreateFixedStreamsImpl(); }
  bool ReleaseFixedStreams() override { return ReleaseFixedStreamsImpl(); }
  bool ResizeFixedStream(uint32_t index, uint32_t newSize) override;

 protected:
  bool DeviceCreate(uint32_t size, void** handle, uint32_t usage) override;
  bool DeviceRelease(void* handle) override;
  const char* CreateErrorText() const override { return "CreateIndexBuffer"; }
  const char* ReleaseErrorText() const override { return "ReleaseIndexBuffer"; }
};

}  // namespace ev_graph_dx8
