// An actor definition: a skeleton whose animation is stored as one
// model-space matrix per bone and frame on one timeline, named poses over
// that timeline with timed events, embedded skins and effects, one box per
// frame and a few render settings. Read once from an actor file (versions
// 100 and 101; written as 101), shared by its instances. A file that is cut
// short, names a bad version, holds counts beyond its own length or bones
// whose parents form a cycle fails to read, with a line on the root log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "actor/ev_object_data.h"
#include "base/math/evm_matrix.h"

class EV_ActorInstance;
class EV_SkelSkin;
class EV_Skin;

struct STrailPoint {
  int16_t x, y, z;
};

// Stored, padded and merged; read by ribbon effects.
struct STrailFrame {
  int16_t m_value = 0;
  std::vector<STrailPoint> m_points;
};

// Half extents then centre, in model space.
struct SFrameBox {
  EvVector3 m_half;
  EvVector3 m_centre;
};

struct SPoseEvent {
  std::string m_name;
  std::string m_param;
  int32_t m_frame = 0;
};

struct SPose {
  std::string m_name;
  int32_t m_first = 0;
  int32_t m_last = 0;  // included
  std::vector<SPoseEvent> m_events;
};

struct SBone {
  enum { ANIMATED = 1 };

  SBone();

  // The step of one bone: frame i (kept to the frames the bone holds) into
  // the current matrix when animated, then the current rotation.
  void Sample(int i);
  // As Sample, then each number moves s of the way towards frame j.
  void SampleBlend(int i, int j, float s);

  std::string m_name;
  std::string m_parentName;  // "NULL" for none
  uint8_t m_animated;
  std::vector<EvMatrix43> m_frames;
  std::vector<STrailFrame> m_trails;
  std::vector<int> m_children;  // indices of this actor's bones
  EvMatrix43 m_current;
  EvMatrix43 m_currentRotation;
};

// Poses by key, kept in the order they were first stored so that a file
// writes back the way it was read.
class SPoseTable {
 public:
  SPose* Find(const std::string& key);
  const SPose* Find(const std::string& key) const;
  // Stores under the key, replacing a pose of that key in its place.
  void Set(const std::string& key, const SPose& pose);
  void Clear();
  size_t Size() const { return m_entries.size(); }
  const std::string& KeyAt(size_t i) const { return m_entries[i].first; }
  SPose& At(size_t i) { return *m_entries[i].second; }
  const SPose& At(size_t i) const { return *m_entries[i].second; }

 private:
  // Poses stay where they are while the table grows: instances point at them.
  std::vector<std::pair<std::string, std::unique_ptr<SPose>>> m_entries;
  std::unordered_map<std::string, size_t> m_index;
};

struct ActorCounts {
  uint32_t m_skinVertices;
  uint32_t m_skinTriangles;
  uint32_t m_bones;
  uint32_t m_skins;
  uint32_t m_submeshes;
  uint32_t m_effects;
};

class EV_Actor : public EV_ObjectData {
  EV_OBJECT_DECLARE(EV_Actor)

 public:
  enum { VERSION_100 = 100, VERSION_101 = 101, SOUND_NAME_SIZE = 32, PATH_SIZE = 512 };

  EV_Actor();
  // Deletes the embedded skins, then the effects.
  ~EV_Actor() override;

  // Reads either version; writes version 101.
  bool Serialize(ev_base::EvArchive& ar) override;
  // Writes the contents in the layout of the given version (100 or 101).
  bool Write(ev_base::EvArchive& ar, uint32_t version);
  void OnLoaded() override;
  void OnUnload() override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;

  bool Build();
  bool LoadRelatedActFiles(uint32_t unused);
  bool MergeAct(EV_Actor& other);
  // Whether every animated bone, trail list and the boxes hold exactly the
  // frame count's frames.
  bool HoldsItsTimeline() const;
  bool Sample(float frame);
  bool SampleBlend(float frame, float secondFrame, float weight);
  // The same, also copying each sampled bone's current matrix to out[bone]
  // for bones below count (an instance's link points, in one pass).
  bool SampleInto(float frame, EvMatrix43* out, size_t count);
  bool SampleBlendInto(float frame, float secondFrame, float weight, EvMatrix43* out, size_t count);

  SBone* FindBone(const std::string& name);
  SBone* GetBone(uint8_t index);
  bool GetBoneIndex(const std::string& name, uint8_t& index) const;
  // The first embedded skin whose own name (not its pool key) is the name.
  EV_Skin* FindSkin(const std::string& name) const;
  SPose* FindPose(const std::string& name) { return m_poses.Find(name); }
  bool CopyPoseEvents(EV_Actor& other);
  void DumpInfo();
  void GetCounts(ActorCounts& counts) const;

  // Slot skin lists.
  void SortSlotSkins(int which);
  bool SetSlotSkin(const std::string& name);
  static int SlotOf(const std::string& name);

  std::vector<SBone> m_bones;
  SPoseTable m_poses;
  int32_t m_frameCount;
  uint8_t m_reserved;
  std::vector<EV_ObjectData*> m_skins;    // owned
  std::vector<EV_ObjectData*> m_effects;  // owned
  std::vector<SFrameBox> m_frameBoxes;
  std::vector<std::string> m_relatedActFiles;
  std::string m_shadowModeText;
  std::string m_lightingModeText;
  uint32_t m_shadowMode;
  uint32_t m_lightingMode;
  float m_poseRate;
  // Stored bytes, kept as read: the depth test is on for any value but 0.
  uint8_t m_bDepthTest;
  uint8_t m_bStoredFlag1;
  uint8_t m_bStoredFlag2;
  float m_alpha;
  EvVector3 m_scale;
  EvVector3 m_offset;
  bool m_bRelatedLoaded;
  std::vector<std::string> m_preloadedSounds;
  std::vector<std::string> m_slotSkins[2];  // first, second

  // Skeletal skins whose influences point at these bones; each lets go of
  // them when this definition is deleted, so a pooled skin that outlives it
  // never reads freed bones and links afresh at its next bind.
  void AddLinkedSkin(EV_SkelSkin* skin);
  void RemoveLinkedSkin(EV_SkelSkin* skin);

 private:
  bool Read(ev_base::EvArchive& ar);
  // Every bone's parent chain must end; false (logged) at the first loop.
  bool CheckParents();

  std::vector<EV_SkelSkin*> m_linkedSkins;  // not owned
  std::vector<int> m_sampleOrder;  // descendants of the first bone, depth first
  std::unordered_map<std::string, int> m_boneIndex;  // first bone of each name
};

// Reads one actor object file (class reference and body) from memory: an
// owned actor, or null when the bytes are not a readable actor. The whole
// read is bounded by the size given.
EV_Actor* EvActorReadBytes(const void* data, int size);

// Splits a "sound" parameter into the sound name and the probability; false
// when it does not hold both or the name is too long for a sound file name.
bool EvActorParseSoundParam(const std::string& param, std::string& name, float& probability);
