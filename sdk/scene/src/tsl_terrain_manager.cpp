#include "scene/tsl_terrain_manager.h"

#include "base/data/ev_archive.h"

TslTerrainTexture::TslTerrainTexture()
    : m_file("terrain\\terrain00.bmp"), m_value{-1, -1, -1, 0}, m_scale(20.0f),
      m_transform{0.02f, 0, 0, 0, 0.02f, 0, 0, 0, 1.0f} {}

TslWaterTexture::TslWaterTexture() {
  m_file = "water\\water01.bmp";
  m_value[0] = 0;
}

TslTerrainManager::TslTerrainManager() { m_head.m_file.clear(); }

TslTerrainManager::~TslTerrainManager() {
  TslTerrainTexture* r = m_head.m_pNext;
  while (r) {
    TslTerrainTexture* next = r->m_pNext;
    delete r;
    r = next;
  }
}

TslTerrainTexture* TslTerrainManager::AddTexture() {
  TslTerrainTexture* record = new TslTerrainTexture();
  record->m_id = m_nextId++;
  TslTerrainTexture* last = &m_head;
  while (last->m_pNext) last = last->m_pNext;
  last->m_pNext = record;
  return record;
}

bool TslTerrainManager::RemoveTexture(uint32_t id) {
  for (TslTerrainTexture* prev = &m_head; prev->m_pNext; prev = prev->m_pNext) {
    TslTerrainTexture* r = prev->m_pNext;
    if (r->m_id != id) continue;
    prev->m_pNext = r->m_pNext;
    if (m_pCursor == r) m_pCursor = r->m_pNext;
    delete r;
    return true;
  }
  return false;
}

TslTerrainTexture* TslTerrainManager::FindTexture(uint32_t id) const {
  for (TslTerrainTexture* r = m_head.m_pNext; r; r = r->m_pNext)
    if (r->m_id == id) return r;
  return nullptr;
}

TslTerrainTexture* TslTerrainManager::Next() {
  TslTerrainTexture* r = m_pCursor;
  if (r) m_pCursor = r->m_pNext;
  return r;
}

int32_t TslTerrainManager::CountTextures() const {
  int32_t n = 0;
  for (TslTerrainTexture* r = m_head.m_pNext; r; r = r->m_pNext) ++n;
  return n;
}

TslTerrainTexture* TslTerrainManager::TextureAt(int32_t index) const {
  if (index < 0) return nullptr;
  TslTerrainTexture* r = m_head.m_pNext;
  while (r && index-- > 0) r = r->m_pNext;
  return r;
}

std::string TslTerrainManager::GetTexturePath(const TslTerrainTexture* record) {
  return std::string(TEXTURE_DIR) + record->m_file;
}

std::string TslTerrainManager::GetSecondTexturePath(const TslTerrainTexture* record) {
  return std::string(TEXTURE_DIR) + record->m_file2;
}

namespace {
void SerializeShared(ev_base::EvArchive& ar, TslTerrainTexture* r) {
  ev_base::EvArchive::SerializeStdString(ar, r->m_name);
  ev_base::EvArchive::SerializeStdString(ar, r->m_file);
  ev_base::EvArchive::SerializeStdString(ar, r->m_file2);
  ar.Serialize(r->m_value, 16);
  ar.Serialize(&r->m_scale, 4);
  ar.Serialize(r->m_transform, 36);
}
}  // namespace

bool TslTerrainManager::SerializeBody(ev_base::EvArchive& ar, TslTerrainTexture* record) {
  ar.Serialize(&record->m_id, 4);
  SerializeShared(ar, record);
  return ar.Error() == 0;
}

bool TslTerrainManager::SerializeWaterBody(ev_base::EvArchive& ar, TslWaterTexture* record, int version) {
  SerializeShared(ar, record);
  if (version > 1) ar.Serialize(&record->m_alpha, 1);
  if (version >= 4) ar.Serialize(record->m_extra, 8);
  return ar.Error() == 0;
}

bool TslTerrainManager::Serialize(ev_base::EvArchive& ar) {
  uint8_t version = VERSION;
  ar.Serialize(&version, 1);
  if (ar.IsLoading()) {
    m_nextId = 1;
    uint32_t count = 0;
    ar.Serialize(&count, 4);
    // Each record takes at least 68 bytes, so a wild count ends at the
    // archive's end instead of filling memory.
    for (uint32_t i = 0; i < count && !ar.Error(); ++i)
      if (!SerializeBody(ar, AddTexture())) break;
  } else {
    uint32_t count = static_cast<uint32_t>(CountTextures());
    ar.Serialize(&count, 4);
    for (TslTerrainTexture* r = m_head.m_pNext; r; r = r->m_pNext) SerializeBody(ar, r);
  }
  ar.Serialize(&m_nextId, 4);
  return ar.Error() == 0;
}
