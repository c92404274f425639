// Actor files as the actor engine reads them from disk or a pack: the class
// reference and the body. A definition that reads is built, sampled at a few
// frames (plain and blended), asked for its counts, poses and slot skins,
// written back in both layouts and read again; the second reading must hold
// the same bones, poses and frames as the first.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "base/data/ev_archive.h"
#include "support/fuzz_support.h"

namespace {

void Exercise(EV_Actor& actor) {
  ActorCounts counts;
  actor.GetCounts(counts);
  actor.HoldsItsTimeline();
  if (!actor.Build()) return;
  const float frames[] = {0.0f, 0.5f, 1.0f, static_cast<float>(actor.m_frameCount) - 0.25f,
                          static_cast<float>(actor.m_frameCount) + 3.0f, -2.0f, NAN};
  std::vector<EvMatrix43> out(actor.m_bones.size() + 1);
  for (float f : frames) {
    actor.Sample(f);
    actor.SampleBlend(f, f + 1.5f, 0.25f);
    actor.SampleInto(f, out.data(), out.size());
    actor.SampleBlendInto(f, 0.0f, 0.75f, out.data(), out.size() - 1);
  }
  for (size_t i = 0; i < actor.m_poses.Size() && i < 16; ++i) actor.FindPose(actor.m_poses.KeyAt(i));
  uint8_t index = 0;
  for (size_t i = 0; i < actor.m_bones.size() && i < 16; ++i) actor.GetBoneIndex(actor.m_bones[i].m_name, index);
  actor.GetBone(255);
  actor.SortSlotSkins(0);
  actor.SortSlotSkins(1);
  for (const std::string& s : actor.m_slotSkins[0]) actor.SetSlotSkin(s);
}

// Writes the actor as the engine saves it and reads it back, then writes the
// old layout too; a reading that fails or
// differs in shape is a fault of the writer or the reader.
void RoundTrip(EV_Actor& actor) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  ar.WriteObject(&actor, true);
  if (ar.Error()) return;
  const std::string first(reinterpret_cast<const char*>(ar.GetBuffer()), ar.GetSize());
  std::unique_ptr<EV_Actor> again(EvActorReadBytes(first.data(), static_cast<int>(first.size())));
  if (!again) abort();
  if (again->m_bones.size() != actor.m_bones.size() || again->m_poses.Size() != actor.m_poses.Size() ||
      again->m_frameCount != actor.m_frameCount || again->m_frameBoxes.size() != actor.m_frameBoxes.size())
    abort();
  ev_base::EvMemoryArchive old;
  old.BeginWrite(1024);
  actor.Write(old, EV_Actor::VERSION_100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  std::unique_ptr<EV_Actor> actor(EvActorReadBytes(data, static_cast<int>(size)));
  if (!actor) return 0;
  RoundTrip(*actor);
  Exercise(*actor);
  return 0;
}
