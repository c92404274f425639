#include "scene/tsl_water_manager.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "graph/evg_device.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"

namespace {
// The u and v offsets are the last row's first two elements.
enum { U_OFFSET = 6, V_OFFSET = 7 };
}  // namespace

TslWaterManager::TslWaterManager() {
  for (Slot& s : m_slots) {
    s.desc.m_id = 0;
    s.texMatrix.SetIdentity();
  }
}

TslWaterManager::~TslWaterManager() = default;

TslWaterTexture* TslWaterManager::GetWater(uint8_t byID) {
  EV_ASSERT(byID>0 && byID<MAX_WATER);
  return &m_slots[byID].desc;
}

const TslWaterManager::Slot& TslWaterManager::GetSlot(uint8_t byID) const {
  EV_ASSERT(byID>0 && byID<MAX_WATER);
  return m_slots[byID];
}

bool TslWaterManager::IsInUse(uint8_t byID) const {
  return byID > 0 && byID < MAX_WATER && m_slots[byID].desc.m_id != 0;
}

TslWaterTexture* TslWaterManager::UseWater(uint8_t byID) {
  TslWaterTexture* w = GetWater(byID);
  w->m_id = byID;
  return w;
}

float TslWaterManager::GetSpeed(const TslWaterTexture* record, int axis) {
  float f;
  std::memcpy(&f, &record->m_extra[axis & 1], 4);
  return f;
}

void TslWaterManager::SetSpeed(TslWaterTexture* record, float u, float v) {
  std::memcpy(&record->m_extra[0], &u, 4);
  std::memcpy(&record->m_extra[1], &v, 4);
}

void TslWaterManager::BuildTextureMatrix(const float* t, EvMatrix4& out) {
  out.SetIdentity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.SetElement(r, c, t[3 * r + c]);
}

void TslWaterManager::Update(uint32_t elapsedMs) {
  if (elapsedMs == 0) return;
  const float ms = static_cast<float>(elapsedMs);
  for (int id = 1; id < MAX_WATER; ++id) {
    Slot& s = m_slots[id];
    if (s.desc.m_id == 0) continue;
    s.desc.m_transform[U_OFFSET] += GetSpeed(&s.desc, 0) * ms;
    s.desc.m_transform[V_OFFSET] += GetSpeed(&s.desc, 1) * ms;
    BuildTextureMatrix(s.desc.m_transform, s.texMatrix);
    for (int32_t k = 0; k < s.param.stageCount && k < ev_graph::EVG_MAX_TEXTURE_STAGES; ++k)
      s.param.stages[k].matrix = s.texMatrix;
  }
}

bool TslWaterManager::Serialize(ev_base::EvArchive& ar) {
  uint8_t version = VERSION;
  if (ar.IsStoring()) {
    ar.Serialize(&version, 1);
    uint32_t count = 0;
    for (int id = 1; id < MAX_WATER; ++id) count += m_slots[id].desc.m_id != 0;
    ar.Serialize(&count, 4);
    for (int id = 1; id < MAX_WATER; ++id) {
      if (m_slots[id].desc.m_id == 0) continue;
      uint8_t byID = static_cast<uint8_t>(id);
      ar.Serialize(&byID, 1);
      TslTerrainManager::SerializeWaterBody(ar, &m_slots[id].desc, version);
    }
    return ar.Error() == 0;
  }
  // Short reads count as errors, so a list cut short stops where it ends.
  TslCheckedArchive in(&ar);
  in.Serialize(&version, 1);
  uint32_t count = 0;
  in.Serialize(&count, 4);
  for (uint32_t i = 0; i < count && !in.Error(); ++i) {
    uint8_t byID = 0;
    in.Serialize(&byID, 1);
    if (in.Error()) break;
    if (byID == 0 || byID >= MAX_WATER) {
      // Stored by id, an id past the table would write outside it.
      if (ev_base::EvLog* log = tsl::Log())
        log->Error("TslWaterManager::Serialize: water id %u is out of range\n", unsigned(byID));
      return false;
    }
    // Read into a fresh record so a cut-short body leaves the slot as it was.
    TslWaterTexture record;
    if (!TslTerrainManager::SerializeWaterBody(in, &record, version)) break;
    Slot& s = m_slots[byID];
    s.desc = record;
    s.desc.m_id = byID;
    s.desc.m_pNext = nullptr;
    s.setup = 0;
    BuildTextureMatrix(s.desc.m_transform, s.texMatrix);
  }
  if (in.Error()) {
    if (ev_base::EvLog* log = tsl::Log()) log->Error("TslWaterManager::Serialize: the water list is cut short\n");
    return false;
  }
  return true;
}

TslWaterManager::Slot* TslWaterManager::SlotOf(const TslWaterTexture* record) {
  for (Slot& s : m_slots)
    if (&s.desc == record) return &s;
  return nullptr;
}

namespace {
// Blended drawing with the texture file modulated by the vertex colour in
// stage 0, under the transform.
void SetupFirstStage(const TslTerrainTexture* record, ev_graph::EvgDevice* device, ev_graph::EvRenderParam& p,
                     const EvMatrix4& matrix) {
  if (p.stageCount > 0) device->ReleaseRenderParamTextures(p);
  p = ev_graph::EvRenderParam();
  p.blend = 1;
  p.flag = 1;
  p.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  p.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  p.stageCount = 1;
  ev_graph::EvRenderStage& s0 = p.stages[0];
  s0.texture = device->CreateTexture(TslTerrainManager::GetTexturePath(record).c_str(), 0, true, 1, 0, true);
  s0.colorOp = ev_graph::EVGTOP_MODULATE;
  s0.colorArg1 = ev_graph::EVGTA_TEXTURE;
  s0.colorArg2 = ev_graph::EVGTA_DIFFUSE;
  s0.alphaOp = ev_graph::EVGTOP_SELECTARG1;
  s0.alphaArg1 = ev_graph::EVGTA_DIFFUSE;
  s0.transformOn = 1;
  s0.matrix = matrix;
}
}  // namespace

void TslTerrainManager::SetupRenderStates(const TslTerrainTexture* record, ev_graph::EvgDevice* device,
                                          ev_graph::EvRenderParam& p, EvMatrix4& textureMatrix) {
  if (!record || !device) return;
  TslWaterManager::BuildTextureMatrix(record->m_transform, textureMatrix);
  SetupFirstStage(record, device, p, textureMatrix);
  if (record->m_file2.empty()) return;
  ev_graph::EvRenderStage& s1 = p.stages[1];
  s1.texture = device->CreateTexture(GetSecondTexturePath(record).c_str(), 0, true, 1, 0, true);
  s1.colorOp = ev_graph::EVGTOP_MULTIPLYADD;
  s1.colorArg1 = ev_graph::EVGTA_SPECULAR;
  s1.colorArg2 = ev_graph::EVGTA_TEXTURE;
  s1.alphaOp = ev_graph::EVGTOP_SELECTARG1;
  s1.alphaArg1 = ev_graph::EVGTA_CURRENT;
  s1.alphaArg2 = ev_graph::EVGTA_CURRENT;
  s1.colorArg0 = ev_graph::EVGTA_DIFFUSE;
  s1.transformOn = 1;
  s1.matrix = textureMatrix;
  p.stageCount = 2;
}

void TslWaterManager::SetupRenderStates(TslWaterTexture* record, ev_graph::EvgDevice* device, bool force) {
  Slot* s = SlotOf(record);
  if (!s || !device) return;
  if (s->setup && !force) return;
  s->setup = 1;
  ev_graph::EvRenderParam& p = s->param;
  BuildTextureMatrix(record->m_transform, s->texMatrix);
  SetupFirstStage(record, device, p, s->texMatrix);

  // A second layer only when a second texture is named: a stage over no
  // texture would blend the water with nothing.
  if (!record->m_file2.empty()) {
    ev_graph::EvRenderStage& s1 = p.stages[1];
    s1.texture =
        device->CreateTexture(TslTerrainManager::GetSecondTexturePath(record).c_str(), 0, true, 1, 0, true);
    s1.colorOp = ev_graph::EVGTOP_BLENDDIFFUSEALPHA;
    s1.colorArg1 = ev_graph::EVGTA_TEMP;
    s1.colorArg2 = ev_graph::EVGTA_TEXTURE;
    s1.alphaOp = ev_graph::EVGTOP_SELECTARG2;
    s1.alphaArg1 = ev_graph::EVGTA_DIFFUSE;
    s1.alphaArg2 = ev_graph::EVGTA_CURRENT;
    s1.transformOn = 1;
    s1.matrix = s->texMatrix;
    p.stageCount = 2;
  }
}
