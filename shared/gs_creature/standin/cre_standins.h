// Stand-ins for the neighbours of the creature layer that are not in this
// tree yet: travel routes, the scene with its grid and view pairs, the NPC
// row and AI object, the AI command queue, the server clock and the few
// messages the creature rules send. Each offers only the interface the
// creature code calls, under the name of the class that fills it later, and
// keeps its data in plain registries that tests can fill. Nothing here
// fails loudly: a missing entry answers null, false or 0.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_creature/standin/walk_grid.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_object.h"
#include "shared/gs_creature/standin/user_standins.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CReleaseAction;

// ---- the server clock of the client shell ----
uint32_t GetServerTime();
void SetServerTime(uint32_t seconds);

// ---- travel routes ----
typedef std::vector<EvVector3> CAirPath;
void RegisterAirPath(int32_t routeId, const CAirPath& path);
void RegisterRouteStop(int32_t value);
// Loading the "traffic/" tables succeeds without reading anything (a test
// can make it fail).
class CTrafficManager : public CGameObject {
  EV_OBJECT_DECLARE(CTrafficManager)

 public:
  static const CAirPath* GetAirPath(int32_t routeId);
  static bool IsRouteStop(int32_t value);
  bool LoadTables() { return !s_bFailLoad; }

  static bool s_bFailLoad;
};

// ---- instances ----
void RegisterEctypeKind(int32_t instanceKind, int32_t recordKind);
// The record kind of the instance kind (3 a dungeon), -1 without a record.
int32_t GetEctypeRecordKind(int32_t instanceKind);

// ---- NPCs and AI ----
struct SNpc {
  uint16_t id = 0;
  int32_t skill = 0;
  std::string aiKind;
  bool notMove = false;
  int32_t dropType = 0;
  bool interactive = false;
  // The service keywords of the "Func" column, in column order.
  std::vector<std::string> m_vecFunc;
  // "Select": bit 0 set when the mouse may pick the NPC.
  int32_t selectFlags = 0;
  // "GroupTask": the task groups whose tasks the NPC hands out, in order.
  std::vector<int32_t> groupTasks;
  // "SortItem": the item the NPC takes to hand a group task out again.
  int32_t sortItem = 0;
};
// The NPC AI object: a named state, the control mode, the orders it was given
// and the events it received.
class CAIObject {
 public:
  virtual ~CAIObject() {}
  void SetState(const std::string& name) { m_state = name; }
  const std::string& GetState() const { return m_state; }
  std::string m_state = "Idle";
  int32_t m_controlMode = 0;
  int32_t m_npcState = 0;  // the NPC's state value a pet's owner sets
  std::string m_aiTypeName;
  std::vector<int32_t> m_orders;  // kind, skill id, target id per order
  std::vector<std::string> m_events;
};
// Pet recall before a flight.
void RecallPetBeforeFlight(CGameCreature* user);
int32_t GetPetRecallCount();
void ResetStandIns();

// ---- view pairs of the scene system ----
enum {
  VIEW_GRID = 0,
  VIEW_COMBAT = 1,
  VIEW_TOUCH = 2,
};
struct SViewPair {
  int32_t viewerId = 0;
  uint32_t reasons = 0;  // bit (1 << kind)
};
namespace gs_standin {
void AddView(CGameCreature* viewer, CGameCreature* seen, int kind);
void RemoveView(CGameCreature* viewer, CGameCreature* seen, int kind);
// Releases the viewer's pair for the first reason it holds (grid, combat, touch).
void ReleaseFirstReason(CGameCreature* viewer, CGameCreature* seen);
}  // namespace gs_standin

// ---- the scene ----
class CGameScene : public CGameObject {
  EV_OBJECT_DECLARE(CGameScene)

 public:
  enum { CELL_SIZE = 400 };  // map units per grid cell
  CGameScene();
  // The walk grid the movement uses; not owned, may be null.
  void SetWalkGrid(IWalkGrid* grid) { m_pWalkGrid = grid; }
  IWalkGrid* GetWalkGrid() const { return m_pWalkGrid; }
  // Sizes the creature grid; creatures must be out of it.
  void SetGridSize(int columns, int rows);
  void AddCreature(CGameCreature* creature);
  void RemoveCreature(CGameCreature* creature);
  void UpdateCreatureGrid(CGameCreature* creature);
  CGameCreature* FindCreature(int32_t objectId) const;
  CGameCreature* GetCellFirst(int x, int y) const;
  uint8_t GetFarVisible(int x, int y) const;
  void AddFarVisible(int x, int y);
  int32_t GetSceneValue() const { return m_sceneValue; }
  void SetSceneValue(int32_t value) { m_sceneValue = value; }
  // The path search on the walk grid, distance capped at 60.
  gs_standin::TslPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance, int a, int b, int c);
  int GetCreatureCount() const { return static_cast<int>(m_creatures.size()); }
  // The ids of the scene's creatures, in id order.
  std::vector<uint32_t> GetObjectIds() const;
  // At most max creatures within range of the point, the skipped one left
  // out, in object-id order.
  std::vector<CGameCreature*> GetCreaturesInRange(float x, float y, float range,
                                                  const CGameCreature* skip, int max) const;

  // ---- the scene library's scene, as far as the path walk needs it ----
  struct SBlockInfo {
    bool hasPathMap = true;
    int32_t pathKey = 0;
  };
  void SetTslScene(bool present) { m_bTslScene = present; }
  bool HasTslScene() const { return m_bTslScene; }
  // Blocks by tile coordinates halved.
  void SetBlock(int bx, int by, const SBlockInfo& info) { m_blocks[{bx, by}] = info; }
  const SBlockInfo* GetBlockTiles(int bx, int by) const;
  static void WorldToTile(float x, float y, int* tileX, int* tileY) {
    *tileX = static_cast<int>(x / 20.0f);
    *tileY = static_cast<int>(y / 20.0f);
  }
  // The object that hears the scene's own events; not owned.
  ev_base::EvObject* GetEventTarget() const { return m_pEventTarget; }
  void SetEventTarget(ev_base::EvObject* target) { m_pEventTarget = target; }

  // ---- the scene document ----
  // The scene library is the program's: it installs the loader that opens a
  // scene file as a document and the one that closes it again.
  typedef void* (*DocLoader)(const char* file, bool option1, bool option2);
  typedef void (*DocUnloader)(void* doc);
  static void SetDocLoader(DocLoader load, DocUnloader unload);
  // Opens the file as this scene's document and keeps the name; false with
  // a line when no loader is installed, a document is open already or the
  // file does not open. The scene id is compared with the world scene's
  // only (which grid size applies); Serialize fills the id.
  bool LoadScene(const char* file, bool option1, bool option2, int32_t sceneId);
  // Closes the document; the scene's creatures are left to their owners.
  void UnloadScene();
  void* GetSceneData() const { return m_pSceneData; }
  int32_t GetSceneId() const { return m_sceneId; }
  const std::string& GetFileName() const { return m_fileName; }
  // Scene id (4 bytes) and file name (packet string), in the packet's direction.
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  ~CGameScene() override;

 private:
  void CellOf(const CGameCreature* creature, int* x, int* y) const;
  void PutInCell(CGameCreature* creature, int x, int y);
  void TakeFromCell(CGameCreature* creature);

  IWalkGrid* m_pWalkGrid;
  int32_t m_columns;
  int32_t m_rows;
  std::vector<CGameCreature*> m_cells;
  std::vector<uint8_t> m_farVisible;
  std::map<int32_t, CGameCreature*> m_creatures;
  int32_t m_sceneValue;
  bool m_bTslScene = false;
  std::map<std::pair<int, int>, SBlockInfo> m_blocks;
  ev_base::EvObject* m_pEventTarget = nullptr;
  int32_t m_sceneId = 0;
  std::string m_fileName;
  void* m_pSceneData = nullptr;
};

