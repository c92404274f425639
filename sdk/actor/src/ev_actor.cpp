#include "actor/ev_actor.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstdio>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "audio/ev_sound.h"
#include "base/core/ev_base.h"

EV_OBJECT_IMPLEMENT(EV_Actor, EV_ObjectData, 0, nullptr)

namespace {
}  // namespace

// ---- pose table -------------------------------------------------------------

SPose* SPoseTable::Find(const std::string& key) {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : m_entries[it->second].second.get();
}

const SPose* SPoseTable::Find(const std::string& key) const {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : m_entries[it->second].second.get();
}

void SPoseTable::Set(const std::string& key, const SPose& pose) {
  auto it = m_index.find(key);
  if (it != m_index.end()) {
    *m_entries[it->second].second = pose;
    return;
  }
  m_index[key] = m_entries.size();
  m_entries.emplace_back(key, std::unique_ptr<SPose>(new SPose(pose)));
}

void SPoseTable::Clear() {
  m_entries.clear();
  m_index.clear();
}

// ---- sound parameters -------------------------------------------------------

bool EvActorParseSoundParam(const std::string& param, std::string& name, float& probability) {
  // The name lives in a 32-byte text with ".wav" and its terminator, so a
  // word of more than 27 characters is refused rather than cut.
  char word[EV_Actor::SOUND_NAME_SIZE];
  char rest = 0;
  float value = 0.0f;
  if (std::sscanf(param.c_str(), "%27s%c", word, &rest) < 1) return false;
  if (rest != ' ' && rest != '\t' && rest != '\n' && rest != '\r' && rest != '\v' &&
      rest != '\f')
    return false;
  if (std::sscanf(param.c_str(), "%27s %f", word, &value) != 2) return false;
  name = word;
  probability = value;
  return true;
}

// ---- EV_Actor ---------------------------------------------------------------

EV_Actor::EV_Actor()
    : m_frameCount(0),
      m_reserved(0),
      m_shadowModeText("Full"),
      m_lightingModeText("Dynamic"),
      m_shadowMode(2),
      m_lightingMode(1),
      m_poseRate(1.0f),
      m_bDepthTest(1),
      m_bStoredFlag1(1),
      m_bStoredFlag2(1),
      m_alpha(1.0f),
      m_scale(1.0f, 1.0f, 1.0f),
      m_offset(0.0f, 0.0f, 0.0f),
      m_bRelatedLoaded(false) {}

EV_Actor::~EV_Actor() {
  std::vector<EV_SkelSkin*> linked;
  linked.swap(m_linkedSkins);
  for (EV_SkelSkin* skin : linked) skin->UnlinkActor(this);
  for (EV_ObjectData* skin : m_skins) delete skin;
  for (EV_ObjectData* effect : m_effects) delete effect;
}

EV_ObjectInst* EV_Actor::CreateInstance() { return new EV_ActorInstance(); }

void EV_Actor::AddLinkedSkin(EV_SkelSkin* skin) {
  if (std::find(m_linkedSkins.begin(), m_linkedSkins.end(), skin) == m_linkedSkins.end())
    m_linkedSkins.push_back(skin);
}

void EV_Actor::RemoveLinkedSkin(EV_SkelSkin* skin) {
  m_linkedSkins.erase(std::remove(m_linkedSkins.begin(), m_linkedSkins.end(), skin), m_linkedSkins.end());
}

bool EV_Actor::Build() {
  m_boneIndex.clear();
  for (size_t i = 0; i < m_bones.size(); ++i) m_boneIndex.emplace(m_bones[i].m_name, static_cast<int>(i));
  for (size_t i = 0; i < m_bones.size(); ++i) {
    const SBone& bone = m_bones[i];
    if (bone.m_parentName == "NULL") continue;
    auto it = m_boneIndex.find(bone.m_parentName);
    if (it == m_boneIndex.end()) {
      GetRootLog()->Error("%s: [%s] can't get parent bone [%s]\n", "EV_Actor::Build", m_key.c_str(),
                       bone.m_parentName.c_str());
      continue;
    }
    m_bones[it->second].m_children.push_back(static_cast<int>(i));
  }
  // The sampling walk, worked out once: descendants of the first bone, each
  // parent before its children, children in bone order.
  m_sampleOrder.clear();
  if (!m_bones.empty()) {
    std::vector<int> stack(m_bones[0].m_children.rbegin(), m_bones[0].m_children.rend());
    std::vector<uint8_t> seen(m_bones.size(), 0);
    seen[0] = 1;
    while (!stack.empty()) {
      const int b = stack.back();
      stack.pop_back();
      if (seen[b]) continue;  // only a looped file could bring a bone twice
      seen[b] = 1;
      m_sampleOrder.push_back(b);
      const std::vector<int>& kids = m_bones[b].m_children;
      stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
  }
  return true;
}

bool EV_Actor::CheckParents() {
  // Each bone has at most one parent (the first bone of the parent's name),
  // so following parents either ends or runs into a loop.
  const int n = static_cast<int>(m_bones.size());
  std::unordered_map<std::string, int> first;
  for (int i = 0; i < n; ++i) first.emplace(m_bones[i].m_name, i);
  std::vector<int> parent(n, -1);
  for (int i = 0; i < n; ++i) {
    if (m_bones[i].m_parentName == "NULL") continue;
    auto it = first.find(m_bones[i].m_parentName);
    if (it != first.end()) parent[i] = it->second;
  }
  std::vector<int> mark(n, -1);  // the walk that first reached a bone
  std::vector<uint8_t> done(n, 0);
  for (int i = 0; i < n; ++i) {
    int b = i;
    while (b >= 0 && !done[b] && mark[b] != i) {
      mark[b] = i;
      b = parent[b];
    }
    if (b >= 0 && !done[b] && mark[b] == i) {
      GetRootLog()->Error("%s: bone [%s] is its own ancestor\n", "EV_Actor::Serialize",
                       m_bones[b].m_name.c_str());
      return false;
    }
    for (b = i; b >= 0 && !done[b]; b = parent[b]) done[b] = 1;
  }
  return true;
}

void EV_Actor::OnLoaded() {
  LoadRelatedActFiles(0);
  for (EV_ObjectData* skin : m_skins) skin->OnLoaded();
  for (EV_ObjectData* effect : m_effects) effect->OnLoaded();
  ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance();
  for (size_t p = 0; p < m_poses.Size(); ++p) {
    for (const SPoseEvent& event : m_poses.At(p).m_events) {
      if (event.m_name != "sound") continue;
      std::string name;
      float probability = 0.0f;
      if (!EvActorParseSoundParam(event.m_param, name, probability)) {
        GetRootLog()->Info("DefaultPoseEvent: sound param error\n");
        continue;
      }
      name += ".wav";
      if (sound) sound->PreloadFile(name.c_str());
      m_preloadedSounds.push_back(name);
    }
  }
}

void EV_Actor::OnUnload() {
  for (EV_ObjectData* skin : m_skins) skin->OnUnload();
  for (EV_ObjectData* effect : m_effects) effect->OnUnload();
  ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance();
  for (const std::string& name : m_preloadedSounds)
    if (sound) sound->ReleaseFile(name.c_str());
  m_preloadedSounds.clear();
}

void EV_Actor::CollectFiles(std::vector<FileDependency>& files) {
  // A skin lists no files of its own: its material library holds the
  // textures it is drawn with.
  for (EV_ObjectData* data : m_skins) {
    EV_Skin* skin = dynamic_cast<EV_Skin*>(data);
    if (skin && skin->m_pMaterialLibrary) skin->m_pMaterialLibrary->CollectFiles(files);
  }
  for (EV_ObjectData* effect : m_effects) effect->CollectFiles(files);
}

bool EV_Actor::LoadRelatedActFiles(uint32_t) {
  if (m_bRelatedLoaded) return true;
  m_bRelatedLoaded = true;
  const uint32_t start = timeGetTime();
  std::string directory = m_path.substr(0, PATH_SIZE - 1);
  const size_t cut = directory.find_last_of("\\/");
  directory = cut == std::string::npos ? std::string() : directory.substr(0, cut + 1);
  EvEngineActor* engine = EvEngineActor_Get();
  for (const std::string& name : m_relatedActFiles) {
    if (!engine) break;
    EV_ObjectData* data = engine->LoadFromFile((directory + name).c_str());
    if (!data) continue;
    if (!data->IsKindOf(&EV_Actor::ms_classType)) {
      // Only an actor has a timeline to merge.
      GetRootLog()->Info("---------------- %s is no actor\n", name.c_str());
      delete data;
      continue;
    }
    EV_Actor* other = static_cast<EV_Actor*>(data);
    if (!other->HoldsItsTimeline()) {
      // The merge pads bones by the file's frame count: a count that its
      // frames do not bear out would pad without end.
      GetRootLog()->Info("---------------- %s does not hold its %d frames\n", name.c_str(),
                      other->m_frameCount);
      delete data;
      continue;
    }
    GetRootLog()->Info("---------------- load %s\n", name.c_str());
    MergeAct(*other);
    delete data;
  }
  GetRootLog()->Info("load related act file used [%d] ms\n", static_cast<int>(timeGetTime() - start));
  return true;
}

bool EV_Actor::HoldsItsTimeline() const {
  const size_t n = static_cast<size_t>(m_frameCount < 0 ? 0 : m_frameCount);
  if (m_frameCount < 0 || m_frameBoxes.size() != n) return false;
  for (const SBone& bone : m_bones) {
    if (bone.m_animated == SBone::ANIMATED && bone.m_frames.size() != n) return false;
    if (!bone.m_trails.empty() && bone.m_trails.size() != n) return false;
  }
  return true;
}

bool EV_Actor::MergeAct(EV_Actor& other) {
  const int32_t n = m_frameCount;
  const int32_t m = other.m_frameCount;
  for (size_t i = 1; i < m_bones.size(); ++i) {
    SBone& bone = m_bones[i];
    SBone* from = other.FindBone(bone.m_name);
    if (from) {
      bone.m_frames.insert(bone.m_frames.end(), from->m_frames.begin(), from->m_frames.end());
      bone.m_trails.insert(bone.m_trails.end(), from->m_trails.begin(), from->m_trails.end());
      continue;
    }
    if (m <= 0) continue;
    if (!bone.m_frames.empty()) {
      const EvMatrix43 last = bone.m_frames.back();
      bone.m_frames.insert(bone.m_frames.end(), static_cast<size_t>(m), last);
    }
    if (!bone.m_trails.empty()) {
      const STrailFrame last = bone.m_trails.back();
      bone.m_trails.insert(bone.m_trails.end(), static_cast<size_t>(m), last);
    }
  }
  m_frameBoxes.insert(m_frameBoxes.end(), other.m_frameBoxes.begin(), other.m_frameBoxes.end());
  for (size_t p = 0; p < other.m_poses.Size(); ++p) {
    SPose pose = other.m_poses.At(p);
    pose.m_first += n;
    pose.m_last += n;
    for (SPoseEvent& event : pose.m_events) event.m_frame += n;
    m_poses.Set(pose.m_name, pose);
  }
  m_frameCount += m;
  return true;
}

SBone* EV_Actor::FindBone(const std::string& name) {
  if (m_boneIndex.size() == 0 && !m_bones.empty()) {
    for (SBone& bone : m_bones)
      if (bone.m_name == name) return &bone;
    return nullptr;
  }
  auto it = m_boneIndex.find(name);
  return it == m_boneIndex.end() ? nullptr : &m_bones[it->second];
}

EV_Skin* EV_Actor::FindSkin(const std::string& name) const {
  for (EV_ObjectData* data : m_skins) {
    EV_Skin* skin = dynamic_cast<EV_Skin*>(data);
    if (skin && skin->m_skinName == name) return skin;
  }
  return nullptr;
}

SBone* EV_Actor::GetBone(uint8_t index) {
  return index < m_bones.size() ? &m_bones[index] : nullptr;
}

bool EV_Actor::GetBoneIndex(const std::string& name, uint8_t& index) const {
  for (size_t i = 0; i < m_bones.size() && i < 256; ++i) {
    if (m_bones[i].m_name == name) {
      index = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

bool EV_Actor::CopyPoseEvents(EV_Actor& other) {
  for (size_t p = 0; p < m_poses.Size(); ++p) {
    SPose& pose = m_poses.At(p);
    const SPose* theirs = other.m_poses.Find(pose.m_name);
    if (!theirs) continue;
    std::vector<SPoseEvent> events = theirs->m_events;
    const int32_t d = theirs->m_last - theirs->m_first;
    for (SPoseEvent& event : events) {
      const float r = d == 0 ? 0.0f
                             : static_cast<float>(event.m_frame - theirs->m_first) /
                                   static_cast<float>(d);
      event.m_frame = static_cast<int32_t>(static_cast<float>(pose.m_last - pose.m_first) * r +
                                           static_cast<float>(pose.m_first));
    }
    pose.m_events = events;
  }
  return true;
}

void EV_Actor::DumpInfo() {
  ev_base::EvLog* log = GetRootLog();
  log->Info("Actor Info:\n");
  log->Info("\tBone = %d\n", static_cast<int>(m_bones.size()));
  for (const SBone& bone : m_bones)
    log->Info("name = [%s], parent = [%s], matrix = %d\n", bone.m_name.c_str(),
              bone.m_parentName.c_str(), static_cast<int>(bone.m_frames.size()));
  log->Info("\tSkin = %d\tEffect = %d\n", static_cast<int>(m_skins.size()),
            static_cast<int>(m_effects.size()));
  for (EV_ObjectData* data : m_skins)
    if (EV_Skin* skin = dynamic_cast<EV_Skin*>(data)) skin->Dump();
}

void EV_Actor::GetCounts(ActorCounts& counts) const {
  counts.m_skinVertices = 0;
  counts.m_skinTriangles = 0;
  counts.m_submeshes = 0;
  for (EV_ObjectData* data : m_skins) {
    EV_Skin* skin = dynamic_cast<EV_Skin*>(data);
    if (!skin) continue;
    counts.m_skinVertices += static_cast<uint32_t>(std::max(skin->GetVertexCount(), 0));
    for (const SkinSection& section : skin->m_sections)
      counts.m_skinTriangles += static_cast<uint32_t>(section.m_indices.size() / 3);
    counts.m_submeshes += static_cast<uint32_t>(skin->m_sections.size());
  }
  counts.m_bones = static_cast<uint32_t>(m_bones.size());
  counts.m_skins = static_cast<uint32_t>(m_skins.size());
  counts.m_effects = static_cast<uint32_t>(m_effects.size());
}
