// The sky drawn around the camera before the world: the sky actor "_sky"
// wearing a sky material, an optional movie actor playing its "effect" pose
// and an optional textured band (a cylinder around the vertical axis), all
// centred on the camera and faded by the sky's opacity. A scene graph keeps
// two skies so two weather looks can cross-fade.
//
// Failure rule: an actor or band texture that cannot be loaded leaves that
// part out of the drawing, without a log line; the sky binds to a device on
// its first draw and Release returns it to the unbound state.
#pragma once

#include <cstdint>
#include <string>

#include "base/math/evm_matrix.h"
#include "graph/evg_render_param.h"

namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
struct EvgMesh;
}  // namespace ev_graph
class EV_ActorInstance;

class TslEnvSky {
 public:
  static constexpr const char* SKY_ACTOR = "_sky";
  static constexpr const char* MOVIE_POSE = "effect";
  static constexpr float DEFAULT_BAND_RADIUS = 4500.0f;
  // The band's vertex format: position, diffuse colour, one coordinate pair.
  enum : uint32_t { BAND_FORMAT = 25 };

  TslEnvSky();
  virtual ~TslEnvSky();
  TslEnvSky(const TslEnvSky&) = delete;
  TslEnvSky& operator=(const TslEnvSky&) = delete;

  virtual void Create() = 0;

  // Builds the band at the radius and keeps the radius for later builds
  // (Create after the device comes back); the client's camera sizes the sky
  // through it.
  void BuildBand(float radius);
  float GetSize() const { return m_fSize; }
  bool SetMaterial(const char* name);
  void SetMovieActor(const char* name);
  void SetTexture(const char* name);
  void SetOpacity(float f) { m_fOpacity = f; }
  float GetOpacity() const { return m_fOpacity; }
  void SetScale(float f) { m_fScale = f; }
  float GetScale() const { return m_fScale; }
  void SetColor(uint32_t colour);
  uint32_t GetColor() const { return m_dwColor; }
  void Release();
  void Draw(ev_base::EvCamera* view, ev_graph::EvgDevice* device);

  const std::string& GetMaterialName() const { return m_material; }
  const std::string& GetMovieActorName() const { return m_movieActor; }
  const std::string& GetTextureName() const { return m_texture; }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }
  EV_ActorInstance* GetSkyInstance() const { return m_pSky; }
  EV_ActorInstance* GetMovieInstance() const { return m_pMovie; }
  const ev_graph::EvgMesh* GetBand() const { return m_pBand; }
  const ev_graph::EvRenderParam& GetBandParam() const { return m_bandParam; }
  const EvMatrix4& GetBandMatrix(int i) const { return m_bandMatrix[i & 1]; }

 protected:
  // An actor instance of the file, built on the bound device; null when the
  // actor engine or the file is missing.
  EV_ActorInstance* CreateActor(const char* file);
  void DestroyActor(EV_ActorInstance*& instance);
  void LoadBandTexture();
  void ClearBandTexture();
  // Sets noDepthWrite on the materials of its skins, places it at (x, y, 0)
  // of the camera with the sky's scale, draws the opaque and then the
  // transparent pass and hands it the sky's opacity.
  void DrawActor(EV_ActorInstance* instance, const EvVector3& at, ev_graph::EvgDevice* device);

  std::string m_material;
  std::string m_movieActor;
  std::string m_texture;
  float m_fOpacity;
  float m_fScale;
  uint32_t m_dwColor;
  ev_graph::EvgDevice* m_pDevice;
  ev_graph::EvRenderParam m_bandParam;
  EV_ActorInstance* m_pSky;
  EV_ActorInstance* m_pMovie;
  ev_graph::EvgMesh* m_pBand;
  EvMatrix4 m_bandMatrix[2];
  float m_fSize = DEFAULT_BAND_RADIUS;
};

class TslEnvSkyBox : public TslEnvSky {
 public:
  TslEnvSkyBox() = default;
  ~TslEnvSkyBox() override;
  void Create() override;
};
