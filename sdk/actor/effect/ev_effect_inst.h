// Effect instances: the running state of one effect definition on one actor
// instance (its owner). The owner initialises them with its device, hands
// them its whole pose frame when it changes, ticks them, draws them in its
// second pass and asks them during its shut-down whether they have finished.
// Every kind draws through the device's dynamic streams with the shared
// state frame below; a missing device, texture, link point or sub-actor
// leaves that part undrawn and never fails the owner.
#pragma once

#include <cstdint>
#include <string>

#include "actor/effect/ev_effect.h"
#include "actor/ev_object_data.h"
#include "base/math/evm_matrix.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"

class EV_ActorInstance;
namespace ev_graph {
class EvgDevice;
}

// Position, ARGB colour and one texture-coordinate pair (format code 25).
struct EV_EffectVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(EV_EffectVertex) == 24, "24-byte effect vertices");

enum {
  EV_EFFECT_FVF = 25,       // position, diffuse, one texture pair
  EV_EFFECT_GROUND_FVF = 21,  // position, normal, one texture pair
  EV_BLENDOP_ADD = 1,
  EV_BLENDOP_REVSUBTRACT = 3,
};

// ARGB from four channels in 0..1, each truncated and kept to 0..255
// (inline: every particle vertex packs one).
inline uint32_t EvEffectChannel(float v) {
  const float s = v * 255.0f;
  if (!(s > 0.0f)) return 0;  // also NaN
  if (s >= 255.0f) return 255;
  return static_cast<uint32_t>(static_cast<int>(s));
}
inline uint32_t EvEffectArgb(float a, float r, float g, float b) {
  return (EvEffectChannel(a) << 24) | (EvEffectChannel(r) << 16) | (EvEffectChannel(g) << 8) | EvEffectChannel(b);
}
// A texture frame worked out in wide arithmetic, kept to 32 bits: grid sizes
// come from the file.
inline int32_t EvEffectFrame(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}
// A random frame of a grid's first row band: (rand mod columns) × rows + 1.
int32_t EvEffectRandomColumnFrame(int columns, int rows);
// A fraction in hundredths from the C library generator: 0.00 to 0.99.
float EvEffectRandomFraction();

// Prepares the parameters and device for a blend mode; RestoreBlendMode
// undoes it. Not re-entrant: the saved fog state is one process-wide pair.
void ApplyBlendMode(int mode, ev_graph::EvRenderParam& param, ev_graph::EvgDevice* device,
                    float opacity);
void RestoreBlendMode(int mode, ev_graph::EvRenderParam& param, ev_graph::EvgDevice* device);

// Draws an actor instance for an effect: mode 0 as a whole (the skins and
// its own effects, render pass 3), mode 1 its skins only (both passes, no
// effects). It starts as EvActorDrawForEffect; set to null, particle actors
// and ghosts are placed but not drawn.
enum { EV_DRAW_ACTOR_WHOLE = 0, EV_DRAW_ACTOR_SKINS = 1 };
typedef void (*EV_EffectDrawActorFn)(EV_ActorInstance* actor, ev_graph::EvgDevice* device, int mode);
extern EV_EffectDrawActorFn g_pfnEffectDrawActor;
// Whole: EV_ActorInstance::Render in kind 3; skins: both passes of kind 3
// without effects.
void EvActorDrawForEffect(EV_ActorInstance* actor, ev_graph::EvgDevice* device, int mode);

class EV_EffectInstance : public EV_ObjectInst {
  EV_OBJECT_DECLARE(EV_EffectInstance)

 public:
  EV_EffectInstance();
  ~EV_EffectInstance() override;

  void Attach() override;
  virtual bool WantsUpdate() = 0;
  virtual void Update(uint32_t elapsedMs) = 0;
  virtual bool HasKeys() = 0;
  virtual void SetFrame(int frame) = 0;
  virtual bool Init(ev_graph::EvgDevice* device, EV_ActorInstance* owner) = 0;
  virtual void Render(ev_graph::EvgDevice* device, int pass) = 0;
  virtual bool IsFinished() { return true; }
  virtual const std::string& GetText() const;

  EV_Effect* m_pEffect;

 protected:
  // The common state frame of the textured kinds.
  struct SavedStates {
    uint32_t lighting = 0;
    uint32_t diffuseSource = 0;
    bool depthOff = false;
  };
  static void BeginDraw(ev_graph::EvgDevice* device, bool depthTestOff, SavedStates& saved);
  static void EndDraw(ev_graph::EvgDevice* device, ev_graph::EvRenderParam& param,
                      const SavedStates& saved);
  // Writes the vertices (and indices) into the dynamic streams and draws;
  // falls back to a draw from memory when the device has no streams.
  static bool DrawVertices(ev_graph::EvgDevice* device, ev_graph::EvgPrimitiveType type,
                           const void* vertices, int vertexCount, int stride,
                           const uint16_t* indices, int indexCount, int primitives);
  static void SetWorld(ev_graph::EvgDevice* device, const EvMatrix43& m);
};

// The key a walk over the frames from `from` up to (not including) `to`
// meets first with an exact lookup, found over the keys instead of the
// frames, so a long frame step costs no more than the track.
template <class Track>
const auto* EvEffectFirstKeyIn(const Track& track, int from, int to) {
  bool found = false;
  int64_t bestTime = 0;
  for (const auto& e : track.m_keys) {
    const int64_t t = e.m_time;
    if (t < from || t >= to) continue;
    if (!found || t < bestTime) {
      found = true;
      bestTime = t;
    }
  }
  // The exact lookup at that frame: the first key of it.
  return found ? track.FindKeyAt(static_cast<uint32_t>(bestTime)) : nullptr;
}

// The actor an effect shows (a ghost model, a particle's actor), made from
// the actor file of that name and created on the device for the owner.
// `effect` is the showing effect's definition. An actor that would show
// itself again without end is refused with a line on the root log (`who`
// names the caller): one whose definition is the owner's, when the owner's
// definition holds the effect, or the definition of an instance up the
// chain of instances whose own effects made the owner. A file that holds no
// actor is refused with a line as well; these and a name that is not found
// (the pool logs it) give null. `refused`, when given, tells the refusal of
// a self-showing actor from the other failures.
EV_ActorInstance* EvEffectMakeActor(const std::string& name, EV_ActorInstance* owner,
                                    const EV_ObjectData* effect, ev_graph::EvgDevice* device,
                                    const char* who, bool* refused = nullptr);

// Effect world matrix from an owner link: link × owner world, or the owner's
// world alone when the link is missing.
EvMatrix43 EvEffectLinkWorld(const EvMatrix43* link, const EV_ActorInstance* owner);
// Row-vector products and helpers used by every kind.
EvMatrix43 EvEffectMul(const EvMatrix43& a, const EvMatrix43& b);
EvVector3 EvEffectTransform(const EvVector3& p, const EvMatrix43& m);
EvVector3 EvEffectRotate(const EvVector3& p, const EvMatrix43& m);

// What an owner does with its list of effect instances; entries that are
// not effect instances are passed over.
#include <vector>
bool EvEffectInit(EV_ObjectInst* effect, ev_graph::EvgDevice* device, EV_ActorInstance* owner);
// The owner's evaluated frame, truncated, to the effects that follow it.
void EvEffectsSetFrame(const std::vector<EV_ObjectInst*>& effects, int frame);
// One owner tick: Update on the effects that want it.
void EvEffectsTick(const std::vector<EV_ObjectInst*>& effects, uint32_t elapsedMs);
// A new pose: burst keys fire again.
void EvEffectsNewPose(const std::vector<EV_ObjectInst*>& effects);
bool EvEffectsFinished(const std::vector<EV_ObjectInst*>& effects);
void EvEffectsRender(const std::vector<EV_ObjectInst*>& effects, ev_graph::EvgDevice* device, int pass);
