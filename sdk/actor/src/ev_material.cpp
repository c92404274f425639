#include "actor/ev_material.h"

#include "actor/ev_material_instance.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "ev_actor_io.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/evg_texture.h"

using ev_actor_io::Stream;

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_Material, EV_ObjectData, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MtlStandard, EV_Material, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MtlBlend, EV_Material, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MaterialLib, EV_ObjectData, 0, nullptr)

static_assert(sizeof(MaterialColours) == 18 * 4, "eighteen floats");
static_assert(sizeof(TextureTransform) == 9 * 4, "nine floats");
static_assert(sizeof(SMtlStandardKey) == SMtlStandardKey::FLOATS * 4, "48 floats");
static_assert(sizeof(SMtlBlendKey::Layer) == 10 * 4, "a word and nine floats");

namespace {

void MaterialFlag(Stream& io, bool& flag) {
  uint8_t b = flag ? 1 : 0;
  io.Value(b);
  if (io.Loading() && io.Ok()) flag = b != 0;
}

void Lerp(float* out, const float* a, const float* b, int n, float f) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + f * (b[i] - a[i]);
}

void AddTexture(std::vector<FileDependency>& files, const std::string& name) {
  if (!name.empty()) files.push_back({FileDependency::KIND_TEXTURE, name});
}

}  // namespace

// ---- keys -------------------------------------------------------------------

void SMtlStandardKey::Interpolate(SMtlStandardKey& out, const SMtlStandardKey& a,
                                  const SMtlStandardKey& b, float f) {
  // Every field is a float, laid out without gaps.
  Lerp(reinterpret_cast<float*>(&out), reinterpret_cast<const float*>(&a),
       reinterpret_cast<const float*>(&b), FLOATS, f);
}

bool SMtlStandardKey::Transfer(ev_base::EvArchive& ar, SMtlStandardKey& key) {
  Stream io(ar);
  io.Bytes(&key, static_cast<int>(sizeof key));
  io.Marker();
  return io.Ok();
}

void SMtlBlendKey::Interpolate(SMtlBlendKey& out, const SMtlBlendKey& a, const SMtlBlendKey& b,
                               float f) {
  Lerp(&out.colours.opacity, &a.colours.opacity, &b.colours.opacity, 18, f);
  for (int i = 0; i < 3; ++i)
    Lerp(out.layers[i].transform.rotation, a.layers[i].transform.rotation,
         b.layers[i].transform.rotation, 9, f);
  out.blendFactor = a.blendFactor + f * (b.blendFactor - a.blendFactor);
}

bool SMtlBlendKey::Transfer(ev_base::EvArchive& ar, SMtlBlendKey& key) {
  Stream io(ar);
  io.Bytes(&key.colours, static_cast<int>(sizeof key.colours));
  io.Marker();
  for (Layer& layer : key.layers) {
    io.Value(layer.reserved);
    io.Bytes(&layer.transform, static_cast<int>(sizeof layer.transform));
    io.Marker();
  }
  io.Value(key.blendFactor);
  io.Marker();
  return io.Ok();
}

// ---- texture path -------------------------------------------------------------

bool EvMaterialFindTexture(const std::string& name, std::string& path) {
  if (name.empty()) return false;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (device && device->GetTextureManager()) {
    const char* found = device->GetTextureManager()->FindFile(name.c_str());
    if (!found) return false;
    path = found;
    return true;
  }
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  if (!files || !files->Exists(name.c_str(), false)) return false;
  path = name;
  return true;
}

// ---- EV_Material --------------------------------------------------------------

EV_Material::EV_Material() {}

EV_Material::~EV_Material() {}

bool EV_Material::Serialize(ev_base::EvArchive& ar) {
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  Stream io(ar);
  io.Marker();
  io.Text(m_materialName);
  io.Marker();
  return io.Ok();
}

void EV_Material::CacheTextures(bool keep) {
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  if (!files) return;
  if (!keep) {
    for (const std::string& path : m_cached) files->RemoveFromCache(path.c_str());
    m_cached.clear();
    return;
  }
  std::vector<FileDependency> deps;
  CollectFiles(deps);
  for (const FileDependency& d : deps) {
    if (d.m_kind != FileDependency::KIND_TEXTURE) continue;
    std::string path;
    if (!EvMaterialFindTexture(d.m_name, path)) {
      GetRootLog()->Warn("%s: [%s] texture %s not found\n", "EV_Material::OnLoaded",
                      m_materialName.c_str(), d.m_name.c_str());
      continue;
    }
    files->AddToCache(path.c_str());
    m_cached.push_back(path);
  }
}

// Unloading releases exactly what loading cached, even if the search path
// changed in between.
void EV_Material::OnLoaded() { CacheTextures(true); }

void EV_Material::OnUnload() { CacheTextures(false); }

// ---- EV_MtlStandard -----------------------------------------------------------

bool EV_MtlStandard::Serialize(ev_base::EvArchive& ar) {
  if (!EV_Material::Serialize(ar)) return false;
  Stream io(ar);
  io.Text(m_baseTexture);
  io.Text(m_specularTexture);
  io.Text(m_layer1Texture);
  io.Value(m_layer1CoordSource);
  MaterialFlag(io, m_bBaseTransform);
  MaterialFlag(io, m_bLayer1Transform);
  if (io.Ok() && !SMtlStandardKey::Transfer(ar, m_defaultKey)) io.Fail();
  if (io.Ok() && !m_track.Serialize(ar)) io.Fail();
  MaterialFlag(io, m_bTwoSided);
  MaterialFlag(io, m_bFrameDriven);
  MaterialFlag(io, m_bStoredFlag1);
  MaterialFlag(io, m_bStoredFlag2);
  io.Value(m_blendMode);
  io.Value(m_specularMode);
  io.Text(m_blendText);
  io.Text(m_specularText);
  io.Text(m_layer1CoordText);
  MaterialFlag(io, m_bStoredFlag3);
  io.Text(m_layer1MaskTexture);
  io.Value(m_layer1Op);
  io.Text(m_layer1OpText);
  io.Text(m_layer2Texture);
  io.Text(m_layer2MaskTexture);
  MaterialFlag(io, m_bLayer2Transform);
  io.Value(m_layer2Op);
  io.Text(m_layer2OpText);
  io.Text(m_layer2CoordText);
  io.Value(m_layer2CoordSource);
  io.Marker();
  return io.Ok();
}

void EV_MtlStandard::CollectFiles(std::vector<FileDependency>& files) {
  AddTexture(files, m_baseTexture);
  AddTexture(files, m_specularTexture);
  AddTexture(files, m_layer1Texture);
  AddTexture(files, m_layer1MaskTexture);
  AddTexture(files, m_layer2Texture);
  AddTexture(files, m_layer2MaskTexture);
}

EV_ObjectInst* EV_MtlStandard::CreateInstance() { return new EV_MtlInstStandard(); }

int32_t EV_MtlStandard::GetMainLayerMode() {
  if (m_layer1Texture.empty()) return 0;
  return m_layer1CoordSource >= 1 && m_layer1CoordSource <= 3 ? m_layer1CoordSource : 0;
}

// ---- EV_MtlBlend --------------------------------------------------------------

bool EV_MtlBlend::Serialize(ev_base::EvArchive& ar) {
  if (!EV_Material::Serialize(ar)) return false;
  Stream io(ar);
  io.Text(m_texture1);
  io.Text(m_texture2);
  io.Text(m_maskTexture);
  MaterialFlag(io, m_bStoredFlag);
  io.Value(m_storedFactor);
  MaterialFlag(io, m_renderState.twoSided);
  for (bool& f : m_renderState.flags) MaterialFlag(io, f);
  io.Value(m_renderState.blendMode);
  io.Text(m_renderState.blendText);
  io.Marker();
  if (io.Ok() && !SMtlBlendKey::Transfer(ar, m_defaultKey)) io.Fail();
  if (io.Ok() && !m_track.Serialize(ar)) io.Fail();
  MaterialFlag(io, m_bFrameDriven);
  MaterialFlag(io, m_bTexture1Transform);
  MaterialFlag(io, m_bTexture2Transform);
  MaterialFlag(io, m_bMaskTransform);
  io.Value(m_texture1CoordSource);
  io.Value(m_texture2CoordSource);
  io.Value(m_maskCoordSource);
  for (std::string& t : m_coordTexts) io.Text(t);
  io.Marker();
  return io.Ok();
}

void EV_MtlBlend::CollectFiles(std::vector<FileDependency>& files) {
  AddTexture(files, m_texture1);
  AddTexture(files, m_texture2);
  AddTexture(files, m_maskTexture);
}

EV_ObjectInst* EV_MtlBlend::CreateInstance() { return new EV_MtlInstBlend(); }

// ---- EV_MaterialLib -----------------------------------------------------------

EV_MaterialLib::EV_MaterialLib() {}

EV_MaterialLib::~EV_MaterialLib() {
  for (EV_Material* m : m_materials) delete m;
}

bool EV_MaterialLib::Serialize(ev_base::EvArchive& ar) {
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  Stream io(ar);
  io.Marker();
  uint32_t n = static_cast<uint32_t>(m_materials.size());
  // A material is at least its class reference and a few bytes of body.
  if (!io.Count(n, 8)) return false;
  if (!io.Loading()) {
    for (EV_Material* m : m_materials)
      if (io.Ok() && !ar.WriteObject(m, true)) io.Fail();
  } else {
    for (EV_Material* m : m_materials) delete m;
    m_materials.clear();
    for (uint32_t i = 0; i < n && io.Ok(); ++i) {
      EvClassType* type = ar.ReadClass();
      // The class is judged before its body is read.
      if (!type || !type->IsDerivedFrom(&EV_Material::ms_classType)) {
        GetRootLog()->Error("%s: object %u is not a material\n", "EV_MaterialLib::Serialize", i);
        io.Fail();
        break;
      }
      ev_base::EvObject* object = ar.ReadObject(type);
      if (!object) {
        io.Fail();
        break;
      }
      EV_Material* m = static_cast<EV_Material*>(object);
      m->m_kind = EV_OBJKIND_EMBEDDED;
      m_materials.push_back(m);
    }
  }
  io.Marker();
  return io.Ok();
}

void EV_MaterialLib::OnLoaded() {
  for (EV_Material* m : m_materials) m->OnLoaded();
}

void EV_MaterialLib::OnUnload() {
  for (EV_Material* m : m_materials) m->OnUnload();
}

void EV_MaterialLib::CollectFiles(std::vector<FileDependency>& files) {
  for (EV_Material* m : m_materials) m->CollectFiles(files);
}

EV_ObjectInst* EV_MaterialLib::CreateInstance() { return new EV_MtlLibInstance(); }

EV_Material* EV_MaterialLib::Find(const std::string& name) const {
  for (EV_Material* m : m_materials)
    if (m->m_materialName == name) return m;
  return nullptr;
}

bool EV_MaterialLib::Add(EV_Material* material) {
  if (!material || Find(material->m_materialName)) return false;
  m_materials.push_back(material);
  return true;
}

void EV_MaterialLib::Remove(const std::string& name) {
  for (size_t i = 0; i < m_materials.size(); ++i)
    if (m_materials[i]->m_materialName == name) {
      m_materials.erase(m_materials.begin() + static_cast<long>(i));
      return;
    }
}

EV_Material* EV_MaterialLib::GetAt(int32_t index) const {
  return index >= 0 && index < GetCount() ? m_materials[static_cast<size_t>(index)] : nullptr;
}
