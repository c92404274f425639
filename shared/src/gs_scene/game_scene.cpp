#include "shared/gs_scene/game_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_common.h"

EV_OBJECT_IMPLEMENT(CGameScene, CGameObject, 1003, nullptr)

namespace {

CGameScene::DocLoader s_docLoader = nullptr;
CGameScene::DocUnloader s_docUnloader = nullptr;
CGameScene::TileAttrFinder s_tileAttr = nullptr;
CGameScene::TileAttrFinderAt s_tileAttrAt = nullptr;
CGameScene::BlockGridReader s_blockGrid = nullptr;
CGameScene::WalkGridMaker s_walkGridMaker = nullptr;
CGameScene::BlockTilesReader s_blockTiles = nullptr;

// The far-sync work tables, shared by every scene.
CGameCreature* s_farLeft[SCENE_FAR_SYNC_MAX * SCENE_FAR_SYNC_MAX];
CGameCreature* s_farEntered[SCENE_FAR_SYNC_MAX * SCENE_FAR_SYNC_MAX];

constexpr int32_t kBlockWorld = 5120;

__attribute__((noinline)) void BroadcastGridChanged(CGameCreature* creature, int32_t kind, int32_t column,
                                                   int32_t row) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(creature)), EvArg('i', kind), EvArg('i', column),
                        EvArg('i', row)};
  broadcast->BroadcastEventArgs(&g_evCreGridChanged, 4, args);
}

// Every crossing raises the event: with no one listening, a few loads tell
// so and no arguments are built.
inline void FireGridChanged(CGameCreature* creature, int32_t kind, int32_t column, int32_t row) {
  if (!ev_base::EvEventBroadcast::GlobalHasNoListeners(&g_evCreGridChanged))
    BroadcastGridChanged(creature, kind, column, row);
}

CGameCreature* AsCreature(CGameObject* object) {
  return object && object->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(object) : nullptr;
}

// The kind tests run in the order NPC, user, user pet; the first that
// applies decides, and a creature of none of the kinds passes.
bool PassesMask(const CGameCreature* creature, int32_t mask) {
  if (mask == SCENE_KIND_ALL) return true;
  if (creature->IsNpc()) return (mask & SCENE_KIND_NPC) != 0;
  if (creature->IsUser()) return (mask & SCENE_KIND_USER) != 0;
  if (creature->IsUserPet()) return (mask & SCENE_KIND_USER_PET) != 0;
  return true;
}

bool InBlock(int32_t column, int32_t row, int32_t centreColumn, int32_t centreRow, int32_t first, int32_t size) {
  const int32_t c0 = centreColumn - first, r0 = centreRow - first;
  return column >= c0 && column < c0 + size && row >= r0 && row < r0 + size;
}

bool CollectInto(CGameCreature* creature, int32_t accepted, void* array, void* capacity) {
  if (accepted >= *static_cast<int32_t*>(capacity)) return false;
  static_cast<CGameCreature**>(array)[accepted] = creature;
  return true;
}

}  // namespace

void CGameScene::SetDocLoader(DocLoader load, DocUnloader unload) {
  s_docLoader = load;
  s_docUnloader = unload;
}

void CGameScene::SetTileAttrFinders(TileAttrFinder byTile, TileAttrFinderAt byPosition) {
  s_tileAttr = byTile;
  s_tileAttrAt = byPosition;
}

void CGameScene::SetBlockGridReader(BlockGridReader reader) { s_blockGrid = reader; }

void CGameScene::SetWalkGridMaker(WalkGridMaker maker) { s_walkGridMaker = maker; }

void CGameScene::SetBlockTilesReader(BlockTilesReader reader) { s_blockTiles = reader; }

void CGameScene::SetWalkGrid(IWalkGrid* grid) {
  if (m_bOwnsWalkGrid) delete m_pWalkGrid;
  m_pWalkGrid = grid;
  m_bOwnsWalkGrid = false;
}

CGameScene::CGameScene()
    : m_sceneId(0),
      m_bSceneEngine(false),
      m_pSceneData(nullptr),
      m_pOwner(nullptr),
      m_query(),
      m_queryCount(0),
      m_minX(0),
      m_maxX(0),
      m_minY(0),
      m_maxY(0),
      m_width(0),
      m_height(0),
      m_cellSize(0),
      m_pWalkGrid(nullptr),
      m_sceneValue(0) {}

CGameScene::~CGameScene() {
  SetWalkGrid(nullptr);
  // A scene must be cleared first; one that is not still closes its document.
  if (m_pSceneData) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGameScene: destroyed with its document open (m_pSceneData==NULL)\n");
    if (s_docUnloader) s_docUnloader(m_pSceneData);
    m_pSceneData = nullptr;
  }
}

// ---- life ------------------------------------------------------------------------------

bool CGameScene::InitSceneEngine(int32_t value1, int32_t value2) {
  (void)value1, (void)value2;
  m_bSceneEngine = s_docLoader != nullptr;
  if (!m_bSceneEngine) {
    if (ev_base::EvLog* log = RootLog()) log->Error("没有初始化场景引擎\n");
  }
  return m_bSceneEngine;
}

bool CGameScene::LoadScene(const char* file, bool option1, bool option2, int32_t sceneId) {
  ev_base::EvLog* log = RootLog();
  const char* broken = !m_bSceneEngine || !s_docLoader ? "m_pSceneEngine!=NULL"
                       : !file                         ? "filename!=NULL"
                       : m_pSceneData                  ? "m_pSceneData==NULL"
                                                       : nullptr;
  if (broken) {
    if (log) log->Error("CGameScene::LoadScene: check failed (%s)\n", broken);
    return false;
  }
  void* doc = s_docLoader(file, option1, option2);
  if (!doc) {
    if (log) log->Error("不能打开场景文件[%s]\n", file);
    return false;
  }
  m_pSceneData = doc;
  m_fileName = file;
  if (s_walkGridMaker) {
    if (IWalkGrid* grid = s_walkGridMaker(doc)) {
      SetWalkGrid(grid);
      m_bOwnsWalkGrid = true;
    }
  }
  CGsScene* system = FindGsScene();
  const bool world = system && static_cast<uint32_t>(sceneId) == system->GetWorldSceneId();
  SetupGrid(world ? WorldSceneGridSize : EctypeGridSize);
  return true;
}

void CGameScene::ClearObjects() {
  m_npcIndex.clear();
  // Destroying an object changes the map.
  const std::vector<uint32_t> ids = GetObjectIds();
  CGameWorld* world = GetGameWorld();
  for (uint32_t id : ids) {
    CGameObject* object = world ? world->FindObject(id) : nullptr;
    if (!object) continue;
    if (!(object->GetFlags() & CGameObject::FLAG_DESTROYED)) {
      world->DestroyObject(object, true);
    } else if (CGameCreature* creature = AsCreature(object)) {
      if (creature->m_pScene) {
        creature->m_pScene = nullptr;
        if (ev_base::EvLog* log = RootLog())
          log->Error("DestroyObject: object already destroy! npcid, class[%d, %s]\n", creature->GetNpcResId(),
                     creature->GetClassType()->GetName());
      }
    }
  }
  if (m_pSceneData) {
    // The grid made over the document goes with it.
    if (m_bOwnsWalkGrid) SetWalkGrid(nullptr);
    if (s_docUnloader) s_docUnloader(m_pSceneData);
    m_pSceneData = nullptr;
  }
}

void CGameScene::Serialize(ev_base::EvMemPacket& packet, uint32_t flags) {
  (void)flags;
  packet.SerializeValue(m_sceneId);
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    const char* text = nullptr;
    if (packet.ReadString(&text) && text) m_fileName = text;
  } else {
    packet.WriteString(m_fileName.c_str());
  }
}

// ---- objects ---------------------------------------------------------------------------

void CGameScene::AddObject(CGameObject* object) {
  if (!object) return;
  CGameCreature* creature = AsCreature(object);
  if (creature && creature->IsNpc()) m_npcIndex[creature->GetNpcResId()] = static_cast<uint32_t>(object->GetObjectId());
  m_objects[static_cast<uint32_t>(object->GetObjectId())] = object;
  if (!creature) return;
  GridAdd(creature);
  FireGridChanged(creature, 1, SCENE_NO_CELL, SCENE_NO_CELL);
}

void CGameScene::RemoveObject(CGameObject* object) {
  if (!object) return;
  CGameCreature* creature = AsCreature(object);
  if (creature && creature->IsNpc()) m_npcIndex.erase(creature->GetNpcResId());
  m_objects.erase(static_cast<uint32_t>(object->GetObjectId()));
  if (!creature) return;
  GridRemove(creature);
  const int32_t column = creature->m_gridX, row = creature->m_gridY;
  creature->m_gridX = SCENE_NO_CELL;
  FireGridChanged(creature, 2, column, row);
}

namespace {

// Every integer up to this size is a float.
constexpr int64_t kExactFloat = int64_t(1) << 24;

// The float nearest to an integer on the side that keeps a range inside it
// (above for a lower bound, below for an upper one): far coordinates have no
// exact float.
float FloatAtLeast(int64_t v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < static_cast<double>(v)) f = std::nextafter(f, HUGE_VALF);
  return f;
}
float FloatAtMost(int64_t v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > static_cast<double>(v)) f = std::nextafter(f, -HUGE_VALF);
  return f;
}

// The positions whose whole-unit part (truncated, as the cell test takes it)
// lies in [low, high] are those from low (truncation never decreases) up to
// below high + 1 for a non-negative high; for a negative one up to below
// high itself (-0.5 truncates to 0), a sliver short that the full test
// takes.
void TruncatedRange(int64_t low, int64_t high, float* from, float* to) {
  const int64_t end = high >= 0 ? high + 1 : high;
  if (low >= -kExactFloat && end <= kExactFloat) {
    *from = static_cast<float>(low);
    *to = static_cast<float>(end);
    return;
  }
  *from = FloatAtLeast(low);
  *to = FloatAtMost(end);
}

// The positions the cell test (GetGridCell) puts in one column (or row) of
// cells along an axis starting at `low` and ending at `high`: the whole-unit
// positions from its corner to one short of the next cell's, none past the
// far edge, kept short by a float step where a bound has no exact float.
template <class Range>
Range AxisRange(int32_t low, int32_t high, int32_t cell, int32_t index) {
  Range range;
  const int64_t first = static_cast<int64_t>(low) + static_cast<int64_t>(index) * cell;
  TruncatedRange(first, std::min<int64_t>(first + cell - 1, high), &range.from, &range.to);
  return range;
}

}  // namespace

// What a creature in the cell keeps as its SCellBounds: its column's range
// across and its row's down.
SCellBounds CGameScene::CellBounds(int32_t column, int32_t row) const {
  SCellBounds bounds;
  if (!InGrid(column, row)) return bounds;
  const SRange& across = m_columnRanges[static_cast<size_t>(column)];
  const SRange& down = m_rowRanges[static_cast<size_t>(row)];
  bounds.minX = across.from;
  bounds.maxX = across.to;
  bounds.minY = down.from;
  bounds.maxY = down.to;
  return bounds;
}

// The creature has left its cell (or had none): relinks it and raises the
// event. Kept out of the move test, which runs for every step of every
// creature and mostly finds the creature still in its cell. A step into
// another cell does what GridRemove and GridInsert do one after the other,
// with the grid's arrays read once.
__attribute__((noinline)) void CGameScene::MoveAcrossCells(CGameCreature* creature) {
  int32_t column = 0, row = 0;
  const bool inside = FindCellAt(creature->m_position.x, creature->m_position.y, &column, &row);
  const int32_t oldColumn = creature->m_gridX, oldRow = creature->m_gridY;
  if (!inside) {
    GridRemove(creature);
    creature->m_gridX = SCENE_NO_CELL;
    FireGridChanged(creature, 2, oldColumn, oldRow);
    return;
  }
  const SRange& across = m_columnRanges[static_cast<size_t>(column)];
  const SRange& down = m_rowRanges[static_cast<size_t>(row)];
  SCellBounds& bounds = creature->m_cellBounds;
#if defined(__SSE2__)
  // The two ranges interleaved are the bounds: minX, minY, maxX, maxY.
  static_assert(sizeof(SRange) == 2 * sizeof(float), "a range is read as one eight-byte word");
  _mm_storeu_ps(&bounds.minX, _mm_unpacklo_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&across))),
                                              _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&down)))));
#else
  bounds.minX = across.from;
  bounds.maxX = across.to;
  bounds.minY = down.from;
  bounds.maxY = down.to;
#endif
  // Still in its cell (bounds cut short by a float step, or drawn on a grid
  // since rebuilt): the cell's bounds serve its next moves. One test of both
  // axes: a crossing keeps its column about as often as its row, which a
  // test of the column alone would leave to chance.
  if (((static_cast<uint32_t>(column) ^ static_cast<uint32_t>(oldColumn)) |
       (static_cast<uint32_t>(row) ^ static_cast<uint32_t>(oldRow))) == 0)
    return;
  CGameCreature** heads = m_cellHeads.data();
  const size_t width = static_cast<size_t>(m_width);
  // Whether a creature has a neighbour before or after it, or the new cell
  // anyone, is a coin toss from one crossing to the next: the links are
  // written through chosen addresses rather than behind branches, a missing
  // neighbour's write going to `unused`.
  CGameCreature* unused = nullptr;
  if (InGrid(oldColumn, oldRow)) {
    CGameCreature* prev = creature->m_pPrevInCell;
    CGameCreature* next = creature->m_pNextInCell;
    *(prev ? &prev->m_pNextInCell : &unused) = next;
    *(next ? &next->m_pPrevInCell : &unused) = prev;
    CGameCreature*& oldHead = heads[static_cast<size_t>(oldColumn) + static_cast<size_t>(oldRow) * width];
    oldHead = oldHead == creature ? next : oldHead;
  }
  creature->m_gridX = column;
  creature->m_gridY = row;
  CGameCreature*& head = heads[static_cast<size_t>(column) + static_cast<size_t>(row) * width];
  CGameCreature* const first = head;
  creature->m_pPrevInCell = nullptr;
  creature->m_pNextInCell = first;
  *(first ? &first->m_pPrevInCell : &unused) = creature;
  head = creature;
  FireGridChanged(creature, 3, oldColumn, oldRow);
}

CGameObject* CGameScene::FindObject(uint32_t objectId) const {
  auto it = m_objects.find(objectId);
  return it == m_objects.end() ? nullptr : it->second;
}

CGameCreature* CGameScene::FindCreature(uint32_t objectId) const { return AsCreature(FindObject(objectId)); }

std::vector<uint32_t> CGameScene::GetObjectIds() const {
  std::vector<uint32_t> ids;
  ids.reserve(m_objects.size());
  for (const auto& entry : m_objects) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  return ids;
}

CGameCreature* CGameScene::FindNpcByResId(int32_t resId) const {
  auto it = m_npcIndex.find(resId);
  CGameWorld* world = GetGameWorld();
  if (it == m_npcIndex.end() || !world) return nullptr;
  CGameCreature* creature = world->FindCreature(it->second);
  return creature && creature->IsNpc() ? creature : nullptr;
}

void CGameScene::ForEachObject(ObjectCallback callback, int32_t value, void* userData) const {
  if (!callback) return;
  for (const auto& entry : m_objects) callback(entry.first, entry.second, value, userData);
}

// ---- the grid --------------------------------------------------------------------------

bool CGameScene::GetGridCell(int32_t x, int32_t y, int32_t* column, int32_t* row) const {
  return FindCell(x, y, column, row);
}

void CGameScene::SetupGrid(int32_t cellSize) {
  int32_t width = 0, height = 0, originX = 0, originY = 0;
  if (!m_pSceneData || !s_blockGrid || !s_blockGrid(m_pSceneData, &width, &height, &originX, &originY)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGameScene::SetupGrid: no block grid of a document\n");
    SetupGridBlocks(0, 0, 0, 0, 0);
    return;
  }
  SetupGridBlocks(width, height, originX, originY, cellSize);
}

void CGameScene::SetupGridBlocks(int32_t blocksWide, int32_t blocksHigh, int32_t originX, int32_t originY,
                                 int32_t cellSize) {
  m_cellHeads.clear();
  m_cellMarks.clear();
  m_columnRanges.clear();
  m_rowRanges.clear();
  // Creatures still here keep their cells, but no longer bounds drawn on the
  // old grid: their next move tests their cell on the new one. Their links
  // went with the old cells' lists: left in place, a later unlink would
  // rewrite whichever creatures they point at, even in another cell's list.
  std::vector<CGameCreature*> kept;
  for (const auto& entry : m_objects)
    if (CGameCreature* creature = AsCreature(entry.second)) {
      creature->m_cellBounds = SCellBounds();
      creature->m_pPrevInCell = creature->m_pNextInCell = nullptr;
      kept.push_back(creature);
    }
  m_width = m_height = 0;
  m_cellSize = 0;
  m_cellScale = 0;
  // A block grid beyond any map (or a cell size that divides by zero) leaves
  // the scene without a grid rather than with an absurd one.
  const int32_t kMaxBlocks = 4096;
  if (cellSize <= 0 || blocksWide < 0 || blocksHigh < 0 || blocksWide > kMaxBlocks || blocksHigh > kMaxBlocks ||
      originX < -kMaxBlocks || originX > kMaxBlocks || originY < -kMaxBlocks || originY > kMaxBlocks) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGameScene::SetupGrid: no grid for %d x %d blocks, origin %d/%d, cell size %d\n", blocksWide,
                 blocksHigh, originX, originY, cellSize);
    m_minX = m_maxX = m_minY = m_maxY = 0;
    return;
  }
  m_maxX = (blocksWide - originX) * kBlockWorld;
  m_minX = -originX * kBlockWorld;
  m_maxY = (blocksHigh - originY) * kBlockWorld;
  m_minY = -originY * kBlockWorld;
  const int64_t width = (static_cast<int64_t>(m_maxX) - m_minX) / cellSize + 1;
  const int64_t height = (static_cast<int64_t>(m_maxY) - m_minY) / cellSize + 1;
  // A tiny cell size over a large map would ask for more cells than memory.
  if (width * height > (int64_t{1} << 26)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGameScene::SetupGrid: %lld x %lld cells are too many\n", static_cast<long long>(width),
                 static_cast<long long>(height));
    m_minX = m_maxX = m_minY = m_maxY = 0;
    return;
  }
  m_cellSize = cellSize;
  m_cellScale = ((uint64_t{1} << 63) - 1) / static_cast<uint64_t>(cellSize) + 1;
  m_width = static_cast<int32_t>(width);
  m_height = static_cast<int32_t>(height);
  m_cellHeads.assign(static_cast<size_t>(width * height), nullptr);
  m_cellMarks.assign(static_cast<size_t>(width * height), 0);
  m_columnRanges.reserve(static_cast<size_t>(width));
  for (int32_t column = 0; column < m_width; ++column)
    m_columnRanges.push_back(AxisRange<SRange>(m_minX, m_maxX, cellSize, column));
  m_rowRanges.reserve(static_cast<size_t>(height));
  for (int32_t row = 0; row < m_height; ++row) m_rowRanges.push_back(AxisRange<SRange>(m_minY, m_maxY, cellSize, row));
  // Each kept creature is linked into the cell it keeps when the new grid has
  // that cell, in the order of the object ids, so queries find it there and
  // its next step leaves that cell as any step does.
  std::sort(kept.begin(), kept.end(),
            [](const CGameCreature* a, const CGameCreature* b) { return a->GetObjectId() < b->GetObjectId(); });
  for (CGameCreature* creature : kept) {
    if (!InGrid(creature->m_gridX, creature->m_gridY)) continue;
    CGameCreature*& head =
        m_cellHeads[static_cast<size_t>(creature->m_gridX) + static_cast<size_t>(creature->m_gridY) * m_width];
    creature->m_pNextInCell = head;
    if (head) head->m_pPrevInCell = creature;
    head = creature;
  }
}

bool CGameScene::GridInsert(CGameCreature* creature, int32_t column, int32_t row) {
  creature->m_gridX = column;
  creature->m_gridY = row;
  creature->m_cellBounds = CellBounds(column, row);
  CGameCreature*& head = m_cellHeads[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width];
  creature->m_pPrevInCell = nullptr;
  creature->m_pNextInCell = head;
  if (head) head->m_pPrevInCell = creature;
  head = creature;
  return true;
}

bool CGameScene::GridRemove(CGameCreature* creature) {
  creature->m_cellBounds = SCellBounds();
  if (creature->m_gridX < 0 || creature->m_gridY < 0 || !InGrid(creature->m_gridX, creature->m_gridY)) return false;
  CGameCreature*& head =
      m_cellHeads[static_cast<size_t>(creature->m_gridX) + static_cast<size_t>(creature->m_gridY) * m_width];
  if (creature->m_pPrevInCell) creature->m_pPrevInCell->m_pNextInCell = creature->m_pNextInCell;
  if (creature->m_pNextInCell) creature->m_pNextInCell->m_pPrevInCell = creature->m_pPrevInCell;
  if (head == creature) head = creature->m_pNextInCell;
  creature->m_pNextInCell = creature->m_pPrevInCell = nullptr;
  return true;
}

bool CGameScene::GridAdd(CGameCreature* creature) {
  int32_t column = 0, row = 0;
  if (!FindCellAt(creature->m_position.x, creature->m_position.y, &column, &row)) {
    creature->m_gridX = SCENE_NO_CELL;
    creature->m_cellBounds = SCellBounds();
    return false;
  }
  return GridInsert(creature, column, row);
}

CGameCreature* CGameScene::GetCellHead(int32_t column, int32_t row) const { return Head(column, row); }

int32_t CGameScene::GetCellMark(int32_t column, int32_t row) const {
  return InGrid(column, row) ? m_cellMarks[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width] : 0;
}

void CGameScene::AddCellMark(int32_t column, int32_t row) {
  if (!InGrid(column, row)) return;
  int8_t& mark = m_cellMarks[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width];
  if (mark < 127) ++mark;
}

// ---- walk tile flags -------------------------------------------------------------------

uint8_t* CGameScene::TileAttr(int32_t x, int32_t y) const {
  return m_pSceneData && s_tileAttr ? s_tileAttr(m_pSceneData, x, y) : nullptr;
}

uint8_t* CGameScene::TileAttrAt(float x, float y) const {
  return m_pSceneData && s_tileAttrAt ? s_tileAttrAt(m_pSceneData, x, y) : nullptr;
}

namespace {
bool SetBit(uint8_t* attr, int bit, int32_t value) {
  if (!attr) return false;
  *attr = static_cast<uint8_t>((*attr & ~(1u << bit)) | ((static_cast<uint32_t>(value) & 1u) << bit));
  return true;
}
int32_t GetBit(const uint8_t* attr, int bit) { return attr ? (*attr >> bit) & 1 : 0; }
int32_t TestMask(const uint8_t* attr, uint8_t mask) { return attr && (*attr & mask) ? 1 : 0; }
}  // namespace

bool CGameScene::SetTileBit7(int32_t x, int32_t y, int32_t value) { return SetBit(TileAttr(x, y), 7, value); }
bool CGameScene::SetTileBit7At(float x, float y, int32_t value) { return SetBit(TileAttrAt(x, y), 7, value); }
int32_t CGameScene::GetTileBit7(int32_t x, int32_t y) const { return GetBit(TileAttr(x, y), 7); }
int32_t CGameScene::GetTileBit7At(float x, float y) const { return GetBit(TileAttrAt(x, y), 7); }
bool CGameScene::SetTileBit5(int32_t x, int32_t y, int32_t value) { return SetBit(TileAttr(x, y), 5, value); }
bool CGameScene::SetTileBit5At(float x, float y, int32_t value) { return SetBit(TileAttrAt(x, y), 5, value); }
int32_t CGameScene::GetTileBit5(int32_t x, int32_t y) const { return GetBit(TileAttr(x, y), 5); }
int32_t CGameScene::GetTileBit5At(float x, float y) const { return GetBit(TileAttrAt(x, y), 5); }
int32_t CGameScene::TestTileMask(int32_t x, int32_t y, uint8_t mask) const { return TestMask(TileAttr(x, y), mask); }
int32_t CGameScene::TestTileMaskAt(float x, float y, uint8_t mask) const {
  return TestMask(TileAttrAt(x, y), mask);
}

// ---- neighbourhood queries -------------------------------------------------------------

namespace {

// The distance from p to the extent of the cell starting at start, widened
// by a unit on each side: positions are truncated toward zero into cells.
inline float CellGap(float p, int32_t start, int32_t size) {
  const float lo = static_cast<float>(start) - 1.0f;
  const float hi = lo + static_cast<float>(size) + 2.0f;
  return p < lo ? lo - p : p > hi ? p - hi : 0.0f;
}

}  // namespace

void CGameScene::QueryCreatures(int32_t x, int32_t y, int32_t radius, int32_t maximum, int32_t mask) {
  m_queryCount = 0;
  if (maximum > SCENE_QUERY_MAX) maximum = SCENE_QUERY_MAX;
  int32_t cx = 0, cy = 0;
  if (maximum <= 0 || !GetGridCell(x, y, &cx, &cy)) return;
  // A ring wider than the grid only walks cells outside it.
  int64_t rings = static_cast<int64_t>(radius) / m_cellSize + 1;
  const int32_t reach = std::max(m_width, m_height);
  if (rings > reach) rings = reach;
  // A creature within the radius stands in a column between those of x - radius
  // and x + radius (positions truncate toward zero, hence no - 1 at the top):
  // rings beyond both reaches hold nobody to take.
  if (radius >= 0) {
    const int64_t cell = m_cellSize;
    const auto cellOf = [cell](int64_t offset) { return offset < 0 ? int64_t{-1} : offset / cell; };
    const int64_t r = radius;
    const int64_t need = std::max(std::max(cx - cellOf(int64_t{x} - r - m_minX), cellOf(int64_t{x} + r - m_minX) - cx),
                                  std::max(cy - cellOf(int64_t{y} - r - m_minY), cellOf(int64_t{y} + r - m_minY) - cy));
    if (need < rings) rings = std::max<int64_t>(need, 0);
  }
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float radiusSq = static_cast<float>(radius) * static_cast<float>(radius);
  // The walk keeps the grid in locals: the cell loops run for every query of
  // every creature's neighbourhood.
  const int32_t cell = m_cellSize, minX = m_minX, minY = m_minY, width = m_width, height = m_height;
  CGameCreature* const* heads = m_cellHeads.data();
  CGameCreature** out = m_query;
  int32_t count = 0;
  // Takes the cell's creatures, unless the cell lies wholly outside the
  // circle (gaps squared); false once the buffer is full.
  const bool anyKind = mask == SCENE_KIND_ALL;
  const auto scan = [&](int32_t column, int32_t row, float gapXSq, float gapYSq) __attribute__((always_inline)) {
    if (gapXSq + gapYSq >= radiusSq) return true;
    for (CGameCreature* c = heads[static_cast<size_t>(column) + static_cast<size_t>(row) * width]; c;
         c = c->m_pNextInCell) {
      if (count >= maximum) return false;
      const float dx = c->m_position.x - fx, dy = c->m_position.y - fy;
      const bool within = dx * dx + dy * dy < radiusSq;
      // Whether a creature of a visited cell is within the radius is a coin
      // toss from one to the next, which a branch would often guess wrong:
      // it is written to the next free place either way (there is one: the
      // count is below the cap here), and the count taken on only when it
      // is. The kind test asks the creature, so it runs only for those within.
      out[count] = c;
      if (anyKind)
        count += within;
      else if (within && PassesMask(c, mask))
        ++count;
    }
    return true;
  };
  const auto gapX = [&](int32_t column) {
    const float g = CellGap(fx, minX + column * cell, cell);
    return g * g;
  };
  const auto gapY = [&](int32_t row) {
    const float g = CellGap(fy, minY + row * cell, cell);
    return g * g;
  };
  // Ring by ring from the centre cell; each ring's top row, bottom row, left
  // column, right column, the parts inside the grid only.
  bool open = scan(cx, cy, gapX(cx), gapY(cy));
  for (int32_t i = 1; open && i <= rings && count < maximum; ++i) {
    const int32_t c0 = std::max(cx - i, 0), c1 = std::min(cx + i, width - 1);
    if (cy - i >= 0) {
      const float gy = gapY(cy - i);
      for (int32_t c = c0; open && c <= c1; ++c) open = scan(c, cy - i, gapX(c), gy);
    }
    if (cy + i < height) {
      const float gy = gapY(cy + i);
      for (int32_t c = c0; open && c <= c1; ++c) open = scan(c, cy + i, gapX(c), gy);
    }
    const int32_t r0 = std::max(cy - i + 1, 0), r1 = std::min(cy + i - 1, height - 1);
    if (cx - i >= 0) {
      const float gx = gapX(cx - i);
      for (int32_t r = r0; open && r <= r1; ++r) open = scan(cx - i, r, gx, gapY(r));
    }
    if (cx + i < width) {
      const float gx = gapX(cx + i);
      for (int32_t r = r0; open && r <= r1; ++r) open = scan(cx + i, r, gx, gapY(r));
    }
  }
  m_queryCount = count;
}

int32_t CGameScene::GetCreaturesInRange(int32_t x, int32_t y, CGameCreature** out, int32_t capacity,
                                        int32_t radius, const CGameCreature* skip, int32_t mask) {
  QueryCreatures(x, y, radius, SCENE_QUERY_MAX, mask);
  const int32_t n = std::min(capacity, m_queryCount);
  int32_t written = 0;
  // The skipped creature still takes one of the n places.
  for (int32_t i = 0; i < n; ++i)
    if (m_query[i] != skip) out[written++] = m_query[i];
  return written;
}

int32_t CGameScene::GetCreaturesNear(int32_t x, int32_t y, CGameCreature** out, int32_t capacity,
                                     const CGameCreature* skip, int32_t mask) {
  return GetCreaturesInRange(x, y, out, capacity, m_cellSize, skip, mask);
}

void CGameScene::GetCreaturesInRangeList(int32_t x, int32_t y, std::list<CGameCreature*>& list, int32_t radius,
                                         const CGameCreature* skip, int32_t mask) {
  QueryCreatures(x, y, radius, SCENE_QUERY_MAX, mask);
  for (int32_t i = 0; i < m_queryCount; ++i)
    if (m_query[i] != skip) list.push_back(m_query[i]);
}

int32_t CGameScene::GetNeighbours3x3(int32_t column, int32_t row, CGameCreature** out, int32_t capacity,
                                     const CGameCreature* skip) const {
  int32_t n = 0;
  if (capacity <= 0) return 0;
  for (int32_t r = row - 1; r <= row + 1; ++r)
    for (int32_t c = column - 1; c <= column + 1; ++c)
      for (CGameCreature* q = Head(c, r); q; q = q->m_pNextInCell) {
        if (q == skip) continue;
        out[n++] = q;
        if (n >= capacity) return n;
      }
  return n;
}

bool CGameScene::IsInNeighbours3x3(int32_t column, int32_t row, const CGameCreature* creature) const {
  for (int32_t r = row - 1; r <= row + 1; ++r)
    for (int32_t c = column - 1; c <= column + 1; ++c)
      for (CGameCreature* q = Head(c, r); q; q = q->m_pNextInCell)
        if (q == creature) return true;
  return false;
}

int32_t CGameScene::ForEachLeftNeighbour(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                         CreatureCallback callback, void* array, void* capacity,
                                         const CGameCreature* skip) const {
  int32_t accepted = 0;
  for (int32_t r = oldRow - 1; r <= oldRow + 1; ++r)
    for (int32_t c = oldColumn - 1; c <= oldColumn + 1; ++c) {
      if (InBlock(c, r, newColumn, newRow, 1, 3)) continue;
      for (CGameCreature* q = Head(c, r); q; q = q->m_pNextInCell) {
        if (q == skip) continue;
        if (!callback(q, accepted, array, capacity)) return accepted;
        ++accepted;
      }
    }
  return accepted;
}

int32_t CGameScene::ForEachEnteredNeighbour(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                            CreatureCallback callback, void* array, void* capacity,
                                            const CGameCreature* skip) const {
  return ForEachLeftNeighbour(newColumn, newRow, oldColumn, oldRow, callback, array, capacity, skip);
}

int32_t CGameScene::CollectLeftNeighbours(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                          CGameCreature** out, int32_t capacity, const CGameCreature* skip) const {
  return ForEachLeftNeighbour(oldColumn, oldRow, newColumn, newRow, &CollectInto, out, &capacity, skip);
}

int32_t CGameScene::CollectEnteredNeighbours(int32_t oldColumn, int32_t oldRow, int32_t newColumn,
                                             int32_t newRow, CGameCreature** out, int32_t capacity,
                                             const CGameCreature* skip) const {
  return ForEachEnteredNeighbour(oldColumn, oldRow, newColumn, newRow, &CollectInto, out, &capacity, skip);
}

int32_t CGameScene::FarSync(int32_t fromColumn, int32_t fromRow, int32_t otherColumn, int32_t otherRow,
                            int32_t markColumn, int32_t markRow, CGameCreature** table, CreatureCallback callback,
                            void* value, void* userData, const CGameCreature* mover) const {
  const int32_t n = BuildNpcSyncGridSize;
  if (n <= 3 || !callback) return 0;
  const int32_t half = n / 2;
  const bool markedOld = GetCellMark(markColumn, markRow) > 0;
  // Gather the cell heads first: the table is what the enumeration walks.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const int32_t r = fromRow - half + i, c = fromColumn - half + j;
      CGameCreature* head = nullptr;
      if (InGrid(c, r) && (GetCellMark(c, r) > 0 || markedOld) && !InBlock(c, r, otherColumn, otherRow, half, n))
        head = Head(c, r);
      table[i * SCENE_FAR_SYNC_MAX + j] = head;
    }
  const bool moverCounts = mover && mover->GetSyncDistance() != 0;
  const bool moverUser = mover && mover->IsUser();
  int32_t accepted = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      for (CGameCreature* q = table[i * SCENE_FAR_SYNC_MAX + j]; q; q = q->m_pNextInCell) {
        if (q == mover) continue;
        if (!(q->GetSyncDistance() != 0 || moverCounts) || !(q->IsUser() || moverUser)) continue;
        if (!callback(q, accepted, value, userData)) return accepted;
        ++accepted;
      }
  return accepted;
}

int32_t CGameScene::ForEachLeftFarSync(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                       CreatureCallback callback, void* value, void* userData,
                                       const CGameCreature* mover) const {
  return FarSync(oldColumn, oldRow, newColumn, newRow, oldColumn, oldRow, s_farLeft, callback, value, userData,
                 mover);
}

int32_t CGameScene::ForEachEnteredFarSync(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                          CreatureCallback callback, void* value, void* userData,
                                          const CGameCreature* mover) const {
  return FarSync(newColumn, newRow, oldColumn, oldRow, oldColumn, oldRow, s_farEntered, callback, value, userData,
                 mover);
}

// ---- the walk grid of the movement -----------------------------------------------------

WalkPathPtr CGameScene::FindPath(int fromX, int fromY, int toX, int toY, int distance, int, int, int) {
  if (!m_pWalkGrid) return WalkPathPtr(new CWalkPath());
  if (distance > 60) distance = 60;
  return m_pWalkGrid->FindPath(fromX, fromY, toX, toY, distance);
}

const CGameScene::SBlockInfo* CGameScene::GetBlockTiles(int bx, int by) const {
  auto it = m_blocks.find({bx, by});
  if (it != m_blocks.end()) return &it->second;
  if (!m_pSceneData || !s_blockTiles) return nullptr;
  m_docBlock = SBlockInfo();
  return s_blockTiles(m_pSceneData, bx, by, &m_docBlock) ? &m_docBlock : nullptr;
}
