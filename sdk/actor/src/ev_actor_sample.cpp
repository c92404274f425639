// Bone sampling: a copy of one stored frame per animated bone, optionally
// blended towards a second frame.
#include <cmath>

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

void SBone::Sample(int i) {
  if (m_animated == ANIMATED && !m_frames.empty()) m_current = m_frames[Clamp(i, m_frames.size())];
  ClearTranslation(m_currentRotation, m_current);
}

void SBone::SampleBlend(int i, int j, float s) {
  if (m_animated == ANIMATED && !m_frames.empty()) {
    const float* a = m_frames[Clamp(i, m_frames.size())].Ptr();
    const float* b = m_frames[Clamp(j, m_frames.size())].Ptr();
    float* out = m_current.Ptr();
    const float t = 1.0f - s;
    for (int k = 0; k < 12; ++k) out[k] = a[k] * t + b[k] * s;
  }
  ClearTranslation(m_currentRotation, m_current);
}

bool EV_Actor::Sample(float frame) {
  if (!Accepted(frame, m_frameCount)) return false;
  if (m_bones.empty()) return true;
  g_actorStats.m_skelBones += static_cast<int32_t>(m_bones.size());
  const int i = static_cast<int>(frame);
  for (int b : m_sampleOrder) m_bones[b].Sample(i);
  return true;
}

bool EV_Actor::SampleBlend(float frame, float secondFrame, float weight) {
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
  for (int b : m_sampleOrder) m_bones[b].SampleBlend(i, j, s);
  return true;
}
