// Scene objects: everything placed in a scene that is not terrain. Each
// object has a uid (its block's number in the top byte), a placement matrix
// and a kind the scene graph dispatches on; every object sits in exactly one
// of two process-wide lists, active or inactive. Objects are created by class
// id from block files and serialise their own fields after the uid; a field
// that does not read makes Serialize answer false without OnLoaded. Drawing
// is a slot each class fills with the actor drawing; here the slots keep the
// bookkeeping (last use) that the model cache relies on.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_object.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
struct EvRenderParam;
}
namespace ev_audio {
class EvSound;
class EvSoundEntity;
}
class TslSceneGraph;
struct TslBlockMap;
class TslObject;

// Membership of one of the two object lists.
struct TslObjLink {
  TslObjLink* m_pPrev = nullptr;
  TslObjLink* m_pNext = nullptr;
  TslObjLink* m_pHead = nullptr;  // the list this link is on, null when none
  TslObject* m_pObject = nullptr;
};

class TslObject : public ev_base::EvObject {
  EV_OBJECT_DECLARE(TslObject)

 public:
  enum { KIND_PLAIN = 0, KIND_DUMMY = 1, KIND_AUDIO = 2, KIND_LIGHT = 3, KIND_ACTOR = 5 };

  TslObject();
  ~TslObject() override;

  bool Serialize(ev_base::EvArchive& ar) override;
  virtual void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags);
  virtual void GetBoundBox(EvVector3& min, EvVector3& max);
  virtual void GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]);
  virtual void GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
  virtual bool Load();
  virtual void SetActive(bool on);
  virtual void OnLoaded();
  virtual bool SerializeData(ev_base::EvArchive& ar) = 0;

  bool MarkVisited();
  static EvClassType* IsKindOfObject(EvClassType* pClass);
  static bool StaticInit();
  static void StaticShutdown();
  static TslObject* FirstActive();
  static TslObject* FirstInactive();
  TslObject* NextInList() const;
  // The cell (320 world units) holding a world position, origin included.
  void WorldToCell(float x, float y, int32_t& cx, int32_t& cy) const;

  uint32_t GetUid() const { return m_uid; }
  void SetUid(uint32_t uid) { m_uid = uid; }
  int32_t GetKind() const { return m_iKind; }
  TslSceneGraph* GetScene() const { return m_pScene; }
  void SetScene(TslSceneGraph* scene) { m_pScene = scene; }
  EvMatrix4& GetMatrix() { return m_matrix; }
  const EvMatrix4& GetMatrix() const { return m_matrix; }
  EvVector3 GetPosition() const { return EvVector3(m_matrix.m[12], m_matrix.m[13], m_matrix.m[14]); }
  void SetPosition(float x, float y, float z) {
    m_matrix.m[12] = x;
    m_matrix.m[13] = y;
    m_matrix.m[14] = z;
  }
  bool IsActive() const { return m_bActive != 0; }
  bool IsMarkedForDelete() const { return m_bDelete != 0; }
  void MarkForDelete() { m_bDelete = 1; }

  TslObject* m_pDrawPrev = nullptr;
  TslObject* m_pDrawNext = nullptr;
  float m_fDrawKey = 0;        // distance from the camera while in the draw list
  uint8_t m_bInDrawList = 0;
  uint32_t m_dwRaySerial = 0;  // the last ray that tested this object

 protected:
  uint32_t m_uid;
  int32_t m_iVisit;
  uint32_t m_dwReserved;
  int32_t m_iKind;
  TslSceneGraph* m_pScene;
  TslObjLink m_link;
  // Rows on 16-byte bounds, so that no row straddles two cache lines: moving
  // objects write the position row every frame.
  alignas(16) EvMatrix4 m_matrix;
  uint8_t m_bActive;
  uint8_t m_bDelete;
};

// Stands in a block for an object that lives in another block.
class TslObjDummy : public TslObject {
  EV_OBJECT_DECLARE(TslObjDummy)

 public:
  TslObjDummy();
  bool SerializeData(ev_base::EvArchive& ar) override;
  TslObject* Resolve();
  void ForgetBlock();

 private:
  TslObject* m_pResolved;
  TslBlockMap* m_pBlockMap;
};

class TslObjPos : public TslObject {
  EV_OBJECT_DECLARE(TslObjPos)

 public:
  bool SerializeData(ev_base::EvArchive& ar) override;
  void GetBoundBox(EvVector3& min, EvVector3& max) override;
  void GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]) override;
  void GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) override;
};

class TslObjBoard : public TslObjPos {
  EV_OBJECT_DECLARE(TslObjBoard)

 public:
  void Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) override;
  virtual void* GetDrawable() = 0;
};

// The 92-byte light description, as stored.
struct TslLightDesc {
  uint32_t type = 0;  // 0 point, 1 spot, 2 directional, 3 parallel point
  float colour[3] = {1.0f, 1.0f, 1.0f};
  uint8_t stored1[24] = {};
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  float range = 200.0f;
  uint8_t stored2[12] = {};
  float attenuation[3] = {0.0f, 0.005f, 0.0f};
};
static_assert(sizeof(TslLightDesc) == 92, "the light description is stored as 92 bytes");

class TslObjLight : public TslObjBoard {
  EV_OBJECT_DECLARE(TslObjLight)

 public:
  TslObjLight();
  bool SerializeData(ev_base::EvArchive& ar) override;
  void* GetDrawable() override;
  static bool LoadIcon(ev_graph::EvgDevice* device, const char* textureName);
  static void ReleaseIcon(ev_graph::EvgDevice* device);

  TslLightDesc m_desc;
  float m_fDistanceSq = 0;           // light gathering, run time
  TslObjLight* m_pNextLit = nullptr;  // light gathering, run time
};

class TslObjAudio : public TslObjBoard {
  EV_OBJECT_DECLARE(TslObjAudio)

 public:
  TslObjAudio();
  ~TslObjAudio() override;
  bool SerializeData(ev_base::EvArchive& ar) override;
  void OnLoaded() override;
  void* GetDrawable() override;
  static bool LoadIcon(ev_graph::EvgDevice* device, const char* textureName);
  static void ReleaseIcon(ev_graph::EvgDevice* device);

  void Update();
  void SetFile(const char* name) { m_file = name ? name : ""; }
  const std::string& GetFile() const { return m_file; }
  void SetPositional(bool on) { m_bPositional = on ? 1 : 0; }
  bool IsPositional() const { return m_bPositional != 0; }
  void SetVolume(uint8_t percent) { m_byVolume = percent; }
  uint8_t GetVolume() const { return m_byVolume; }
  void Play();
  void Stop();
  ev_audio::EvSoundEntity* GetEntity() const { return m_pEntity; }

 private:
  std::string m_file;
  uint8_t m_bPositional;
  uint8_t m_byVolume;
  ev_audio::EvSoundEntity* m_pEntity;
  // The engine the entity was made by, and whether that was the process's
  // own engine (which may shut down before the object goes).
  ev_audio::EvSound* m_pSoundOwner;
  uint8_t m_bGlobalOwner;
};

class TslObjMatrix : public TslObject {
  EV_OBJECT_DECLARE(TslObjMatrix)

 public:
  TslObjMatrix();
  bool SerializeData(ev_base::EvArchive& ar) override;
  void GetBoundBox(EvVector3& min, EvVector3& max) override;
  void GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]) override;
  void GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) override;

  EvVector3 m_half;
  EvVector3 m_centre;
};

class TslObjAgent : public TslObject {
  EV_OBJECT_DECLARE(TslObjAgent)

 public:
  ~TslObjAgent() override;
  bool SerializeData(ev_base::EvArchive& ar) override;
};
