// Bone sampling: a copy of one stored frame per animated bone, optionally
// blended towards a second frame.
#include <cmath>
#include <cstring>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"

namespace {

void ClearTranslation(EvMatrix43& rotation, const EvMatrix43& m) {
  rotation = m;
  rotation.row[3].Set(0.0f, 0.0f, 0.0f);
}

// A frame index kept to the frames a bone holds: a related act file can
// leave a bone shorter than the timeline.
inline int Clamp(int i, size_t count) {
  return i < static_cast<int>(count) ? i : static_cast<int>(count) - 1;
}

bool Accepted(float frame, int32_t frameCount) {
  if (frameCount == 1 && frame != 0.0f) return false;
  // Written so that a NaN frame is refused too.
  return frame >= 0.0f && frame < static_cast<float>(frameCount);
}

}  // namespace

SBone::SBone() : m_parentName("NULL"), m_animated(0) {
  m_current.SetIdentity();
  m_currentRotation.SetIdentity();
}

namespace {

// The per-bone steps, kept inline in the sampling loops: they run for every
// bone of every instance each frame.
// Each writes the bone's current matrix and rotation, and the same matrix to
// out when out is given; the copies are taken from the source values, not
// read back from what was just stored.
__attribute__((always_inline)) inline void SampleOne(SBone& bone, int i, EvMatrix43* out) {
  if (bone.m_animated == SBone::ANIMATED && !bone.m_frames.empty()) {
    const float* frame = bone.m_frames[Clamp(i, bone.m_frames.size())].Ptr();
    std::memcpy(bone.m_current.Ptr(), frame, 48);
    std::memcpy(bone.m_currentRotation.Ptr(), frame, 36);
    bone.m_currentRotation.row[3].Set(0.0f, 0.0f, 0.0f);
    if (out) std::memcpy(out->Ptr(), frame, 48);
    return;
  }
  ClearTranslation(bone.m_currentRotation, bone.m_current);
  if (out) *out = bone.m_current;
}

__attribute__((always_inline)) inline void BlendOne(SBone& bone, int i, int j, float s,
                                                   EvMatrix43* out) {
  if (bone.m_animated == SBone::ANIMATED && !bone.m_frames.empty()) {
    const size_t n = bone.m_frames.size();
    const float* a = bone.m_frames[Clamp(i, n)].Ptr();
    const float* b = bone.m_frames[Clamp(j, n)].Ptr();
    const float t = 1.0f - s;
    float mixed[12];
    for (int k = 0; k < 12; ++k) mixed[k] = a[k] * t + b[k] * s;
    std::memcpy(bone.m_current.Ptr(), mixed, sizeof mixed);
    std::memcpy(bone.m_currentRotation.Ptr(), mixed, 36);
    bone.m_currentRotation.row[3].Set(0.0f, 0.0f, 0.0f);
    if (out) std::memcpy(out->Ptr(), mixed, sizeof mixed);
    return;
  }
  ClearTranslation(bone.m_currentRotation, bone.m_current);
  if (out) *out = bone.m_current;
}

}  // namespace

void SBone::Sample(int i) { SampleOne(*this, i, nullptr); }

void SBone::SampleBlend(int i, int j, float s) { BlendOne(*this, i, j, s, nullptr); }

bool EV_Actor::Sample(float frame) { return SampleInto(frame, nullptr, 0); }

bool EV_Actor::SampleBlend(float frame, float secondFrame, float weight) {
  return SampleBlendInto(frame, secondFrame, weight, nullptr, 0);
}

bool EV_Actor::SampleInto(float frame, EvMatrix43* out, size_t count) {
  if (!Accepted(frame, m_frameCount)) return false;
  if (m_bones.empty()) return true;
  g_actorStats.m_skelBones += static_cast<int32_t>(m_bones.size());
  const int i = static_cast<int>(frame);
  for (int b : m_sampleOrder)
    SampleOne(m_bones[b], i, static_cast<size_t>(b) < count ? &out[b] : nullptr);
  return true;
}

bool EV_Actor::SampleBlendInto(float frame, float secondFrame, float weight, EvMatrix43* out,
                               size_t count) {
  if (!Accepted(frame, m_frameCount)) return false;
  if (m_bones.empty()) return true;
  g_actorStats.m_skelBones += static_cast<int32_t>(m_bones.size());
  const int i = static_cast<int>(frame);
  // The second frame is the caller's; one outside the timeline is held to it.
  int j = 0;
  if (secondFrame >= 0.0f) {
    const float last = static_cast<float>(m_frameCount > 0 ? m_frameCount - 1 : 0);
    j = static_cast<int>(secondFrame < last ? secondFrame : last);
  }
  const float s = weight * 0.125f;
  for (int b : m_sampleOrder)
    BlendOne(m_bones[b], i, j, s, static_cast<size_t>(b) < count ? &out[b] : nullptr);
  return true;
}
