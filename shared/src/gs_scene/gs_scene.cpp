#include "shared/gs_scene/gs_scene.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "scene/tslb_path_find.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsScene, CGameSystemImp, 0, nullptr)

int32_t WorldSceneGridSize = 300;
int32_t EctypeGridSize = 300;
int32_t BuildNpcSyncGridSize = 3;

namespace {

CGsScene* s_pGsScene = nullptr;

ev_base::EvFile* Files() { return g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr; }

bool FileExists(const std::string& path) {
  ev_base::EvFile* files = Files();
  return files && files->Exists(path.c_str(), true);
}

// Writes the whole text as a new file; false when it cannot be created or
// written in full.
bool WriteTextFile(const std::string& path, const char* text) {
  ev_base::EvFile* files = Files();
  if (!files) return false;
  ev_base::EvArchive* ar = files->OpenWrite(0, path.c_str(), ev_base::EVFILE_WRITE_QUIET);
  if (!ar) return false;
  const int size = static_cast<int>(strlen(text));
  std::string copy(text);
  bool ok = ar->Serialize(&copy[0], size) == size;
  if (!ar->Close()) ok = false;
  files->CloseArchive(ar);
  return ok;
}

const char* const kViewTableNames[SCENE_VIEW_TABLES] = {
    "Graph_ViewDistance_Fog_Near",   "Graph_ViewDistance_Fog_Far",  "Graph_ViewDistance_Model_Alpha",
    "Graph_ViewDistance_Model_Show", "Graph_ViewDistance_LOD0",     "Graph_ViewDistance_LOD1",
    "Graph_ViewDistance_LOD2",       "Graph_ViewDistance_Camear_Near", "Graph_ViewDistance_Camear_Far",
};

// A global of the script as a number; 0 when missing or of another kind.
double Number(EvLuaBase* script, const char* name) {
  const EvScriptVar& value = script->GetScriptVar(name);
  return value.GetKind() == EV_SCRIPTVAR_NUMBER ? value.GetNumber() : 0.0;
}

int32_t ToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
  return static_cast<int32_t>(value);
}

uint32_t ToUInt(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

const char kMonsterSkeleton[] = "function GetName()\n    return \"NpcLocation\"\nend\n\nNpcLocation = {}\n\n";
const char kAreaSkeleton[] = "\nAreas = {}\n";
const char kPkAreaSkeleton[] = "\nPkAreas = {}\n";

}  // namespace

// ---- the table ---------------------------------------------------------------------------

bool CResTableScene::ReadRow(const EvTableRow& row, SSceneData* record, bool overlay) {
  if (overlay) return true;
  record->id = static_cast<int32_t>(strtol(GetRowCell(row, "ID"), nullptr, 10));
  record->name = GetRowCell(row, "Name");
  record->file = GetRowCell(row, "File");
  record->monsterFile = GetRowCell(row, "MonsterFile");
  record->areaFile = GetRowCell(row, "AreaFile");
  record->pkAreaFile = GetRowCell(row, "PkAreaFile");
  record->pathData = GetRowCell(row, "PathData");
  record->sky.clear();
  std::string piece;
  for (const char* p = GetRowCell(row, "Sky");; ++p) {
    if (*p == ';' || *p == '\0') {
      if (!piece.empty()) record->sky.push_back(piece);
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  record->desc = GetRowCell(row, "Desc");
  return true;
}

// ---- the system --------------------------------------------------------------------------

CGsScene::CGsScene()
    : m_pScript(nullptr),
      m_pSceneTable(nullptr),
      m_worldSceneId(0),
      m_bPathNodeEnable(false),
      m_loadObjMaxNumPreFrame(LOAD_OBJ_UNSET) {}

CGsScene::~CGsScene() {
  if (s_pGsScene == this) s_pGsScene = nullptr;
  Exit();
}

bool CGsScene::Init(ev_base::EvIni* ini) {
  (void)ini;
  ev_base::EvLog* log = RootLog();
  Exit();

  m_pSceneTable = new CResTableScene();
  if (!m_pSceneTable->Load(GetLocalizeCommonFile("scene/scenes.csv").c_str(), false, nullptr, nullptr)) {
    if (log) log->Error("[CGsScene::Init] 初始化 [scenes.csv] 表格出错\n");
    return false;
  }
  // The id index keeps the rows in the order the table lists them; lookups by
  // file take the first listed match.
  for (const auto& entry : m_pSceneTable->GetIdIndex()) m_rows.push_back(entry.second);

  EvScriptMgr* mgr = ScriptMgr();
  m_pScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pScript || !m_pScript->DoFile(GetLocalizeCommonFile("scene/scene_config.lua").c_str())) {
    if (log) log->Error("[CGsScene::Init] Load scene_config.lua ERROR!\n");
    return false;
  }

  m_worldSceneId = ToUInt(Number(m_pScript, "WorldSceneId"));
  const EvScriptVar& pathNode = m_pScript->GetScriptVar("PathNodeEnable");
  m_bPathNodeEnable = pathNode.GetKind() == EV_SCRIPTVAR_BOOL && pathNode.GetBool();
  WorldSceneGridSize = ToInt(Number(m_pScript, "WorldSceneGridSize"));
  EctypeGridSize = ToInt(Number(m_pScript, "EctypeGridSize"));
  const int32_t npcSync = ToInt(Number(m_pScript, "BuildNpcSyncGridSize"));
  BuildNpcSyncGridSize = npcSync < 1 ? 0 : npcSync > 29 ? 30 : npcSync;
  m_loadObjMaxNumPreFrame = ToUInt(Number(m_pScript, "LoadObjMaxNumPreFrame"));
  // A scene's creature grid divides by its cell size.
  if (WorldSceneGridSize <= 0 || EctypeGridSize <= 0) {
    if (log)
      log->Error("[CGsScene::Init] grid size %d/%d in scene_config.lua is not above 0\n", WorldSceneGridSize,
                 EctypeGridSize);
    return false;
  }
  if (FileExists("_pathnode_disable.txt")) m_bPathNodeEnable = false;
  if (m_bPathNodeEnable) LoadPathNodes();

  size_t length = 0;
  for (int t = 0; t < SCENE_VIEW_TABLES; ++t) {
    const EvScriptVar& var = m_pScript->GetScriptVar(kViewTableNames[t]);
    if (var.GetKind() == EV_SCRIPTVAR_TABLE) {
      // The script map is ordered by key: ascending keys as the script gives them.
      for (const auto& entry : var.GetTable()) {
        int value = 0;
        m_viewTables[t].push_back(EvScriptVar_ToInt(value, entry.second));
      }
    }
    if (t == 0) length = m_viewTables[t].size();
    if (m_viewTables[t].size() != length) {
      if (log) log->Error("Graph_ViewDistance Config Error in scene_config.lua!\n");
      return false;
    }
  }
  return WriteSkeletons();
}

bool CGsScene::WriteSkeletons() {
  ev_base::EvLog* log = RootLog();
  const std::string language = GetLanguageDir(), common = GetCommonDir();
  auto missing = [&](const std::string& name) { return !FileExists(language + name) && !FileExists(common + name); };
  for (const SSceneData* row : m_rows) {
    if (row->monsterFile.empty()) continue;
    if (missing(row->monsterFile) && !WriteTextFile(common + row->monsterFile, kMonsterSkeleton)) {
      if (log) log->Error("创建场景怪物文件'%s'失败", (common + row->monsterFile).c_str());
      return false;
    }
    if (row->areaFile.empty()) continue;
    if (missing(row->areaFile) && !WriteTextFile(common + row->areaFile, kAreaSkeleton)) {
      if (log) log->Error("创建场景AREA文件'%s'失败", (common + row->areaFile).c_str());
      return false;
    }
    if (row->pkAreaFile.empty()) continue;
    if (missing(row->pkAreaFile) && !WriteTextFile(common + row->pkAreaFile, kPkAreaSkeleton)) {
      if (log) log->Error("创建场景AREA文件'%s'失败", (common + row->pkAreaFile).c_str());
      return false;
    }
  }
  return true;
}

// Each scene's waypoint graph from the file its row names, under its id; a
// file that does not load leaves that scene without one. The client keeps
// no route table (skipped when the world is the client's).
void CGsScene::LoadPathNodes() {
  // A second start of the system replaces the graphs it loaded before.
  FreePathNodes();
  CGameWorld* world = GetGameWorld();
  const bool client = world && world->IsClient();
  for (const SSceneData* row : m_rows) {
    if (row->pathData.empty()) continue;
    EvPathNodeMgr* nodes = new EvPathNodeMgr();
    if (!nodes->Load((GetCommonDir() + row->pathData).c_str(), false, client)) {
      delete nodes;
      continue;
    }
    g_mapPathNodeMgr[row->id] = nodes;
    m_pathNodes.push_back(row->id);
  }
}

// Only the graphs this system loaded: a test may list its own.
void CGsScene::FreePathNodes() {
  for (int32_t id : m_pathNodes) {
    auto it = g_mapPathNodeMgr.find(id);
    if (it == g_mapPathNodeMgr.end()) continue;
    if (it->second) it->second->Clear();
    delete it->second;
    g_mapPathNodeMgr.erase(it);
  }
  m_pathNodes.clear();
}

void CGsScene::Exit() {
  FreePathNodes();
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  m_rows.clear();
  delete m_pSceneTable;
  m_pSceneTable = nullptr;
  for (std::vector<int32_t>& table : m_viewTables) table.clear();
}

const SSceneData* CGsScene::GetSceneData(int32_t sceneId) const {
  return m_pSceneTable ? m_pSceneTable->Find(sceneId) : nullptr;
}

const SSceneData* CGsScene::FindSceneByFile(const char* text) const {
  if (!text) return nullptr;
  for (const SSceneData* row : m_rows) {
    const size_t cut = row->file.find_last_of("\\/");
    const char* base = row->file.c_str() + (cut == std::string::npos ? 0 : cut + 1);
    if (strcmp(base, text) == 0) return row;
  }
  return nullptr;
}

int32_t CGsScene::GetSceneIdByText(const char* text) const {
  if (!text || !m_pSceneTable) return 0;
  const SSceneData* row = m_pSceneTable->FindByStrId(text);
  return row ? row->id : 0;
}

int32_t CGsScene::ViewEntry(int table, int32_t level, int32_t fallback) const {
  const std::vector<int32_t>& values = m_viewTables[table];
  if (level < 0 || static_cast<size_t>(level) >= values.size()) return fallback;
  return values[static_cast<size_t>(level)];
}

int32_t CGsScene::GetFogNear(int32_t level) const { return ViewEntry(SCENE_VIEW_FOG_NEAR, level, 400); }
int32_t CGsScene::GetFogFar(int32_t level) const { return ViewEntry(SCENE_VIEW_FOG_FAR, level, 4000); }
int32_t CGsScene::GetModelAlphaDistance(int32_t level) const {
  return ViewEntry(SCENE_VIEW_MODEL_ALPHA, level, 3500);
}
int32_t CGsScene::GetModelShowDistance(int32_t level) const {
  return ViewEntry(SCENE_VIEW_MODEL_SHOW, level, 4000);
}
int32_t CGsScene::GetLod0DistanceSq(int32_t level) const {
  const int32_t d = ViewEntry(SCENE_VIEW_LOD0, level, 30);
  return d * d;
}
int32_t CGsScene::GetLod1DistanceSq(int32_t level) const {
  const int32_t d = ViewEntry(SCENE_VIEW_LOD1, level, 70);
  return d * d;
}
int32_t CGsScene::GetLod2DistanceSq(int32_t level) const {
  const int32_t d = ViewEntry(SCENE_VIEW_LOD2, level, 120);
  return d * d;
}
int32_t CGsScene::GetCameraNear(int32_t level) const { return ViewEntry(SCENE_VIEW_CAMERA_NEAR, level, 3); }
int32_t CGsScene::GetCameraFar(int32_t level) const { return ViewEntry(SCENE_VIEW_CAMERA_FAR, level, 5000); }

// ---- lookups -----------------------------------------------------------------------------

CGsScene* FindGsScene() {
  if (!s_pGsScene) {
    s_pGsScene = FindGameSystemAs<CGsScene>("scene");
  }
  return s_pGsScene;
}

CGsScene* GetGsScene() {
  if (!FindGsScene()) EvAssertFailed("pGsScene", __FILE__, __LINE__);
  return s_pGsScene;
}

void ResetGsSceneCache() { s_pGsScene = nullptr; }

std::map<int32_t, EvPathNodeMgr*> g_mapPathNodeMgr;

namespace {
// Graphs still listed when the process ends (a program that never stopped
// its systems) go with the list; defined after it, so destroyed before it.
struct SPathNodeListOwner {
  ~SPathNodeListOwner() {
    for (auto& entry : g_mapPathNodeMgr) delete entry.second;
    g_mapPathNodeMgr.clear();
  }
} s_pathNodeListOwner;
}  // namespace

uint32_t GetWorldSceneId() {
  CGsScene* scene = GetGsScene();
  return scene ? scene->GetWorldSceneId() : 0;
}

void WorldToGrid(float x, float y, int32_t* column, int32_t* row) {
  *column = static_cast<int32_t>(x / 20.0f);
  *row = static_cast<int32_t>(y / 20.0f);
}

void GridToWorld(int32_t column, int32_t row, float* x, float* y) {
  *x = (static_cast<float>(column) + 0.5f) * 20.0f;
  *y = (static_cast<float>(row) + 0.5f) * 20.0f;
}
