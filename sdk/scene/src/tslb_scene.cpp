#include "scene/tslb_scene.h"

#include "scene/tsl_scene_doc.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_path.h"
#include "scene/tsl_line_walk.h"
#include "scene/tslb_block.h"

EV_OBJECT_IMPLEMENT(TslScene, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(TslSceneMgr, ev_base::EvEngine, 0, nullptr)

uint8_t g_tslActorStats = 0;

namespace {
ev_base::SmartPtr<ev_base::EvLog> g_sceneLog;
// The byte every lookup outside the grid points at.
uint8_t g_zeroAttr = 0;

size_t ev_strlen(const char* text) { return std::strlen(text); }

int32_t ClampToInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
}  // namespace

namespace tsl {

int32_t TruncSat(float value) {
  if (!(value == value)) return INT32_MIN;  // NaN is nowhere
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

ev_base::EvLog* Log() {
  if (ev_base::EvLog* scene = TslSceneMgr::GetSceneLog()) return scene;
  if (g_pEvBase) return g_pEvBase->GetRootLog();
  return nullptr;
}

}  // namespace tsl

void TslSceneLink::Unlink() {
  if (!m_pList) return;
  m_pPrev->m_pNext = m_pNext;
  m_pNext->m_pPrev = m_pPrev;
  m_pNext = m_pPrev = nullptr;
  m_pList = nullptr;
}

// ---- TslScene -----------------------------------------------------------------

TslScene::TslScene()
    : m_dwVersion(0),
      m_pOwner(nullptr),
      m_pBlockMaps(nullptr),
      m_iWidth(0),
      m_iHeight(0),
      m_iBlockCount(0),
      m_iOriginX(0),
      m_iOriginY(0) {
  m_szName[0] = 0;
  m_szFileName[0] = 0;
  m_link.m_pScene = this;
}

TslScene::~TslScene() {
  if (m_pBlockMaps) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("File: '%s' Line: %d \nAssert: %s\n", __FILE__, __LINE__, "m_pBlockMaps==NULL");
    FreeBlockMaps();
  }
  m_pathFind.FreeNodes();
  m_strDir.clear();
  m_link.Unlink();
}

bool TslScene::Create(uintptr_t parameter) {
  (void)parameter;
  return false;
}
void TslScene::OnBlockAttached(TslBlock* block) { (void)block; }
void TslScene::OnBlockDetached(TslBlock* block) { (void)block; }
bool TslScene::OnInit() { return true; }
void TslScene::OnClose() {}
TslSceneDoc* TslScene::CreateDoc() { return new TslSceneDoc(this); }
void TslScene::ReservedHook() {}
void TslScene::OnLoaded() {}

TslBlock* TslScene::CreateBlock(TslBlockMap* map) {
  TslBlock* block = new TslBlock();
  if (!block->Attach(this, map)) {
    delete block;
    return nullptr;
  }
  return block;
}

bool TslScene::Init(TslSceneMgr* owner) {
  m_pOwner = owner;
  m_pathFind.AllocNodes();
  m_pathFind.SetScene(this);
  return OnInit();
}

void TslScene::Close() {
  m_pathFind.FreeNodes();
  FreeBlockMaps();
  m_iWidth = m_iHeight = 0;
  OnClose();
}

void TslScene::FreeBlockMaps() {
  if (!m_pBlockMaps) return;
  // Every record unloads its block while the whole grid still stands: the
  // scene's hook may look at the other records.
  for (int32_t i = 0; i < m_iWidth * m_iHeight; ++i) m_pBlockMaps[i].UnloadBlock();
  delete[] m_pBlockMaps;
  m_pBlockMaps = nullptr;
}

bool TslScene::AllocBlockMaps(int32_t width, int32_t height, int32_t originX, int32_t originY) {
  // A grid wider than the 8-bit block ids can number is no grid a file holds.
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || originX < -1024 ||
      originX > 1024 || originY < -1024 || originY > 1024) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslScene::AllocBlockMaps: bad grid %d x %d, origin (%d, %d)\n", width, height,
                 originX, originY);
    return false;
  }
  FreeBlockMaps();
  m_pBlockMaps = new TslBlockMap[static_cast<size_t>(width) * height];
  m_iWidth = width;
  m_iHeight = height;
  m_iOriginX = originX;
  m_iOriginY = originY;
  for (int32_t row = 0; row < height; ++row)
    for (int32_t col = 0; col < width; ++col) {
      TslBlockMap& map = m_pBlockMaps[col + row * width];
      map.m_pScene = this;
      map.m_iColumn = col;
      map.m_iRow = row;
    }
  return true;
}

bool TslScene::Load(const char* path, bool loadBlocksA, bool loadBlocksB) {
  TslSceneDoc* doc = CreateDoc();
  if (!doc) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslScene::Load: no scene document for [%s]\n", path ? path : "");
    return false;
  }
  const bool ok = doc->LoadSceneFile(path, loadBlocksA, loadBlocksB);
  delete doc;
  return ok;
}

bool TslScene::Save(const char* path) {
  TslSceneDoc* doc = CreateDoc();
  if (!doc) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslScene::Save: no scene document for [%s]\n", path ? path : "");
    return false;
  }
  const bool ok = doc->SaveSceneFile(path);
  delete doc;
  return ok;
}

void TslScene::SetFileName(const char* path) {
  char oldName[NAME_SIZE];
  std::memcpy(oldName, m_szName, NAME_SIZE);
  char drive[256], dir[256], fname[256], ext[256];
  EvSplitPath(path ? path : "", drive, sizeof drive, dir, sizeof dir, fname, sizeof fname, ext,
              sizeof ext);
  m_strDir = std::string(drive) + dir;
  EV_ASSERT(strlen(fname)<9);
  for (char* c = fname; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  std::strcpy(m_szName, fname);
  std::string full = std::string(fname) + "." + (ext[0] == '.' ? ext + 1 : ext);
  {
    const char* fname = full.c_str();
    EV_ASSERT(ev_strlen(fname)<20);
    std::strcpy(m_szFileName, fname);
  }
  if (std::strcmp(oldName, m_szName) == 0 || !m_pBlockMaps) return;
  const size_t oldLen = std::strlen(oldName);
  for (int32_t i = 0; i < m_iWidth * m_iHeight; ++i) {
    TslBlockMap& map = m_pBlockMaps[i];
    if (map.m_id == 0) continue;
    const size_t have = std::strlen(map.m_szFileName);
    std::string renamed = std::string(m_szName) + (have > oldLen ? map.m_szFileName + oldLen : "");
    map.SetFileName(renamed.c_str());
    if (map.m_pBlock) map.m_pBlock->SetModified(true);
  }
}

// ---- conversions --------------------------------------------------------------

void TslScene::WorldToTile(float x, float y, int32_t& tx, int32_t& ty) const {
  tx = ClampToInt(int64_t(tsl::TruncSat((x + m_iOriginX * 5120.0f) / 20.0f)) - m_iOriginX * 256);
  ty = ClampToInt(int64_t(tsl::TruncSat((y + m_iOriginY * 5120.0f) / 20.0f)) - m_iOriginY * 256);
}

// The grid's tile counts in 64 bits: a tile named from outside (a script, a
// message) may lie anywhere in the int range.
void TslScene::TileToWorld(int32_t tx, int32_t ty, float& x, float& y) const {
  x = (float(int64_t(tx) + int64_t(m_iOriginX) * 256) + 0.5f) * 20.0f - m_iOriginX * 5120.0f;
  y = (float(int64_t(ty) + int64_t(m_iOriginY) * 256) + 0.5f) * 20.0f - m_iOriginY * 5120.0f;
}

void TslScene::WorldToTerrainTile(float x, float y, int32_t& tx, int32_t& ty) const {
  tx = ClampToInt(int64_t(tsl::TruncSat((x + m_iOriginX * 5120.0f) / 40.0f)) - m_iOriginX * 128);
  ty = ClampToInt(int64_t(tsl::TruncSat((y + m_iOriginY * 5120.0f) / 40.0f)) - m_iOriginY * 128);
}

void TslScene::TerrainTileToWorld(int32_t tx, int32_t ty, float& x, float& y) const {
  x = (float(int64_t(tx) + int64_t(m_iOriginX) * 128) + 0.5f) * 40.0f - m_iOriginX * 5120.0f;
  y = (float(int64_t(ty) + int64_t(m_iOriginY) * 128) + 0.5f) * 40.0f - m_iOriginY * 5120.0f;
}

void TslScene::WorldToBlock(float x, float y, int32_t& column, int32_t& row) const {
  column = tsl::TruncSat((x + m_iOriginX * 5120.0f) / 5120.0f);
  row = tsl::TruncSat((y + m_iOriginY * 5120.0f) / 5120.0f);
  if (column > m_iWidth - 1) column = m_iWidth - 1;
  if (column < 0) column = 0;
  if (row > m_iHeight - 1) row = m_iHeight - 1;
  if (row < 0) row = 0;
}

void TslScene::AddTileOrigin(int32_t& tx, int32_t& ty) const {
  tx += m_iOriginX * 256;
  ty += m_iOriginY * 256;
}
void TslScene::SubTileOrigin(int32_t& tx, int32_t& ty) const {
  tx -= m_iOriginX * 256;
  ty -= m_iOriginY * 256;
}
void TslScene::AddTerrainOrigin(int32_t& tx, int32_t& ty) const {
  tx += m_iOriginX * 128;
  ty += m_iOriginY * 128;
}
void TslScene::SubTerrainOrigin(int32_t& tx, int32_t& ty) const {
  tx -= m_iOriginX * 128;
  ty -= m_iOriginY * 128;
}
void TslScene::AddWorldOrigin(float& x, float& y) const {
  x += m_iOriginX * 5120.0f;
  y += m_iOriginY * 5120.0f;
}
void TslScene::SubWorldOrigin(float& x, float& y) const {
  x -= m_iOriginX * 5120.0f;
  y -= m_iOriginY * 5120.0f;
}

// ---- block maps ---------------------------------------------------------------

TslBlockMap* TslScene::GetBlockMapRaw(int32_t column, int32_t row) const {
  if (!m_pBlockMaps || column < 0 || row < 0 || column >= m_iWidth || row >= m_iHeight)
    return nullptr;
  return &m_pBlockMaps[column + row * m_iWidth];
}

TslBlockMap* TslScene::GetBlockMap(int32_t column, int32_t row) const {
  return GetBlockMapRaw(ClampToInt(int64_t(column) + m_iOriginX),
                        ClampToInt(int64_t(row) + m_iOriginY));
}

TslBlock* TslScene::GetBlock(int32_t column, int32_t row) const {
  TslBlockMap* map = GetBlockMap(column, row);
  return map ? map->m_pBlock : nullptr;
}

TslBlock* TslScene::GetBlockRaw(int32_t column, int32_t row) const {
  TslBlockMap* map = GetBlockMapRaw(column, row);
  return map ? map->m_pBlock : nullptr;
}

TslBlock* TslScene::GetBlockTiles(int32_t tx, int32_t ty, int32_t* column, int32_t* row) const {
  const int64_t gx = int64_t(tx) + int64_t(m_iOriginX) * 128;
  const int64_t gy = int64_t(ty) + int64_t(m_iOriginY) * 128;
  if (gx < 0 || gy < 0) return nullptr;
  const int64_t c = gx / 128, r = gy / 128;
  if (c >= m_iWidth || r >= m_iHeight) return nullptr;
  TslBlock* block = GetBlockRaw(int32_t(c), int32_t(r));
  if (!block) return nullptr;
  if (column) *column = int32_t(c);
  if (row) *row = int32_t(r);
  return block;
}

TslBlockMap* TslScene::FindBlockMapById(uint8_t id) const {
  if (id == 0 || !m_pBlockMaps) return nullptr;
  for (int32_t i = 0; i < m_iWidth * m_iHeight; ++i)
    if (m_pBlockMaps[i].m_id == id) return &m_pBlockMaps[i];
  return nullptr;
}

TslBlockMap* TslScene::FindBlockMapByObjectId(uint32_t objectId) const {
  return FindBlockMapById(static_cast<uint8_t>(objectId >> 24));
}

uint8_t TslScene::NewBlockMapId() const {
  bool used[256] = {};
  for (int32_t i = 0; m_pBlockMaps && i < m_iWidth * m_iHeight; ++i) used[m_pBlockMaps[i].m_id] = true;
  for (int id = 1; id <= BLOCK_MAP_IDS; ++id)
    if (!used[id]) return static_cast<uint8_t>(id);
  return 0;
}

bool TslScene::QueryBlockAtTile(int32_t tx, int32_t ty) const {
  const int64_t gx = int64_t(tx) + int64_t(m_iOriginX) * 256;
  const int64_t gy = int64_t(ty) + int64_t(m_iOriginY) * 256;
  if (gx < 0 || gy < 0 || gx / 256 >= m_iWidth || gy / 256 >= m_iHeight) return true;
  TslBlock* block = GetBlockRaw(int32_t(gx / 256), int32_t(gy / 256));
  if (!block) return false;
  block->SetModified(true);
  return false;
}

// ---- walk grid ----------------------------------------------------------------

uint8_t* TslScene::FindTileAttr(int32_t tx, int32_t ty) const {
  const int64_t gx = int64_t(tx) + int64_t(m_iOriginX) * 256;
  const int64_t gy = int64_t(ty) + int64_t(m_iOriginY) * 256;
  if (gx < 0 || gy < 0) return nullptr;
  const int64_t column = gx / 256, row = gy / 256;
  if (column >= m_iWidth || row >= m_iHeight || !m_pBlockMaps) return nullptr;
  TslBlock* block = m_pBlockMaps[column + row * m_iWidth].m_pBlock;
  if (!block) return nullptr;
  return block->TileAttr(int32_t(gx % 256), int32_t(gy % 256));
}

uint8_t* TslScene::GetTileAttr(int32_t tx, int32_t ty) const {
  uint8_t* attr = FindTileAttr(tx, ty);
  if (attr) return attr;
  g_zeroAttr = 0;
  return &g_zeroAttr;
}

uint8_t* TslScene::FindTileAttrAt(float x, float y) const {
  int32_t tx, ty;
  WorldToTile(x, y, tx, ty);
  return FindTileAttr(tx, ty);
}

uint8_t* TslScene::GetTileAttrAt(float x, float y) const {
  int32_t tx, ty;
  WorldToTile(x, y, tx, ty);
  return GetTileAttr(tx, ty);
}

bool TslScene::IsFarOutside(int32_t tx, int32_t ty, const char* what) {
  if (tx >= -MAX_TILE_COORD && tx <= MAX_TILE_COORD && ty >= -MAX_TILE_COORD &&
      ty <= MAX_TILE_COORD)
    return false;
  if (ev_base::EvLog* log = tsl::Log())
    log->Warn("TslScene::%s: tile (%d, %d) lies far outside any grid\n", what, tx, ty);
  return true;
}

bool TslScene::IsPassable(float x, float y, uint8_t mask) const {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslScene::IsPassable: position is not a number\n");
    return false;
  }
  int32_t tx, ty;
  WorldToTile(x, y, tx, ty);
  return IsTilePassable(tx, ty, mask);
}

bool TslScene::IsTilePassable(int32_t tx, int32_t ty, uint8_t mask) const {
  if (IsFarOutside(tx, ty, "IsTilePassable")) return false;
  const uint8_t a = *GetTileAttr(tx, ty);
  return !((a & mask & tsl::ATTR_OBSTACLE) != 0 && (a & tsl::ATTR_FORCE_PASS) == 0);
}

bool TslScene::IsLineClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t mask,
                           bool excludeEnd) const {
  if (IsFarOutside(x0, y0, "IsLineClear") || IsFarOutside(x1, y1, "IsLineClear")) return false;
  // Whether the tile stops the line; the start never does, the end not when excluded.
  auto stops = [&](int32_t x, int32_t y, bool startExempt) {
    if (startExempt && x == x0 && y == y0) return false;
    if (excludeEnd && x == x1 && y == y1) return false;
    return (*GetTileAttr(x, y) & mask) != 0;
  };
  // The grid's tiles; every other one reads 0.
  const int64_t left = -int64_t(m_iOriginX) * tsl::BLOCK_TILES, bottom = -int64_t(m_iOriginY) * tsl::BLOCK_TILES;
  const tsl::TileBox grid{left, bottom, left + int64_t(m_iWidth) * tsl::BLOCK_TILES - 1,
                          bottom + int64_t(m_iHeight) * tsl::BLOCK_TILES - 1};
  return tsl::WalkLineClear(x0, y0, x1, y1, grid, stops);
}

// ---- TslSceneMgr --------------------------------------------------------------

TslSceneMgr::TslSceneMgr() {
  std::strcpy(m_szName, "Tessaline");
  m_scenes.m_pList = &m_scenes;
  m_scenes.m_pNext = m_scenes.m_pPrev = &m_scenes;
}

TslSceneMgr::~TslSceneMgr() {
  // The scenes are left as they are; only the list lets go of them.
  TslSceneLink* node = m_scenes.m_pNext;
  while (node != &m_scenes) {
    TslSceneLink* next = node->m_pNext;
    node->m_pList = nullptr;
    node->m_pNext = node->m_pPrev = nullptr;
    node = next;
  }
  m_scenes.m_pNext = m_scenes.m_pPrev = &m_scenes;
}

bool TslSceneMgr::Init(ev_base::EvIni& ini) {
  (void)ini;
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  ev_base::SmartPtr<ev_base::EvLog> log;
  if (root) log = root->GetChild("Scene");
  g_sceneLog = log;
  return true;
}

void TslSceneMgr::Shutdown() {
  if (m_scenes.m_pNext != &m_scenes) {
    if (ev_base::EvLog* log = tsl::Log()) {
      log->Error("尚有以下场景未被删除，请检查\n");
      for (TslScene* s = FirstScene(); s; s = NextScene(s)) log->Error("  -> %s\n", s->GetFileName());
    }
  }
  g_sceneLog.Reset(nullptr);
}

void TslSceneMgr::Tick(int elapsedMs) { (void)elapsedMs; }

TslScene* TslSceneMgr::CreateSceneObject() { return new (std::nothrow) TslScene(); }

void TslSceneMgr::Append(TslScene* scene) {
  TslSceneLink& node = scene->m_link;
  node.m_pList = &m_scenes;
  node.m_pPrev = m_scenes.m_pPrev;
  node.m_pNext = &m_scenes;
  m_scenes.m_pPrev->m_pNext = &node;
  m_scenes.m_pPrev = &node;
}

TslScene* TslSceneMgr::CreateScene(uintptr_t parameter) {
  TslScene* scene = CreateSceneObject();
  if (!scene) return nullptr;
  Append(scene);
  scene->Init(this);
  if (scene->Create(parameter)) return scene;
  scene->m_link.Unlink();
  scene->Close();
  delete scene;
  return nullptr;
}

TslScene* TslSceneMgr::LoadScene(const char* path, bool loadBlocksA, bool loadBlocksB) {
  TslScene* scene = CreateSceneObject();
  if (!scene) return nullptr;
  Append(scene);
  scene->Init(this);
  if (scene->Load(path, loadBlocksA, loadBlocksB)) return scene;
  scene->m_link.Unlink();
  scene->Close();
  delete scene;
  return nullptr;
}

void TslSceneMgr::DestroyScene(TslScene* scene) {
  if (!scene) return;
  scene->m_link.Unlink();
  scene->Close();
  delete scene;
}

ev_base::EvLog* TslSceneMgr::GetSceneLog() { return g_sceneLog.Get(); }

TslScene* TslSceneMgr::FirstScene() const {
  return m_scenes.m_pNext != &m_scenes ? m_scenes.m_pNext->m_pScene : nullptr;
}

TslScene* TslSceneMgr::NextScene(const TslScene* scene) const {
  if (!scene || scene->m_link.m_pList != &m_scenes) return nullptr;
  TslSceneLink* next = scene->m_link.m_pNext;
  return next != &m_scenes ? next->m_pScene : nullptr;
}

int TslSceneMgr::CountScenes() const {
  int n = 0;
  for (TslScene* s = FirstScene(); s; s = NextScene(s)) ++n;
  return n;
}
