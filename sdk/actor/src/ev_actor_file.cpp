// The actor file body in both directions, and the reader entry over bytes.
#include <cstring>

#include "actor/ev_actor.h"
#include "base/core/ev_base.h"
#include "ev_actor_io.h"

using ev_actor_io::Stream;

namespace {

// Least sizes of list elements, so that a count can be checked against what
// is left of the file before anything is reserved.
const uint32_t kMinPose = 4 + 4 + 4 + 4 + 4 + 1;
const uint32_t kMinEvent = 4 + 4 + 4 + 1;
const uint32_t kMinBone = 4 + 4 + 1 + 4 + 1;
const uint32_t kMinTrail = 2 + 4;
const uint32_t kMinObject = 3;
const uint32_t kMinText = 4;

// A flag byte goes through as it is, so that a file is written back as read.
void Flag(Stream& io, uint8_t& flag) { io.Value(flag); }

void Vector(Stream& io, EvVector3& v) {
  io.Value(v.x);
  io.Value(v.y);
  io.Value(v.z);
}

void TextList(Stream& io, std::vector<std::string>& list) {
  uint32_t n = static_cast<uint32_t>(list.size());
  if (!io.Count(n, kMinText)) return;
  if (!io.Loading()) {
    for (std::string& s : list) io.Text(s);
    return;
  }
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    std::string s;
    io.Text(s);
    if (io.Ok()) list.push_back(s);
  }
}

void Poses(Stream& io, SPoseTable& poses) {
  uint32_t n = static_cast<uint32_t>(poses.Size());
  if (!io.Count(n, kMinPose)) return;
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    std::string key;
    SPose pose;
    if (!io.Loading()) {
      key = poses.KeyAt(i);
      pose = poses.At(i);
    }
    io.Text(key);
    io.Text(pose.m_name);
    io.Value(pose.m_first);
    io.Value(pose.m_last);
    uint32_t events = static_cast<uint32_t>(pose.m_events.size());
    if (!io.Count(events, kMinEvent)) return;
    if (io.Loading()) pose.m_events.reserve(io.Reserve(events, kMinEvent));
    for (uint32_t e = 0; e < events && io.Ok(); ++e) {
      SPoseEvent event;
      if (!io.Loading()) event = pose.m_events[e];
      io.Text(event.m_name);
      io.Text(event.m_param);
      io.Value(event.m_frame);
      io.Marker();
      if (io.Loading() && io.Ok()) pose.m_events.push_back(event);
    }
    io.Marker();
    if (io.Loading() && io.Ok()) poses.Set(key, pose);
  }
}

void Trail(Stream& io, STrailFrame& trail) {
  io.Value(trail.m_value);
  uint32_t n = static_cast<uint32_t>(trail.m_points.size());
  if (!io.Count(n, sizeof(STrailPoint))) return;
  if (io.Loading()) trail.m_points.resize(io.Ok() ? n : 0);
  for (STrailPoint& p : trail.m_points) {
    io.Value(p.x);
    io.Value(p.y);
    io.Value(p.z);
  }
}

void Bone(Stream& io, SBone& bone) {
  io.Text(bone.m_name);
  io.Text(bone.m_parentName);
  io.Value(bone.m_animated);
  if (bone.m_animated == SBone::ANIMATED) {
    uint32_t n = static_cast<uint32_t>(bone.m_frames.size());
    if (!io.Count(n, sizeof(EvMatrix43))) return;
    if (io.Loading()) bone.m_frames.resize(n);
    if (n) io.Bytes(bone.m_frames.data(), static_cast<int>(n * sizeof(EvMatrix43)));
  }
  uint32_t n = static_cast<uint32_t>(bone.m_trails.size());
  if (!io.Count(n, kMinTrail)) return;
  if (io.Loading()) bone.m_trails.reserve(io.Reserve(n, kMinTrail));
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    if (io.Loading()) bone.m_trails.emplace_back();
    Trail(io, bone.m_trails[i]);
  }
  io.Marker();
}

void Bones(Stream& io, std::vector<SBone>& bones) {
  uint32_t n = static_cast<uint32_t>(bones.size());
  if (!io.Count(n, kMinBone)) return;
  if (io.Loading()) bones.reserve(io.Reserve(n, kMinBone));
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    if (io.Loading()) bones.emplace_back();
    Bone(io, bones[i]);
  }
}

// Whether objects of the class may sit in an actor's list of that base
// ("EV_Skin" or "EV_Effect"). The class is judged before its body is read:
// an actor inside an actor would let a file nest without end.
bool Embeddable(EvClassType* type, const char* baseName) {
  if (!type->IsDerivedFrom(&EV_ObjectData::ms_classType)) return false;
  if (type->IsDerivedFrom(&EV_Actor::ms_classType)) return false;
  EvClassType* base = EvClassType::FindByName(baseName);
  return !base || type->IsDerivedFrom(base);
}

// Embedded skins or effects: class reference and body each.
void Objects(Stream& io, std::vector<EV_ObjectData*>& list, const char* baseName) {
  uint32_t n = static_cast<uint32_t>(list.size());
  if (!io.Count(n, kMinObject)) return;
  ev_base::EvArchive& ar = io.Archive();
  if (!io.Loading()) {
    for (EV_ObjectData* object : list)
      if (io.Ok() && !ar.WriteObject(object, true)) io.Fail();
    return;
  }
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    EvClassType* type = ar.ReadClass();
    if (!type) {
      if (ev_base::EvLog* log = GetBaseLog()) log->Warn("Warning: Cannot call ReadObject.\n");
      io.Fail();
      return;
    }
    if (!Embeddable(type, baseName)) {
      GetRootLog()->Error("%s: [%s] cannot be embedded in an actor\n", "EV_Actor::Serialize",
                       type->GetName());
      io.Fail();
      return;
    }
    ev_base::EvObject* object = ar.ReadObject(type);
    if (!object) {
      io.Fail();
      return;
    }
    list.push_back(static_cast<EV_ObjectData*>(object));
  }
}

void FrameBoxes(Stream& io, std::vector<SFrameBox>& boxes) {
  uint32_t n = static_cast<uint32_t>(boxes.size());
  if (!io.Count(n, sizeof(SFrameBox))) return;
  if (io.Loading()) boxes.resize(n);
  if (n) io.Bytes(boxes.data(), static_cast<int>(n * sizeof(SFrameBox)));
}

}  // namespace

static_assert(sizeof(EvMatrix43) == 48, "a stored matrix is twelve floats");
static_assert(sizeof(SFrameBox) == 24, "a stored box is six floats");
static_assert(sizeof(STrailPoint) == 6, "a stored trail point is three s16");

bool EV_Actor::Serialize(ev_base::EvArchive& ar) {
  if (ar.IsLoading()) return Read(ar);
  return Write(ar, VERSION_101);
}

bool EV_Actor::Read(ev_base::EvArchive& ar) {
  Stream io(ar);
  uint32_t version = 0;
  io.Value(version);
  if (!io.Ok()) return false;
  if (version != VERSION_100 && version != VERSION_101) {
    GetRootLog()->Error("%s: unknown actor version %u\n", "EV_Actor::Serialize", version);
    return false;
  }
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  io.Marker();
  if (version == VERSION_101) {
    io.Value(m_shadowMode);
    io.Value(m_lightingMode);
    io.Value(m_poseRate);
    Flag(io, m_bDepthTest);
    Flag(io, m_bStoredFlag1);
    Flag(io, m_bStoredFlag2);
    io.Value(m_alpha);
    Vector(io, m_scale);
    Vector(io, m_offset);
  }
  io.Value(m_reserved);
  io.Value(m_frameCount);
  Poses(io, m_poses);
  Bones(io, m_bones);
  Objects(io, m_skins, "EV_Skin");
  Objects(io, m_effects, "EV_Effect");
  FrameBoxes(io, m_frameBoxes);
  TextList(io, m_relatedActFiles);
  if (version == VERSION_100) {
    io.Value(m_shadowMode);
    io.Value(m_lightingMode);
    io.Value(m_poseRate);
    Flag(io, m_bDepthTest);
    Flag(io, m_bStoredFlag1);
    Flag(io, m_bStoredFlag2);
    io.Value(m_alpha);
    Vector(io, m_scale);
    Vector(io, m_offset);
  }
  io.Text(m_shadowModeText);
  io.Text(m_lightingModeText);
  if (version == VERSION_101) {
    TextList(io, m_slotSkins[1]);
    TextList(io, m_slotSkins[0]);
  }
  io.Marker();
  for (EV_ObjectData* skin : m_skins) skin->m_kind = EV_OBJKIND_EMBEDDED;
  for (EV_ObjectData* effect : m_effects) effect->m_kind = EV_OBJKIND_EMBEDDED;
  if (!io.Ok()) {
    GetRootLog()->Error("%s: actor file ends early or holds counts beyond its end\n",
                     "EV_Actor::Serialize");
    return false;
  }
  if (m_frameCount < 0) {
    GetRootLog()->Error("%s: negative frame count %d\n", "EV_Actor::Serialize", m_frameCount);
    return false;
  }
  if (!CheckParents()) return false;
  Build();
  return true;
}

bool EV_Actor::Write(ev_base::EvArchive& ar, uint32_t version) {
  if (version != VERSION_100 && version != VERSION_101) return false;
  Stream io(ar);
  io.Value(version);
  if (!io.Ok() || !ev_actor_io::Properties(ar, m_properties)) return false;
  io.Marker();
  auto settings = [&]() {
    io.Value(m_shadowMode);
    io.Value(m_lightingMode);
    io.Value(m_poseRate);
    Flag(io, m_bDepthTest);
    Flag(io, m_bStoredFlag1);
    Flag(io, m_bStoredFlag2);
    io.Value(m_alpha);
    Vector(io, m_scale);
    Vector(io, m_offset);
  };
  if (version == VERSION_101) settings();
  io.Value(m_reserved);
  io.Value(m_frameCount);
  Poses(io, m_poses);
  Bones(io, m_bones);
  Objects(io, m_skins, "EV_Skin");
  Objects(io, m_effects, "EV_Effect");
  FrameBoxes(io, m_frameBoxes);
  TextList(io, m_relatedActFiles);
  if (version == VERSION_100) settings();
  io.Text(m_shadowModeText);
  io.Text(m_lightingModeText);
  if (version == VERSION_101) {
    TextList(io, m_slotSkins[1]);
    TextList(io, m_slotSkins[0]);
  }
  io.Marker();
  return io.Ok();
}

EV_Actor* EvActorReadBytes(const void* data, int size) {
  if (!data || size <= 0) return nullptr;
  ev_base::EvMemoryArchive ar(data, size);
  ev_base::EvObject* object = ar.ReadObject(nullptr);
  if (!object) return nullptr;
  if (!object->IsKindOf(&EV_Actor::ms_classType)) {
    delete object;
    return nullptr;
  }
  return static_cast<EV_Actor*>(object);
}
