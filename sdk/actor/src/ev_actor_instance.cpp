// The actor instance: its place in the instance tree, its matrices, and its
// skins, effects and link points.
#include "actor/ev_actor_instance.h"

#include "actor/ev_skin_instance.h"

#include "actor/effect/ev_effect_inst.h"

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "graph/evg_graph.h"

EV_OBJECT_IMPLEMENT(EV_ActorInstance, EV_ObjectInst, 0, nullptr)

namespace {

EvMatrix43 Identity() {
  EvMatrix43 m;
  m.SetIdentity();
  return m;
}

// out = m with every row scaled per column: m times a diagonal matrix.
void ScaleColumns(EvMatrix43& m, const EvVector3& s) {
  for (int r = 0; r < 4; ++r) {
    m.row[r].x *= s.x;
    m.row[r].y *= s.y;
    m.row[r].z *= s.z;
  }
}

typedef float Lanes4 __attribute__((vector_size(16)));

// Rows go in and out lane by lane: a wide load over narrower stores (or the
// other way round) would stall on the store buffer.
inline Lanes4 LoadRow(const EvVector3& v) { return Lanes4{v.x, v.y, v.z, 0.0f}; }
inline void StoreRow(EvVector3& v, const Lanes4& lanes) { v.Set(lanes[0], lanes[1], lanes[2]); }

// out = a * b, a row of the product in one register: the same products,
// summed in the same order, as EvMatrix43::Multiply, hence the same bits.
// Every drawn instance is multiplied out each frame. A second output, when
// given, gets the same product.
inline void MultiplyRows(EvMatrix43& out, const EvMatrix43& a, const EvMatrix43& b, EvMatrix43* copy = nullptr) {
  const Lanes4 b0 = LoadRow(b.row[0]), b1 = LoadRow(b.row[1]), b2 = LoadRow(b.row[2]), b3 = LoadRow(b.row[3]);
  Lanes4 rows[4];
  for (int r = 0; r < 4; ++r) {
    const EvVector3 v = a.row[r];
    rows[r] = v.x * b0 + v.y * b1 + v.z * b2;
  }
  rows[3] += b3;
  for (int r = 0; r < 4; ++r) {
    StoreRow(out.row[r], rows[r]);
    if (copy) StoreRow(copy->row[r], rows[r]);
  }
}

inline uint32_t FloatBits(float f) {
  uint32_t bits;
  __builtin_memcpy(&bits, &f, sizeof bits);
  return bits;
}

// All three exactly one, as `== 1.0f` asks of each.
inline bool AllOnes(const EvVector3& v) {
  const uint32_t one = 0x3f800000u;
  return ((FloatBits(v.x) ^ one) | (FloatBits(v.y) ^ one) | (FloatBits(v.z) ^ one)) == 0;
}

// The four rows of a matrix stored lowest first, each 16 bytes wide but the
// last: a row's fourth lane lands on the next row's first float, which that
// row's store then writes.
inline void StoreRowsWide(EvMatrix43& out, const Lanes4 (&rows)[4]) {
  char* at = reinterpret_cast<char*>(&out);
  __builtin_memcpy(at, &rows[0], 16);
  __builtin_memcpy(at + 12, &rows[1], 16);
  __builtin_memcpy(at + 24, &rows[2], 16);
  __builtin_memcpy(at + 36, &rows[3], 12);
}

// out = local * b where local is unturned and unscaled: the identity with
// move as its last row. The same sums as MultiplyRows in the same order: a
// one's product is the row itself (1 * x is x to the bit), and the products
// of a zero (signed zeros, or NaN against an infinity) are the same for the
// three rows that take them, so each is made once. Most instances (every
// flying object among them) are placed this way each frame. A second output,
// when given, gets the same product.
inline void MultiplyMoveRows(EvMatrix43& out, const EvVector3& move, const EvMatrix43& b,
                             EvMatrix43* copy = nullptr) {
  // Loaded lane by lane, as the placement has most often just been written.
  const Lanes4 b0 = LoadRow(b.row[0]), b1 = LoadRow(b.row[1]), b2 = LoadRow(b.row[2]), b3 = LoadRow(b.row[3]);
  const Lanes4 z0 = 0.0f * b0, z1 = 0.0f * b1, z2 = 0.0f * b2;
  const Lanes4 rows[4] = {(b0 + z1) + z2, (z0 + b1) + z2, (z0 + z1) + b2,
                          ((move.x * b0 + move.y * b1) + move.z * b2) + b3};
  StoreRowsWide(out, rows);
  if (copy) StoreRowsWide(*copy, rows);
}

}  // namespace

EV_ActorInstance::EV_ActorInstance()
    : m_placement(Identity()),
      m_bWorldSet(false),
      m_bTurned(false),
      m_bMatricesValid(false),
      m_bBoxesValid(false),
      m_position(0.0f, 0.0f, 0.0f),
      m_scale(1.0f, 1.0f, 1.0f),
      m_worldScale(1.0f, 1.0f, 1.0f),
      m_pActor(nullptr),
      m_pParent(nullptr),
      m_local(Identity()),
      m_world(Identity()),
      m_unscaledWorld(Identity()),
      m_rotation(0.0f, 0.0f, 0.0f),
      m_startDelay(0),
      m_bShuttingDown(false),
      m_timeSinceShutdown(0),
      m_fPoseSpeed(1.0f),
      m_fAlpha(1.0f),
      m_pPoseMap(nullptr),
      m_pCurrentPose(nullptr),
      m_pPoseNotify(nullptr),
      m_fFrame(0.0f),
      m_fEventFrame(0.0f),
      m_bLoop(false),
      m_iLastEvaluated(-1),
      m_bPaused(false),
      m_pBlendFrom(nullptr),
      m_fBlendFromFrame(0.0f),
      m_fBlendRemaining(BLEND_FRAMES),
      m_pPreviousPose(nullptr),
      m_fPreviousFrame(0.0f),
      m_bReverse(false),
      m_pLinkTransform(nullptr),
      m_pFirstChild(nullptr),
      m_pNextSibling(nullptr),
      m_pPrevSibling(nullptr),
      m_worldSet(Identity()),
      m_bActive(false),
      m_pDevice(nullptr),
      m_pMadeFor(nullptr),
      m_pMadeByEffect(nullptr) {
  const SActorBox zero = {EvVector3(0, 0, 0), EvVector3(0, 0, 0)};
  m_hitBox = m_boundBox = m_worldHitBox = m_worldBoundBox = zero;
}

EV_ActorInstance::~EV_ActorInstance() {
  // Whatever still hangs here must not point back at a deleted parent (the
  // engine's roots are deleted with instances under them).
  for (EV_ActorInstance* child = m_pFirstChild; child;) {
    EV_ActorInstance* next = child->m_pNextSibling;
    child->m_pParent = nullptr;
    child->m_pLinkTransform = nullptr;
    child->m_bMatricesValid = false;
    child->m_pNextSibling = child->m_pPrevSibling = nullptr;
    child = next;
  }
  m_pFirstChild = nullptr;
  DetachFromParent();
}

// ---- the tree ---------------------------------------------------------------

void EV_ActorInstance::HangUnder(EV_ActorInstance* parent) {
  DetachFromParent();
  if (!parent) return;
  m_pParent = parent;
  m_bMatricesValid = false;
  m_pNextSibling = parent->m_pFirstChild;
  if (m_pNextSibling) m_pNextSibling->m_pPrevSibling = this;
  parent->m_pFirstChild = this;
}

void EV_ActorInstance::DetachFromParent() {
  if (!m_pParent) return;
  if (m_pPrevSibling)
    m_pPrevSibling->m_pNextSibling = m_pNextSibling;
  else
    m_pParent->m_pFirstChild = m_pNextSibling;
  if (m_pNextSibling) m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
  m_pParent = nullptr;
  m_pLinkTransform = nullptr;
  m_bMatricesValid = false;
  m_linkName.clear();
  m_pNextSibling = m_pPrevSibling = nullptr;
}

bool EV_ActorInstance::AttachTo(EV_ActorInstance* parent, const char* linkName) {
  if (!parent || m_pParent) return false;
  const EvMatrix43* link = nullptr;
  if (linkName) {
    link = parent->FindLinkPoint(linkName);
    if (!link) return false;
  }
  // A parent that hangs below us would close a loop in the tree.
  for (EV_ActorInstance* up = parent; up; up = up->m_pParent)
    if (up == this) return false;
  HangUnder(parent);
  m_pLinkTransform = link;
  m_bMatricesValid = false;
  m_linkName = linkName ? linkName : "";
  return true;
}

bool EV_ActorInstance::LinkTo(EV_ActorInstance* parent, const char* linkName) {
  DetachFromParent();
  if (AttachTo(parent, linkName)) return true;
  m_bActive = true;
  EvEngineActor* engine = EvEngineActor_Get();
  HangUnder(engine ? engine->GetUpdateRoot() : nullptr);
  return false;
}

void EV_ActorInstance::Unlink() {
  DetachFromParent();
  m_bActive = true;
  EvEngineActor* engine = EvEngineActor_Get();
  HangUnder(engine ? engine->GetUpdateRoot() : nullptr);
}

void EV_ActorInstance::SetActive(bool on, bool force) {
  if (on == m_bActive && !force) return;
  m_bActive = on;
  EvEngineActor* engine = EvEngineActor_Get();
  EV_ActorInstance* updateRoot = engine ? engine->GetUpdateRoot() : nullptr;
  EV_ActorInstance* parkedRoot = engine ? engine->GetParkedRoot() : nullptr;
  if (on) {
    if (m_pParent && m_pParent != parkedRoot) return;
    HangUnder(updateRoot);
  } else {
    if (m_pParent && m_pParent != updateRoot) return;
    HangUnder(parkedRoot);
  }
}

const EvMatrix43* EV_ActorInstance::FindLinkPoint(const char* name) const {
  if (!name) return nullptr;
  for (size_t i = 0; i < m_linkNames.size(); ++i)
    if (m_linkNames[i] == name) return &m_linkTransforms[i];
  return nullptr;
}

// ---- slots of EV_ObjectInst ---------------------------------------------------

void EV_ActorInstance::Attach() {
  EV_ObjectInst::Attach();
  m_fPoseSpeed = 1.0f;
  m_fAlpha = 1.0f;
  m_pActor = m_pData && m_pData->IsKindOf(&EV_Actor::ms_classType) ? static_cast<EV_Actor*>(m_pData)
                                                                   : nullptr;
  m_pPoseMap = m_pActor ? &m_pActor->m_poses : nullptr;
  m_scale.Set(1.0f, 1.0f, 1.0f);
  m_position.Set(0.0f, 0.0f, 0.0f);
  m_rotation.Set(0.0f, 0.0f, 0.0f);
  m_bTurned = false;
  m_bWorldSet = false;
  m_bMatricesValid = m_bBoxesValid = false;
  m_bActive = true;
  EvEngineActor* engine = EvEngineActor_Get();
  if (engine && (!m_pParent || m_pParent == engine->GetParkedRoot()))
    HangUnder(engine->GetUpdateRoot());
}

void EV_ActorInstance::Detach() {
  EV_ObjectInst::Detach();
  DetachFromParent();
  EvEngineActor* engine = EvEngineActor_Get();
  EV_ActorInstance* root = engine ? engine->GetUpdateRoot() : nullptr;
  // The children move to the head of the update root's list as they are;
  // their link transforms pointed into us and are dropped.
  if (m_pFirstChild) {
    EV_ActorInstance* last = m_pFirstChild;
    for (EV_ActorInstance* c = m_pFirstChild; c; c = c->m_pNextSibling) {
      c->m_pParent = root;
      c->m_pLinkTransform = nullptr;
      c->m_bMatricesValid = false;
      last = c;
    }
    if (root) {
      last->m_pNextSibling = root->m_pFirstChild;
      if (root->m_pFirstChild) root->m_pFirstChild->m_pPrevSibling = last;
      root->m_pFirstChild = m_pFirstChild;
    } else {
      for (EV_ActorInstance* c = m_pFirstChild; c;) {
        EV_ActorInstance* next = c->m_pNextSibling;
        c->m_pNextSibling = c->m_pPrevSibling = nullptr;
        c = next;
      }
    }
    m_pFirstChild = nullptr;
  }
  DestroyParts();
}

void EV_ActorInstance::DestroyParts() {
  EvEngineActor* engine = EvEngineActor_Get();
  std::vector<EV_ObjectInst*> skins, effects;
  skins.swap(m_skins);
  effects.swap(m_effects);
  for (EV_ObjectInst* skin : skins) {
    if (engine)
      engine->DestroyInstance(skin);
    else
      delete skin;
  }
  for (EV_ObjectInst* effect : effects) {
    if (engine)
      engine->DestroyInstance(effect);
    else
      delete effect;
  }
}

void EV_ActorInstance::Rebuild() {
  // A rebuilt instance starts its skins and effects anew; its link points
  // stay where they are, since linked children point into them.
  DestroyParts();
  // The graph engine's device; an instance made without one keeps its own.
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  Create(device ? device : m_pDevice, nullptr);
  if (m_bActive) {
    m_bActive = false;
    EvEngineActor* engine = EvEngineActor_Get();
    if (engine && (!m_pParent || m_pParent == engine->GetUpdateRoot()))
      HangUnder(engine->GetParkedRoot());
  }
  if (m_pActor) m_pActor->LoadRelatedActFiles(0);
}

void EV_ActorInstance::OnMessage(int code, uintptr_t value) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!m_pActor || !engine) return;
  switch (code) {
    case EV_NOTIFY_SKIN_ADDED:
      if (value < m_pActor->m_skins.size())
        if (EV_ObjectInst* skin =
                engine->CreateInstanceFromData(EV_DATA_SKIN, m_pActor->m_skins[value])) {
          m_skins.push_back(skin);
          BindSkin(skin);
        }
      break;
    case EV_NOTIFY_SKIN_REMOVED:
      if (value < m_skins.size()) {
        EV_ObjectInst* skin = m_skins[value];
        m_skins.erase(m_skins.begin() + static_cast<long>(value));
        engine->DestroyInstance(skin);
      }
      break;
    case EV_NOTIFY_EFFECT_ADDED:
      if (value < m_pActor->m_effects.size())
        if (EV_ObjectInst* effect =
                engine->CreateInstanceFromData(EV_DATA_EFFECT, m_pActor->m_effects[value])) {
          m_effects.push_back(effect);
          EvEffectInit(effect, m_pDevice, this);
        }
      break;
    case EV_NOTIFY_EFFECT_REMOVED:
      if (value < m_effects.size()) {
        EV_ObjectInst* effect = m_effects[value];
        m_effects.erase(m_effects.begin() + static_cast<long>(value));
        engine->DestroyInstance(effect);
      }
      break;
    case EV_NOTIFY_MATERIALS:
      ReacquireMaterials();
      break;
    default:
      break;
  }
}

// ---- building ---------------------------------------------------------------

bool EV_ActorInstance::Create(ev_graph::EvgDevice* device, const std::vector<uint32_t>* vertexColors) {
  if (!m_pActor) return false;
  m_pDevice = device;
  // A definition read again may bring another offset and scale.
  m_bMatricesValid = m_bBoxesValid = false;
  m_pActor->Sample(0.0f);
  // Link points are made once: linked children point into them.
  if (m_linkNames.empty()) {
    m_linkNames.reserve(m_pActor->m_bones.size());
    m_linkTransforms.reserve(m_pActor->m_bones.size());
    for (const SBone& bone : m_pActor->m_bones) {
      m_linkNames.push_back(bone.m_name);
      m_linkTransforms.push_back(bone.m_current);
    }
    if (!m_linkTransforms.empty()) m_linkTransforms[0].SetIdentity();
  }
  EvEngineActor* engine = EvEngineActor_Get();
  if (engine)
    for (EV_ObjectData* skin : m_pActor->m_skins)
      if (EV_ObjectInst* inst = engine->CreateInstanceFromData(EV_DATA_SKIN, skin)) {
        m_skins.push_back(inst);
        BindSkin(inst);
      }
  // Before the static buffers, so that they are built with the colours.
  if (vertexColors && !vertexColors->empty()) SetVertexColors(*vertexColors);
  // Only the skins made here: a skin added by name later always draws from
  // per-draw buffers.
  for (EV_ObjectInst* skin : m_skins)
    if (EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(skin)) s->BuildStaticBuffers(device);
  // The effects last: they find the skins coloured and built.
  if (engine)
    for (EV_ObjectData* effect : m_pActor->m_effects) {
      EV_ObjectInst* inst = engine->CreateInstanceFromData(EV_DATA_EFFECT, effect);
      if (!inst) {
        GetRootLog()->Error("%s: create effect failed\n", "EV_ActorInstance::Create");
        continue;
      }
      m_effects.push_back(inst);
      EvEffectInit(inst, device, this);
    }
  InitBoxes();
  return true;
}

bool EV_ActorInstance::SetVertexColors(const std::vector<uint32_t>& colours) {
  // Hidden skins take no part: LightVertices gives them no colours either.
  auto shown = [](EV_ObjectInst* o) -> EV_SkinInstance* {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    return skin && skin->GetSkin() && !skin->GetSkin()->m_bHidden ? skin : nullptr;
  };
  size_t count = 0;
  for (EV_ObjectInst* o : m_skins)
    if (EV_SkinInstance* skin = shown(o)) count += skin->GetVertices().size();
  if (count != colours.size()) {
    GetRootLog()->Error("SetVC Error: obj = %s,ver = %d,vc = %d\n", m_pActor ? m_pActor->m_key.c_str() : "",
                     static_cast<int>(count), static_cast<int>(colours.size()));
    return false;
  }
  if (&colours != &m_vertexColours) m_vertexColours = colours;
  uint32_t offset = 0;
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = shown(o);
    if (!skin) continue;
    // A skin with colours of its own keeps them.
    if (skin->SetVertexColours(&m_vertexColours, offset)) skin->RebuildStaticBuffers();
    offset += static_cast<uint32_t>(skin->GetVertices().size());
  }
  return true;
}

void EV_ActorInstance::InitBoxes() {
  SActorBox box = {EvVector3(0, 0, 0), EvVector3(0, 0, 0)};
  if (m_pActor && !m_pActor->m_frameBoxes.empty()) {
    box.m_half = m_pActor->m_frameBoxes[0].m_half;
    box.m_centre = m_pActor->m_frameBoxes[0].m_centre;
  }
  for (int k = 0; k < 3; ++k)
    if (box.m_half[k] < MIN_BOX_HALF) box.m_half[k] = MIN_BOX_HALF;
  m_hitBox = m_boundBox = box;
  m_bBoxesValid = false;
}

void EV_ActorInstance::BindSkin(EV_ObjectInst* skin) {
  if (EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(skin)) s->Bind(this, m_pDevice);
}

bool EV_ActorInstance::AddSkin(const char* name) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine) return false;
  EV_ObjectInst* skin = engine->CreateInstance(EV_DATA_SKIN, name);
  if (!skin) return false;
  m_skins.push_back(skin);
  BindSkin(skin);
  return true;
}

namespace {

// The first instance whose pooled definition has either key; with
// `ownName`, a definition that is not pooled (a skin of the actor's own
// file) matches by the name stored in it.
int FindByKey(const std::vector<EV_ObjectInst*>& list, const std::string& key1, const std::string& key2,
              const char* ownName) {
  for (size_t i = 0; i < list.size(); ++i) {
    const EV_ObjectData* data = list[i]->GetData();
    if (!data) continue;
    if (data->m_kind == EV_OBJKIND_POOLED) {
      if (data->m_key == key1 || data->m_key == key2) return static_cast<int>(i);
    } else if (ownName) {
      const EV_Skin* skin = dynamic_cast<const EV_Skin*>(data);
      if (skin && skin->m_skinName == ownName) return static_cast<int>(i);
    }
  }
  return -1;
}

bool RemoveFrom(std::vector<EV_ObjectInst*>& list, int type, const char* name) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine || !name) return false;
  const int i = FindByKey(list, std::string(name) + EvEngineActor::GetExtension(type),
                          std::string(name) + EvEngineActor::GetFallbackExtension(type),
                          type == EV_DATA_SKIN ? name : nullptr);
  if (i < 0) return false;
  EV_ObjectInst* inst = list[static_cast<size_t>(i)];
  list.erase(list.begin() + i);
  engine->DestroyInstance(inst);
  return true;
}

}  // namespace

bool EV_ActorInstance::RemoveSkin(const char* name) { return RemoveFrom(m_skins, EV_DATA_SKIN, name); }

bool EV_ActorInstance::AddEffect(const char* name) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine) return false;
  EV_ObjectInst* effect = engine->CreateInstance(EV_DATA_EFFECT, name);
  if (!effect) return false;
  m_effects.push_back(effect);
  EvEffectInit(effect, m_pDevice, this);
  return true;
}

bool EV_ActorInstance::RemoveEffect(const char* name) {
  return RemoveFrom(m_effects, EV_DATA_EFFECT, name);
}

void EV_ActorInstance::ReacquireMaterials() {
  for (EV_ObjectInst* inst : m_skins)
    if (EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst)) skin->ReacquireMaterials();
}

// ---- state ----------------------------------------------------------------------

void EV_ActorInstance::Shutdown() {
  if (m_bShuttingDown) return;
  m_bShuttingDown = true;
  m_timeSinceShutdown = 0;
}

bool EV_ActorInstance::IsShutdownFinished() const {
  if (m_timeSinceShutdown > SHUTDOWN_LIMIT_MS) return true;
  return EvEffectsFinished(m_effects);
}

uint32_t EV_ActorInstance::AddDelay(uint32_t ms) {
  m_startDelay += ms;
  return ms;
}

float EV_ActorInstance::GetAlphaFactor() const {
  return (m_pActor ? m_pActor->m_alpha : 1.0f) * m_fAlpha;
}

float EV_ActorInstance::GetPoseRate() const {
  return (m_pActor ? m_pActor->m_poseRate : 1.0f) * m_fPoseSpeed;
}

EvVector3 EV_ActorInstance::GetWorldScale() const {
  const EvVector3 d = m_pActor ? m_pActor->m_scale : EvVector3(1, 1, 1);
  return EvVector3(d.x * m_scale.x, d.y * m_scale.y, d.z * m_scale.z);
}

// ---- update -------------------------------------------------------------------

void EV_ActorInstance::SetWorldMatrix(const EvMatrix43& world) {
  m_worldSet = world;
  m_bWorldSet = true;
  m_world = world;
  m_unscaledWorld = world;
  m_unscaledWorld.NormalizeAxesSafe();
  m_bMatricesValid = m_bBoxesValid = false;
}

// Once valid, the worlds are kept until an input changes: the present
// system's flying objects are placed and made during its pass, and the
// engine's update of the same frame finds them made.
void EV_ActorInstance::MakeMatrices() {
  m_bBoxesValid = false;
  EvEngineActor* engine = EvEngineActor_Get();
  const bool top = !m_pParent || (engine && m_pParent == engine->GetUpdateRoot());
  // Unturned, unscaled, at the top of the tree and not given its world: every
  // flying object and most models. A turn by zero leaves the matrix as it
  // is; unscaled, both worlds are one product.
  if (!m_bWorldSet && !m_bTurned && top) {
    const EvVector3 scale = GetWorldScale();
    if (AllOnes(scale)) {
      const EvVector3 offset = m_pActor ? m_pActor->m_offset : EvVector3(0, 0, 0);
      // The move on the identity is the translation itself (as a move along
      // its axes would add it to the zero row).
      const EvVector3 move(0.0f + (offset.x + m_position.x), 0.0f + (offset.y + m_position.y),
                           0.0f + (offset.z + m_position.z));
      static const Lanes4 kIdentityRows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
      const Lanes4 local[4] = {kIdentityRows[0], kIdentityRows[1], kIdentityRows[2], LoadRow(move)};
      StoreRowsWide(m_local, local);
      m_worldScale = scale;
      MultiplyMoveRows(m_unscaledWorld, move, m_placement, &m_world);
      m_bMatricesValid = true;
      return;
    }
  }
  // The other instances (turned, scaled, under a parent or given their
  // world) out of line, so that the common case above stays short. A linked
  // one follows its parent's world and bones, which change without its
  // knowing: it is made each time.
  const auto turnedOrLinked = [this, engine]() __attribute__((noinline)) {
    const EvVector3 offset = m_pActor ? m_pActor->m_offset : EvVector3(0, 0, 0);
    m_local.SetIdentity();
    m_local.row[3].Set(0.0f + (offset.x + m_position.x), 0.0f + (offset.y + m_position.y),
                       0.0f + (offset.z + m_position.z));
    if (m_bTurned) {
      if (m_rotation.x != 0.0f) m_local.RotateWorldX(m_rotation.x);
      if (m_rotation.y != 0.0f) m_local.RotateWorldY(m_rotation.y);
      if (m_rotation.z != 0.0f) m_local.RotateWorldZ(m_rotation.z);
    }
    const EvVector3 scale = GetWorldScale();
    const bool unit = AllOnes(scale);
    EvMatrix43 scaled;
    if (!unit) {
      scaled = m_local;
      ScaleColumns(scaled, scale);
    }
    if (m_bWorldSet) {
      const EvVector3 ps = m_pParent ? m_pParent->m_worldScale : EvVector3(1, 1, 1);
      m_worldScale.Set(scale.x * ps.x, scale.y * ps.y, scale.z * ps.z);
      m_world = m_worldSet;
      m_unscaledWorld = m_worldSet;
      m_unscaledWorld.NormalizeAxesSafe();
      return;
    }
    const EV_ActorInstance* updateRoot = engine ? engine->GetUpdateRoot() : nullptr;
    if (m_pParent && m_pParent != updateRoot) {
      const EvVector3& ps = m_pParent->m_worldScale;
      m_worldScale.Set(scale.x * ps.x, scale.y * ps.y, scale.z * ps.z);
      if (m_pLinkTransform) {
        EvMatrix43 link = *m_pLinkTransform;
        link.NormalizeAxesSafe();
        EvMatrix43 a, b;
        MultiplyRows(a, (unit ? m_local : scaled), link);
        MultiplyRows(m_world, a, m_pParent->m_world);
        MultiplyRows(b, m_local, link);
        MultiplyRows(m_unscaledWorld, b, m_pParent->m_unscaledWorld);
      } else {
        MultiplyRows(m_world, (unit ? m_local : scaled), m_pParent->m_world);
        MultiplyRows(m_unscaledWorld, m_local, m_pParent->m_unscaledWorld);
      }
    } else {
      m_worldScale = scale;
      if (unit) {
        MultiplyRows(m_unscaledWorld, m_local, m_placement, &m_world);
      } else {
        MultiplyRows(m_unscaledWorld, m_local, m_placement);
        MultiplyRows(m_world, scaled, m_placement);
      }
    }
  };
  turnedOrLinked();
  m_bMatricesValid = top;
}

void EV_ActorInstance::Update(int ms) {
  ++g_actorStats.m_instancesUpdated;
  if (m_bShuttingDown) m_timeSinceShutdown += static_cast<uint32_t>(ms);
  UpdateMatrices();
  EvEngineActor* engine = EvEngineActor_Get();
  // The boxes follow the world also while a start delay holds the rest.
  if (engine && engine->m_bUpdateBoxes) UpdateBoxes();
  if (m_startDelay > 0) {
    if (m_startDelay >= static_cast<uint32_t>(ms)) {
      m_startDelay -= static_cast<uint32_t>(ms);
      return;
    }
    ms -= static_cast<int>(m_startDelay);
    m_startDelay = 0;
  }
  AdvancePose(ms);
  // The evaluation hands the effects their frame when it moves on.
  if (m_pBlendFrom)
    UpdateBlend(ms);
  else
    EvaluateFrame(m_fFrame);
  for (EV_ObjectInst* inst : m_skins)
    if (EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst)) skin->UpdateMaterials(static_cast<uint32_t>(ms));
  if (!m_effects.empty())
    EvEffectsTick(m_effects, static_cast<uint32_t>(ms));
  // Again once the frame's box is in.
  if (engine && engine->m_bUpdateBoxes) UpdateBoxes();
  for (EV_ActorInstance* child = m_pFirstChild; child; child = child->m_pNextSibling)
    child->Update(ms);
}
