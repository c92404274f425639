#include "actor/effect/ev_effect.h"

#include "actor/effect/ev_eft_blur.h"
#include "actor/ev_material.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "ev_effect_io.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/evg_texture.h"

using ev_effect_io::Flag;
using ev_effect_io::Stream;
using ev_effect_io::TrackIo;

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_Effect, EV_ObjectData, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_EffectBlur, EV_Effect, 0, nullptr)

// ---- texture seam -------------------------------------------------------------

bool EV_EffectTextures::FindFile(const std::string& name, std::string& path) {
  return EvMaterialFindTexture(name, path);
}

void EV_EffectTextures::CacheFile(const std::string& name, bool keep) {
  // With a device the texture manager preloads: its search path, the
  // file system's cache.
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (device && device->GetTextureManager()) {
    if (keep)
      device->GetTextureManager()->PreloadTextureFile(name.c_str());
    else
      device->GetTextureManager()->UnloadTextureFile(name.c_str());
    return;
  }
  std::string path;
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  if (!files || !FindFile(name, path)) return;
  if (keep)
    files->AddToCache(path.c_str());
  else
    files->RemoveFromCache(path.c_str());
}

uint32_t EV_EffectTextures::Acquire(void* device, const std::string& name) {
  ev_graph::EvgDevice* dev = static_cast<ev_graph::EvgDevice*>(device);
  if (!dev || name.empty() || !dev->GetTextureManager()) return 0;
  return dev->CreateTexture(name.c_str(), 0, true, 0, 0, false);
}

void EV_EffectTextures::Release(void* device, uint32_t id) {
  ev_graph::EvgDevice* dev = static_cast<ev_graph::EvgDevice*>(device);
  if (dev && id && dev->GetTextureManager()) dev->ReleaseTexture(id);
}

namespace {
EV_EffectTextures g_defaultTextures;
EV_EffectTextures* g_textures = &g_defaultTextures;
}  // namespace

EV_EffectTextures* EvEffectTextures() { return g_textures; }

void EvSetEffectTextures(EV_EffectTextures* source) { g_textures = source ? source : &g_defaultTextures; }

uint32_t EvEffectLoadTexture(void* device, const std::string& name) {
  if (name.empty()) return 0;
  const uint32_t id = g_textures->Acquire(device, name);
  if (!id) EvGetBase()->GetRootLog()->Warn("%s: texture %s not found\n", "EV_EffectInstance", name.c_str());
  return id;
}

// ---- EV_Effect ----------------------------------------------------------------

EV_Effect::EV_Effect() {}

EV_Effect::~EV_Effect() {}

bool EV_Effect::SerializeHead(ev_base::EvArchive& ar) {
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  Stream io(ar);
  io.Marker();
  io.Text(m_text);
  io.Marker();
  return io.Ok();
}

bool EV_Effect::Serialize(ev_base::EvArchive& ar) { return SerializeHead(ar); }

void EV_Effect::OnLoaded() {
  std::vector<FileDependency> files;
  CollectFiles(files);
  for (const FileDependency& f : files)
    if (f.m_kind == FileDependency::KIND_TEXTURE) EvEffectTextures()->CacheFile(f.m_name, true);
}

void EV_Effect::OnUnload() {
  std::vector<FileDependency> files;
  CollectFiles(files);
  for (const FileDependency& f : files)
    if (f.m_kind == FileDependency::KIND_TEXTURE) EvEffectTextures()->CacheFile(f.m_name, false);
}

void EV_Effect::CopyHead(const EV_Effect& other) {
  m_properties = other.m_properties;
  m_text = other.m_text;
}

bool EV_Effect::CopyFrom(const EV_ObjectData&) { return false; }

// ---- EV_EffectBlur ------------------------------------------------------------

EV_EffectBlur::EV_EffectBlur() {}

bool EV_EffectBlur::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  Flag(io, m_bDepthTestOff);
  io.Value(m_ghostCount);
  io.Value(m_captureInterval);
  io.Value(m_startAlpha);
  io.Value(m_endAlpha);
  io.Text(m_ghostModel);
  TrackIo(io, m_track);
  io.Value(m_ghostLife);
  io.Marker();
  return io.Ok();
}

EV_ObjectInst* EV_EffectBlur::CreateInstance() { return new EV_EftInstBlur(); }

bool EV_EffectBlur::CopyFrom(const EV_ObjectData& other) {
  const EV_EffectBlur* o = dynamic_cast<const EV_EffectBlur*>(&other);
  if (!o) return false;
  CopyHead(*o);
  m_bDepthTestOff = o->m_bDepthTestOff;
  m_ghostCount = o->m_ghostCount;
  m_captureInterval = o->m_captureInterval;
  m_ghostLife = o->m_ghostLife;
  m_startAlpha = o->m_startAlpha;
  m_endAlpha = o->m_endAlpha;
  m_ghostModel = o->m_ghostModel;
  m_track = o->m_track;
  return true;
}
