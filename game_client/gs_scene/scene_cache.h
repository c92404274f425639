// The scene client's NPC index and block precache. For every scene of the
// scene table it knows which NPCs stand in which block map, and it keeps the
// actors, skins, materials, dead models and head icons of the NPCs of the
// block the player stands in loaded (at most three blocks at once).
//
// The index is built from the scenes' NPC placement scripts only when the
// marker file "__build_scene_cache__.txt" lies in the working folder; the
// build writes "scene/scene_npc_idx.dat", which ordinary start-ups load.
//
// Failure rule: a missing or short index file writes a line and leaves an
// empty (or partial) index; Init still succeeds. A count that promises more
// records than the file holds stops the read there with a line. A save that
// cannot open its file answers false with a line. While building, a script
// that does not run, a "GetName" error or a scene file that does not open
// fail Init; an unknown NPC or a position outside the grid skips the entry.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/misc/game_object.h"

struct SNpc;
struct SModel;
class EV_ObjectData;
namespace ui {
class IUiImage;
}

// One NPC placement of a block.
struct SSceneNpcEntry {
  const SNpc* npc = nullptr;      // null when the id is unknown
  const SModel* model = nullptr;  // null when the id is unknown
  float x = 0;
  float y = 0;
  uint32_t reserved = 0;
  uint8_t dir = 0;
};

// The objects held for one NPC of a precached block; each may be null.
struct SPrecachedNpc {
  EV_ObjectData* actor = nullptr;
  EV_ObjectData* skin = nullptr;
  EV_ObjectData* material = nullptr;
  EV_ObjectData* deadModel = nullptr;
  ui::IUiImage* headIcon = nullptr;
};

// block number -> the NPCs placed in it
typedef std::unordered_map<uint32_t, std::vector<SSceneNpcEntry>> SceneBlockNpcs;
// scene id -> its blocks
typedef std::unordered_map<uint32_t, SceneBlockNpcs> SceneNpcIndex;

// The index file's bytes, without the engine: what the cache and its fuzz
// harness read and write. The lookups turn the file's 16-bit ids into rows
// (null lookups or unknown ids give entries without rows).
struct SSceneNpcIndexLookups {
  const SNpc* (*npc)(uint16_t id) = nullptr;
  const SModel* (*model)(uint16_t id) = nullptr;
};
enum ESceneNpcIndexRead {
  SCENE_NPC_INDEX_OK,
  SCENE_NPC_INDEX_SIZE_ERROR,  // not even the scene count
  SCENE_NPC_INDEX_CUT_SHORT,   // a count promised more than the bytes hold
};
// Scenes read in full and the blocks read in full of a cut scene are kept.
ESceneNpcIndexRead ReadSceneNpcIndex(const uint8_t* data, size_t size, const SSceneNpcIndexLookups& lookups,
                                     SceneNpcIndex* index);
std::string WriteSceneNpcIndex(const SceneNpcIndex& index);
// Bytes of one NPC record in the file.
enum { SCENE_NPC_RECORD_BYTES = 17 };

class CSceneCache : public CGameObject {
 public:
  enum { CAPACITY = 3 };
  static const char* const kMarkerFile;  // "__build_scene_cache__.txt"
  static const char* const kIndexFile;   // "scene/scene_npc_idx.dat"

  CSceneCache();
  ~CSceneCache() override;

  bool Init();
  bool BuildBlockNpcIndex();
  // mode 1 saves to the path, mode 0 loads from it; any other mode does
  // nothing and answers true.
  bool SerializeIndex(const char* path, int mode);

  // Every 500 ms: keeps the block of the local player's cell precached.
  void Tick();
  // Tick's work once the scene and the player's block are known.
  void TickInBlock(uint32_t sceneId, uint32_t block);
  // Precaches the block of the current scene (or of the scene given).
  void PrecacheBlock(uint32_t block);
  void PrecacheBlock(uint32_t block, uint32_t sceneId);
  void ReleaseBlock(uint32_t block);
  void ReleaseAll();
  // Releases the least-used block (the lowest number among equals).
  bool ReleaseOneBlock();
  // "cre leave scene": the local player's leave releases every block.
  void OnCreatureLeaveScene(void* creature, void* scene);

  const SceneNpcIndex& GetIndex() const { return m_index; }
  SceneNpcIndex& GetMutableIndex() { return m_index; }
  bool IsPrecached(uint32_t block) const { return m_precached.count(block) != 0; }
  size_t GetPrecachedCount() const { return m_precached.size(); }
  const std::vector<SPrecachedNpc>* GetPrecached(uint32_t block) const;
  uint32_t GetUseCount(uint32_t block) const;

  // One scene's part of the build: its placement script over its scene file.
  bool BuildScene(uint32_t sceneId, const std::string& monsterFile, const std::string& sceneFile);

 private:

  int32_t m_capacity;
  SceneNpcIndex m_index;
  std::unordered_map<uint32_t, std::vector<SPrecachedNpc>> m_precached;
  std::unordered_map<uint32_t, uint32_t> m_useCounts;
  bool m_subscribed;
};
