#include "actor/effect/ev_effect_ribbon.h"

#include "actor/effect/ev_eft_ribbon.h"
#include "ev_effect_io.h"

using ev_effect_io::Continue;
using ev_effect_io::Flag;
using ev_effect_io::Stream;
using ev_effect_io::TrackIo;
using ev_effect_io::Vec;

EV_OBJECT_IMPLEMENT(EV_EffectRibbon, EV_Effect, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_EffectDynRibbon, EV_Effect, 0, nullptr)

void SRibbonKey::Interpolate(SRibbonKey&, const SRibbonKey&, const SRibbonKey&, float) {}

bool SRibbonKey::Transfer(ev_base::EvArchive& ar, SRibbonKey& key) {
  Stream io(ar);
  io.Value(key.m_endFrame);
  io.Value(key.m_fadeIn);
  io.Value(key.m_hold);
  io.Value(key.m_fadeOut);
  io.Value(key.m_fadeFrame);
  io.Value(key.m_opacity);
  for (float& v : key.m_unread) io.Value(v);
  io.Text(key.m_blendText);
  io.Value(key.m_blendMode);
  io.Value(key.m_middle);
  Vec(io, key.m_startColour);
  Vec(io, key.m_endColour);
  Vec(io, key.m_middleColour);
  io.Marker();
  return io.Ok();
}

namespace {

void Files(const EV_RibbonCommon& r, std::vector<FileDependency>& files) {
  if (!r.m_texture1.empty()) files.push_back({FileDependency::KIND_TEXTURE, r.m_texture1});
  if (!r.m_texture2.empty()) files.push_back({FileDependency::KIND_TEXTURE, r.m_texture2});
}

void Grid(Stream& io, EV_RibbonCommon& r) {
  Flag(io, r.m_bAnimatedFrames);
  Flag(io, r.m_bRandomFrame);
  io.Value(r.m_gridColumns);
  io.Value(r.m_gridRows);
  io.Value(r.m_frameDuration);
}

}  // namespace

// ---- EV_EffectRibbon ------------------------------------------------------------

EV_EffectRibbon::EV_EffectRibbon() {}

bool EV_EffectRibbon::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  const bool writing = !io.Loading();
  io.Text(m_blendText1);
  io.Value(m_blendMode1);
  TrackIo(io, m_track);
  Flag(io, m_bDepthTest);
  io.Text(m_texture1);
  io.Text(m_point1);
  io.Text(m_point2);
  for (float& v : m_unread) io.Value(v);
  io.Text(m_texture2);
  io.Text(m_blendText2);
  io.Value(m_blendMode2);
  Grid(io, *this);
  if (Continue(io, 0) || writing) {
    io.Text(m_shapeSkin);
    io.Value(m_uRepeat);
    io.Value(m_vRepeat);
    if (Continue(io, 0) || writing) {
      Flag(io, m_bMirrorU);
      Flag(io, m_bMirrorV);
      io.Marker();
    }
  }
  return io.Ok();
}

void EV_EffectRibbon::CollectFiles(std::vector<FileDependency>& files) { Files(*this, files); }

EV_ObjectInst* EV_EffectRibbon::CreateInstance() { return new EV_EftInstRibbon(); }

bool EV_EffectRibbon::CopyFrom(const EV_ObjectData& other) {
  const EV_EffectRibbon* o = dynamic_cast<const EV_EffectRibbon*>(&other);
  if (!o) return false;
  CopyHead(*o);
  static_cast<EV_RibbonCommon&>(*this) = *o;
  for (int i = 0; i < 4; ++i) m_unread[i] = o->m_unread[i];
  m_bMirrorU = o->m_bMirrorU;
  m_bMirrorV = o->m_bMirrorV;
  m_shapeSkin = o->m_shapeSkin;
  m_uRepeat = o->m_uRepeat;
  m_vRepeat = o->m_vRepeat;
  m_track = o->m_track;
  return true;
}

// ---- EV_EffectDynRibbon ---------------------------------------------------------

EV_EffectDynRibbon::EV_EffectDynRibbon() {}

bool EV_EffectDynRibbon::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  io.Text(m_blendText1);
  io.Value(m_blendMode1);
  TrackIo(io, m_track);
  Flag(io, m_bDepthTest);
  io.Text(m_texture1);
  io.Text(m_point1);
  io.Text(m_point2);
  io.Value(m_opacity);
  io.Value(m_sampleInterval);
  io.Text(m_texture2);
  io.Text(m_blendText2);
  io.Value(m_blendMode2);
  Grid(io, *this);
  io.Value(m_hold);
  io.Value(m_fadeIn);
  io.Value(m_fadeOut);
  io.Value(m_middle);
  Vec(io, m_startColour);
  Vec(io, m_middleColour);
  Vec(io, m_endColour);
  io.Marker();
  return io.Ok();
}

void EV_EffectDynRibbon::CollectFiles(std::vector<FileDependency>& files) { Files(*this, files); }

EV_ObjectInst* EV_EffectDynRibbon::CreateInstance() { return new EV_EftInstDynRibbon(); }

bool EV_EffectDynRibbon::CopyFrom(const EV_ObjectData& other) {
  const EV_EffectDynRibbon* o = dynamic_cast<const EV_EffectDynRibbon*>(&other);
  if (!o) return false;
  CopyHead(*o);
  static_cast<EV_RibbonCommon&>(*this) = *o;
  m_opacity = o->m_opacity;
  m_hold = o->m_hold;
  m_fadeIn = o->m_fadeIn;
  m_fadeOut = o->m_fadeOut;
  m_middle = o->m_middle;
  m_startColour = o->m_startColour;
  m_middleColour = o->m_middleColour;
  m_endColour = o->m_endColour;
  m_sampleInterval = o->m_sampleInterval;
  m_track = o->m_track;
  return true;
}
