#include <cmath>

#include "base/data/ev_archive.h"
#include "scene/tsl_obj_actor.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class BlockFileTest : public SceneTest {};

TEST_F(BlockFileTest, RunEncodingPacketsAndLengths) {
  struct Case {
    const char* name;
    Bytes units;
    Bytes stream;
  } cases[] = {
      {"one byte", {7}, {0x00, 7}},
      {"two equal bytes stay literal", {5, 5}, {0x01, 5, 5}},
      {"three equal bytes make a run", {5, 5, 5}, {0x82, 5}},
      {"127 equal", Bytes(127, 9), {0xFE, 9}},
      {"128 equal", Bytes(128, 9), {0xFF, 9}},
      {"129 equal", Bytes(129, 9), {0xFF, 9, 0x00, 9}},
      {"literal stops before a run", {1, 2, 3, 3, 3}, {0x01, 1, 2, 0x82, 3}},
  };
  for (const Case& c : cases) {
    Bytes out;
    tsl_rle::Encode(c.units.data(), int(c.units.size()), 1, out);
    EXPECT_EQ(out, c.stream) << c.name;
    Bytes back(c.units.size());
    EXPECT_TRUE(tsl_rle::Decode(c.stream.data(), int(c.stream.size()), 1, back.data(), int(back.size()))) << c.name;
    EXPECT_EQ(back, c.units) << c.name;
  }
  Bytes all(65536, 0x11), out;
  tsl_rle::Encode(all.data(), 65536, 1, out);
  EXPECT_EQ(out.size(), 1024u);  // 512 runs of 128
  Bytes literal(300);
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = uint8_t(i * 7);
  tsl_rle::Encode(literal.data(), 300, 1, out);
  EXPECT_EQ(out.size(), 300u + 3u);  // 128 + 128 + 44 units, three control bytes
  // 16-bit units.
  const uint16_t pairs[4] = {0x0102, 0x0102, 0x0102, 0x0304};
  tsl_rle::Encode(reinterpret_cast<const uint8_t*>(pairs), 4, 2, out);
  EXPECT_EQ(out, (Bytes{0x82, 0x02, 0x01, 0x00, 0x04, 0x03}));
}

TEST_F(BlockFileTest, RunStreamsThatDoNotFitThePlaneAreRefused) {
  Bytes plane(4);
  struct Case {
    const char* name;
    Bytes stream;
  } cases[] = {{"too long", {0x84, 1}}, {"too short", {0x81, 1}}, {"cut literal", {0x03, 1, 2}},
               {"run without its unit", {0x83}}};
  for (const Case& c : cases)
    EXPECT_FALSE(tsl_rle::Decode(c.stream.data(), int(c.stream.size()), 1, plane.data(), 4)) << c.name;
}

// The ".blb" bytes of a walk grid, written by hand.
Bytes BlbBytes(const Bytes& stream) {
  Bytes b;
  PutU32(b, 0x000ADFC3);
  PutU32(b, 1537);
  PutU16(b, 0x0211);
  PutU32(b, 0);
  PutU16(b, 0x0212);
  PutU32(b, uint32_t(4 + stream.size()));
  PutU32(b, uint32_t(stream.size()));
  b.insert(b.end(), stream.begin(), stream.end());
  PutU32(b, 0x000ADFC3);
  return b;
}

TEST_F(BlockFileTest, WalkGridsAreWrittenAndReadByteForByte) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  TslBlock* block = LoadEmpty(scene, 0, 0);
  // Runs of 1, 2, 127, 128 and a long one to the end.
  uint8_t* g = block->GetWalkGrid();
  g[0] = 1;
  for (int i = 1; i < 3; ++i) g[i] = 2;
  for (int i = 3; i < 130; ++i) g[i] = 3;
  for (int i = 130; i < 258; ++i) g[i] = 4;
  for (int i = 258; i < 65536; ++i) g[i] = 5;
  TslBlockDoc doc(block);
  ASSERT_TRUE(doc.SaveBlockFile("walk"));
  Bytes stream = {0x02, 1, 2, 2, 0xFE, 3, 0xFF, 4};
  const int rest = 65536 - 258;
  for (int left = rest; left > 0; left -= 128) {
    if (left >= 3) {
      stream.push_back(uint8_t(0x80 | (std::min(left, 128) - 1)));
      stream.push_back(5);
    } else {
      stream.push_back(uint8_t(left - 1));
      for (int k = 0; k < left; ++k) stream.push_back(5);
    }
  }
  EXPECT_EQ(FileBytes("walk.blb"), BlbBytes(stream));
  EXPECT_EQ(FileBytes("walk.ble"), Bytes());
  TslBlock* other = LoadEmpty(MakeScene(1, 1, 0, 0), 0, 0);
  other->m_bWalkPresent = 0;
  TslBlockDoc reader(other);
  ASSERT_TRUE(reader.LoadBlockFile("walk", true, false, false, false));
  EXPECT_EQ(Bytes(other->GetWalkGrid(), other->GetWalkGrid() + 65536), Bytes(g, g + 65536));
}

TEST_F(BlockFileTest, OldWalkGridsAreStoredPlain) {
  Bytes b;
  PutU32(b, 0x000ADFC3);
  PutU32(b, 259);
  PutU16(b, 0x0211);
  PutU32(b, 0);
  PutU16(b, 0x0212);
  PutU32(b, 65536);
  for (int i = 0; i < 65536; ++i) b.push_back(uint8_t(i % 251));
  PutU32(b, 0);
  evtest::WriteFileBytes("old.blb", std::string(b.begin(), b.end()));
  TslBlock* block = LoadEmpty(MakeScene(1, 1, 0, 0), 0, 0);
  block->m_bWalkPresent = 0;
  TslBlockDoc doc(block);
  ASSERT_TRUE(doc.LoadBlockFile("old", true, false, false, false));
  EXPECT_EQ(*block->TileAttr(3, 1), uint8_t(259 % 251));
}

TEST_F(BlockFileTest, BadWalkFilesFailWithALineAndKeepTheGrid) {
  Bytes runs;
  for (int i = 0; i < 512; ++i) runs.insert(runs.end(), {0xFF, 0x01});
  Bytes over = runs;
  over.insert(over.end(), {0x82, 0x01});  // 65,539 cells
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"wrong magic", [&] { Bytes b = BlbBytes(runs); b[0] = 0; return b; }()},
      {"runs beyond 65,536 cells", BlbBytes(over)},
      {"runs short of the grid", BlbBytes(Bytes(runs.begin(), runs.end() - 2))},
      {"cut short", [&] { Bytes b = BlbBytes(runs); b.resize(b.size() - 300); return b; }()},
      {"wrong chunk", [&] { Bytes b = BlbBytes(runs); b[8] = 0x99; return b; }()},
      {"byte count beyond the chunk", [&] { Bytes b = BlbBytes(runs); b[20] = 0xFF; b[21] = 0xFF; return b; }()},
      {"empty file", Bytes()},
  };
  for (const Case& c : cases) {
    evtest::WriteFileBytes("bad.blb", std::string(c.bytes.begin(), c.bytes.end()));
    TslBlock* block = LoadEmpty(MakeScene(1, 1, 0, 0), 0, 0);
    block->m_bWalkPresent = 0;
    *block->TileAttr(0, 0) = 0x77;
    m_lines.clear();
    TslBlockDoc doc(block);
    EXPECT_FALSE(doc.LoadBlockFile("bad", true, false, false, false)) << c.name;
    EXPECT_TRUE(Logged("读取场景块[bad.blb]失败")) << c.name;
    EXPECT_EQ(*block->TileAttr(0, 0), 0x77) << c.name;
    EXPECT_EQ(block->m_bWalkPresent, 0) << c.name;
  }
  TslBlock* block = LoadEmpty(MakeScene(1, 1, 0, 0), 0, 0);
  block->m_bWalkPresent = 0;
  TslBlockDoc doc(block);
  EXPECT_FALSE(doc.LoadBlockFile("missing", true, false, false, false));
  EXPECT_TRUE(Logged("打开场景块[missing.blb]失败"));
}

TEST_F(BlockFileTest, BlockMapsLoadThroughTheSceneDirectory) {
  TslScene* scene = MakeScene(2, 1, 0, 0);
  scene->SetFileName("./town.scn");
  TslBlock* block = LoadEmpty(scene, 1, 0);
  *block->TileAttr(9, 9) = 0x21;
  ASSERT_TRUE(scene->GetBlockMapRaw(1, 0)->SaveBlockMap());
  scene->GetBlockMapRaw(1, 0)->UnloadBlock();
  EXPECT_EQ(*scene->GetTileAttr(256 + 9, 9), 0);
  ASSERT_TRUE(scene->GetBlockMapRaw(1, 0)->LoadBlockMap(true, false, false, false));
  EXPECT_EQ(*scene->GetTileAttr(256 + 9, 9), 0x21);
  EXPECT_EQ(scene->GetBlockRaw(1, 0)->GetOriginX(), 5120.0f);
  EXPECT_FALSE(scene->GetBlockMapRaw(0, 0)->LoadBlockMap(true, false, false, false));
  EXPECT_TRUE(Logged("blk_0_0] error!"));
  scene->GetBlockMapRaw(0, 0)->m_id = 0;
  EXPECT_FALSE(scene->GetBlockMapRaw(0, 0)->LoadBlockMap(true, false, false, false));
}

// A block that refuses to be attached stays detached: it is in no scene and
// can be deleted without the detach check firing.
TEST_F(BlockFileTest, ABlockThatRefusesAttachingStaysDetached) {
  struct Refusing : TslBlock {
    bool OnAttach() override { return false; }
  };
  TslScene* scene = MakeScene(1, 1, 0, 0);
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  Refusing* block = new Refusing();
  EXPECT_FALSE(block->Attach(scene, map));
  EXPECT_EQ(block->GetScene(), nullptr);
  EXPECT_EQ(block->GetBlockMap(), nullptr);
  EXPECT_NO_THROW(delete block);
  TslBlock* plain = new TslBlock();
  ASSERT_TRUE(plain->Attach(scene, map));
  EXPECT_EQ(plain->GetScene(), scene);
  plain->Detach();
  delete plain;
}

}  // namespace
