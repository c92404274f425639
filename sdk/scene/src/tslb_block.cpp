#include "scene/tslb_block.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "base/core/ev_clock.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "scene/tslb_scene.h"

// ---- byte-run encoding ---------------------------------------------------------

namespace tsl_rle {

namespace {
// Units are compared as whole words where they have a word's size: the
// encoder compares every unit with its neighbours, and a library call per
// byte is most of its time.
bool Same(const uint8_t* a, const uint8_t* b, int size) {
  switch (size) {
    case 1:
      return *a == *b;
    case 2: {
      uint16_t x, y;
      std::memcpy(&x, a, 2);
      std::memcpy(&y, b, 2);
      return x == y;
    }
    case 8: {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      return x == y;
    }
    default:
      return std::memcmp(a, b, size) == 0;
  }
}
bool ThreeEqual(const uint8_t* u, int i, int size) {
  return Same(u + i * size, u + (i + 1) * size, size) && Same(u + i * size, u + (i + 2) * size, size);
}
}  // namespace

void Encode(const uint8_t* units, int count, int unitSize, std::vector<uint8_t>& out) {
  out.clear();
  int i = 0;
  while (i < count) {
    if (count - i >= 3 && ThreeEqual(units, i, unitSize)) {
      int n = 3;
      while (i + n < count && n < 128 && Same(units + (i + n) * unitSize, units + i * unitSize, unitSize)) ++n;
      out.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
      out.insert(out.end(), units + i * unitSize, units + (i + 1) * unitSize);
      i += n;
      continue;
    }
    const int start = i;
    int n = 0;
    while (i < count && n < 128) {
      if (n > 0 && count - i >= 3 && ThreeEqual(units, i, unitSize)) break;
      ++i;
      ++n;
    }
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), units + start * unitSize, units + i * unitSize);
  }
}

bool Decode(const uint8_t* stream, int byteCount, int unitSize, uint8_t* units, int count) {
  int pos = 0, done = 0;
  while (pos < byteCount) {
    const uint8_t c = stream[pos++];
    if (c & 0x80) {
      const int n = (c & 0x7F) + 1;
      if (pos + unitSize > byteCount || done + n > count) return false;
      for (int k = 0; k < n; ++k) std::memcpy(units + (done + k) * unitSize, stream + pos, unitSize);
      pos += unitSize;
      done += n;
    } else {
      const int n = c + 1;
      if (pos + n * unitSize > byteCount || done + n > count) return false;
      std::memcpy(units + done * unitSize, stream + pos, n * unitSize);
      pos += n * unitSize;
      done += n;
    }
  }
  return done == count;
}

int MaxEncodedSize(int count, int unitSize) { return count * (unitSize + 1); }

bool Serialize(ev_base::EvArchive& ar, uint8_t* units, int count, int unitSize) {
  if (ar.IsStoring()) {
    std::vector<uint8_t> stream;
    Encode(units, count, unitSize, stream);
    uint32_t size = static_cast<uint32_t>(stream.size());
    ar.Serialize(&size, 4);
    if (size) ar.Serialize(stream.data(), static_cast<int>(size));
    return ar.Error() == 0;
  }
  uint32_t size = 0;
  if (ar.Serialize(&size, 4) != 4 || ar.Error()) return false;
  if (size > static_cast<uint32_t>(MaxEncodedSize(count, unitSize))) return false;
  std::vector<uint8_t> stream(size);
  if (size && ar.Serialize(stream.data(), static_cast<int>(size)) != static_cast<int>(size)) return false;
  return Decode(stream.data(), static_cast<int>(size), unitSize, units, count);
}

}  // namespace tsl_rle

// ---- TslBlockMap ---------------------------------------------------------------

TslBlockMap::TslBlockMap()
    : m_pScene(nullptr),
      m_pBlock(nullptr),
      m_dwLoadTime(0),
      m_id(0),
      m_iColumn(0),
      m_iRow(0),
      m_dwReserved(0) {
  std::snprintf(m_szName, NAME_SIZE, "%s", "未命名");
  m_szFileName[0] = 0;
}

TslBlockMap::~TslBlockMap() { UnloadBlock(); }

void TslBlockMap::SetName(const char* text) { EvCopyCut(m_szName, NAME_SIZE, text); }

void TslBlockMap::SetFileName(const char* text) { EvCopyCut(m_szFileName, NAME_SIZE, text); }

bool TslBlockMap::IsBlockLoaded() const { return m_pBlock && m_pBlock->IsLoaded(); }

bool TslBlockMap::UnloadBlock() {
  if (m_pBlock) {
    m_pBlock->Detach();
    delete m_pBlock;
    m_pBlock = nullptr;
  }
  return false;
}

void TslBlockMap::MakePath(char* out, int size) const {
  std::snprintf(out, size, "%s%s", m_pScene ? m_pScene->GetPath() : "", m_szFileName);
}

bool TslBlockMap::LoadBlockMap(bool walk, bool terrain, bool extra, bool detail) {
  if (m_id == 0 || !m_pScene) return false;
  m_dwLoadTime = static_cast<uint32_t>(EvGetTime());
  if (!m_pBlock) {
    m_pBlock = m_pScene->CreateBlock(this);
    if (!m_pBlock) return false;
    m_pBlock->SetCoordinates(m_iColumn - m_pScene->GetOriginX(), m_iRow - m_pScene->GetOriginY());
  }
  char path[260];
  MakePath(path, sizeof path);
  TslBlockDoc* doc = m_pBlock->CreateDoc();
  const bool ok = doc->LoadBlockFile(path, walk, terrain, extra, detail);
  if (!ok)
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockMap::LoadBlockMap: Load map block [%s] error!\n", path);
  delete doc;
  return ok;
}

bool TslBlockMap::SaveBlockMap() {
  if (m_id == 0 || !m_pBlock) return false;
  char path[260];
  MakePath(path, sizeof path);
  TslBlockDoc* doc = m_pBlock->CreateDoc();
  const bool ok = doc->SaveBlockFile(path);
  if (!ok)
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockMap::SaveBlockMap: Save map block [%s] error!\n", path);
  delete doc;
  return ok;
}

// ---- TslBlock ------------------------------------------------------------------

TslBlock::TslBlock()
    : m_bPrepared(0),
      m_bWalkPresent(0),
      m_bTerrainPresent(0),
      m_bDetailPresent(0),
      m_bExtraPresent(0),
      m_pScene(nullptr),
      m_pMap(nullptr),
      m_fOriginX(0),
      m_fOriginY(0),
      m_iColumn(0),
      m_iRow(0),
      m_iTileOriginX(0),
      m_iTileOriginY(0) {
  std::memset(m_walk, 0, sizeof m_walk);
}

TslBlock::~TslBlock() noexcept(false) { EV_ASSERT(m_pScene==NULL); }

TslBlockDoc* TslBlock::CreateDoc() { return new TslBlockDoc(this); }

void TslBlock::Prepare(bool flag) {
  (void)flag;
  m_bPrepared = 1;
}

void TslBlock::Reset() {
  m_bWalkPresent = 1;
  m_bPrepared = 0;
}

void TslBlock::Build(bool relight, bool rebound) {
  (void)relight;
  (void)rebound;
}

bool TslBlock::Attach(TslScene* scene, TslBlockMap* map) {
  m_pScene = scene;
  m_pMap = map;
  if (!OnAttach()) {
    // Not registered anywhere: detached again, so that it can be deleted.
    m_pScene = nullptr;
    m_pMap = nullptr;
    return false;
  }
  if (scene) scene->OnBlockAttached(this);
  return true;
}

void TslBlock::Detach() {
  if (m_pScene) m_pScene->OnBlockDetached(this);
  OnDetach();
  m_pScene = nullptr;
  m_pMap = nullptr;
}

void TslBlock::SetCoordinates(int32_t column, int32_t row) {
  m_iColumn = column;
  m_iRow = row;
  m_iTileOriginX = column * 128;
  m_iTileOriginY = row * 128;
  m_fOriginX = column * 5120.0f;
  m_fOriginY = row * 5120.0f;
}

bool TslBlock::CreateNew(bool flag, int32_t column, int32_t row) {
  SetCoordinates(column, row);
  Reset();
  Prepare(flag);
  Build(true, true);
  SetModified(true);
  return true;
}

// ---- TslBlockDoc ---------------------------------------------------------------

bool TslBlockDoc::BeginChunk(ev_base::EvArchive& ar, uint16_t id, Chunk& chunk) {
  if (ar.IsStoring()) {
    chunk.id = id;
    ar.Serialize(&chunk.id, 2);
    chunk.sizeAt = ar.Tell();
    chunk.size = 0;
    ar.Serialize(&chunk.size, 4);
    chunk.bodyAt = ar.Tell();
    return ar.Error() == 0;
  }
  if (ar.Serialize(&chunk.id, 2) != 2 || ar.Serialize(&chunk.size, 4) != 4 || ar.Error()) return false;
  if (chunk.id != id) return false;
  chunk.bodyAt = ar.Tell();
  const int length = ar.Length();
  // A chunk that claims more than the file holds is cut short.
  if (length >= 0 && static_cast<int64_t>(chunk.bodyAt) + chunk.size > length) return false;
  return true;
}

bool TslBlockDoc::EndChunk(ev_base::EvArchive& ar, Chunk& chunk) {
  if (ar.IsStoring()) {
    const int end = ar.Tell();
    chunk.size = static_cast<uint32_t>(end - chunk.bodyAt);
    ar.Seek(chunk.sizeAt, 0);
    ar.Serialize(&chunk.size, 4);
    ar.Seek(end, 0);
    return ar.Error() == 0;
  }
  return SkipChunk(ar, chunk);
}

bool TslBlockDoc::SkipChunk(ev_base::EvArchive& ar, const Chunk& chunk) {
  if (ar.Error()) return false;
  ar.Seek(static_cast<int>(chunk.bodyAt + chunk.size), 0);
  return ar.Error() == 0;
}

void TslBlockDoc::OnLoaded(bool walk, bool terrain, bool extra, bool detail) {
  (void)walk;
  (void)terrain;
  (void)extra;
  (void)detail;
}

bool TslBlockDoc::SerializeBlb(ev_base::EvArchive& ar) {
  uint32_t magic = BLB_MAGIC, version = VERSION;
  ar.Serialize(&magic, 4);
  ar.Serialize(&version, 4);
  if (ar.Error() || magic != BLB_MAGIC) return false;
  Chunk reserved;
  if (!BeginChunk(ar, CHUNK_BLB_RESERVED, reserved) || !EndChunk(ar, reserved)) return false;
  Chunk walk;
  if (!BeginChunk(ar, CHUNK_BLB_WALK, walk)) return false;
  if (ar.IsStoring()) {
    if (!tsl_rle::Serialize(ar, m_pBlock->GetWalkGrid(), TslBlock::GRID_BYTES, 1)) return false;
  } else {
    // Read into a scratch grid so that a bad file leaves the block as it was.
    std::vector<uint8_t> grid(TslBlock::GRID_BYTES);
    if (version <= 259) {
      if (ar.Serialize(grid.data(), TslBlock::GRID_BYTES) != TslBlock::GRID_BYTES) return false;
    } else if (!tsl_rle::Serialize(ar, grid.data(), TslBlock::GRID_BYTES, 1)) {
      return false;
    }
    std::memcpy(m_pBlock->GetWalkGrid(), grid.data(), TslBlock::GRID_BYTES);
  }
  if (!EndChunk(ar, walk)) return false;
  uint32_t tail = BLB_MAGIC;
  ar.Serialize(&tail, 4);  // read but not compared
  if (ar.Error()) return false;
  if (ar.IsLoading()) m_pBlock->m_bWalkPresent = 1;
  return true;
}

bool TslBlockDoc::SerializeBlc(ev_base::EvArchive& ar, bool terrain, bool detail) {
  (void)ar;
  (void)terrain;
  (void)detail;
  return true;
}

bool TslBlockDoc::SerializeBle(ev_base::EvArchive& ar) {
  (void)ar;
  return true;
}

namespace {

ev_base::EvArchive* OpenForRead(const std::string& file) {
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenRead(file.c_str(), ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!ar)
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockDoc::LoadBlockFile: 打开场景块[%s]失败.\n", file.c_str());
  return ar;
}

bool CloseRead(ev_base::EvArchive* ar, bool ok, const std::string& file) {
  EvGetBase()->GetFileSystem()->CloseArchive(ar);
  if (!ok)
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockDoc::LoadBlockFile: 读取场景块[%s]失败.\n", file.c_str());
  return ok;
}

}  // namespace

bool TslBlockDoc::LoadBlockFile(const char* path, bool walk, bool terrain, bool extra, bool detail) {
  TslBlock* block = m_pBlock;
  if (!block->m_bPrepared) block->Prepare(false);
  const std::string base = path ? path : "";
  if (walk && !block->m_bWalkPresent) {
    const std::string file = base + ".blb";
    ev_base::EvArchive* ar = OpenForRead(file);
    if (!ar) return false;
    TslCheckedArchive checked(ar);
    if (!CloseRead(ar, SerializeBlb(checked), file)) return false;
  }
  if ((terrain && !block->m_bTerrainPresent) || (detail && !block->m_bDetailPresent)) {
    if (detail) terrain = true;
    const std::string file = base + ".blc";
    ev_base::EvArchive* ar = OpenForRead(file);
    if (!ar) return false;
    TslCheckedArchive checked(ar);
    if (!CloseRead(ar, SerializeBlc(checked, terrain, detail), file)) return false;
    block->m_bTerrainPresent = terrain ? 1 : 0;
    block->m_bDetailPresent = detail ? 1 : 0;
  }
  if (extra && !block->m_bExtraPresent) {
    const std::string file = base + ".ble";
    ev_base::EvArchive* ar = OpenForRead(file);
    if (!ar) return false;
    TslCheckedArchive checked(ar);
    if (!CloseRead(ar, SerializeBle(checked), file)) return false;
  }
  OnLoaded(walk, terrain, extra, detail);
  block->SetModified(false);
  return true;
}

bool TslBlockDoc::SaveBlockFile(const char* path) {
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const std::string base = path ? path : "";
  for (int part = 0; part < 3; ++part) {
    static const char* const ext[3] = {".blb", ".blc", ".ble"};
    const std::string file = base + ext[part];
    ev_base::EvArchive* ar = files ? files->OpenWrite(0, file.c_str(), 0) : nullptr;
    if (!ar) {
      if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockDoc::SaveBlockFile: 保存场景块[%s]失败.\n", file.c_str());
      return false;
    }
    bool ok = part == 0 ? SerializeBlb(*ar) : part == 1 ? SerializeBlc(*ar, true, true) : SerializeBle(*ar);
    ok = ok && ar->Error() == 0;
    files->CloseArchive(ar);
    if (!ok) {
      if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockDoc::SaveBlockFile: 写入场景块[%s]失败.\n", file.c_str());
      return false;
    }
  }
  m_pBlock->SetModified(false);
  return true;
}
