// The texture manager: records and ids, the search path, lazy creation on
// the device, the memory budget and eviction, device loss and the dump.
#include "graph/evg_texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "graph/evg_device.h"
#include "graph/evg_image.h"

namespace ev_graph {
namespace {

ev_base::EvLog* Log() {
  ev_base::EvLog* root = EvGetBase() ? EvGetBase()->GetRootLog() : nullptr;
  return root ? root->GetChild("Graph").Get() : nullptr;
}

ev_base::EvFile* TextureFiles() { return EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr; }

std::string CurrentDir() {
  ev_base::EvFile* fs = TextureFiles();
  return fs ? fs->GetCwd() : std::string();
}

// Stays quiet after the first report that the budget cannot be met.
bool g_bMemoryWarned = false;

const int32_t kNoSize[2] = {0, 0};

const uint32_t kMiB = 0x100000u;

}  // namespace

EvgTextureImp::EvgTextureImp()
    : m_records(LIST_GRANULARITY),
      m_blocks(LIST_GRANULARITY),
      m_pFree(nullptr),
      m_iAllocated(0),
      m_iInUse(0),
      m_pDevice(nullptr),
      m_dwBudget(0),
      m_iDeviceBytes(0),
      m_iDeviceCount(0),
      m_bKeepReleased(0),
      m_dwNextId(1) {
  // List indices start at 1: entry 0 is no record.
  m_records.Append(nullptr);
  static const char* const kExtensions[] = {"bmp", "tga", "dds", "ifl", "jpg"};
  for (const char* e : kExtensions) m_search.AddExtension(e);
}

EvgTextureImp::~EvgTextureImp() {
  // Records still listed lose their data here; their platform textures went
  // with ReleaseAll, which the device runs first.
  for (int32_t i = 1; i < m_records.Num(); ++i) {
    EvgTextureRecord* r = m_records[i];
    if (r) delete[] r->data;
  }
  for (int32_t i = 0; i < m_blocks.Num(); ++i) delete[] m_blocks[i];
}

void EvgTextureImp::Init(EvgDevice* device, ev_base::EvIni& ini) {
  m_pDevice = device;
  EvIniSection* section = ini.FindSection("graph.texture.path");
  if (!section) return;
  for (EvIniItem* item : section->m_items)
    if (item) AddSearchPath(item->GetText());
}

// ---- records -----------------------------------------------------------------------

int32_t EvgTextureImp::AccountedSize(int32_t width, int32_t height, int32_t mipLevels) {
  if (mipLevels <= 0 || width <= 0 || height <= 0) return 0;
  int64_t b = int64_t(width) * height * 4, total = 0;
  for (int32_t i = 0; i < mipLevels && b > 0; ++i, b /= 4) total += b;
  return total > INT32_MAX ? INT32_MAX : int32_t(total);
}

int32_t EvgTextureImp::IndexOf(uint32_t id) const {
  auto it = m_ids.find(id);
  return it == m_ids.end() ? 0 : it->second;
}

EvgTextureRecord* EvgTextureImp::GetRecordAt(int32_t listIndex) const {
  return listIndex > 0 && listIndex < m_records.Num() ? m_records[listIndex] : nullptr;
}

EvgTextureRecord* EvgTextureImp::GetRecord(uint32_t id) const {
  EvgTextureRecord* r = GetRecordAt(IndexOf(id));
  // A released id may still map to a record that was reused since: the
  // record answers only for the id it holds now.
  return r && r->id == id && id != 0 ? r : nullptr;
}

void EvgTextureImp::Link(List& list, int32_t which, EvgTextureRecord* r) {
  r->list = which;
  r->next = nullptr;
  r->prev = list.tail;
  if (list.tail) list.tail->next = r;
  else list.head = r;
  list.tail = r;
  ++list.count;
}

void EvgTextureImp::Unlink(EvgTextureRecord* r) {
  if (r->list == 0) return;
  List& list = r->list == 1 ? m_used : m_unused;
  if (r->prev) r->prev->next = r->next;
  else list.head = r->next;
  if (r->next) r->next->prev = r->prev;
  else list.tail = r->prev;
  --list.count;
  r->list = 0;
  r->next = r->prev = nullptr;
}

void EvgTextureImp::ResetRecord(EvgTextureRecord* r) {
  if (r->platformTexture) ReleaseDeviceTexture(r);
  delete[] r->data;
  r->data = nullptr;
  r->dataSize = 0;
  r->id = 0;
  r->kind = 0;
  r->refCount = 0;
  r->width = r->height = 0;
  r->mipLevels = 0;
  r->format = r->alphaClass = r->readable = r->managed = 0;
  r->qualityManaged = 1;
  r->surface = nullptr;
  r->lastUsed = 0;
}

void EvgTextureImp::FreeRecord(EvgTextureRecord* r) {
  Unlink(r);
  ResetRecord(r);
  r->next = m_pFree;
  m_pFree = r;
  --m_iInUse;
}

EvgTextureRecord* EvgTextureImp::AllocRecord(int32_t kind) {
  if (kind >= 0) {
    for (EvgTextureRecord* r = m_used.head; r; r = r->next)
      if (r->kind == kind) {
        ++r->refCount;
        return r;
      }
    for (EvgTextureRecord* r = m_unused.head; r; r = r->next)
      if (r->kind == kind) {
        ++r->refCount;
        Unlink(r);
        Link(m_used, 1, r);
        return r;
      }
  }
  if (!m_pFree) {
    EvgTextureRecord* block = new EvgTextureRecord[POOL_BLOCK]();
    m_blocks.Append(block);
    m_iAllocated += POOL_BLOCK;
    for (int32_t i = POOL_BLOCK - 1; i >= 0; --i) {
      block[i].listIndex = -1;
      block[i].next = m_pFree;
      m_pFree = &block[i];
    }
  }
  EvgTextureRecord* r = m_pFree;
  m_pFree = r->next;
  r->next = nullptr;
  ++m_iInUse;
  if (r->listIndex == -1) r->listIndex = m_records.Append(r);
  ResetRecord(r);
  r->device = m_pDevice;
  r->kind = kind;
  Link(m_used, 1, r);
  m_ids[m_dwNextId] = r->listIndex;
  r->id = m_dwNextId++;
  return r;
}

void EvgTextureImp::Touch(EvgTextureRecord* r) {
  r->lastUsed = EvNowTime;
  if (!r->platformTexture) CreateOnDevice(r);
}

void EvgTextureImp::CreateOnDevice(EvgTextureRecord* r) {
  if (!r || r->platformTexture) return;
  bool ok;
  switch (r->kind) {
    case EVGTK_DYNAMIC: ok = CreateDynamicDev(r); break;
    case EVGTK_RENDER_TARGET: ok = CreateRenderTargetDev(r); break;
    case EVGTK_DEPTH_STENCIL: ok = CreateDepthStencilDev(r); break;
    case EVGTK_BUMP_MAP: ok = CreateBumpMapDev(r); break;
    default: ok = LoadFromFile(r); break;
  }
  if (ok && r->platformTexture) {
    m_iDeviceBytes += AccountedSize(r->width, r->height, r->mipLevels);
    ++m_iDeviceCount;
    return;
  }
  ev_base::EvLog* log = Log();
  const char* what = nullptr;
  switch (r->kind) {
    case EVGTK_DYNAMIC: what = "CreateTexture error: Dynamic (%d,%d) Mipmap:%d.\n"; break;
    case EVGTK_RENDER_TARGET: what = "CreateTexture error: RenderTarget (%d,%d) Mipmap:%d.\n"; break;
    case EVGTK_DEPTH_STENCIL: what = "CreateTexture error: DepthStencil (%d,%d) Mipmap:%d.\n"; break;
    case EVGTK_BUMP_MAP: what = "CreateTexture error: BumpMap (%d,%d) Mipmap:%d.\n"; break;
    default: break;
  }
  if (what && log) log->Error(what, r->width, r->height, int(r->mipLevels));
  OnEndRender();
}

bool EvgTextureImp::LoadFromFile(EvgTextureRecord* r) {
  if (r->data) return CreateFromMemoryDev(r);
  EvFileIndexEntry* entry = r->kind > 0 && r->kind < m_search.GetCount() ? m_search.GetEntry(r->kind) : nullptr;
  const char* path = entry ? entry->path : "";
  ev_base::EvLog* log = Log();
  ev_base::EvFile* fs = TextureFiles();
  ev_base::EvArchive* ar = fs && entry ? fs->OpenRead(path, 0) : nullptr;
  if (!ar) {
    if (log) log->Warn("Not found texture '%s', dir='%s'.\n", path, CurrentDir().c_str());
    return false;
  }
  int32_t size = ar->Length();
  uint8_t* data = size > 0 ? new (std::nothrow) uint8_t[size] : nullptr;
  if (!data) {
    if (log) log->Warn("@ Read Texture: '%s' Failed, pointer = '%d', size = '%d'\n", path, 0, size);
    fs->CloseArchive(ar);
    return false;
  }
  int32_t got = ar->Serialize(data, size);
  if (got < size) {
    if (log) log->Warn("Read texture '%s' failed.\n", path);
    // The unread tail stays zero rather than whatever the allocator left.
    std::memset(data + (got > 0 ? got : 0), 0, size_t(size - (got > 0 ? got : 0)));
  }
  fs->CloseArchive(ar);
  r->data = data;
  r->dataSize = size;
  return CreateFromMemoryDev(r);
}

void EvgTextureImp::ReleaseDeviceTexture(EvgTextureRecord* r) {
  if (!r || !r->platformTexture) return;
  DeleteTextureDev(r);
  r->platformTexture = nullptr;
  r->surface = nullptr;
  m_iDeviceBytes -= AccountedSize(r->width, r->height, r->mipLevels);
  --m_iDeviceCount;
}

// ---- creation ----------------------------------------------------------------------

uint32_t EvgTextureImp::CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels,
                                      int32_t format, bool qualityManaged) {
  EvFileIndexEntry* entry = name && *name ? m_search.Find(name) : nullptr;
  if (!entry) {
    if (ev_base::EvLog* log = Log())
      log->Warn("CreateTexture: Cannot found '%s' at '%s'.\n", name ? name : "", CurrentDir().c_str());
    return 0;
  }
  EvgTextureRecord* r = AllocRecord(entry->index);
  if (r->refCount > 0) return r->id;
  r->qualityManaged = qualityManaged ? 1 : 0;
  r->mipLevels = static_cast<int16_t>(mipLevels);
  r->format = static_cast<uint8_t>(format);
  r->alphaClass = static_cast<uint8_t>(alphaClass);
  r->refCount = 1;
  if (loadNow) CreateOnDevice(r);
  return r->id;
}

uint32_t EvgTextureImp::CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass,
                                                int32_t mipLevels, int32_t format) {
  int32_t width = 0, height = 0;
  if (!data || size <= 0 || !EvImage_ProbeBmp(data, size, &width, &height)) {
    if (ev_base::EvLog* log = Log()) log->Error("MemoryTexture Format error.\n");
    return 0;
  }
  EvgTextureRecord* r = AllocRecord(EVGTK_MEMORY);
  r->width = width;
  r->height = height;
  r->alphaClass = static_cast<uint8_t>(alphaClass);
  r->mipLevels = static_cast<int16_t>(mipLevels);
  r->format = static_cast<uint8_t>(format);
  r->qualityManaged = 0;
  r->data = new uint8_t[size];
  std::memcpy(r->data, data, size_t(size));
  r->dataSize = size;
  ++r->refCount;
  CreateOnDevice(r);
  return r->id;
}

namespace {

bool SaneSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= EvgTextureImp::MAX_TEXTURE_SIDE &&
         height <= EvgTextureImp::MAX_TEXTURE_SIDE;
}

}  // namespace

uint32_t EvgTextureImp::CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format) {
  if (!SaneSize(width, height)) {
    if (ev_base::EvLog* log = Log()) log->Error("CreateTexture error: Dynamic (%d,%d) Mipmap:%d.\n", width, height, 1);
    return 0;
  }
  EvgTextureRecord* r = AllocRecord(EVGTK_DYNAMIC);
  r->width = width;
  r->height = height;
  ++r->refCount;
  r->qualityManaged = 0;
  r->mipLevels = 1;
  r->format = static_cast<uint8_t>(format);
  if (createNow) CreateOnDevice(r);
  return r->id;
}

uint32_t EvgTextureImp::CreateRenderTargetTexture(int32_t width, int32_t height, bool readable) {
  if (!SaneSize(width, height)) {
    if (ev_base::EvLog* log = Log())
      log->Error("CreateTexture error: RenderTarget (%d,%d) Mipmap:%d.\n", width, height, 1);
    return 0;
  }
  EvgTextureRecord* r = AllocRecord(EVGTK_RENDER_TARGET);
  r->width = width;
  r->height = height;
  ++r->refCount;
  r->qualityManaged = 0;
  r->mipLevels = 1;
  r->readable = readable ? 1 : 0;
  CreateOnDevice(r);
  return r->id;
}

uint32_t EvgTextureImp::CreateBumpMap(int32_t width, int32_t height, int32_t kind) {
  ev_base::EvLog* log = Log();
  if (!m_pDevice || !m_pDevice->m_Ability.bBumpMap) {
    if (log) log->Error("错误: Device不支持BumpMap, 无法创建BumpMap.\n");
    return 0;
  }
  if (!SaneSize(width, height)) {
    if (log) log->Error("CreateTexture error: BumpMap (%d,%d) Mipmap:%d.\n", width, height, 1);
    return 0;
  }
  if (kind == 2 && !m_pDevice->m_Ability.bLuminanceBumpMap) {
    if (log) log->Error("错误: Device不支持BumpMapLuminance, 自动转成使用BumpMap.\n");
    kind = 1;
  }
  EvgTextureRecord* r = AllocRecord(EVGTK_BUMP_MAP);
  r->height = height;
  r->width = width;
  ++r->refCount;
  r->qualityManaged = 0;
  r->mipLevels = 1;
  r->format = kind == 2 ? 5 : 4;
  CreateOnDevice(r);
  EvgTextureLock lock = {};
  if (!LockTexture(r->id, lock)) return r->id;
  const float pi = 3.14159265358979f;
  for (int32_t y = 0; y < lock.height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(lock.bits) + int64_t(y) * lock.pitch;
    for (int32_t x = 0; x < lock.width; ++x) {
      float t = ((float(y) / float(lock.height) - 0.5f) + (float(x) / float(lock.width) - 0.5f)) * 4.0f * pi;
      if (r->format == 4) {
        row[2 * x] = static_cast<uint8_t>(static_cast<int8_t>(std::cos(t) * 64.0f));
        row[2 * x + 1] = static_cast<uint8_t>(static_cast<int8_t>(std::sin(t) * 64.0f));
      } else {
        int32_t u = int32_t(std::cos(t) * 16.0f), v = int32_t(std::sin(t) * 16.0f);
        uint16_t texel = uint16_t((u & 31) | (v & 31) << 5 | ((u + v + 32) & 63) << 10);
        std::memcpy(row + 2 * x, &texel, 2);
      }
    }
  }
  UnlockTexture(lock);
  return r->id;
}

uint32_t EvgTextureImp::CreateDepthStencilTexture(bool) { EvAssertFailed("No DepthStencil", __FILE__, __LINE__); }

// ---- use and release ---------------------------------------------------------------

bool EvgTextureImp::ReleaseTexture(uint32_t id) {
  EvgTextureRecord* r = GetRecord(id);
  // A record whose count already reached 0 is not released a second time.
  if (!r || r->refCount <= 0) return false;
  if (--r->refCount > 0) return true;
  if (m_bKeepReleased) {
    Unlink(r);
    Link(m_unused, 2, r);
    return true;
  }
  ReleaseDeviceTexture(r);
  FreeRecord(r);
  return true;
}

int32_t EvgTextureImp::GetTextureMemorySize(uint32_t id) {
  EvgTextureRecord* r = GetRecord(id);
  return r ? AccountedSize(r->width, r->height, r->mipLevels) : 0;
}

bool EvgTextureImp::UseTexture(int32_t stage, uint32_t id) {
  if (id == 0) {
    UseTextureDev(stage, nullptr);
    return true;
  }
  int32_t index = IndexOf(id);
  if (index == 0) return false;
  EvgTextureRecord* r = GetRecordAt(index);
  bool stageOff = !m_pDevice || stage < 0 || stage >= EVG_MAX_TEXTURE_STAGES || !m_pDevice->m_aiStageAvailable[stage];
  if (!r || r->id != id || stageOff) {
    UseTextureDev(stage, nullptr);
    if (ev_base::EvLog* log = Log()) log->Error("UseTexture: Texture ID overbound.\n");
    return false;
  }
  Touch(r);
  if (r->platformTexture && !UseTextureDev(stage, r)) {
    if (ev_base::EvLog* log = Log()) log->Error("UseTexture: UseTextureDev error.\n");
  }
  return true;
}

bool EvgTextureImp::UpdateTexture(uint32_t id, const uint32_t* pixels) {
  EvgTextureRecord* r = GetRecord(id);
  if (!r || !pixels) return false;
  Touch(r);
  return r->platformTexture && UpdateTextureDev(r, pixels);
}

bool EvgTextureImp::UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) {
  EvgTextureRecord* r = GetRecord(id);
  if (!r || r->kind != EVGTK_DYNAMIC || !pixels) return false;
  Touch(r);
  return UpdateDynamicDev(r, pixels);
}

bool EvgTextureImp::LockTexture(uint32_t id, EvgTextureLock& lock) {
  EvgTextureRecord* r = GetRecord(id);
  if (!r) return false;
  Touch(r);
  return r->platformTexture && LockTextureDev(r, lock);
}

void EvgTextureImp::UnlockTexture(EvgTextureLock& lock) {
  EvgTextureRecord* r = GetRecordAt(lock.listIndex);
  if (r) UnlockTextureDev(r, lock);
}

const int32_t* EvgTextureImp::GetTextureSize(uint32_t id) {
  EvgTextureRecord* r = GetRecord(id);
  return r ? &r->width : kNoSize;
}

const char* EvgTextureImp::GetTextureFileName(uint32_t id) {
  EvgTextureRecord* r = GetRecord(id);
  if (!r || r->kind <= 0 || r->kind >= m_search.GetCount()) return nullptr;
  EvFileIndexEntry* e = m_search.GetEntry(r->kind);
  return e ? e->path : nullptr;
}

// ---- search path -------------------------------------------------------------------

void EvgTextureImp::AddSearchPath(const char* directory) {
  if (directory && *directory) m_search.AddSearchDir(directory);
}

const char* EvgTextureImp::FindFile(const char* name) { return name ? m_search.FindPath(name) : nullptr; }

void EvgTextureImp::ClearSearchPaths() { m_search.Clear(); }

void EvgTextureImp::PreloadTextureFile(const char* name) {
  const char* path = FindFile(name);
  if (path && TextureFiles()) TextureFiles()->AddToCache(path);
}

void EvgTextureImp::UnloadTextureFile(const char* name) {
  const char* path = FindFile(name);
  if (path && TextureFiles()) TextureFiles()->RemoveFromCache(path);
}

// ---- memory ------------------------------------------------------------------------

void EvgTextureImp::SetMemoryBudget(uint32_t bytes) { m_dwBudget = bytes; }

void EvgTextureImp::ComputeMemoryBudget() {
  uint32_t available = m_pDevice ? m_pDevice->GetAvailableTextureMem() : 0;
  if (m_dwBudget == 0) {
    // Below 4 MiB the subtraction would wrap to a huge budget: the floor rule
    // then takes what there is.
    m_dwBudget = available > 4 * kMiB ? available - 4 * kMiB : 0;
    if (m_dwBudget < 30 * kMiB) m_dwBudget = available > 30 * kMiB ? 30 * kMiB : available;
  }
  if (m_dwBudget > available) m_dwBudget = available;
}

int32_t EvgTextureImp::GetUsedCount() { return m_used.count; }
int32_t EvgTextureImp::GetUnusedCount() { return m_unused.count; }

int32_t EvgTextureImp::GetUsedBytes() {
  int64_t n = 0;
  for (EvgTextureRecord* r = m_used.head; r; r = r->next) n += AccountedSize(r->width, r->height, r->mipLevels);
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

int32_t EvgTextureImp::GetUnusedBytes() {
  int64_t n = 0;
  for (EvgTextureRecord* r = m_unused.head; r; r = r->next) n += AccountedSize(r->width, r->height, r->mipLevels);
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

bool EvgTextureImp::Evict(List& list, uint32_t age, bool freeRecords) {
  uint32_t now = EvNowTime;
  for (EvgTextureRecord* r = list.head; r;) {
    EvgTextureRecord* next = r->next;
    if (!freeRecords && m_iDeviceBytes <= int64_t(m_dwBudget)) return true;
    if (age == 0 || uint64_t(r->lastUsed) + age <= now) {
      if (freeRecords) {
        ReleaseDeviceTexture(r);
        FreeRecord(r);
      } else if (r->platformTexture) {
        ReleaseDeviceTexture(r);
      }
    }
    r = next;
  }
  return m_iDeviceBytes <= int64_t(m_dwBudget);
}

bool EvgTextureImp::OnEndRender() {
  if (m_iDeviceBytes == 0) return true;
  auto within = [&] { return int64_t(m_dwBudget) >= m_iDeviceBytes; };
  if (m_bKeepReleased) {
    if (within()) return true;
    if (Evict(m_unused, EVICT_AGE_1, true) || within()) return true;
    if (Evict(m_unused, EVICT_AGE_2, true) || within()) return true;
    Evict(m_unused, 0, true);
  }
  static const uint32_t kAges[] = {EVICT_AGE_1, EVICT_AGE_2, EVICT_AGE_3};
  for (uint32_t age : kAges) {
    if (within()) break;
    Evict(m_used, age, false);
  }
  if (within()) return true;
  if (!g_bMemoryWarned) {
    g_bMemoryWarned = true;
    if (ev_base::EvLog* log = Log()) log->Error("EvgTextureImp::OnEndRender: Texture video memory not enough.\n");
  }
  return false;
}

void EvgTextureImp::ReleaseAllDeviceTextures() {
  for (EvgTextureRecord* r = m_used.head; r; r = r->next) ReleaseDeviceTexture(r);
  for (EvgTextureRecord* r = m_unused.head; r; r = r->next) ReleaseDeviceTexture(r);
}

void EvgTextureImp::ReleaseUnmanagedDeviceTextures() {
  for (EvgTextureRecord* r = m_used.head; r; r = r->next)
    if (!r->managed) ReleaseDeviceTexture(r);
  for (EvgTextureRecord* r = m_unused.head; r; r = r->next)
    if (!r->managed) ReleaseDeviceTexture(r);
}

void EvgTextureImp::ReleaseAll() {
  ReleaseAllDeviceTextures();
  while (m_used.head) FreeRecord(m_used.head);
  while (m_unused.head) FreeRecord(m_unused.head);
}

bool EvgTextureImp::SelectTextureFormats(int32_t bits) {
  return m_pDevice ? m_pDevice->SelectTextureFormats(bits) : false;
}

// ---- dump --------------------------------------------------------------------------

void EvgTextureImp::Dump(bool toFile) {
  ev_base::EvLog* log = Log();
  ev_base::EvFile* fs = TextureFiles();
  ev_base::EvArchive* ar = nullptr;
  char line[512];
  if (!toFile) {
    if (log) {
      log->Info("Memory: Used %dbyte(%dtex), Unuse %dbyte(%dtex)\n", GetUsedBytes(), GetUsedCount(),
                GetUnusedBytes(), GetUnusedCount());
      log->Info("Video : Device %dbyte, Used %dbyte(%dtex), Free %dbyte\n", int32_t(GetMemoryBudget()),
                GetDeviceBytes(), GetDeviceCount(), GetFreeBytes());
    }
  } else {
    ar = fs ? fs->OpenWrite(0, "DumpTexture.csv", 0) : nullptr;
    if (!ar) return;
    int n = std::snprintf(line, sizeof line, "%s",
                          "\"Path\",\"File\",\"Width\",\"Height\",\"Size\",\"MinMap\",\"QualityManage\"\n");
    ar->Serialize(line, n);
  }
  for (EvgTextureRecord* r = m_used.head; r; r = r->next) {
    const char* name = "";
    switch (r->kind) {
      case EVGTK_DYNAMIC: name = "Dynamic"; break;
      case EVGTK_RENDER_TARGET: name = "RenderTarget"; break;
      case EVGTK_DEPTH_STENCIL: name = "DepthStencil"; break;
      case EVGTK_BUMP_MAP: name = "BumpMap"; break;
      case EVGTK_MEMORY: name = "Memory"; break;
      default:
        if (r->kind > 0 && r->kind < m_search.GetCount())
          if (EvFileIndexEntry* e = m_search.GetEntry(r->kind)) name = e->path;
        break;
    }
    const char* q = r->qualityManaged ? "Enable" : "Disable";
    int32_t size = AccountedSize(r->width, r->height, r->mipLevels);
    if (!toFile) {
      if (log) log->Info("  '%s' (%dx%d Mip:%d Q:%s Size:%d)\n", name, r->width, r->height, int(r->mipLevels), q, size);
      continue;
    }
    int n = std::snprintf(line, sizeof line, "\"%s\",\"%d\",\"%d\",\"%d\",\"%d\",\"%s\"\n", name, r->width, r->height,
                          size, int(r->mipLevels), q);
    if (n >= int(sizeof line)) n = int(sizeof line) - 1;
    if (n > 0) ar->Serialize(line, n);
  }
  if (ar) fs->CloseArchive(ar);
}

}  // namespace ev_graph
