// One placed, animated copy of an actor definition. It keeps its own
// placement, pose clock and link points, hangs in one tree of instances
// (under another instance at a link point, or under one of the actor engine's
// two roots) and is updated once per engine tick while it hangs under the
// update root. Pose names that the definition lacks and link points that the
// parent lacks answer false and change nothing else; frames outside the
// timeline are refused by the definition and the instance keeps its pose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "actor/ev_object_data.h"

namespace ev_graph {
class EvgDevice;
}

// Told about pose starts, ends, changes and events; not owned.
class EV_PoseNotify {
 public:
  virtual ~EV_PoseNotify() {}
  virtual void OnPoseStart(const SPose* pose) { (void)pose; }
  virtual void OnPoseEnd(const SPose* pose) { (void)pose; }
  virtual void OnPoseEvent(const SPose* pose, const SPoseEvent* event) {
    (void)pose;
    (void)event;
  }
  virtual void OnPoseChange(const SPose* oldPose, const SPose* newPose) {
    (void)oldPose;
    (void)newPose;
  }
};

// Half extents then centre.
struct SActorBox {
  EvVector3 m_half;
  EvVector3 m_centre;
};

class EV_SkinInstance;
struct EvLightRecord;

class EV_ActorInstance : public EV_ObjectInst {
  EV_OBJECT_DECLARE(EV_ActorInstance)

 public:
  enum {
    SHUTDOWN_LIMIT_MS = 15000,
    FRAMES_PER_SECOND = 30,
  };
  static constexpr float BLEND_FRAMES = 8.0f;
  static constexpr float MIN_BOX_HALF = 10.0f;

  EV_ActorInstance();
  // Lets go of its place in the tree; children are left without a parent.
  ~EV_ActorInstance() override;

  void Rebuild() override;
  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;

  // Binds the device, samples frame 0, copies the bones into link points and
  // makes the definition's skins and effects; a non-empty colour list is
  // handed to the skins as by SetVertexColors.
  bool Create(ev_graph::EvgDevice* device, const std::vector<uint32_t>* vertexColors);
  // One colour per vertex of the shown skins, in skin order (what
  // LightVertices gives). The instance keeps its own copy; each shown skin
  // without colours of its own draws with its part of it. A count that is
  // not the shown skins' vertex count is logged and refused (false), and the
  // colours held before stay.
  bool SetVertexColors(const std::vector<uint32_t>& colours);
  const std::vector<uint32_t>& GetVertexColors() const { return m_vertexColours; }
  void Update(int ms);
  // Makes the worlds when something they are made from has changed since
  // they were last made (always, for a linked instance).
  void UpdateMatrices() {
    if (!m_bMatricesValid) MakeMatrices();
  }

  // The world matrices of an instance at the top of the tree are made again
  // only after something they are made from has changed: every setter of the
  // position, turn, scale, placement, given world or place in the tree says
  // so. A linked instance follows its parent's bones and is made each time.
  void SetScale(float x, float y, float z) {
    m_scale.Set(x, y, z);
    m_bMatricesValid = m_bBoxesValid = false;
  }
  void SetPosition(float x, float y, float z) {
    m_position.Set(x, y, z);
    m_bMatricesValid = false;
  }
  void SetRotation(float x, float y, float z) {
    m_rotation.Set(x, y, z);
    m_bTurned = ((FloatBits(x) | FloatBits(y) | FloatBits(z)) << 1) != 0;
    m_bMatricesValid = false;
  }
  EvVector3 GetWorldScale() const;
  // The placement to write: the worlds are made again at the next update.
  EvMatrix43& GetPlacementMatrix() {
    m_bMatricesValid = false;
    return m_placement;
  }
  const EvMatrix43& GetPlacementMatrix() const { return m_placement; }
  const EvMatrix43& GetWorldMatrix() const { return m_world; }
  // A world matrix set from outside (an effect aimed at a point): every
  // update keeps it, while the instance stays in its tree for its updates
  // and drawing, until it is cleared or the instance is attached again.
  void SetWorldMatrix(const EvMatrix43& world);
  void ClearWorldMatrix() {
    m_bWorldSet = false;
    m_bMatricesValid = false;
  }
  bool HasWorldMatrix() const { return m_bWorldSet; }
  // The world a draw uses, set for that draw only (an after-image drawn where
  // its owner was): nothing is marked changed, so the caller puts the world
  // back, or the next update keeps the one set here.
  void SetDrawWorldMatrix(const EvMatrix43& world) { m_world = world; }
  const EvMatrix43& GetUnscaledWorldMatrix() const { return m_unscaledWorld; }
  const EvMatrix43& GetLocalMatrix() const { return m_local; }
  void SetAlpha(float alpha) { m_fAlpha = alpha; }
  // The presentation's name for the same factor: a fade, not a pose speed.
  void SetSpeed(float factor) { SetAlpha(factor); }
  // The instance's own alpha, without the definition's factor.
  float GetAlpha() const { return m_fAlpha; }
  float GetAlphaFactor() const;
  float GetPoseRate() const;

  bool LinkTo(EV_ActorInstance* parent, const char* linkName);
  void Unlink();
  void SetActive(bool on, bool force);
  bool IsActive() const { return m_bActive; }
  const EvMatrix43* FindLinkPoint(const char* name) const;
  bool AddSkin(const char* name);
  bool RemoveSkin(const char* name);
  bool AddEffect(const char* name);
  bool RemoveEffect(const char* name);

  void Shutdown();
  bool IsShutdownFinished() const;
  void ClearDelay() { m_startDelay = 0; }
  uint32_t AddDelay(uint32_t ms);
  void Pause() { m_bPaused = true; }
  void Resume() { m_bPaused = false; }
  void ReacquireMaterials();

  // ---- poses ----
  void SetPoseNotify(EV_PoseNotify* listener) { m_pPoseNotify = listener; }
  const SPose* FindPose(const char* name) const;
  bool PlayPose(const char* name, bool loop, float speed, bool alsoFirstChild, bool blend,
                bool reverse);
  bool PlayPoseInTime(const char* name, int ms, bool loop, bool alsoFirstChild);
  void StopPose(bool alsoFirstChild);
  const SPose* GetCurrentPose() const { return m_pCurrentPose; }
  // Changes the clock of the playing pose without restarting it.
  void SetPoseSpeed(float speed) { m_fPoseSpeed = speed; }
  float GetFrame() const { return m_fFrame; }
  void SetFrame(float frame) { m_fFrame = frame; }
  bool IsBlending() const { return m_pBlendFrom != nullptr; }
  float GetBlendRemaining() const { return m_fBlendRemaining; }
  float GetBlendFromFrame() const { return m_fBlendFromFrame; }
  const SPose* GetPreviousPose() const { return m_pPreviousPose; }
  bool IsReverse() const { return m_bReverse; }
  bool IsLooping() const { return m_bLoop; }

  // ---- tree ----
  EV_ActorInstance* GetParent() const { return m_pParent; }
  EV_ActorInstance* GetFirstChild() const { return m_pFirstChild; }
  EV_ActorInstance* GetNextSibling() const { return m_pNextSibling; }
  const std::string& GetLinkName() const { return m_linkName; }
  EV_Actor* GetActor() const { return m_pActor; }
  // Link point i: the name and transform of the definition's bone i.
  size_t GetLinkPointCount() const { return m_linkNames.size(); }
  const std::string& GetLinkPointName(size_t i) const { return m_linkNames[i]; }
  const EvMatrix43& GetLinkPoint(size_t i) const { return m_linkTransforms[i]; }
  const std::vector<EV_ObjectInst*>& GetSkins() const { return m_skins; }
  const std::vector<EV_ObjectInst*>& GetEffects() const { return m_effects; }
  const SActorBox& GetHitBox() const { return m_hitBox; }
  const SActorBox& GetBoundBox() const { return m_boundBox; }
  const SActorBox& GetWorldHitBox() const { return m_worldHitBox; }
  const SActorBox& GetWorldBoundBox() const { return m_worldBoundBox; }
  // World boxes: centres through the world matrix, half extents times the
  // world scale (not rotated); made again only when the world, the boxes or
  // the scale have changed.
  void UpdateBoxes() {
    if (!m_bBoxesValid) MakeBoxes();
  }
  // Any axis of the world scale more than 0.01 away from 1.
  bool IsScaled() const;
  // A ray in model space against each skin in order: 0.0 at the first skin
  // hit (distance and normal from it), 1.0 when none is hit.
  float RayTest(const EvVector3& origin, const EvVector3& direction, float* distance,
                bool twoSided, EvVector3* normal) const;
  // The one skin of that definition name; false when there is none.
  bool RayTestSkin(const char* skinName, const EvVector3& origin, const EvVector3& direction,
                   float* distance, bool twoSided, EvVector3* normal) const;
  EV_SkinInstance* FindSkin(const char* skinName) const;

  // Drawing: kind 2 draws the opaque materials, 1 the transparent ones and
  // their effects, 3 everything; callers draw kind 2 before kind 1.
  void Render(ev_graph::EvgDevice* device, int kind);
  void RenderShadow(ev_graph::EvgDevice* device);
  // The instance and every instance linked under it as flat silhouettes
  // (each through its shadow pass, so the engine's shadow switch and each
  // definition's shadow mode hold), with the depth test and lighting off
  // and both set back afterwards: what a shadow caster draws into its
  // light's target.
  void RenderShadowCaster(ev_graph::EvgDevice* device);
  // One pass: the first draws the skins whose vertices never change, the
  // second the others, then (with the effects flag, not in kind 2) the
  // effects. Nothing while the engine's render switch is off.
  void RenderPass(ev_graph::EvgDevice* device, int kind, bool effects, bool firstPass);
  void RenderFirstPass(ev_graph::EvgDevice* device, int kind) { RenderPass(device, kind, false, true); }
  void RenderSecondPass(ev_graph::EvgDevice* device, int kind) { RenderPass(device, kind, true, false); }
  // The world hit box in yellow; a green box at every link point.
  void DrawHitBox(ev_graph::EvgDevice* device);
  void DrawBones(ev_graph::EvgDevice* device);
  // Added to every material's emissive colour (alpha add 0).
  void SetEmissiveAdd(float red, float green, float blue);
  // While on, every material draws in the colour (alpha 1) only.
  void SetColorOverride(bool on, float red, float green, float blue);
  // One colour per vertex of the shown skins, posed at frame 0 and placed by
  // the matrix, lit by the ambient colour and the lights; the list is
  // emptied and the answer false when the definition is not lit.
  bool LightVertices(const EvMatrix43& matrix, std::vector<uint32_t>& out, const EvVector3& ambient,
                     const EvLightRecord* lights);
  int GetLastEvaluatedFrame() const { return m_iLastEvaluated; }
  bool IsShuttingDown() const { return m_bShuttingDown; }
  // The instance whose effect made this one (a ghost model, a particle's
  // actor) and that effect's definition; null for the others. The maker
  // outlives what it made: its effects destroy their actors before it goes.
  EV_ActorInstance* GetMadeFor() const { return m_pMadeFor; }
  const EV_ObjectData* GetMadeByEffect() const { return m_pMadeByEffect; }
  void SetMadeFor(EV_ActorInstance* maker, const EV_ObjectData* effect) {
    m_pMadeFor = maker;
    m_pMadeByEffect = effect;
  }

  void AdvancePose(int ms);
  void FirePoseEvents(float from, float to, const SPose* pose);
  void EvaluateFrame(float frame);
  void EvaluateBlend(float frame, float fromFrame, float remaining);
  void UpdateBlend(int ms);

 private:
  bool AttachTo(EV_ActorInstance* parent, const char* linkName);
  void DetachFromParent();
  void HangUnder(EV_ActorInstance* parent);
  void InitBoxes();
  void AfterSample(float frame);
  // Binds a skin instance to this instance and its device.
  void BindSkin(EV_ObjectInst* skin);
  void DestroyParts();
  float ClockStep(int ms) const;
  void MakeMatrices();
  void MakeBoxes();
  static uint32_t FloatBits(float f) {
    uint32_t bits;
    __builtin_memcpy(&bits, &f, sizeof bits);
    return bits;
  }

  // What the update of an unturned instance at the top of the tree reads and
  // writes, every frame for most of them: its inputs on the first two cache
  // lines, the three matrices it makes on the second to fourth. The placement
  // comes first with the flags and the position: a flying object places its
  // instance every frame, and that writes this one line alone.
  alignas(64) EvMatrix43 m_placement;
  bool m_bWorldSet;
  bool m_bTurned;         // a turn not zero on some axis
  bool m_bMatricesValid;  // the worlds are those of the inputs as they are
  bool m_bBoxesValid;     // the world boxes are those of the world and boxes
  EvVector3 m_position;
  EvVector3 m_scale;
  EvVector3 m_worldScale;
  EV_Actor* m_pActor;
  EV_ActorInstance* m_pParent;
  EvMatrix43 m_local;
  EvMatrix43 m_world;
  EvMatrix43 m_unscaledWorld;

  EvVector3 m_rotation;
  uint32_t m_startDelay;
  bool m_bShuttingDown;
  uint32_t m_timeSinceShutdown;
  float m_fPoseSpeed;
  float m_fAlpha;
  SActorBox m_hitBox;
  SActorBox m_boundBox;
  SActorBox m_worldHitBox;
  SActorBox m_worldBoundBox;
  SPoseTable* m_pPoseMap;

  // pose state
  const SPose* m_pCurrentPose;
  EV_PoseNotify* m_pPoseNotify;
  float m_fFrame;
  float m_fEventFrame;
  bool m_bLoop;
  int32_t m_iLastEvaluated;
  bool m_bPaused;
  const SPose* m_pBlendFrom;
  float m_fBlendFromFrame;
  float m_fBlendRemaining;
  const SPose* m_pPreviousPose;
  float m_fPreviousFrame;
  bool m_bReverse;

  // Link points, one per bone: names and transforms apart, so that the
  // per-frame copy runs over packed matrices.
  std::vector<std::string> m_linkNames;
  std::vector<EvMatrix43> m_linkTransforms;
  std::vector<EV_ObjectInst*> m_skins;    // owned through the engine
  std::vector<EV_ObjectInst*> m_effects;  // owned through the engine
  // Colours the skins point into; kept here so that they outlive the
  // caller's list.
  std::vector<uint32_t> m_vertexColours;
  std::string m_linkName;
  const EvMatrix43* m_pLinkTransform;
  EV_ActorInstance* m_pFirstChild;
  EV_ActorInstance* m_pNextSibling;
  EV_ActorInstance* m_pPrevSibling;
  EvMatrix43 m_worldSet;
  bool m_bActive;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pMadeFor;
  const EV_ObjectData* m_pMadeByEffect;
};
