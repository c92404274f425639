// Effect definitions: the loaded, shared, read-only description of one
// visual effect (particle emitter, ribbon, dynamic ribbon, after-image blur,
// projector). Each kind's file body begins with a common head (property
// dictionary, marker, effect text, marker) and its own blocks; blocks closed
// by a continuation byte other than 0 end the read with the later fields at
// their defaults. A short or broken read makes Serialize answer false, with
// the fields read so far kept and the rest at their defaults; the loader
// then discards the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_keyframe.h"
#include "actor/ev_object_data.h"

// Blend-mode codes shared by effects and materials.
enum {
  EV_BLEND_OPAQUE = 0,
  EV_BLEND_ALPHA_TEST = 1,
  EV_BLEND_ALPHA = 2,
  EV_BLEND_ADD = 3,
  EV_BLEND_REV_SUBTRACT = 4,
  EV_BLEND_MULTIPLY = 5,
  EV_BLEND_DOUBLE_MULTIPLY = 6,
};

// Where the effects' texture names meet the texture manager and the file
// cache. The default finds a texture file the way materials do (the texture
// manager's search path; EvMaterialFindTexture) and asks the device for the
// texture when the device has a texture manager; tests may install another.
class EV_EffectTextures {
 public:
  virtual ~EV_EffectTextures() {}
  // The file a texture name stands for; false when there is none.
  virtual bool FindFile(const std::string& name, std::string& path);
  // Asks the engine file system to keep (or let go of) a texture file;
  // a name without a file is skipped.
  virtual void CacheFile(const std::string& name, bool keep);
  // A texture id for the name on the device, 0 when it cannot be had.
  virtual uint32_t Acquire(void* device, const std::string& name);
  virtual void Release(void* device, uint32_t id);
};

// The source in use; never null. Setting null puts the stand-in back.
EV_EffectTextures* EvEffectTextures();
void EvSetEffectTextures(EV_EffectTextures* source);
// A texture for an effect instance: 0, with a line on the root log, when the
// name is not empty and the source cannot give it (the effect then draws
// untextured).
uint32_t EvEffectLoadTexture(void* device, const std::string& name);

class EV_Effect : public EV_ObjectData {
  EV_OBJECT_DECLARE(EV_Effect)

 public:
  EV_Effect();
  ~EV_Effect() override;

  // The common head; kinds call it first from their own Serialize.
  bool Serialize(ev_base::EvArchive& ar) override;
  void OnLoaded() override;
  void OnUnload() override;
  bool CopyFrom(const EV_ObjectData& other) override;
  // Does nothing in every kind.
  virtual void Hook() {}

  std::string m_text;

 protected:
  bool SerializeHead(ev_base::EvArchive& ar);
  void CopyHead(const EV_Effect& other);
};

class EV_EffectBlur : public EV_Effect {
  EV_OBJECT_DECLARE(EV_EffectBlur)

 public:
  EV_EffectBlur();

  bool Serialize(ev_base::EvArchive& ar) override;
  EV_ObjectInst* CreateInstance() override;
  bool CopyFrom(const EV_ObjectData& other) override;

  bool m_bDepthTestOff = false;
  int32_t m_ghostCount = 5;
  int32_t m_captureInterval = 50;
  int32_t m_ghostLife = 250;
  float m_startAlpha = 0.5f;
  float m_endAlpha = 0.1f;
  std::string m_ghostModel;
  keyframe<SBlurKey> m_track;
};
