#include "actor/effect/ev_effect_projector.h"

#include "actor/effect/ev_eft_projector.h"
#include "ev_effect_io.h"

using ev_effect_io::Flag;
using ev_effect_io::Stream;
using ev_effect_io::TrackIo;
using ev_effect_io::Vec;

EV_OBJECT_IMPLEMENT(EV_EffectProjector, EV_Effect, 0, nullptr)

static_assert(sizeof(MaterialColours) == 18 * 4, "eighteen floats");
static_assert(sizeof(TextureTransform) == 9 * 4, "nine floats");

namespace {
// The floats of a key, in their order, for interpolation.
void Floats(SProjectorKey& k, float* out[30]) {
  float* c = &k.colours.opacity;
  for (int i = 0; i < 18; ++i) out[i] = c + i;
  float* t = k.transform.rotation;
  for (int i = 0; i < 9; ++i) out[18 + i] = t + i;
  for (int i = 0; i < 3; ++i) out[27 + i] = &k.tint[i];
}
}  // namespace

void SProjectorKey::Interpolate(SProjectorKey& out, const SProjectorKey& a, const SProjectorKey& b,
                                float f) {
  float* o[30];
  float* pa[30];
  float* pb[30];
  Floats(out, o);
  Floats(const_cast<SProjectorKey&>(a), pa);
  Floats(const_cast<SProjectorKey&>(b), pb);
  for (int i = 0; i < 30; ++i) *o[i] = *pa[i] + f * (*pb[i] - *pa[i]);
}

bool SProjectorKey::Transfer(ev_base::EvArchive& ar, SProjectorKey& key) {
  Stream io(ar);
  io.Bytes(&key.colours, static_cast<int>(sizeof key.colours));
  io.Marker();
  io.Value(key.reserved);
  io.Bytes(&key.transform, static_cast<int>(sizeof key.transform));
  io.Marker();
  for (float& t : key.tint) io.Value(t);
  io.Marker();
  return io.Ok();
}

EV_EffectProjector::EV_EffectProjector() {
  m_render.blendMode = 3;
  m_render.blendText = "Add";
}

bool EV_EffectProjector::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  io.Value(m_fov);
  io.Value(m_aspect);
  io.Value(m_near);
  io.Value(m_far);
  io.Text(m_link);
  Vec(io, m_offset);
  Vec(io, m_rotation);
  io.Bytes(m_unreadFlags, 4);
  Flag(io, m_render.twoSided);
  for (bool& f : m_render.flags) Flag(io, f);
  io.Value(m_render.blendMode);
  io.Text(m_render.blendText);
  io.Marker();
  io.Text(m_texture1);
  TrackIo(io, m_track);
  if (io.Ok() && !SProjectorKey::Transfer(ar, m_baseKey)) io.Fail();
  Flag(io, m_bClamp);
  Flag(io, m_bUnreadFlag);
  Flag(io, m_bDiffuseStage);
  Flag(io, m_bDrawOnOwner);
  io.Text(m_texture2);
  io.Marker();
  return io.Ok();
}

void EV_EffectProjector::CollectFiles(std::vector<FileDependency>& files) {
  if (!m_texture1.empty()) files.push_back({FileDependency::KIND_TEXTURE, m_texture1});
}

EV_ObjectInst* EV_EffectProjector::CreateInstance() { return new EV_EftInstProjector(); }

bool EV_EffectProjector::CopyFrom(const EV_ObjectData& other) {
  const EV_EffectProjector* o = dynamic_cast<const EV_EffectProjector*>(&other);
  if (!o) return false;
  CopyHead(*o);
  m_fov = o->m_fov;
  m_aspect = o->m_aspect;
  m_near = o->m_near;
  m_far = o->m_far;
  m_offset = o->m_offset;
  m_rotation = o->m_rotation;
  m_link = o->m_link;
  for (int i = 0; i < 4; ++i) m_unreadFlags[i] = o->m_unreadFlags[i];
  m_baseKey = o->m_baseKey;
  m_render = o->m_render;
  m_texture1 = o->m_texture1;
  m_track = o->m_track;
  m_bClamp = o->m_bClamp;
  m_bUnreadFlag = o->m_bUnreadFlag;
  m_bDiffuseStage = o->m_bDiffuseStage;
  m_bDrawOnOwner = o->m_bDrawOnOwner;
  m_texture2 = o->m_texture2;
  return true;
}
