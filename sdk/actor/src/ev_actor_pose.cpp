// Pose playback: the pose clock, blends, skeleton evaluation and pose events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actor/ev_skin_instance.h"
#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"

#include "actor/effect/ev_effect_inst.h"
#include "audio/ev_sound.h"
#include "base/core/ev_base.h"

const SPose* EV_ActorInstance::FindPose(const char* name) const {
  if (!m_pPoseMap || !name) return nullptr;
  return m_pPoseMap->Find(name);
}

bool EV_ActorInstance::PlayPose(const char* name, bool loop, float speed, bool alsoFirstChild,
                                bool blend, bool reverse) {
  const SPose* pose = FindPose(name);
  if (!pose) return false;
  if (reverse && m_pCurrentPose && m_pCurrentPose != pose) return false;
  if (m_pCurrentPose && m_pPoseNotify) m_pPoseNotify->OnPoseChange(m_pCurrentPose, pose);
  if (blend) {
    if (m_pCurrentPose && m_pCurrentPose != pose) {
      m_pBlendFrom = m_pCurrentPose;
      m_fBlendFromFrame = m_fFrame;
    } else if (m_pPreviousPose && m_pPreviousPose != pose) {
      m_pBlendFrom = m_pPreviousPose;
      m_fBlendFromFrame = m_fPreviousFrame;
    }
  }
  m_fPoseSpeed = speed;
  m_bLoop = loop;
  m_bReverse = reverse;
  if (!reverse) {
    m_pCurrentPose = pose;
    m_fFrame = m_fEventFrame = static_cast<float>(pose->m_first);
    // Emitters start counting the new pose's frames afresh.
    EvEffectsNewPose(m_effects);
  } else if (!m_pCurrentPose) {
    m_pCurrentPose = pose;
    m_fFrame = m_fEventFrame = static_cast<float>(pose->m_last);
  }
  if (m_pPoseNotify) m_pPoseNotify->OnPoseStart(m_pCurrentPose);
  if (alsoFirstChild && m_pFirstChild) m_pFirstChild->PlayPose(name, loop, speed, false, false, false);
  return true;
}

bool EV_ActorInstance::PlayPoseInTime(const char* name, int ms, bool loop, bool alsoFirstChild) {
  const SPose* pose = FindPose(name);
  if (!pose || ms <= 0) return false;
  // In 64 bits: a model file's frames may lie anywhere in the int range.
  const float speed = static_cast<float>(static_cast<int64_t>(pose->m_last) - pose->m_first) / 30.0f * 1000.0f /
                      static_cast<float>(ms);
  return PlayPose(name, loop, speed, alsoFirstChild, false, false);
}

void EV_ActorInstance::StopPose(bool alsoFirstChild) {
  if (m_pCurrentPose) {
    m_pPreviousPose = m_pCurrentPose;
    m_fPreviousFrame = m_fFrame;
  }
  m_pCurrentPose = nullptr;
  if (alsoFirstChild && m_pFirstChild) m_pFirstChild->StopPose(false);
}

float EV_ActorInstance::ClockStep(int ms) const {
  const float rate = m_pActor ? m_pActor->m_poseRate : 1.0f;
  return rate * m_fPoseSpeed * static_cast<float>(ms) / 1000.0f * FRAMES_PER_SECOND;
}

void EV_ActorInstance::AdvancePose(int ms) {
  const SPose* pose = m_pCurrentPose;
  if (!pose || m_bPaused) return;
  const float from = m_fEventFrame;
  const float step = ClockStep(ms);
  m_fFrame = m_bReverse ? m_fFrame - step : m_fFrame + step;
  m_fEventFrame = m_fFrame;
  const float first = static_cast<float>(pose->m_first);
  const float last = static_cast<float>(pose->m_last);
  const bool reached = m_bReverse ? m_fFrame <= first : m_fFrame >= last;
  if (!reached) {
    FirePoseEvents(from, m_fFrame, pose);
    return;
  }
  FirePoseEvents(from, m_bReverse ? first - 1.0f : last + 1.0f, pose);
  if (m_bLoop) {
    m_fFrame = m_fEventFrame = m_bReverse ? last : first;
    return;
  }
  m_fFrame = m_bReverse ? first : last;
  m_fPreviousFrame = m_fFrame;
  m_pPreviousPose = pose;
  m_pCurrentPose = nullptr;
  m_fEventFrame = m_fFrame;
  if (m_pPoseNotify) m_pPoseNotify->OnPoseEnd(pose);
}

void EV_ActorInstance::FirePoseEvents(float from, float to, const SPose* pose) {
  if (!pose) return;
  for (const SPoseEvent& event : pose->m_events) {
    const float f = static_cast<float>(event.m_frame);
    if (!(from <= f && f < to)) continue;
    if (event.m_name == "sound") {
      std::string name;
      float probability = 0.0f;
      if (!EvActorParseSoundParam(event.m_param, name, probability)) {
        GetRootLog()->Info("DefaultPoseEvent: sound param error\n");
        return;
      }
      // The generator's 15-bit draws keep the product inside 32 bits, so the
      // draw is never negative and a probability of 0 never plays.
      const int32_t r = ((std::rand() & 0x7FFF) * 65536) % 1000000;
      if (probability * 1000000.0f > static_cast<float>(r)) {
        if (ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance()) {
          name += ".wav";
          const EvVector3& p = m_world.row[3];
          sound->PlaySound(name.c_str(), false, 1.0f, p);
        }
      }
    } else if (event.m_name == "camera light" || event.m_name == "camera quake") {
      float a, b, c;
      if (std::sscanf(event.m_param.c_str(), "%f %f %f", &a, &b, &c) != 3) {
        GetRootLog()->Info(event.m_name == "camera light"
                            ? "DefaultPoseEvent: camera light param error\n"
                            : "DefaultPoseEvent: camera quake param error\n");
        return;
      }
    } else if (m_pPoseNotify) {
      m_pPoseNotify->OnPoseEvent(pose, &event);
    }
  }
}

void EV_ActorInstance::AfterSample(float frame) {
  const std::vector<SFrameBox>& boxes = m_pActor->m_frameBoxes;
  const size_t index = static_cast<size_t>(frame);
  // Fewer boxes than frames (a merged file) keeps the last box there is.
  if (!boxes.empty()) {
    const SFrameBox& box = boxes[index < boxes.size() ? index : boxes.size() - 1];
    m_hitBox.m_half = box.m_half;
    m_hitBox.m_centre = box.m_centre;
    m_bBoxesValid = false;
  }
  m_fFrame = frame;
  m_iLastEvaluated = static_cast<int32_t>(frame);
  // The bones hold this frame now: the skins follow them.
  for (EV_ObjectInst* skin : m_skins)
    if (EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(skin)) s->SetFrame(frame);
  // And so do the effects that follow the pose frame; a refused frame never
  // gets here, so they keep their last one too.
  if (!m_effects.empty()) EvEffectsSetFrame(m_effects, static_cast<int>(frame));
}

// The sampling writes the link points in the same pass as the bones: link
// point i takes bone i's matrix (the first stays the identity, since the
// first bone is never sampled, and bones that sampling never reaches keep
// the matrix they were copied with).
void EV_ActorInstance::EvaluateFrame(float frame) {
  if (!m_pActor) return;
  if (frame == static_cast<float>(m_iLastEvaluated)) return;
  g_actorStats.m_boneTime -= ActorCounter();
  const bool ok = m_pActor->SampleInto(frame, m_linkTransforms.data(), m_linkTransforms.size());
  g_actorStats.m_boneTime += ActorCounter();
  if (ok) AfterSample(frame);
}

void EV_ActorInstance::EvaluateBlend(float frame, float fromFrame, float remaining) {
  if (!m_pActor) return;
  if (frame == static_cast<float>(m_iLastEvaluated)) return;
  g_actorStats.m_boneTime -= ActorCounter();
  const bool ok = m_pActor->SampleBlendInto(frame, fromFrame, remaining, m_linkTransforms.data(),
                                            m_linkTransforms.size());
  g_actorStats.m_boneTime += ActorCounter();
  if (ok) AfterSample(frame);
}

void EV_ActorInstance::UpdateBlend(int ms) {
  EvaluateBlend(m_fFrame, m_fBlendFromFrame, m_fBlendRemaining);
  m_fBlendRemaining -= ClockStep(ms);
  if (m_fBlendRemaining <= 1.0f) {
    m_pBlendFrom = nullptr;
    m_fBlendRemaining = BLEND_FRAMES;
    m_fBlendFromFrame = 0.0f;
  }
}
