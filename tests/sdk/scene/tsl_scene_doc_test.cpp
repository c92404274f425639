#include <cmath>
#include <cstring>
#include <fstream>

#include "scene/tsl_scene_doc.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

constexpr uint32_t kMagic = 0x002DDFC3;

void PutI32(Bytes& b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }
void PutF32(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, u);
}
void PutName(Bytes& b, const char* text) {
  char n[20] = {};
  std::strncpy(n, text, 19);
  b.insert(b.end(), n, n + 20);
}
// A chunk: id, body size, body.
void PutChunk(Bytes& b, uint16_t id, const Bytes& body) {
  PutU16(b, id);
  PutU32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}
Bytes CellRecord(int32_t col, int32_t row, const char* file, const char* name, uint8_t number) {
  Bytes r;
  PutI32(r, col);
  PutI32(r, row);
  PutName(r, file);
  PutName(r, name);
  r.insert(r.end(), 80, 0);
  r.push_back(number);
  return r;
}
Bytes Info(uint32_t version, int32_t w, int32_t h, int32_t count, const char* name) {
  Bytes b;
  PutU32(b, version);
  PutI32(b, w);
  PutI32(b, h);
  PutI32(b, count);
  PutI32(b, 0);
  PutI32(b, 0);
  PutName(b, name);
  return b;
}
Bytes File(const Bytes& info, const Bytes& textures, const Bytes& cells, const Bytes& objects,
           uint32_t tail = kMagic) {
  Bytes b;
  PutU32(b, kMagic);
  PutChunk(b, 0x0101, info);
  PutChunk(b, 0x0102, textures);
  PutChunk(b, 0x0103, cells);
  PutChunk(b, 0x0104, objects);
  PutU32(b, tail);
  return b;
}
// The graph environment fields of a given version.
Bytes Environment(uint32_t version, uint32_t ambient, float sun, float view, float fade, uint32_t objectAmbient) {
  Bytes b;
  if (version >= 514) {
    PutU32(b, ambient);
    for (int i = 0; i < 3; ++i) PutF32(b, sun);
    PutF32(b, 250);
    PutF32(b, 0);
    PutF32(b, 0);
    PutU32(b, 0x00112233);
    PutF32(b, 100);
    PutF32(b, 900);
    PutF32(b, view);
    PutF32(b, fade);
  }
  if (version >= 515) {
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
  }
  if (version >= 773) {
    PutU32(b, objectAmbient);
    for (int i = 0; i < 3; ++i) PutF32(b, 0.25f);
  }
  return b;
}

class SceneDocTest : public SceneTest {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
  }
  // Loads through a fresh document; the error text goes to *error.
  bool Load(TslScene* scene, const std::string& path, std::string* error = nullptr, bool blocks = false) {
    TslSceneDoc* doc = scene->CreateDoc();
    const bool ok = doc->LoadSceneFile(path.c_str(), blocks, blocks);
    if (error) *error = doc->GetError();
    delete doc;
    return ok;
  }
  TslScene* Fresh(bool graph) {
    TslScene* s = graph ? static_cast<TslScene*>(new TslSceneGraph()) : new TslScene();
    s->Init(nullptr);
    m_own.push_back(s);
    return s;
  }
};

TEST_F(SceneDocTest, APlainSceneIsWrittenByteForByte) {
  TslScene* scene = MakeScene(2, 1, 0, 0);
  scene->SetVersion(1537);
  scene->GetBlockMapRaw(0, 0)->SetName("yard");
  scene->SetFileName("tiny.scn");
  scene->GetBlockMapRaw(0, 0)->SetFileName("blk_0_0");
  scene->GetBlockMapRaw(1, 0)->SetFileName("");  // only cell (0, 0) carries a block
  ASSERT_TRUE(scene->Save("tiny.scn"));

  Bytes expected = File(Info(1537, 2, 1, 1, "tiny"), Bytes(), CellRecord(0, 0, "blk_0_0", "yard", 1), Bytes());
  EXPECT_EQ(FileBytes("tiny.scn"), expected);
}

TEST_F(SceneDocTest, AGraphSceneReadsBackWhatItWroteAndWritesTheSameBytesAgain) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 2, 1, 0, true));
  scene->SetVersion(1537);
  scene->SetFileName("round.scn");
  scene->m_dwSceneAmbient = 0xFF404040;
  scene->m_sceneSun[1] = 0.5f;
  scene->m_sunAngles[0] = 200;
  scene->m_fViewDistance = 3000;
  scene->m_dwSceneObjectAmbient = 0xFF102030;
  TslTerrainTexture* t = scene->GetTerrainManager().AddTexture();
  t->m_name = "grass";
  t->m_file = "grass.tga";
  TslSceneLight* light = scene->CreateLight();
  light->m_desc.range = 321;
  ASSERT_TRUE(scene->Save("round.scn"));
  const Bytes first = FileBytes("round.scn");

  TslSceneGraph* again = static_cast<TslSceneGraph*>(Fresh(true));
  ASSERT_TRUE(Load(again, "round.scn"));
  EXPECT_EQ(again->GetWidth(), 2);
  EXPECT_EQ(again->GetOriginX(), 1);
  EXPECT_EQ(again->GetBlockCount(), 4);
  EXPECT_STREQ(again->GetBlockMapRaw(1, 1)->m_szFileName, scene->GetBlockMapRaw(1, 1)->m_szFileName);
  EXPECT_EQ(again->GetBlockMapRaw(1, 1)->m_id, 4);
  EXPECT_EQ(again->m_dwSceneAmbient, 0xFF404040u);
  EXPECT_EQ(again->m_dwTerrainAmbient, 0xFF404040u);
  EXPECT_FLOAT_EQ(again->m_sceneSun[1], 0.5f);
  EXPECT_FLOAT_EQ(again->m_fViewDistance, 3000.0f);
  EXPECT_EQ(again->m_dwSceneObjectAmbient, 0xFF102030u);
  ASSERT_EQ(again->GetTerrainManager().CountTextures(), 1);
  EXPECT_EQ(again->GetTerrainManager().TextureAt(0)->m_file, "grass.tga");
  ASSERT_EQ(again->GetLights().size(), 1u);
  EXPECT_EQ(again->GetLights()[0]->m_name, "灯光1");
  EXPECT_FLOAT_EQ(again->GetLights()[0]->m_desc.range, 321.0f);
  EXPECT_EQ(again->GetNextLightId(), 1u);
  // The sun direction follows the angles read: the third row of a rotation
  // about x by 200 degrees, for row vectors (0, -sin 200, cos 200).
  const float a = 200.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(again->GetSunDirection().y, -std::sin(a), 1e-4f);
  EXPECT_NEAR(again->GetSunDirection().z, std::cos(a), 1e-4f);

  ASSERT_TRUE(again->Save("round.scn"));
  EXPECT_EQ(FileBytes("round.scn"), first);
}

TEST_F(SceneDocTest, OlderVersionsLeaveOutFieldsOrStoreThemDifferently) {
  struct Case {
    uint32_t version;
    float storedView, storedFade;
    uint32_t ambient, objectAmbient;
    float view, fade;  // as loaded
    uint32_t expectAmbient, expectObjectAmbient;
  } cases[] = {
      // 513: no environment at all, the defaults stay.
      {513, 0, 0, 0xFF010101, 0xFF020202, 4000, 3500, 0xFF808080, 0xFF808080},
      // 772: distances squared, object colours copied from the terrain pair.
      {772, 16000000, 9000000, 0xFF010101, 0, 4000, 3000, 0xFF010101, 0xFF010101},
      // 1285: still squared; object colours stored.
      {1285, 16000000, 4000000, 0xFF010101, 0xFF020202, 4000, 2000, 0xFF010101, 0xFF020202},
      // 1537: plain distances.
      {1537, 5000, 4500, 0xFF010101, 0xFF020202, 5000, 4500, 0xFF010101, 0xFF020202},
  };
  for (const Case& c : cases) {
    Bytes info = Info(c.version, 1, 1, 0, "old");
    const Bytes env = Environment(c.version, c.ambient, 0.75f, c.storedView, c.storedFade, c.objectAmbient);
    info.insert(info.end(), env.begin(), env.end());
    Bytes textures;
    textures.push_back(1);  // terrain list version, no records, next id 1
    PutU32(textures, 0);
    PutU32(textures, 1);
    Write("old.scn", File(info, textures, Bytes(), Bytes()));
    TslSceneGraph* scene = static_cast<TslSceneGraph*>(Fresh(true));
    std::string error;
    // The object index of an old file here holds no sub-chunks: it is cut.
    Load(scene, "old.scn", &error);
    EXPECT_FLOAT_EQ(scene->m_fViewDistance, c.view) << c.version;
    EXPECT_FLOAT_EQ(scene->m_fFadeStart, c.fade) << c.version;
    EXPECT_EQ(scene->m_dwSceneAmbient, c.expectAmbient) << c.version;
    EXPECT_EQ(scene->m_dwSceneObjectAmbient, c.expectObjectAmbient) << c.version;
  }
}

TEST_F(SceneDocTest, APlainFileOfAnyAcceptedVersionReadsAsVersion1537) {
  for (uint32_t version : {0u, 513u, 1537u}) {
    Write("v.scn", File(Info(version, 3, 2, 0, "v"), Bytes(), Bytes(), Bytes()));
    TslScene* scene = Fresh(false);
    ASSERT_TRUE(Load(scene, "v.scn")) << version;
    EXPECT_EQ(scene->GetVersion(), 1537u);
    EXPECT_EQ(scene->GetWidth() * scene->GetHeight(), 6);
  }
}

TEST_F(SceneDocTest, BadFilesAreRefusedWithTheirError) {
  const Bytes cell = CellRecord(0, 0, "a", "a", 1);
  Bytes twoCells = cell;
  const Bytes second = CellRecord(1, 0, "b", "b", 2);
  twoCells.insert(twoCells.end(), second.begin(), second.end());
  Bytes wrongLead = File(Info(1537, 1, 1, 0, "x"), Bytes(), Bytes(), Bytes());
  wrongLead[0] ^= 1;
  Bytes wrongId = File(Info(1537, 1, 1, 0, "x"), Bytes(), Bytes(), Bytes());
  wrongId[4 + 6 + 44] = 0x05;  // the texture chunk's id
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  } cases[] = {
      {"leading magic", wrongLead, "不是场景文件"},
      {"newer version", File(Info(1538, 1, 1, 0, "x"), Bytes(), Bytes(), Bytes()), "场景文件版本错误"},
      {"wrong chunk id", wrongId, ""},
      {"trailing magic", File(Info(1537, 1, 1, 0, "x"), Bytes(), Bytes(), Bytes(), 7), "场景结束信息错误"},
      {"cell outside the grid", File(Info(1537, 1, 1, 1, "x"), Bytes(), CellRecord(3, 0, "a", "a", 1), Bytes()),
       "场景块信息错误"},
      {"more cells counted than stored", File(Info(1537, 2, 1, 2, "x"), Bytes(), cell, Bytes()), "场景块信息错误"},
      {"count beyond the grid", File(Info(1537, 1, 1, 5, "x"), Bytes(), cell, Bytes()), "场景信息错误"},
      {"grid too large", File(Info(1537, 100000, 100000, 0, "x"), Bytes(), Bytes(), Bytes()), "场景信息错误"},
  };
  for (const Case& c : cases) {
    Write("bad.scn", c.file);
    TslScene* scene = Fresh(false);
    std::string error;
    EXPECT_FALSE(Load(scene, "bad.scn", &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST_F(SceneDocTest, EveryCutOfAGoodFileFailsWithoutHarm) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 2, 0, 0, true));
  scene->SetVersion(1537);
  scene->SetFileName("cut.scn");
  scene->CreateLight();
  scene->GetTerrainManager().AddTexture()->m_file = "sand.tga";
  ASSERT_TRUE(scene->Save("cut.scn"));
  const Bytes whole = FileBytes("cut.scn");
  for (size_t n = 0; n < whole.size(); ++n) {
    Write("cut.scn", Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    TslScene* s = Fresh(true);
    EXPECT_FALSE(Load(s, "cut.scn")) << n;
  }
}

TEST_F(SceneDocTest, ACountBelowTheRecordsReadsOnlyThoseAndSkipsTheRestByTheChunkSize) {
  Bytes cells = CellRecord(0, 0, "first", "f", 1);
  const Bytes extra = CellRecord(1, 0, "second", "s", 2);
  cells.insert(cells.end(), extra.begin(), extra.end());
  // A body shorter than its size is accepted too: the info chunk carries
  // four bytes the reader does not know.
  Bytes info = Info(1537, 2, 1, 1, "skip");
  PutU32(info, 0xDEADBEEF);
  Write("skip.scn", File(info, Bytes(), cells, Bytes()));
  TslScene* scene = Fresh(false);
  ASSERT_TRUE(Load(scene, "skip.scn"));
  EXPECT_STREQ(scene->GetBlockMapRaw(0, 0)->m_szFileName, "first");
  EXPECT_STREQ(scene->GetBlockMapRaw(1, 0)->m_szFileName, "");
}

// The 20-byte name fields keep 19 bytes and never half a character: a field
// filled to its last byte ends before the lead byte that lost its second
// byte, and a long name is written cut the same way.
TEST_F(SceneDocTest, NameFieldsKeepWholeCharacters) {
  const std::string full = std::string(18, 'n') + "中";  // 20 bytes, no zero
  auto field = [&](Bytes& record, size_t at) { std::memcpy(&record[at], full.data(), 20); };
  // The scene's own name is the file's, so its block file names stay.
  Bytes cells = CellRecord(0, 0, "", "", 1);
  field(cells, 8);
  field(cells, 28);
  Write("full.scn", File(Info(1537, 1, 1, 1, "full"), Bytes(), cells, Bytes()));
  TslScene* scene = Fresh(false);
  ASSERT_TRUE(Load(scene, "full.scn"));
  const std::string kept(18, 'n');
  EXPECT_EQ(std::string(scene->GetBlockMapRaw(0, 0)->m_szFileName), kept);
  EXPECT_EQ(std::string(scene->GetBlockMapRaw(0, 0)->m_szName), kept);

  TslScene* named = MakeScene(1, 1, 0, 0);
  named->SetFileName("named.scn");
  named->GetBlockMapRaw(0, 0)->SetName(full.c_str());
  named->GetBlockMapRaw(0, 0)->SetFileName((std::string(17, 'f') + "中").c_str());
  EXPECT_EQ(std::string(named->GetBlockMapRaw(0, 0)->m_szName), kept);
  EXPECT_EQ(std::string(named->GetBlockMapRaw(0, 0)->m_szFileName), std::string(17, 'f') + "中");
  ASSERT_TRUE(named->Save("named.scn"));
  TslScene* back = Fresh(false);
  ASSERT_TRUE(Load(back, "named.scn"));
  EXPECT_EQ(std::string(back->GetBlockMapRaw(0, 0)->m_szName), kept);
  EXPECT_EQ(std::string(back->GetBlockMapRaw(0, 0)->m_szFileName), std::string(17, 'f') + "中");
}

TEST_F(SceneDocTest, LoadingIntoAnOpenSceneChangesNothing) {
  Write("open.scn", File(Info(1537, 1, 1, 0, "open"), Bytes(), Bytes(), Bytes()));
  TslScene* scene = MakeScene(3, 3, 0, 0);
  std::string error;
  EXPECT_FALSE(Load(scene, "open.scn", &error));
  EXPECT_EQ(error, "场景未关闭");
  EXPECT_EQ(scene->GetWidth(), 3);
}

TEST_F(SceneDocTest, MissingBlockFilesAreLoggedAndSkipped) {
  Write("gone.scn", File(Info(1537, 1, 1, 1, "gone"), Bytes(), CellRecord(0, 0, "gone_0", "g", 1), Bytes()));
  TslScene* scene = Fresh(false);
  ASSERT_TRUE(Load(scene, "gone.scn", nullptr, true));
  EXPECT_TRUE(Logged("Load map block [gone_0] error!"));
  EXPECT_FALSE(scene->GetBlockMapRaw(0, 0)->IsBlockLoaded());
}

TEST_F(SceneDocTest, LightsAreNamedWithTheSmallestFreeNumber) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(Fresh(true));
  TslSceneLight* a = scene->CreateLight();
  TslSceneLight* b = scene->CreateLight();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->m_name, "灯光1");
  EXPECT_EQ(b->m_name, "灯光2");
  EXPECT_EQ(b->m_id, 2u);
  EXPECT_NEAR(a->m_desc.colour[0], 80.0f / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(a->m_desc.range, 200.0f);
  EXPECT_FLOAT_EQ(a->m_desc.attenuation[1], 0.003f);
  scene->RemoveLight(1);
  TslSceneLight* c = scene->CreateLight();
  EXPECT_EQ(c->m_name, "灯光1");
  EXPECT_EQ(c->m_id, 3u);
  EXPECT_EQ(scene->FindLight("灯光2"), b);
  EXPECT_EQ(scene->FindLight(3u), c);
  EXPECT_EQ(scene->FindLight(1u), nullptr);
  scene->ClearLights();
  EXPECT_TRUE(scene->GetLights().empty());
}

}  // namespace
