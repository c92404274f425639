// Builds the block files and the object catalogue of a sample scene from a
// short text description, through the scene library's own writers.
//
//   scene_build <description> <output folder> [<data root>]
//
// For every block it writes "<file>.blb", "<file>.blc" and "<file>.ble" with
// the block documents, and the catalogue as "scene_objects.xml". Then it
// loads every block again through the block maps of a fresh scene, reads the
// catalogue back, and fails unless both hold what was written. With a data
// root, every model the catalogue names must be an actor file under its
// "model/actor" or "scene/actor" folder.
//
// A description is one statement a line ('#' starts a comment; a field with
// blanks is written in double quotes; numbers may be hex as 0x...):
//   scene NAME WIDTH HEIGHT ORIGIN_COLUMN ORIGIN_ROW
//   texture ID NAME FILE [FILE2]          terrain texture list, ids from 1 up
//   category NAME PARENT                  PARENT "root" or an earlier category
//   model NAME CATEGORY FILE [shared] [shaded]
//   block COLUMN ROW FILE                 the statements below fill this block
//     walk X0 Y0 X1 Y1 VALUE              walk tiles (0-255), corners included
//     ground SURFACE WALK                 both height bytes of every vertex
//     slope X0 X1 FROM TO                 both height bytes along vertex columns X0..X1
//     hill CX CY RADIUS PEAK              a cone added to both height bytes
//     colour A B                          both lighting colours of every vertex
//     tint X0 Y0 X1 Y1 A                  colour A of a vertex rectangle
//     layer INDEX TEXTURE_ID [WEIGHT]     a texture layer, its weight everywhere
//     paint INDEX X0 Y0 X1 Y1 WEIGHT      layer weight of a vertex rectangle
//     shadow X0 Y0 X1 Y1 VALUE            shadow map pixels (10 units each)
//     water CX CY TEXTURE_ID HEIGHT       water of one cell
//     place MODEL X Y Z [TURN]            a catalogue model, block-local units,
//                                         turned TURN degrees about Z
//     marker X Y Z                        a position object
//     light X Y Z RANGE R G B             a point light
// Vertices are 0..128, walk tiles 0..255, cells 0..15, shadow pixels 0..511.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "graph/evg_image.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_plant.h"
#include "scene/tsl_scene_doc.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"
#include "scene/tsl_weather.h"
#include "tool_common.h"

namespace {

using tool::Split;

const char kCatalogFile[] = "scene_objects.xml";

// One statement being read: its fields, checked numbers and where it stands.
class Statement {
 public:
  Statement(const std::string& file, int line, std::vector<std::string> fields)
      : m_file(file), m_line(line), m_fields(std::move(fields)) {}

  const std::string& Word(size_t i) const { return m_fields[i]; }
  size_t Count() const { return m_fields.size(); }
  bool Has(size_t n) const { return m_fields.size() >= n; }

  // An integer in [lo, hi]; a bad one is noted and gives lo.
  long Int(size_t i, long lo, long hi) {
    char* end = nullptr;
    const std::string& s = i < m_fields.size() ? m_fields[i] : m_empty;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < lo || v > hi) {
      Fail("field " + std::to_string(i) + " must be a number from " + std::to_string(lo) + " to " +
           std::to_string(hi));
      return lo;
    }
    return v;
  }
  uint32_t Colour(size_t i) {
    char* end = nullptr;
    const std::string& s = i < m_fields.size() ? m_fields[i] : m_empty;
    const unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end || v > 0xFFFFFFFFul) Fail("field " + std::to_string(i) + " must be a colour");
    return static_cast<uint32_t>(v);
  }
  float Float(size_t i) {
    char* end = nullptr;
    const std::string& s = i < m_fields.size() ? m_fields[i] : m_empty;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end || !std::isfinite(v)) Fail("field " + std::to_string(i) + " must be a number");
    return v;
  }
  bool Fail(const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", m_file.c_str(), m_line, why.c_str());
    m_bad = true;
    return false;
  }
  bool Bad() const { return m_bad; }

 private:
  std::string m_file;
  int m_line;
  std::vector<std::string> m_fields;
  std::string m_empty;
  bool m_bad = false;
};

class SceneBuilder {
 public:
  explicit SceneBuilder(TslSceneGraph* scene) : m_scene(scene) {}

  bool Describe(const std::string& file);
  const std::vector<TslBlockMap*>& Blocks() const { return m_blocks; }

 private:
  bool Do(Statement& s);
  bool DoBlock(Statement& s, TslBlockGraph* b);
  void AddObject(TslBlockGraph* b, TslObject* o, float x, float y);

  TslSceneGraph* m_scene;
  std::map<std::string, int32_t> m_categories{{"root", 0}};
  std::map<std::string, int32_t> m_models;
  std::vector<TslBlockMap*> m_blocks;
  TslBlockGraph* m_current = nullptr;
};

bool SceneBuilder::Describe(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", file.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> fields = Split(line);
    if (fields.empty()) continue;
    Statement s(file, number, fields);
    if (!Do(s) || s.Bad()) ok = false;
  }
  if (ok && m_scene->GetWidth() == 0) {
    std::fprintf(stderr, "%s: no scene statement\n", file.c_str());
    return false;
  }
  // Blocks are built once all their statements are in.
  for (TslBlockMap* map : m_blocks) map->m_pBlock->Build(false, true);
  return ok;
}

bool SceneBuilder::Do(Statement& s) {
  const std::string& w = s.Word(0);
  if (w == "scene") {
    if (!s.Has(6)) return s.Fail("scene NAME WIDTH HEIGHT ORIGIN_COLUMN ORIGIN_ROW");
    if (m_scene->GetWidth()) return s.Fail("one scene per description");
    if (s.Word(1).empty() || s.Word(1).size() > 8) return s.Fail("a scene name has 1 to 8 characters");
    const long width = s.Int(2, 1, 16), height = s.Int(3, 1, 16);
    const long ox = s.Int(4, -16, 16), oy = s.Int(5, -16, 16);
    if (s.Bad()) return false;
    // The scene's name and folder come from its file name.
    m_scene->SetFileName((s.Word(1) + ".scn").c_str());
    return m_scene->AllocBlockMaps(width, height, ox, oy) || s.Fail("the grid cannot be made");
  }
  if (w == "ambient") {
    if (!s.Has(3)) return s.Fail("ambient TERRAIN_ARGB OBJECT_ARGB");
    m_scene->m_dwSceneAmbient = s.Colour(1);
    m_scene->m_dwSceneObjectAmbient = s.Colour(2);
    return !s.Bad();
  }
  if (w == "sun") {
    if (!s.Has(7)) return s.Fail("sun R G B ANGLE_X ANGLE_Y ANGLE_Z");
    for (int i = 0; i < 3; ++i) m_scene->m_sceneSun[i] = m_scene->m_sceneObjectSun[i] = s.Float(1 + i);
    for (int i = 0; i < 3; ++i) m_scene->m_sunAngles[i] = s.Float(4 + i);
    m_scene->UpdateSunDirection();
    return !s.Bad();
  }
  if (w == "fog") {
    if (!s.Has(6)) return s.Fail("fog COLOUR NEAR FAR VIEW_DISTANCE FADE_START");
    m_scene->m_dwFogColor = s.Colour(1);
    m_scene->m_fFogNear = s.Float(2);
    m_scene->m_fFogFar = s.Float(3);
    m_scene->m_fViewDistance = s.Float(4);
    m_scene->m_fFadeStart = s.Float(5);
    return !s.Bad();
  }
  if (w == "texture") {
    if (!s.Has(4)) return s.Fail("texture ID NAME FILE [FILE2]");
    TslTerrainManager& list = m_scene->GetTerrainManager();
    const long id = s.Int(1, 1, 255);
    if (s.Bad()) return false;
    if (static_cast<uint32_t>(id) != list.GetNextId()) return s.Fail("texture ids count up from 1");
    TslTerrainTexture* t = list.AddTexture();
    t->m_name = s.Word(2);
    t->m_file = s.Word(3);
    if (s.Has(5)) t->m_file2 = s.Word(4);
    return true;
  }
  if (w == "category") {
    if (!s.Has(3)) return s.Fail("category NAME PARENT");
    auto parent = m_categories.find(s.Word(2));
    if (parent == m_categories.end()) return s.Fail("no category " + s.Word(2));
    if (m_categories.count(s.Word(1))) return s.Fail("category " + s.Word(1) + " is there already");
    m_categories[s.Word(1)] = m_scene->GetCatalog().AddCategory(parent->second, s.Word(1).c_str())->m_idx;
    return true;
  }
  if (w == "model") {
    if (!s.Has(4)) return s.Fail("model NAME CATEGORY FILE [shared] [shaded]");
    auto cat = m_categories.find(s.Word(2));
    if (cat == m_categories.end()) return s.Fail("no category " + s.Word(2));
    if (m_models.count(s.Word(1))) return s.Fail("model " + s.Word(1) + " is there already");
    TslObjEntry* e = m_scene->GetCatalog().AddEntry(cat->second, s.Word(1).c_str(), s.Word(3).c_str());
    for (size_t i = 4; i < s.Count(); ++i) {
      if (s.Word(i) == "shared")
        e->m_shared = 1;
      else if (s.Word(i) == "shaded")
        e->m_shaded = 1;
      else
        return s.Fail("unknown option " + s.Word(i));
    }
    m_models[s.Word(1)] = e->m_idx;
    return true;
  }
  if (w == "block") {
    if (!s.Has(4)) return s.Fail("block COLUMN ROW FILE");
    if (!m_scene->GetWidth()) return s.Fail("blocks come after the scene statement");
    const long col = s.Int(1, 0, m_scene->GetWidth() - 1), row = s.Int(2, 0, m_scene->GetHeight() - 1);
    if (s.Bad()) return false;
    if (s.Word(3).empty() || s.Word(3).size() >= TslBlockMap::NAME_SIZE) return s.Fail("a block file name has 1 to 19 characters");
    TslBlockMap* map = m_scene->GetBlockMapRaw(col, row);
    if (map->m_pBlock) return s.Fail("that cell has a block already");
    for (TslBlockMap* other : m_blocks)
      if (std::strcmp(other->m_szFileName, s.Word(3).c_str()) == 0) return s.Fail("that file name is taken");
    map->m_id = static_cast<uint8_t>(m_blocks.size() + 1);
    map->SetFileName(s.Word(3).c_str());
    map->SetName(s.Word(3).c_str());
    TslBlock* block = m_scene->CreateBlock(map);
    if (!block) return s.Fail("the scene made no block");
    map->m_pBlock = block;
    block->CreateNew(false, col - m_scene->GetOriginX(), row - m_scene->GetOriginY());
    m_current = static_cast<TslBlockGraph*>(block);
    m_current->m_bTerrainPresent = m_current->m_bDetailPresent = 1;
    m_blocks.push_back(map);
    return true;
  }
  if (!m_current) return s.Fail("unknown statement " + w + " (block statements follow a block)");
  return DoBlock(s, m_current);
}

void SceneBuilder::AddObject(TslBlockGraph* b, TslObject* o, float x, float y) {
  o->SetUid(b->GetObjMgr().NewUid());
  b->GetObjMgr().AddObject(o);
  const int cx = static_cast<int>(x / tsl::CELL_SIZE), cy = static_cast<int>(y / tsl::CELL_SIZE);
  b->Cell(cx, cy).objects.push_back(o);
}

bool SceneBuilder::DoBlock(Statement& s, TslBlockGraph* b) {
  const std::string& w = s.Word(0);
  const int V = TslBlockGraph::VERTS - 1;
  if (w == "walk") {
    if (!s.Has(6)) return s.Fail("walk X0 Y0 X1 Y1 VALUE");
    const long x0 = s.Int(1, 0, 255), y0 = s.Int(2, 0, 255), x1 = s.Int(3, x0, 255), y1 = s.Int(4, y0, 255);
    const long v = s.Int(5, 0, 255);
    if (s.Bad()) return false;
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) *b->TileAttr(x, y) = static_cast<uint8_t>(v);
    return true;
  }
  if (w == "ground") {
    if (!s.Has(3)) return s.Fail("ground SURFACE WALK");
    const long surface = s.Int(1, 0, 255), walk = s.Int(2, 0, 255);
    if (s.Bad()) return false;
    for (int y = 0; y <= V; ++y)
      for (int x = 0; x <= V; ++x) {
        b->HeightPair(x, y)[0] = static_cast<uint8_t>(surface);
        b->HeightPair(x, y)[1] = static_cast<uint8_t>(walk);
      }
    return true;
  }
  if (w == "slope") {
    if (!s.Has(5)) return s.Fail("slope X0 X1 FROM TO");
    const long x0 = s.Int(1, 0, V), x1 = s.Int(2, x0, V), from = s.Int(3, 0, 255), to = s.Int(4, 0, 255);
    if (s.Bad()) return false;
    for (int y = 0; y <= V; ++y)
      for (long x = x0; x <= x1; ++x) {
        const long h = x1 == x0 ? from : from + (to - from) * (x - x0) / (x1 - x0);
        // Creatures stand at the walk height: it follows the drawn ground.
        b->HeightPair(x, y)[0] = b->HeightPair(x, y)[1] = static_cast<uint8_t>(h);
      }
    return true;
  }
  if (w == "hill") {
    if (!s.Has(5)) return s.Fail("hill CX CY RADIUS PEAK");
    const long cx = s.Int(1, 0, V), cy = s.Int(2, 0, V), r = s.Int(3, 1, V), peak = s.Int(4, 0, 255);
    if (s.Bad()) return false;
    for (int y = 0; y <= V; ++y)
      for (int x = 0; x <= V; ++x) {
        const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy)));
        if (d >= r) continue;
        const long rise = std::lround(peak * (1.0f - d / r));
        for (int k = 0; k < 2; ++k) {
          const long h = b->HeightPair(x, y)[k] + rise;
          b->HeightPair(x, y)[k] = static_cast<uint8_t>(h > 255 ? 255 : h);
        }
      }
    return true;
  }
  if (w == "colour") {
    if (!s.Has(3)) return s.Fail("colour A B");
    const uint32_t a = s.Colour(1), c = s.Colour(2);
    if (s.Bad()) return false;
    for (int i = 0; i < TslBlockGraph::VERTEX_COUNT; ++i) {
      b->Vertex(i % TslBlockGraph::VERTS, i / TslBlockGraph::VERTS).colourA = a;
      b->Vertex(i % TslBlockGraph::VERTS, i / TslBlockGraph::VERTS).colourB = c;
    }
    return true;
  }
  if (w == "tint") {
    if (!s.Has(6)) return s.Fail("tint X0 Y0 X1 Y1 A");
    const long x0 = s.Int(1, 0, V), y0 = s.Int(2, 0, V), x1 = s.Int(3, x0, V), y1 = s.Int(4, y0, V);
    const uint32_t a = s.Colour(5);
    if (s.Bad()) return false;
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) b->Vertex(x, y).colourA = a;
    return true;
  }
  if (w == "layer") {
    if (!s.Has(3)) return s.Fail("layer INDEX TEXTURE_ID [WEIGHT]");
    const long index = s.Int(1, 0, TslBlockGraph::LAYERS - 1), id = s.Int(2, 1, 255);
    const long weight = s.Has(4) ? s.Int(3, 0, 255) : 255;
    if (s.Bad()) return false;
    TslTerrainTexture* t = m_scene->GetTerrainManager().FindTexture(static_cast<uint32_t>(id));
    if (!t) return s.Fail("no texture " + std::to_string(id));
    b->m_layers[index] = t;
    b->m_layerIds[index] = t->m_id;
    for (int y = 0; y <= V; ++y)
      for (int x = 0; x <= V; ++x) b->Vertex(x, y).weight[index] = static_cast<uint8_t>(weight);
    return true;
  }
  if (w == "paint") {
    if (!s.Has(7)) return s.Fail("paint INDEX X0 Y0 X1 Y1 WEIGHT");
    const long index = s.Int(1, 0, TslBlockGraph::LAYERS - 1);
    const long x0 = s.Int(2, 0, V), y0 = s.Int(3, 0, V), x1 = s.Int(4, x0, V), y1 = s.Int(5, y0, V);
    const long weight = s.Int(6, 0, 255);
    if (s.Bad()) return false;
    if (!b->m_layers[index]) return s.Fail("layer " + std::to_string(index) + " has no texture");
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) b->Vertex(x, y).weight[index] = static_cast<uint8_t>(weight);
    return true;
  }
  if (w == "shadow") {
    if (!s.Has(6)) return s.Fail("shadow X0 Y0 X1 Y1 VALUE");
    const long last = TslBlockGraph::SHADOW - 1;
    const long x0 = s.Int(1, 0, last), y0 = s.Int(2, 0, last), x1 = s.Int(3, x0, last), y1 = s.Int(4, y0, last);
    const long v = s.Int(5, 0, 255);
    if (s.Bad()) return false;
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) b->ShadowPlane(0)[y * TslBlockGraph::SHADOW + x] = static_cast<uint8_t>(v);
    return true;
  }
  if (w == "water") {
    if (!s.Has(5)) return s.Fail("water CX CY TEXTURE_ID HEIGHT");
    const long cx = s.Int(1, 0, 15), cy = s.Int(2, 0, 15), id = s.Int(3, 1, 255), h = s.Int(4, 0, 255);
    if (s.Bad()) return false;
    b->Cell(cx, cy).waterId = static_cast<uint8_t>(id);
    b->Cell(cx, cy).waterHeight = static_cast<uint8_t>(h);
    return true;
  }
  if (w == "place" || w == "marker" || w == "light") {
    const size_t at = w == "place" ? 2 : 1;
    if (!s.Has(at + 3)) return s.Fail(w + " needs a position X Y Z");
    const float x = s.Float(at), y = s.Float(at + 1), z = s.Float(at + 2);
    if (s.Bad()) return false;
    if (!(x >= 0 && x < tsl::BLOCK_SIZE && y >= 0 && y < tsl::BLOCK_SIZE)) return s.Fail("the position lies outside the block");
    const float wx = b->GetOriginX() + x, wy = b->GetOriginY() + y;
    if (w == "place") {
      auto model = m_models.find(s.Word(1));
      if (model == m_models.end()) return s.Fail("no model " + s.Word(1));
      const float turn = s.Has(6) ? s.Float(5) * 3.14159265358979f / 180.0f : 0.0f;
      if (s.Bad()) return false;
      TslObjModel* o = new TslObjModel();
      o->SetScene(m_scene);
      float* m = o->GetMatrix().m;
      const float c = std::cos(turn), sn = std::sin(turn);
      const float values[16] = {c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, wx, wy, z, 1};
      std::memcpy(m, values, sizeof values);
      if (!o->SetModelId(static_cast<uint32_t>(model->second))) {
        delete o;
        return s.Fail("the catalogue does not know " + s.Word(1));
      }
      AddObject(b, o, x, y);
      return true;
    }
    if (w == "marker") {
      TslObjPos* o = new TslObjPos();
      o->SetScene(m_scene);
      o->SetPosition(wx, wy, z);
      AddObject(b, o, x, y);
      return true;
    }
    if (!s.Has(8)) return s.Fail("light X Y Z RANGE R G B");
    TslObjLight* o = new TslObjLight();
    o->SetScene(m_scene);
    o->SetPosition(wx, wy, z);
    o->m_desc.range = s.Float(4);
    for (int i = 0; i < 3; ++i) o->m_desc.colour[i] = s.Float(5 + i);
    o->m_desc.position[0] = wx;
    o->m_desc.position[1] = wy;
    o->m_desc.position[2] = z;
    if (s.Bad()) {
      delete o;
      return false;
    }
    AddObject(b, o, x, y);
    // The scene keeps a definition of every light it places.
    TslSceneLight* definition = m_scene->CreateLight();
    if (!definition) return s.Fail("too many lights");
    definition->m_desc = o->m_desc;
    return true;
  }
  return s.Fail("unknown statement " + w);
}

// ---- reading back ------------------------------------------------------------

struct Differences {
  std::string where;
  int count = 0;
  void Note(const std::string& what) {
    if (count++ < 8) std::fprintf(stderr, "%s: %s differs after reading back\n", where.c_str(), what.c_str());
  }
};

bool SameObject(TslObject* a, TslObject* b) {
  if (a->GetClassType() != b->GetClassType()) return false;
  if (std::memcmp(a->GetMatrix().m + 12, b->GetMatrix().m + 12, 12) != 0) return false;
  if (a->GetKind() == TslObject::KIND_ACTOR) {
    TslObjModel* ma = static_cast<TslObjModel*>(a);
    TslObjModel* mb = static_cast<TslObjModel*>(b);
    return std::memcmp(ma->GetMatrix().m, mb->GetMatrix().m, 64) == 0 && ma->GetModelId() == mb->GetModelId() &&
           ma->m_wFlags == mb->m_wFlags && ma->m_colours == mb->m_colours;
  }
  if (a->GetKind() == TslObject::KIND_LIGHT)
    return std::memcmp(&static_cast<TslObjLight*>(a)->m_desc, &static_cast<TslObjLight*>(b)->m_desc,
                       sizeof(TslLightDesc)) == 0;
  return true;
}

void CompareBlocks(TslBlockGraph* a, TslBlockGraph* b, Differences& d) {
  if (std::memcmp(a->GetWalkGrid(), b->GetWalkGrid(), TslBlock::GRID_BYTES) != 0) d.Note("the walk grid");
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) {
      const TslTerrainVertex &va = a->Vertex(x, y), &vb = b->Vertex(x, y);
      if (std::memcmp(a->HeightPair(x, y), b->HeightPair(x, y), 2) != 0 || va.colourA != vb.colourA ||
          va.colourB != vb.colourB || std::memcmp(va.weight, vb.weight, 8) != 0) {
        d.Note("vertex (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        y = TslBlockGraph::VERTS;
        break;
      }
    }
  for (int i = 0; i < 3; ++i)
    if (std::memcmp(a->ShadowPlane(i), b->ShadowPlane(i), TslBlockGraph::SHADOW_BYTES) != 0)
      d.Note("shadow plane " + std::to_string(i));
  for (int i = 0; i < TslBlockGraph::LAYERS; ++i)
    if (a->m_layerIds[i] != b->m_layerIds[i] || !a->m_layers[i] != !b->m_layers[i] ||
        (a->m_layers[i] && a->m_layers[i]->m_id != b->m_layers[i]->m_id))
      d.Note("layer " + std::to_string(i));
  if (a->m_boxMin.z != b->m_boxMin.z || a->m_boxMax.z != b->m_boxMax.z) d.Note("the height range");
  const auto& oa = a->GetObjMgr().GetObjects();
  const auto& ob = b->GetObjMgr().GetObjects();
  if (oa.size() != ob.size()) d.Note("the object count");
  for (const auto& kv : oa) {
    TslObject* other = b->GetObjMgr().FindObject(kv.first);
    if (!other || !SameObject(kv.second, other)) d.Note("object " + std::to_string(kv.first));
  }
  for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i) {
    const TslBlockCell &ca = a->Cell(i % 16, i / 16), &cb = b->Cell(i % 16, i / 16);
    bool same = ca.min.z == cb.min.z && ca.max.z == cb.max.z && ca.attribute == cb.attribute &&
                ca.flags == cb.flags && ca.values == cb.values && ca.waterId == cb.waterId &&
                ca.waterHeight == cb.waterHeight && ca.objects.size() == cb.objects.size();
    for (size_t k = 0; same && k < ca.objects.size(); ++k) same = ca.objects[k]->GetUid() == cb.objects[k]->GetUid();
    if (!same) d.Note("cell " + std::to_string(i));
  }
}

void CompareCatalogues(const TslObjCatalog& a, const TslObjCatalog& b, Differences& d) {
  if (a.m_maxcid != b.m_maxcid || a.m_maxoid != b.m_maxoid) d.Note("the last ids");
  if (a.GetCategories().size() != b.GetCategories().size() || a.GetEntries().size() != b.GetEntries().size()) {
    d.Note("the number of categories or models");
    return;
  }
  for (size_t i = 0; i < a.GetCategories().size(); ++i) {
    const TslObjCategory *ca = a.GetCategories()[i], *cb = b.GetCategories()[i];
    if (ca->m_idx != cb->m_idx || ca->m_name != cb->m_name || ca->m_desc != cb->m_desc ||
        ca->m_pParent->m_idx != cb->m_pParent->m_idx)
      d.Note("category " + ca->m_name);
  }
  for (size_t i = 0; i < a.GetEntries().size(); ++i) {
    const TslObjEntry *ea = a.GetEntries()[i], *eb = b.GetEntries()[i];
    if (ea->m_idx != eb->m_idx || ea->m_name != eb->m_name || ea->m_file != eb->m_file || ea->m_desc != eb->m_desc)
      d.Note("model " + ea->m_name);
  }
}

// Every catalogue model must be found the way the actor pool finds it: its
// name (no extension) under an actor folder, as ".koa" or else ".eva", and
// read as an actor.
bool CheckModels(const TslObjCatalog& cat, const std::string& root) {
  bool ok = true;
  for (const TslObjEntry* e : cat.GetEntries()) {
    std::unique_ptr<EV_Actor> actor;
    std::string tried;
    for (const char* folder : {"model/actor/", "scene/actor/"})
      for (const char* extension : {".koa", ".eva"}) {
        if (actor) break;
        std::string path = root + "/" + folder + e->m_file + extension;
        for (char& c : path)
          if (c == '\\') c = '/';
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) actor.reset(EvActorReadBytes(bytes.data(), static_cast<int>(bytes.size())));
        tried += " " + path;
      }
    if (!actor) {
      std::fprintf(stderr, "model %s: no actor file among%s\n", e->m_name.c_str(), tried.c_str());
      ok = false;
    }
  }
  return ok;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CompareScenes(TslSceneGraph& a, TslSceneGraph& b, Differences& d) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetOriginX() != b.GetOriginX() ||
      a.GetOriginY() != b.GetOriginY() || a.GetBlockCount() != b.GetBlockCount() || b.GetVersion() != 1537)
    d.Note("the grid");
  for (int row = 0; row < a.GetHeight() && row < b.GetHeight(); ++row)
    for (int col = 0; col < a.GetWidth() && col < b.GetWidth(); ++col) {
      const TslBlockMap *ma = a.GetBlockMapRaw(col, row), *mb = b.GetBlockMapRaw(col, row);
      if (ma->m_id != mb->m_id || std::strcmp(ma->m_szFileName, mb->m_szFileName) != 0 ||
          std::strcmp(ma->m_szName, mb->m_szName) != 0)
        d.Note("cell (" + std::to_string(col) + ", " + std::to_string(row) + ")");
    }
  if (a.m_dwSceneAmbient != b.m_dwSceneAmbient || a.m_dwSceneObjectAmbient != b.m_dwSceneObjectAmbient ||
      std::memcmp(a.m_sceneSun, b.m_sceneSun, 12) != 0 || std::memcmp(a.m_sceneObjectSun, b.m_sceneObjectSun, 12) != 0 ||
      std::memcmp(a.m_sunAngles, b.m_sunAngles, 12) != 0 || a.m_dwFogColor != b.m_dwFogColor ||
      a.m_fFogNear != b.m_fFogNear || a.m_fFogFar != b.m_fFogFar || a.m_fViewDistance != b.m_fViewDistance ||
      a.m_fFadeStart != b.m_fFadeStart)
    d.Note("the environment");
  TslTerrainManager &ta = a.GetTerrainManager(), &tb = b.GetTerrainManager();
  if (ta.CountTextures() != tb.CountTextures() || ta.GetNextId() != tb.GetNextId()) d.Note("the texture list");
  for (int i = 0; i < ta.CountTextures() && i < tb.CountTextures(); ++i) {
    const TslTerrainTexture *x = ta.TextureAt(i), *y = tb.TextureAt(i);
    if (x->m_id != y->m_id || x->m_name != y->m_name || x->m_file != y->m_file || x->m_file2 != y->m_file2)
      d.Note("texture " + x->m_name);
  }
  if (a.GetLights().size() != b.GetLights().size() || a.GetNextLightId() != b.GetNextLightId()) d.Note("the lights");
  for (size_t i = 0; i < a.GetLights().size() && i < b.GetLights().size(); ++i) {
    const TslSceneLight *x = a.GetLights()[i], *y = b.GetLights()[i];
    if (x->m_id != y->m_id || x->m_name != y->m_name || std::memcmp(&x->m_desc, &y->m_desc, sizeof x->m_desc) != 0)
      d.Note("light " + std::to_string(x->m_id));
  }
  CompareCatalogues(a.GetCatalog(), b.GetCatalog(), d);
}

// A fresh scene reads the scene file, the catalogue and every block that was
// written, and saving it again gives the same scene file.
bool ReadBack(TslSceneGraph& written, const std::vector<TslBlockMap*>& blocks, const std::string& folder) {
  TslSceneGraph again;
  again.Init(nullptr);
  Differences d;
  const std::string sceneFile = folder + "/" + written.GetFileName();
  d.where = sceneFile;
  bool ok = again.Load(sceneFile.c_str(), false, false);
  if (!ok) {
    std::fprintf(stderr, "%s: does not read back\n", sceneFile.c_str());
  } else {
    CompareScenes(written, again, d);
    const std::string copy = folder + "/readback.tmp";
    const bool saved = again.Save(copy.c_str());
    const std::vector<uint8_t> x = FileBytes(sceneFile), y = FileBytes(copy);
    std::remove(copy.c_str());
    if (!saved || x.empty() || x != y) d.Note("the scene file written again");
  }
  if (ok) {
    TslObjCatalog fromXml;
    const std::string xml = folder + "/" + kCatalogFile;
    d.where = xml;
    if (!fromXml.LoadXml(xml.c_str())) {
      std::fprintf(stderr, "%s: does not read back\n", xml.c_str());
      ok = false;
    } else {
      CompareCatalogues(written.GetCatalog(), fromXml, d);
    }
    for (TslBlockMap* map : blocks) {
      TslBlockMap* target = again.GetBlockMapRaw(map->m_iColumn, map->m_iRow);
      d.where = folder + "/" + map->m_szFileName;
      if (!target->LoadBlockMap(true, true, true, true)) {
        std::fprintf(stderr, "%s: the block does not read back\n", d.where.c_str());
        ok = false;
        continue;
      }
      CompareBlocks(static_cast<TslBlockGraph*>(map->m_pBlock), static_cast<TslBlockGraph*>(target->m_pBlock), d);
    }
  }
  again.Close();
  return ok && d.count == 0;
}

int BuildScene(const char* description, const std::string& folder, const char* dataRoot) {
  TslSceneGraph scene;
  scene.Init(nullptr);
  SceneBuilder builder(&scene);
  int result = 1;
  if (builder.Describe(description)) {
    // The block files go to the scene's folder.
    scene.SetFileName((folder + "/" + scene.GetFileName()).c_str());
    bool ok = true;
    for (TslBlockMap* map : builder.Blocks())
      if (!map->SaveBlockMap()) {
        std::fprintf(stderr, "%s: cannot write block %s\n", folder.c_str(), map->m_szFileName);
        ok = false;
      }
    const std::string xml = folder + "/" + kCatalogFile;
    if (ok && !scene.GetCatalog().SaveXml(xml.c_str())) {
      std::fprintf(stderr, "%s: cannot write\n", xml.c_str());
      ok = false;
    }
    // The scene file: environment, texture lists, cells, catalogue, lights.
    scene.SetVersion(TslSceneDoc::VERSION);
    const std::string sceneFile = folder + "/" + scene.GetFileName();
    if (ok && !scene.Save(sceneFile.c_str())) {
      std::fprintf(stderr, "%s: cannot write\n", sceneFile.c_str());
      ok = false;
    }
    if (ok && dataRoot) ok = CheckModels(scene.GetCatalog(), dataRoot);
    if (ok) ok = ReadBack(scene, builder.Blocks(), folder);
    result = ok ? 0 : 1;
  }
  scene.Close();
  return result;
}


// The scene's weather groups, plant groups and the pictures of its sky and
// water, from "<description without .txt>.env" beside the description when
// there is one:
//   picture FILE WIDTH HEIGHT TOP BOTTOM [STRIPES]   a vertical gradient of two
//                                        ARGB colours, every other of STRIPES
//                                        columns darkened by a quarter; written
//                                        into <data root>/texture/ as BMP or
//                                        JPEG by its extension
//   weather NAME RANGE ENV SUN FOG NEAR FAR [SKY_MATERIAL [SKY_MOVIE]]
//     area LEFT TOP RIGHT BOTTOM         world units
//   plants NAME
//     plant MODEL_ID DENSITY MIN MAX RADIUS
// "weather.xml" and "plant.xml" go to the scene's folder and are read back.
int BuildEnvironment(const char* description, const std::string& folder, const char* dataRoot) {
  std::string source = description;
  if (source.size() > 4 && source.compare(source.size() - 4, 4, ".txt") == 0) source.resize(source.size() - 4);
  source += ".env";
  std::ifstream in(source);
  if (!in) return 0;
  TslWeatherManager weather;
  TslPlantManager plants;
  weather.RemoveAll();
  plants.ClearGroups();
  TslWeatherGroup* group = nullptr;
  int32_t plantGroup = 0;
  bool ok = true;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    Statement s(source, line, Split(text));
    if (s.Count() == 0) continue;
    const std::string& w = s.Word(0);
    if (w == "picture" && s.Has(6)) {
      const int width = int(s.Int(2, 1, 1024)), height = int(s.Int(3, 1, 1024));
      const uint32_t top = s.Colour(4), bottom = s.Colour(5);
      const int stripes = s.Has(7) ? int(s.Int(6, 1, width)) : 0;
      EvImage image;
      if (s.Bad() || !image.Create(width, height, true)) {
        ok = false;
        continue;
      }
      for (int y = 0; y < height; ++y) {
        const float t = height > 1 ? float(y) / float(height - 1) : 0.0f;
        for (int x = 0; x < width; ++x) {
          const bool dark = stripes > 0 && (x * stripes / width) % 2 == 1;
          uint8_t* p = image.GetPixels() + 4 * (y * width + x);
          for (int c = 0; c < 4; ++c) {
            const int shift = c == 3 ? 24 : 16 - 8 * c;  // r, g, b, a
            float v = float((top >> shift) & 0xFF) * (1 - t) + float((bottom >> shift) & 0xFF) * t;
            if (dark && c < 3) v *= 0.75f;
            p[c] = uint8_t(v + 0.5f);
          }
        }
      }
      if (!dataRoot) continue;
      const std::string path = std::string(dataRoot) + "/texture/" + s.Word(1);
      const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
      if (ext != ".bmp" && ext != ".jpg") {
        ok = s.Fail("a picture is a .bmp or a .jpg");
        continue;
      }
      if (!(ext == ".bmp" ? image.SaveBmp(path.c_str()) : image.SaveJpg(path.c_str())))
        ok = s.Fail("cannot write " + path);
    } else if (w == "weather" && s.Has(8)) {
      group = weather.AddGroup(s.Word(1).c_str());
      group->m_range = s.Float(2);
      TslWeatherManager::UnpackColour(s.Colour(3), group->m_env);
      TslWeatherManager::UnpackColour(s.Colour(4), group->m_sun);
      std::memcpy(group->m_envo, group->m_env, sizeof group->m_envo);
      std::memcpy(group->m_suno, group->m_sun, sizeof group->m_suno);
      TslWeatherManager::UnpackColour(s.Colour(5), group->m_fog);
      group->m_fogNear = s.Float(6);
      group->m_fogFar = s.Float(7);
      if (s.Has(9)) std::snprintf(group->m_skyMaterial, sizeof group->m_skyMaterial, "%s", s.Word(8).c_str());
      if (s.Has(10)) std::snprintf(group->m_skyMovieActor, sizeof group->m_skyMovieActor, "%s", s.Word(9).c_str());
    } else if (w == "area" && s.Has(5) && group) {
      weather.AddArea(group, s.Float(1), s.Float(2), s.Float(3), s.Float(4));
    } else if (w == "plants" && s.Has(2)) {
      plantGroup = plants.AddGroup(s.Word(1).c_str());
      if (!plantGroup) s.Fail("no plant group slot is left");
    } else if (w == "plant" && s.Has(6) && plantGroup) {
      TslPlantItem* item = plants.AddItem(plantGroup, int32_t(s.Int(1, 0, 0x7FFFFFFF)));
      if (!item) {
        s.Fail("model listed twice");
      } else {
        item->m_density = int32_t(s.Int(2, 0, 0x7FFFFFFF));
        item->m_minScale = s.Float(3);
        item->m_maxScale = s.Float(4);
        item->m_radius = s.Float(5);
      }
    } else {
      s.Fail("unknown or incomplete statement");
    }
    if (s.Bad()) ok = false;
  }
  const std::string weatherXml = folder + "/weather.xml", plantXml = folder + "/plant.xml";
  if (ok && (!weather.SaveWeather(weatherXml.c_str()) || !plants.SavePlants(plantXml.c_str()))) {
    std::fprintf(stderr, "%s: cannot write weather.xml or plant.xml\n", folder.c_str());
    ok = false;
  }
  if (ok) {
    TslWeatherManager weatherBack;
    TslPlantManager plantsBack;
    weatherBack.LoadWeather(weatherXml.c_str());
    plantsBack.LoadPlants(plantXml.c_str());
    size_t areas = 0, areasBack = 0;
    for (const TslWeatherGroup* g : weather.GetGroups()) areas += g->m_areas.size();
    for (const TslWeatherGroup* g : weatherBack.GetGroups()) areasBack += g->m_areas.size();
    if (weatherBack.GetGroups().size() != weather.GetGroups().size() || areasBack != areas ||
        plantsBack.CountGroups() != plants.CountGroups()) {
      std::fprintf(stderr, "%s: weather.xml or plant.xml does not read back\n", folder.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: scene_build <description> <output folder> [<data root>]\n");
    return 2;
  }
  if (!evBaseInit("+[base.engine]\n[base]\n[base.log]\nPriority = 3\nConsole = true\n", nullptr, nullptr)) {
    std::fprintf(stderr, "scene_build: %s\n", evBaseError);
    return 1;
  }
  TslSceneGraphMgr engine;
  ev_base::EvIni ini;
  int result = 1;
  if (engine.Init(ini)) {
    result = BuildScene(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
    if (result == 0) result = BuildEnvironment(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
    engine.Shutdown();
  }
  evBaseExit();
  return result;
}
