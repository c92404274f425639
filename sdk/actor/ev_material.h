// Material definitions: the read-only description of how one section of a
// skin is drawn (textures, how they combine, lighting colours, blending and
// depth behaviour, and a keyframe track over colours, opacity and texture
// transforms). Materials live in a material library, which a skin embeds or
// the actor engine pools by name. A short or broken read makes Serialize
// answer false and the loader discards the object; a texture name that is
// not found on the texture search path is skipped with a line on the root
// log and the instance later draws that stage with the default texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_keyframe.h"
#include "actor/ev_object_data.h"

// Lighting colours of a key (18 floats in this order).
struct MaterialColours {
  float opacity = 1.0f;
  float ambient[4] = {1, 1, 1, 1};
  float diffuse[4] = {1, 1, 1, 1};
  float emissive[4] = {0, 0, 0, 1};
  float specular[4] = {1, 1, 1, 1};
  float power = 10.0f;
};

// A texture-coordinate transform (nine floats); rotation x is the angle.
struct TextureTransform {
  float rotation[3] = {0, 0, 0};
  float translation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
};

// Two-sided flag, four stored flags, a blend code and its display text.
struct RenderStateBlock {
  bool twoSided = false;
  bool flags[4] = {true, true, true, true};
  int32_t blendMode = 0;
  std::string blendText = "None";
};

// The key of a standard material: 48 floats.
struct SMtlStandardKey {
  enum { FLOATS = 48 };
  MaterialColours colours;
  float tint[3] = {1, 1, 1};
  TextureTransform transforms[3];  // base, layer 1, layer 2

  static void Interpolate(SMtlStandardKey& out, const SMtlStandardKey& a, const SMtlStandardKey& b,
                          float f);
  // The 48 floats and an end byte.
  static bool Transfer(ev_base::EvArchive& ar, SMtlStandardKey& key);
};

// The key of a blend material. Each transform is preceded by a reserved word
// that interpolation leaves alone.
struct SMtlBlendKey {
  struct Layer {
    int32_t reserved = 0;
    TextureTransform transform;
  };
  MaterialColours colours;
  Layer layers[3];  // texture 1, texture 2, mask
  float blendFactor = 0.5f;

  static void Interpolate(SMtlBlendKey& out, const SMtlBlendKey& a, const SMtlBlendKey& b, float f);
  static bool Transfer(ev_base::EvArchive& ar, SMtlBlendKey& key);
};

// Where texture names meet the graphics engine: the texture manager's search
// path when a device is up, else the file system under the plain name.
// Effects and materials both go through it.
bool EvMaterialFindTexture(const std::string& name, std::string& path);

class EV_Material : public EV_ObjectData {
  EV_OBJECT_DECLARE(EV_Material)

 public:
  EV_Material();
  ~EV_Material() override;

  // The common head: property dictionary, end byte, name, end byte.
  bool Serialize(ev_base::EvArchive& ar) override;
  // Keeps the texture files cached in the file system while loaded.
  void OnLoaded() override;
  void OnUnload() override;
  virtual void Hook() {}
  // The coordinate source of layer 1 when it builds a second set from the
  // normals (1 to 3); 0 otherwise.
  virtual int32_t GetMainLayerMode() = 0;

  std::string m_materialName;
  // Run-time only: set for sky materials so they never write depth.
  bool m_bNoDepthWrite = false;

 private:
  void CacheTextures(bool keep);
  std::vector<std::string> m_cached;  // the files found at OnLoaded
};

class EV_MtlStandard : public EV_Material {
  EV_OBJECT_DECLARE(EV_MtlStandard)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  int32_t GetMainLayerMode() override;

  std::string m_baseTexture;
  std::string m_specularTexture;
  std::string m_layer1MaskTexture;
  std::string m_layer1Texture;
  std::string m_layer1CoordText = "Base";
  uint8_t m_layer1CoordSource = 0;
  int32_t m_layer1Op = 3;
  std::string m_layer1OpText = "Add";
  bool m_bLayer1Transform = false;
  std::string m_layer2MaskTexture;
  std::string m_layer2Texture;
  std::string m_layer2CoordText = "Base";
  uint8_t m_layer2CoordSource = 0;
  int32_t m_layer2Op = 3;
  std::string m_layer2OpText = "Add";
  bool m_bLayer2Transform = false;
  bool m_bBaseTransform = false;
  SMtlStandardKey m_defaultKey;
  keyframe<SMtlStandardKey> m_track;
  bool m_bTwoSided = false;
  bool m_bFrameDriven = false;
  bool m_bStoredFlag1 = true;
  bool m_bStoredFlag2 = true;
  bool m_bStoredFlag3 = false;
  uint8_t m_blendMode = 0;
  uint8_t m_specularMode = 0;
  std::string m_blendText = "Null";
  std::string m_specularText = "Null";
};

class EV_MtlBlend : public EV_Material {
  EV_OBJECT_DECLARE(EV_MtlBlend)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  int32_t GetMainLayerMode() override { return 0; }

  std::string m_texture1;
  std::string m_texture2;
  std::string m_maskTexture;
  bool m_bStoredFlag = false;
  float m_storedFactor = 0.5f;
  bool m_bTexture1Transform = false;
  bool m_bTexture2Transform = false;
  bool m_bMaskTransform = false;
  int32_t m_texture1CoordSource = 0;
  int32_t m_texture2CoordSource = 0;
  int32_t m_maskCoordSource = 0;
  std::string m_scratch;
  std::string m_coordTexts[3] = {"Base", "Base", "Base"};
  bool m_bFrameDriven = true;
  RenderStateBlock m_renderState;
  SMtlBlendKey m_defaultKey;
  keyframe<SMtlBlendKey> m_track;
};

class EV_MaterialLib : public EV_ObjectData {
  EV_OBJECT_DECLARE(EV_MaterialLib)

 public:
  EV_MaterialLib();
  // Deletes every material.
  ~EV_MaterialLib() override;

  bool Serialize(ev_base::EvArchive& ar) override;
  void OnLoaded() override;
  void OnUnload() override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;

  // The first material of exactly that name, or null.
  EV_Material* Find(const std::string& name) const;
  // False (nothing taken) when a material of the name is already there.
  bool Add(EV_Material* material);
  // Takes the first material of the name out; the caller owns it.
  void Remove(const std::string& name);
  int32_t GetCount() const { return static_cast<int32_t>(m_materials.size()); }
  EV_Material* GetAt(int32_t index) const;

  std::vector<EV_Material*> m_materials;  // owned, in file order
};
