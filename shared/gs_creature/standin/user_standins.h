// Stand-ins for the systems the player character talks to that are not in
// this tree yet: the sync system's change reporting, item use, pets and
// their AI orders and the scene's path-node graphs. Each
// keeps plain registries that tests fill and offers only what the creature
// code calls, under the names the real systems will carry. Missing entries
// answer null, false or 0; nothing here logs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
// The battle settings and the death-punishment rows live with the battle system.
#include "shared/gs_battle/gs_battle.h"

class CGameCreature;
class CGameUser;
class CItemBags;
struct STargetInfo;

// ---- the sync system's change reporting ----
void SetSyncChangeReporting(bool on);
bool GetSyncChangeReporting();
// How often reporting was switched off (the penalty switches it around money).
int GetSyncReportingOffCount();

// ---- items ----
// Item use through the bags: allowed while the serial is in the bag.
std::vector<uint32_t>& GetItemUses();

// ---- pets ----
struct SPetOrder {
  int32_t kind = 0;
  int32_t skillId = 0;
  int32_t targetId = 0;
};

// ---- path-node graphs of the scenes ----
namespace gs_standin {
struct EvPathNode {
  int32_t id = 0;
  int32_t tileX = 0, tileY = 0;
  int32_t key = 0;  // the path key of the block the node lies in
  std::vector<int32_t> links;
};
}  // namespace gs_standin
class TslPathNodeGraph {
 public:
  gs_standin::EvPathNode* AddNode(int32_t id, int32_t tileX, int32_t tileY, int32_t key);
  void Link(int32_t a, int32_t b);
  gs_standin::EvPathNode* FindNode(int32_t id);
  gs_standin::EvPathNode* FindNearestNode(int32_t key, int32_t tileX, int32_t tileY);
  // The nodes of one area (a block map's path key), in id order; empty when
  // the area has none.
  std::vector<gs_standin::EvPathNode*> GetAreaNodes(int32_t key);
  // The next node on a shortest way from one node to another; null when the
  // ids lie outside 1..count, are equal or are not connected.
  gs_standin::EvPathNode* GetNextNode(int32_t fromId, int32_t toId);
  int32_t GetNodeCount() const { return static_cast<int32_t>(m_nodes.size()); }

 private:
  std::map<int32_t, gs_standin::EvPathNode> m_nodes;
};

void ResetUserStandIns();
