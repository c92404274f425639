// The scene's water kinds: up to 19 records indexed by id (1 to 19; slot 0
// is never used), each a water texture record with a scrolling texture
// transform. The scene graph advances the scrolling every frame and has a
// kind's render states filled before it draws that water; the scene file
// carries the list in its packed form.
//
// Failure rule: asking for an id outside 1 to 19 raises the assertion
// "byID>0 && byID<MAX_WATER"; a packed list that is cut short or names an id
// outside 1 to 19 fails with one line on the "Scene" log, keeping the
// records read before it.
#pragma once

#include <cstdint>

#include "base/math/evm_matrix.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_terrain_manager.h"

namespace ev_base {
class EvArchive;
}
namespace ev_graph {
class EvgDevice;
}

class TslWaterManager {
 public:
  enum { MAX_WATER = 20, VERSION = 5 };

  // One slot: the stored record and what drawing derives from it.
  struct Slot {
    TslWaterTexture desc;
    uint8_t setup = 0;
    ev_graph::EvRenderParam param;
    EvMatrix4 texMatrix;
  };

  TslWaterManager();
  virtual ~TslWaterManager();
  TslWaterManager(const TslWaterManager&) = delete;
  TslWaterManager& operator=(const TslWaterManager&) = delete;

  TslWaterTexture* GetWater(uint8_t byID);
  // A free slot's id byte is 0; marking it in use gives it its id.
  bool IsInUse(uint8_t byID) const;
  TslWaterTexture* UseWater(uint8_t byID);
  static int GetMaxWater() { return MAX_WATER; }

  void Update(uint32_t elapsedMs);
  bool Serialize(ev_base::EvArchive& ar);
  void SetupRenderStates(TslWaterTexture* record, ev_graph::EvgDevice* device, bool force);

  // The two stored words after the record's 8-bit value are the u and v
  // speeds, texture offset per millisecond, kept as their float bits.
  static float GetSpeed(const TslWaterTexture* record, int axis);
  static void SetSpeed(TslWaterTexture* record, float u, float v);

  const Slot& GetSlot(uint8_t byID) const;
  // Identity with the first three rows taken from the 3 x 3 transform.
  static void BuildTextureMatrix(const float* transform9, EvMatrix4& out);

 private:
  Slot* SlotOf(const TslWaterTexture* record);

  Slot m_slots[MAX_WATER];
};
