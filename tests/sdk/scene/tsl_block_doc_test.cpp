// Graphical block files as the scene's block maps read them: an old file
// laid out by hand, parts that are already present read no more, and parts
// that were not asked for stay unread.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/data/ev_archive.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

struct Writer {
  Bytes out;
  void Put(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void U8(uint8_t v) { Put(&v, 1); }
  void U16(uint16_t v) { Put(&v, 2); }
  void U32(uint32_t v) { Put(&v, 4); }
  void F32(float v) { Put(&v, 4); }
  void Chunk(uint16_t id, const Bytes& body) {
    U16(id);
    U32(static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
};

void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

class BlockDocTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
    m_scene->SetFileName("./land.scn");
    m_map = m_scene->GetBlockMapRaw(0, 0);
  }
  TslBlockGraph* Block() const { return static_cast<TslBlockGraph*>(m_map->m_pBlock); }
  // The block's files without their extension, where the block map looks.
  std::string Base() const { return std::string(m_scene->GetPath()) + m_map->m_szFileName; }

  TslSceneGraph* m_scene = nullptr;
  TslBlockMap* m_map = nullptr;
};

TEST_F(BlockDocTest, AVersion258FileHalvesItsHeightsAndLinksOnlyTheObjectsItsListHolds) {
  // The object list as a block writes it: one marker with the block's first uid.
  Bytes objectList;
  {
    TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(m_scene, 0, 0));
    TslObjPos* marker = new TslObjPos();
    marker->SetUid(block->GetObjMgr().NewUid());
    ASSERT_EQ(marker->GetUid(), 0x01000001u);
    marker->SetPosition(100, 100, 0);
    block->GetObjMgr().AddObject(marker);
    ev_base::EvMemoryArchive out;
    out.BeginWrite(256);
    ASSERT_TRUE(block->GetObjMgr().Serialize(out));
    objectList.assign(out.GetBuffer(), out.GetBuffer() + out.GetSize());
    m_map->UnloadBlock();
  }
  const int V = TslBlockGraph::VERTEX_COUNT;
  Writer w;
  w.U32(TslBlockDoc::BLC_MAGIC);
  w.U32(258);
  {
    Writer range;
    range.F32(0.0f);
    range.F32(2040.0f);
    w.Chunk(TslBlockDoc::CHUNK_BLC_RANGE, range.out);
  }
  {
    Bytes body(size_t(V) * 2 + size_t(V) * 8 * 2, 0);
    for (int i = 0; i < V; ++i) body[i * 2] = 10, body[i * 2 + 1] = 4;
    const int at = 3 * 129 + 7;
    body[at * 2] = 200;
    body[at * 2 + 1] = 60;
    const uint32_t red9 = 9u << 16;
    std::memcpy(&body[size_t(V) * 2 + (0 * 129 + 9) * 8], &red9, 4);
    w.Chunk(TslBlockDoc::CHUNK_BLC_VERTICES, body);
  }
  {
    Bytes plane(TslBlockGraph::SHADOW_BYTES, 0);
    plane[1234] = 7;
    w.Chunk(TslBlockDoc::CHUNK_BLC_SHADOW, plane);
  }
  w.Chunk(TslBlockDoc::CHUNK_BLC_LAYERS, Bytes(32, 0));
  {
    Writer cells;
    cells.Put(objectList.data(), objectList.size());
    for (int i = 0; i < 256; ++i) {
      cells.F32(1.0f);
      cells.F32(2.0f);
      cells.U8(i == 1 ? 3 : 0);
      cells.U16(i == 1 ? 1 : 0);
      if (i == 1) cells.U16(0x1234);
      if (i == 1) {
        cells.U8(2);
        cells.U16(5);
        cells.U16(6);
      } else {
        cells.U8(0);
      }
      cells.U8(i == 0 ? 1 : 0);    // water texture
      cells.U8(i == 0 ? 50 : 0);   // water height byte, halved
      if (i == 0) {
        cells.U32(2);
        cells.U32(0x01000001u);
        cells.U32(0x01000063u);  // no such object
      } else if (i == 1) {
        cells.U32(1);
        cells.U32(0x01000001u);
      } else {
        cells.U32(0);
      }
    }
    w.Chunk(TslBlockDoc::CHUNK_BLC_OBJECTS, cells.out);
  }
  w.U32(TslBlockDoc::BLC_MAGIC);
  WriteFile(Base() + ".blc", w.out);

  ASSERT_TRUE(m_map->LoadBlockMap(false, true, false, true));
  TslBlockGraph* b = Block();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->HeightPair(7, 3)[0], 100) << "a stored 200 is 100, height 800";
  EXPECT_EQ(b->HeightPair(7, 3)[1], 30);
  EXPECT_EQ(b->HeightPair(0, 0)[0], 5);
  EXPECT_EQ(b->HeightPair(0, 0)[1], 2);
  EXPECT_EQ(b->Vertex(9, 0).colourA, 9u << 16);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->ShadowPlane(i)[1234], 7) << "one plane for all three, plane " << i;
  EXPECT_EQ(b->Cell(0, 0).waterId, 1);
  EXPECT_EQ(b->Cell(0, 0).waterHeight, 25);
  ASSERT_EQ(b->Cell(0, 0).objects.size(), 1u) << "the unknown uid is no link";
  EXPECT_EQ(b->Cell(0, 0).objects[0]->GetUid(), 0x01000001u);
  EXPECT_EQ(b->Cell(1, 0).attribute, 3);
  EXPECT_EQ(b->Cell(1, 0).reference, 0x1234);
  ASSERT_EQ(b->Cell(1, 0).values.size(), 2u);
  EXPECT_EQ(b->Cell(1, 0).values[1], 6);
  ASSERT_EQ(b->Cell(1, 0).objects.size(), 1u);
  EXPECT_EQ(b->Cell(1, 0).objects[0], b->Cell(0, 0).objects[0]);
  EXPECT_FALSE(b->IsLoaded()) << "no walk grid was asked for";
}

TEST_F(BlockDocTest, PartsThatArePresentAreNotReadAgain) {
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(m_scene, 0, 0));
  block->HeightPair(7, 3)[0] = 42;
  block->ShadowPlane(0)[1234] = 7;
  ASSERT_TRUE(m_map->SaveBlockMap());
  m_map->UnloadBlock();

  // Terrain alone: the detail chunks are skipped unread.
  ASSERT_TRUE(m_map->LoadBlockMap(false, true, false, false));
  EXPECT_EQ(Block()->HeightPair(7, 3)[0], 42);
  EXPECT_EQ(Block()->ShadowPlane(0)[1234], 0);
  // Then the detail: the terrain already there is not read over.
  Block()->HeightPair(7, 3)[0] = 99;
  ASSERT_TRUE(m_map->LoadBlockMap(false, false, false, true));
  EXPECT_EQ(Block()->ShadowPlane(0)[1234], 7);
  EXPECT_EQ(Block()->HeightPair(7, 3)[0], 99);

  // With every part in, the same load opens no file at all.
  ASSERT_TRUE(m_map->LoadBlockMap(true, true, false, true));
  for (const char* ext : {".blb", ".blc", ".ble"}) std::remove((Base() + ext).c_str());
  m_lines.clear();
  EXPECT_TRUE(m_map->LoadBlockMap(true, true, false, true));
  EXPECT_FALSE(Logged("LoadBlockFile"));
  EXPECT_EQ(Block()->HeightPair(7, 3)[0], 99);
  // The extra part is never marked present: asking for it opens its file.
  EXPECT_FALSE(m_map->LoadBlockMap(true, true, true, true));
  EXPECT_TRUE(Logged(Base() + ".ble]"));
}

}  // namespace
