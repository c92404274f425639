// The scene cache's NPC index file ("scene/scene_npc_idx.dat"): whatever
// the bytes, the reader never reads past them, never keeps more records than
// they hold, and what it reads in full is written back byte for byte apart
// from the reserved word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gs_scene/scene_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SceneNpcIndex index;
  const ESceneNpcIndexRead result = ReadSceneNpcIndex(data, size, SSceneNpcIndexLookups(), &index);
  size_t records = 0, blocks = 0;
  for (const auto& scene : index) {
    blocks += scene.second.size();
    for (const auto& block : scene.second) records += block.second.size();
  }
  // Every scene takes 8 bytes, every block 8, every record 17, after the count.
  if (size < 4 && result != SCENE_NPC_INDEX_SIZE_ERROR) abort();
  if (records * SCENE_NPC_RECORD_BYTES + blocks * 8 + index.size() * 8 > size) abort();
  if (result != SCENE_NPC_INDEX_OK) return 0;
  const std::string written = WriteSceneNpcIndex(index);
  SceneNpcIndex again;
  if (ReadSceneNpcIndex(reinterpret_cast<const uint8_t*>(written.data()), written.size(), SSceneNpcIndexLookups(),
                        &again) != SCENE_NPC_INDEX_OK)
    abort();
  if (WriteSceneNpcIndex(again) != written) abort();
  return 0;
}
