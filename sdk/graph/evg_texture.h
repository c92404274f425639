// The texture manager of a graphics device. It hands out 32-bit texture ids
// (from 1, never reused; 0 is "no texture"), keeps one record per texture
// with a reference count, finds texture files on the "graph.texture.path"
// directories, creates the platform texture lazily on first use, accounts
// device memory at 4 bytes per pixel and level against a budget and evicts
// textures unused for a while when the budget is exceeded, drops platform
// textures around a device loss, and writes its inventory to the console or
// to "DumpTexture.csv". The platform half (creating, filling, locking and
// binding platform textures) is the platform class's; this base has no
// platform, so there every platform operation fails.
//
// Failure rule: a failed creation is the id 0 (or false) with one log line on
// "Graph"; a record whose platform creation failed stays without a platform
// texture and is tried again on its next use. Broken preconditions raise the
// engine assertion.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/core/evc_list.h"
#include "base/data/ev_file_index.h"

namespace ev_base {
class EvIni;
}

namespace ev_graph {

class EvgDevice;

// Texture kinds below 0; a kind >= 0 is the index of the texture's file.
enum EvgTextureKind {
  EVGTK_DYNAMIC = -1,
  EVGTK_RENDER_TARGET = -2,
  EVGTK_DEPTH_STENCIL = -3,
  EVGTK_BUMP_MAP = -4,
  EVGTK_MEMORY = -5,
};

struct EvgTextureRecord {
  uint32_t id;
  int32_t listIndex;
  EvgDevice* device;
  uint32_t lastUsed;
  int32_t refCount;
  int32_t width, height;
  int32_t kind;
  int16_t mipLevels;
  uint8_t format;
  uint8_t alphaClass;
  uint8_t readable;
  uint8_t qualityManaged;
  uint8_t managed;
  int32_t dataSize;
  uint8_t* data;
  void* surface;
  void* platformTexture;
  // Membership in the in-use (1) or unused (2) list, 0 for none.
  int32_t list;
  EvgTextureRecord* next;
  EvgTextureRecord* prev;
};

struct EvgTextureLock {
  int32_t listIndex;
  int32_t width;
  int32_t height;
  int32_t pitch;
  void* bits;
};

// The manager's interface as the device sees it.
class EvgTexture {
 public:
  virtual ~EvgTexture() {}
  virtual void Init(EvgDevice* device, ev_base::EvIni& ini) = 0;
  virtual void ReleaseAll() = 0;
  virtual bool SelectTextureFormats(int32_t bits) = 0;
  virtual uint32_t CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels,
                                 int32_t format, bool qualityManaged) = 0;
  virtual uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass, int32_t mipLevels,
                                           int32_t format) = 0;
  virtual uint32_t CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format) = 0;
  virtual uint32_t CreateBumpMap(int32_t width, int32_t height, int32_t kind) = 0;
  virtual uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, bool readable) = 0;
  virtual uint32_t CreateDepthStencilTexture(bool createNow) = 0;
  virtual bool ReleaseTexture(uint32_t id) = 0;
  virtual int32_t GetTextureMemorySize(uint32_t id) = 0;
  virtual bool UseTexture(int32_t stage, uint32_t id) = 0;
  virtual bool UpdateTexture(uint32_t id, const uint32_t* pixels) = 0;
  virtual bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) = 0;
  virtual bool LockTexture(uint32_t id, EvgTextureLock& lock) = 0;
  virtual void UnlockTexture(EvgTextureLock& lock) = 0;
  virtual const int32_t* GetTextureSize(uint32_t id) = 0;
  virtual const char* GetTextureFileName(uint32_t id) = 0;
  virtual void AddSearchPath(const char* directory) = 0;
  virtual const char* FindFile(const char* name) = 0;
  virtual void ClearSearchPaths() = 0;
  virtual void SetMemoryBudget(uint32_t bytes) = 0;
  virtual int32_t GetUsedCount() = 0;
  virtual int32_t GetUsedBytes() = 0;
  virtual int32_t GetUnusedCount() = 0;
  virtual int32_t GetUnusedBytes() = 0;
  virtual int32_t GetDeviceCount() = 0;
  virtual int32_t GetDeviceBytes() = 0;
  virtual uint32_t GetMemoryBudget() = 0;
  virtual int32_t GetFreeBytes() = 0;
  virtual void Dump(bool toFile) = 0;
};

class EvgTextureImp : public EvgTexture {
 public:
  enum {
    POOL_BLOCK = 32,
    LIST_GRANULARITY = 16,
    // Textures larger than this on a side are refused before any memory is
    // reserved for them.
    MAX_TEXTURE_SIDE = 16384,
    // Seconds a texture must stay unused before eviction takes it, in order.
    EVICT_AGE_1 = 600,
    EVICT_AGE_2 = 300,
    EVICT_AGE_3 = 10,
  };

  EvgTextureImp();
  ~EvgTextureImp() override;

  void Init(EvgDevice* device, ev_base::EvIni& ini) override;
  void ReleaseAll() override;
  bool SelectTextureFormats(int32_t bits) override;
  uint32_t CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels, int32_t format,
                         bool qualityManaged) override;
  uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass, int32_t mipLevels,
                                   int32_t format) override;
  uint32_t CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format) override;
  uint32_t CreateBumpMap(int32_t width, int32_t height, int32_t kind) override;
  uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, bool readable) override;
  uint32_t CreateDepthStencilTexture(bool createNow) override;
  bool ReleaseTexture(uint32_t id) override;
  int32_t GetTextureMemorySize(uint32_t id) override;
  bool UseTexture(int32_t stage, uint32_t id) override;
  bool UpdateTexture(uint32_t id, const uint32_t* pixels) override;
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) override;
  bool LockTexture(uint32_t id, EvgTextureLock& lock) override;
  void UnlockTexture(EvgTextureLock& lock) override;
  const int32_t* GetTextureSize(uint32_t id) override;
  const char* GetTextureFileName(uint32_t id) override;
  void AddSearchPath(const char* directory) override;
  const char* FindFile(const char* name) override;
  void ClearSearchPaths() override;
  void SetMemoryBudget(uint32_t bytes) override;
  int32_t GetUsedCount() override;
  int32_t GetUsedBytes() override;
  int32_t GetUnusedCount() override;
  int32_t GetUnusedBytes() override;
  int32_t GetDeviceCount() override { return m_iDeviceCount; }
  int32_t GetDeviceBytes() override { return m_iDeviceBytes; }
  uint32_t GetMemoryBudget() override { return m_dwBudget; }
  int32_t GetFreeBytes() override { return static_cast<int32_t>(m_dwBudget) - m_iDeviceBytes; }
  void Dump(bool toFile) override;

  // The platform half, which each platform's manager gives.
  virtual bool CreateDynamicDev(EvgTextureRecord* record) = 0;
  virtual bool CreateBumpMapDev(EvgTextureRecord* record) = 0;
  virtual bool CreateRenderTargetDev(EvgTextureRecord* record) = 0;
  virtual bool CreateDepthStencilDev(EvgTextureRecord* record) = 0;
  virtual bool UpdateDynamicDev(EvgTextureRecord* record, const uint32_t* pixels) = 0;
  virtual bool CreateFromMemoryDev(EvgTextureRecord* record) = 0;
  virtual bool DeleteTextureDev(EvgTextureRecord* record) = 0;
  virtual bool UseTextureDev(int32_t stage, EvgTextureRecord* record) = 0;
  virtual bool UpdateTextureDev(EvgTextureRecord* record, const uint32_t* pixels) = 0;
  virtual bool LockTextureDev(EvgTextureRecord* record, EvgTextureLock& lock) = 0;
  virtual void UnlockTextureDev(EvgTextureRecord* record, EvgTextureLock& lock) = 0;

  // 0 when the id is not known.
  int32_t IndexOf(uint32_t id) const;
  EvgTextureRecord* GetRecord(uint32_t id) const;
  EvgTextureRecord* GetRecordAt(int32_t listIndex) const;
  int32_t GetRecordListSize() const { return m_records.Num(); }
  EvgTextureRecord* AllocRecord(int32_t kind);
  void Touch(EvgTextureRecord* record);
  void CreateOnDevice(EvgTextureRecord* record);
  bool LoadFromFile(EvgTextureRecord* record);
  void ReleaseDeviceTexture(EvgTextureRecord* record);
  void ComputeMemoryBudget();
  bool OnEndRender();
  void ReleaseAllDeviceTextures();
  void ReleaseUnmanagedDeviceTextures();
  void BeginFrame() {}
  void EndFrame() {}
  void PreloadTextureFile(const char* name);
  void UnloadTextureFile(const char* name);

  // Accounted bytes: 4 per pixel over the mip levels, each a quarter of the last.
  static int32_t AccountedSize(int32_t width, int32_t height, int32_t mipLevels);

  EvgDevice* GetDevice() const { return m_pDevice; }
  void SetKeepReleased(bool keep) { m_bKeepReleased = keep ? 1 : 0; }

 protected:
  struct List {
    EvgTextureRecord* head = nullptr;
    EvgTextureRecord* tail = nullptr;
    int32_t count = 0;
  };
  void Link(List& list, int32_t which, EvgTextureRecord* record);
  void Unlink(EvgTextureRecord* record);
  void FreeRecord(EvgTextureRecord* record);
  void ResetRecord(EvgTextureRecord* record);
  bool Evict(List& list, uint32_t age, bool freeRecords);

  EvcList<EvgTextureRecord*> m_records;
  EvcList<EvgTextureRecord*> m_blocks;
  EvgTextureRecord* m_pFree;
  int32_t m_iAllocated;
  int32_t m_iInUse;
  List m_used;
  List m_unused;
  EvgDevice* m_pDevice;
  uint32_t m_dwBudget;
  int32_t m_iDeviceBytes;
  int32_t m_iDeviceCount;
  uint8_t m_bKeepReleased;
  EvFileIndex m_search;
  std::unordered_map<uint32_t, int32_t> m_ids;
  uint32_t m_dwNextId;
};

}  // namespace ev_graph
