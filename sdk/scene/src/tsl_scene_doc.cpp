#include "scene/tsl_scene_doc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"

namespace {

// A chunk header that is read and checked, or written with a size to patch.
struct ChunkScope {
  uint16_t id = 0;
  uint32_t size = 0;
  int at = 0;  // the position just after the size field

  bool Begin(ev_base::EvArchive& ar, uint16_t expected) {
    if (ar.IsStoring()) {
      id = expected;
      ar.Serialize(&id, 2);
      const int sizeAt = ar.Tell();
      size = 0;
      ar.Serialize(&size, 4);
      at = sizeAt + 4;
      return ar.Error() == 0;
    }
    if (ar.Serialize(&id, 2) != 2 || ar.Error() || id != expected) return false;
    if (ar.Serialize(&size, 4) != 4 || ar.Error()) return false;
    at = ar.Tell();
    return true;
  }
  // Storing: patch the size. Loading: go to the chunk's stated end.
  bool End(ev_base::EvArchive& ar) {
    if (ar.IsStoring()) {
      const int end = ar.Tell();
      size = static_cast<uint32_t>(end - at);
      ar.Seek(at - 4, 0);
      ar.Serialize(&size, 4);
      ar.Seek(end, 0);
      return ar.Error() == 0;
    }
    const int length = ar.Length();
    // A stated end past the file's end is a chunk cut short.
    if (length >= 0 && static_cast<int64_t>(at) + size > length) return false;
    ar.Seek(static_cast<int>(at + size), 0);
    return ar.Error() == 0;
  }
};

void Log(const char* format, const char* text) {
  if (ev_base::EvLog* log = tsl::Log()) log->Warn(format, text ? text : "");
}

// A fixed text field, NUL-terminated within its bytes after reading; a text
// cut to the field never ends on half a double-byte character.
void SerializeName(ev_base::EvArchive& ar, char* text, int size) {
  if (ar.IsStoring()) {
    char buffer[64] = {};
    EvCopyCut(buffer, static_cast<size_t>(size), text);
    ar.Serialize(buffer, size);
    return;
  }
  // A cut file leaves the field as it was, unset on the reader's stack:
  // it is then empty rather than measured.
  if (ar.Serialize(text, size) != size) {
    text[0] = 0;
    return;
  }
  text[EvCutLength(text, static_cast<size_t>(size - 1))] = 0;
}

}  // namespace

// ---- TslSceneDoc ---------------------------------------------------------------

bool TslSceneDoc::OnLoaded(const char* fileName) {
  (void)fileName;
  return true;
}

bool TslSceneDoc::OnSaved(const char* fileName) {
  (void)fileName;
  return true;
}

bool TslSceneDoc::SerializeInfo(ev_base::EvArchive& ar) {
  TslScene* s = m_pScene;
  if (ar.IsStoring()) {
    // The count always matches the records the cell chunk will carry, so a
    // reader never drops one.
    int32_t count = 0;
    for (int32_t i = 0; i < s->m_iWidth * s->m_iHeight; ++i)
      if (s->m_pBlockMaps[i].m_szFileName[0]) ++count;
    s->m_iBlockCount = count;
    m_dwFileVersion = s->m_dwVersion;
    ar.Serialize(&m_dwFileVersion, 4);
    ar.Serialize(&s->m_iWidth, 4);
    ar.Serialize(&s->m_iHeight, 4);
    ar.Serialize(&s->m_iBlockCount, 4);
    ar.Serialize(&s->m_iOriginX, 4);
    ar.Serialize(&s->m_iOriginY, 4);
    SerializeName(ar, s->m_szName, TslScene::NAME_SIZE);
    return ar.Error() == 0;
  }
  int32_t v[5] = {};
  ar.Serialize(&m_dwFileVersion, 4);
  if (ar.Error()) return false;
  if (m_dwFileVersion > VERSION) {
    SetError("场景文件版本错误");
    return false;
  }
  ar.Serialize(v, sizeof v);
  char name[TslScene::NAME_SIZE];
  SerializeName(ar, name, TslScene::NAME_SIZE);
  if (ar.Error()) return false;
  if (v[2] < 0 || v[2] > static_cast<int64_t>(v[0]) * v[1]) return false;
  if (!s->AllocBlockMaps(v[0], v[1], v[3], v[4])) return false;
  s->m_dwVersion = m_dwFileVersion;
  s->m_iBlockCount = v[2];
  std::memcpy(s->m_szName, name, sizeof name);
  return true;
}

bool TslSceneDoc::SerializeGroundTextures(ev_base::EvArchive& ar) {
  (void)ar;
  return true;
}

bool TslSceneDoc::SerializeBlocks(ev_base::EvArchive& ar) {
  TslScene* s = m_pScene;
  if (ar.IsStoring()) {
    for (int32_t row = 0; row < s->m_iHeight; ++row)
      for (int32_t col = 0; col < s->m_iWidth; ++col) {
        TslBlockMap* map = s->GetBlockMapRaw(col, row);
        if (!map->m_szFileName[0]) continue;
        int32_t c = col, r = row;
        char reserved[80] = {};
        ar.Serialize(&c, 4);
        ar.Serialize(&r, 4);
        SerializeName(ar, map->m_szFileName, TslBlockMap::NAME_SIZE);
        SerializeName(ar, map->m_szName, TslBlockMap::NAME_SIZE);
        ar.Serialize(reserved, sizeof reserved);
        ar.Serialize(&map->m_id, 1);
      }
    return ar.Error() == 0;
  }
  for (int32_t i = 0; i < s->m_iBlockCount; ++i) {
    int32_t c = 0, r = 0;
    char file[TslBlockMap::NAME_SIZE], name[TslBlockMap::NAME_SIZE], reserved[80];
    uint8_t id = 0;
    ar.Serialize(&c, 4);
    ar.Serialize(&r, 4);
    SerializeName(ar, file, TslBlockMap::NAME_SIZE);
    SerializeName(ar, name, TslBlockMap::NAME_SIZE);
    ar.Serialize(reserved, sizeof reserved);
    ar.Serialize(&id, 1);
    if (ar.Error()) return false;
    // A record naming a cell outside the grid would overwrite foreign memory.
    TslBlockMap* map = s->GetBlockMapRaw(c, r);
    if (!map) {
      if (ev_base::EvLog* log = tsl::Log())
        log->Warn("TslSceneDoc::SerializeBlocks: cell (%d, %d) outside the %d x %d grid\n", c, r, s->m_iWidth,
                  s->m_iHeight);
      return false;
    }
    map->SetFileName(file);
    map->SetName(name);
    map->m_id = id;
  }
  return true;
}

bool TslSceneDoc::SerializeObjectIndex(ev_base::EvArchive& ar) {
  (void)ar;
  return true;
}

bool TslSceneDoc::Read(ev_base::EvArchive& ar) {
  uint32_t magic = 0;
  if (ar.Serialize(&magic, 4) != 4 || magic != GetMagic()) {
    SetError("不是场景文件");
    return false;
  }
  static const uint16_t ids[4] = {CHUNK_INFO, CHUNK_TEXTURES, CHUNK_BLOCKS, CHUNK_OBJECTS};
  static const char* const errors[4] = {"场景信息错误", "地表贴图信息错误", "场景块信息错误", "物件索引信息错误"};
  for (int i = 0; i < 4; ++i) {
    ChunkScope chunk;
    if (!chunk.Begin(ar, ids[i])) return false;
    bool ok = false;
    switch (i) {
      case 0: ok = SerializeInfo(ar); break;
      case 1: ok = SerializeGroundTextures(ar); break;
      case 2: ok = SerializeBlocks(ar); break;
      default: ok = SerializeObjectIndex(ar); break;
    }
    if (!ok || !chunk.End(ar)) {
      SetError(errors[i]);
      return false;
    }
  }
  magic = 0;
  if (ar.Serialize(&magic, 4) != 4 || magic != GetMagic()) {
    SetError("场景结束信息错误");
    return false;
  }
  m_pScene->m_dwVersion = VERSION;
  return true;
}

bool TslSceneDoc::Write(ev_base::EvArchive& ar) {
  uint32_t magic = GetMagic();
  ar.Serialize(&magic, 4);
  static const uint16_t ids[4] = {CHUNK_INFO, CHUNK_TEXTURES, CHUNK_BLOCKS, CHUNK_OBJECTS};
  static const char* const errors[4] = {"写入场景信息错误", "写入地表贴图信息错误", "写入场景块信息错误",
                                        "写入物件索引信息错误"};
  for (int i = 0; i < 4; ++i) {
    ChunkScope chunk;
    bool ok = chunk.Begin(ar, ids[i]);
    if (ok) {
      switch (i) {
        case 0: ok = SerializeInfo(ar); break;
        case 1: ok = SerializeGroundTextures(ar); break;
        case 2: ok = SerializeBlocks(ar); break;
        default: ok = SerializeObjectIndex(ar); break;
      }
    }
    if (!ok || !chunk.End(ar)) {
      SetError(errors[i]);
      return false;
    }
  }
  ar.Serialize(&magic, 4);
  return ar.Error() == 0;
}

bool TslSceneDoc::LoadSceneFile(const char* fileName, bool walk, bool terrain) {
  if (m_pScene->m_pBlockMaps) {
    SetError("场景未关闭");
    return false;
  }
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  ev_base::EvArchive* ar = files && fileName ? files->OpenRead(fileName, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!ar) {
    Log("TslSceneDoc::LoadSceneFile: cannot open [%s]\n", fileName);
    return false;
  }
  bool ok;
  {
    TslCheckedArchive checked(ar);
    ok = Read(checked);
  }
  files->CloseArchive(ar);
  if (!ok) Log("TslSceneDoc::LoadSceneFile: %s\n", GetError());
  m_pScene->SetFileName(fileName);
  if (ok) OnLoaded(fileName);
  if (ok && (walk || terrain)) {
    OnBeginLoadBlocks();
    for (int32_t row = 0; row < m_pScene->m_iHeight; ++row)
      for (int32_t col = 0; col < m_pScene->m_iWidth; ++col) {
        TslBlockMap* map = m_pScene->GetBlockMapRaw(col, row);
        if (map->m_id == 0 || map->IsBlockLoaded()) continue;
        OnLoadBlock(map);
        if (!map->LoadBlockMap(walk, false, false, terrain))
          Log("TslSceneDoc::LoadSceneFile: Load map block [%s] error!\n", map->m_szFileName);
      }
    OnEndLoadBlocks();
  }
  m_pScene->OnLoaded();
  return ok;
}

bool TslSceneDoc::SaveSceneFile(const char* fileName) {
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  ev_base::EvArchive* ar = files && fileName ? files->OpenWrite(0, fileName, 0) : nullptr;
  if (!ar) {
    Log("TslSceneDoc::SaveSceneFile: cannot open [%s]\n", fileName);
    return false;
  }
  const bool ok = Write(*ar) && ar->Error() == 0;
  files->CloseArchive(ar);
  if (!ok) {
    Log("TslSceneDoc::SaveSceneFile: %s\n", GetError());
    return false;
  }
  OnSaved(fileName);
  std::vector<TslBlockMap*> dirty;
  for (int32_t row = 0; row < m_pScene->m_iHeight; ++row)
    for (int32_t col = 0; col < m_pScene->m_iWidth; ++col) {
      TslBlockMap* map = m_pScene->GetBlockMapRaw(col, row);
      if (map->m_id != 0 && map->IsBlockLoaded() && map->m_pBlock->IsModified()) dirty.push_back(map);
    }
  if (dirty.empty()) return true;
  OnBeginSaveBlocks();
  for (size_t i = 0; i < dirty.size(); ++i) {
    OnSaveBlock(dirty[i], static_cast<int>(i + 1), static_cast<int>(dirty.size()));
    if (!dirty[i]->SaveBlockMap()) return false;
  }
  OnEndSaveBlocks();
  return true;
}

// ---- TslSceneDocGraph ----------------------------------------------------------

TslSceneDocGraph::TslSceneDocGraph(TslSceneGraph* scene) : TslSceneDoc(scene) {}

TslSceneGraph* TslSceneDocGraph::Graph() const { return static_cast<TslSceneGraph*>(m_pScene); }

bool TslSceneDocGraph::OnLoaded(const char* fileName) {
  (void)fileName;
  TslSceneGraph* g = Graph();
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", g->GetPath(), "weather.xml");
  if (!g->LoadWeatherFile(path))
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("载入[天气]失败\n");
  std::snprintf(path, sizeof path, "%s%s", g->GetPath(), "plant.xml");
  if (!g->LoadPlantFile(path))
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("载入[植物]失败\n");
  return true;
}

bool TslSceneDocGraph::OnSaved(const char* fileName) {
  (void)fileName;
  TslSceneGraph* g = Graph();
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", g->GetPath(), "weather.xml");
  g->SaveWeatherFile(path);
  std::snprintf(path, sizeof path, "%s%s", g->GetPath(), "plant.xml");
  g->SavePlantFile(path);
  return true;
}

bool TslSceneDocGraph::SerializeInfo(ev_base::EvArchive& ar) {
  if (!TslSceneDoc::SerializeInfo(ar)) return false;
  TslSceneGraph* g = Graph();
  const uint32_t v = m_dwFileVersion;
  if (v >= 514) {
    ar.Serialize(&g->m_dwSceneAmbient, 4);
    ar.Serialize(g->m_sceneSun, 12);
    ar.Serialize(g->m_sunAngles, 12);
    ar.Serialize(&g->m_dwFogColor, 4);
    ar.Serialize(&g->m_fFogNear, 4);
    ar.Serialize(&g->m_fFogFar, 4);
    ar.Serialize(&g->m_fViewDistance, 4);
    ar.Serialize(&g->m_fFadeStart, 4);
    // Older files keep the two distances squared.
    if (ar.IsLoading() && v < 1286) {
      g->m_fViewDistance = std::sqrt(g->m_fViewDistance);
      g->m_fFadeStart = std::sqrt(g->m_fFadeStart);
    }
    g->UpdateSunDirection();
  }
  if (v >= 515) {
    // Two texts and two values no longer used.
    std::string unused[2];
    uint32_t values[2] = {0, 0};
    ev_base::EvArchive::SerializeStdString(ar, unused[0]);
    ev_base::EvArchive::SerializeStdString(ar, unused[1]);
    ar.Serialize(values, 8);
  }
  if (v >= 773) {
    ar.Serialize(&g->m_dwSceneObjectAmbient, 4);
    ar.Serialize(g->m_sceneObjectSun, 12);
  } else if (ar.IsLoading()) {
    g->m_dwSceneObjectAmbient = g->m_dwSceneAmbient;
    for (int i = 0; i < 3; ++i) g->m_sceneObjectSun[i] = g->m_sceneSun[i];
  }
  if (ar.IsLoading()) g->UpdateEnvironment(g->GetViewerPosition());
  return ar.Error() == 0;
}

bool TslSceneDocGraph::SerializeGroundTextures(ev_base::EvArchive& ar) {
  TslSceneGraph* g = Graph();
  if (!g->GetTerrainManager().Serialize(ar)) return false;
  if (ar.IsLoading() && m_dwFileVersion < 516) return true;
  return g->SerializeWaterTextures(ar);
}

bool TslSceneDocGraph::SerializeObjectIndex(ev_base::EvArchive& ar) {
  TslSceneGraph* g = Graph();
  for (uint16_t sub = SUB_CATALOG; sub <= SUB_LIGHTS; ++sub) {
    ChunkScope chunk;
    if (!chunk.Begin(ar, sub)) return false;
    const bool ok = sub == SUB_CATALOG ? g->GetCatalog().Serialize(ar) : g->SerializeLights(ar);
    if (!ok || !chunk.End(ar)) return false;
  }
  return true;
}
