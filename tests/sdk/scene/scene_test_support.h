// Shared by the scene library's tests: the base started with a scene engine of
// the graph kind, every root-log line kept, a scratch directory to write block
// files into, and scenes with hand-drawn walk grids.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"
#include "sdk/base/base_test_support.h"

namespace scenetest {

typedef std::vector<uint8_t> Bytes;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_scene_test_XXXXXX");
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
    m_engine = new TslSceneGraphMgr();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
    m_lines.clear();
  }
  void TearDown() override {
    TearDownScenes();
    for (TslScene* s : m_scenes) m_engine->DestroyScene(s);
    m_engine->Shutdown();
    delete m_engine;
    evBaseExit();
    m_scratch.Leave();
  }

  // A scene of width x height block maps with the given origin; every block
  // map gets an id and a file name, and the listed ones a loaded block.
  TslScene* MakeScene(int width, int height, int originX, int originY, bool graph = false) {
    TslScene* scene = graph ? static_cast<TslScene*>(new TslSceneGraph()) : new TslScene();
    scene->Init(nullptr);
    EXPECT_TRUE(scene->AllocBlockMaps(width, height, originX, originY));
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        TslBlockMap* map = scene->GetBlockMapRaw(col, row);
        map->m_id = static_cast<uint8_t>(1 + col + row * width);
        map->SetFileName(("blk_" + std::to_string(col) + "_" + std::to_string(row)).c_str());
      }
    m_own.push_back(scene);
    return scene;
  }

  // Gives a block map a loaded, empty block.
  TslBlock* LoadEmpty(TslScene* scene, int col, int row) {
    TslBlockMap* map = scene->GetBlockMapRaw(col, row);
    TslBlock* block = scene->CreateBlock(map);
    map->m_pBlock = block;
    block->CreateNew(false, col - scene->GetOriginX(), row - scene->GetOriginY());
    return block;
  }

  // Draws a grid of text rows into block-local tiles from (x0, y0): '#' is
  // 0x01, '.' is 0, 'D' the dynamic bit 0x80, 'P' 0x41.
  static void Draw(TslBlock* block, int x0, int y0, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) {
        const char c = rows[y][x];
        *block->TileAttr(int(x0 + x), int(y0 + y)) = c == '#' ? 0x01 : c == 'D' ? 0x80 : c == 'P' ? 0x41 : 0;
      }
  }

  bool Logged(const std::string& part) const {
    for (const std::string& l : m_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  void TearDownScenes() {
    for (TslScene* s : m_own) {
      s->Close();
      delete s;
    }
    m_own.clear();
  }

  evtest::ScratchDir m_scratch;
  std::vector<std::string> m_lines;
  TslSceneGraphMgr* m_engine = nullptr;
  std::vector<TslScene*> m_scenes;
  std::vector<TslScene*> m_own;

 public:
  ~SceneTest() override { TearDownScenes(); }
};

inline Bytes FileBytes(const std::string& path) {
  const std::string s = evtest::ReadFileBytes(path.c_str());
  return Bytes(s.begin(), s.end());
}

inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

}  // namespace scenetest
