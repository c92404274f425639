// The floating numbers: which categories show, the ring of 128, messages
// giving way to each other, arcs to alternating sides, the glyph keys of GBK
// text, the movement and fade of a tick, the glyph quads, the glyph table and
// the options of the user settings.
#include <cmath>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "game_client/present/present_test_support.h"
#include "present/present_number.h"
#include "support/graph/call_log_graph_device.h"

namespace presenttest {
namespace {

class NumberTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    numbers = GetDynamicNumber();
    savedSelfMotion = numbers->GetSelfMotion();
  }
  void TearDown() override {
    RestoreSelfMotion();
    PresentTest::TearDown();
  }
  // The self motion goes back to the value the client started with.
  void RestoreSelfMotion() {
    ev_base::EvIni ini;
    const char* type = savedSelfMotion == 1 ? "msg_float_info1" : savedSelfMotion == 2 ? "msg_float_info2" : "";
    ini.LoadString((std::string("[interface.advanced.floatinfo]\nFightInfoFloatType = \"") + type + "\"\n").c_str());
    const uint32_t flags = FloatInfoFlags();
    numbers->m_pUserSettings = &ini;
    numbers->_LoadFloatInfo();
    numbers->m_pUserSettings = nullptr;
    FloatInfoFlags() = flags;
  }
  static FloatMessage Message(uint32_t category, const char* text, float z = 100.0f, int32_t motion = 1) {
    FloatMessage m;
    m.category = category;
    m.text = text;
    m.motion = motion;
    m.position = EvVector3(10.0f, 20.0f, z);
    return m;
  }

  CDynamicNumber* numbers = nullptr;
  int32_t savedSelfMotion = 5;
};

struct FilterCase {
  const char* what;
  uint32_t flags;
  uint32_t category;
  bool shown;
};

const FilterCase kFilter[] = {
    {"own damage with the master switch", FIF_USER, FIF_USER, true},
    {"own combat word with both bits", FIF_USER | FIF_COMBAT, FIF_COMBAT, true},
    {"own combat word without its bit", FIF_USER, FIF_COMBAT, false},
    {"own combat word without the master switch", FIF_COMBAT, FIF_COMBAT, false},
    {"target damage with its switch", FIF_TARGET_DAMAGE, FIF_TARGET_DAMAGE, true},
    {"periodic damage with both", FIF_TARGET_DAMAGE | FIF_TARGET_PERIOD_DAMAGE, FIF_TARGET_PERIOD_DAMAGE, true},
    {"periodic damage without the target switch", FIF_TARGET_PERIOD_DAMAGE, FIF_TARGET_PERIOD_DAMAGE, false},
    {"pet damage without its bit", FIF_TARGET_DAMAGE, FIF_TARGET_PET_DAMAGE, false},
    {"every bit but a category of none", 0x1FFF, 0x4000, false},
};

TEST_F(NumberTest, TheCategoryFilterFollowsTheMasterSwitchesAndTheOwnMotionReplacesThePlayers) {
  for (const FilterCase& c : kFilter) {
    SCOPED_TRACE(c.what);
    DropFloated();
    FloatInfoFlags() = c.flags;
    FloatMessage m = Message(c.category, "5", 100.0f, FloatMessage::MOTION_SINK);
    EXPECT_TRUE(numbers->AddMessage(m));
    ASSERT_EQ(numbers->GetNodeCount(), c.shown ? 1 : 0);
    if (!c.shown) continue;
    const int32_t motion = numbers->GetNode(0)->msg.motion;
    // The player's own categories move by the self motion; targets keep theirs.
    EXPECT_EQ(motion, c.category < FIF_TARGET_DAMAGE ? numbers->GetSelfMotion() : FloatMessage::MOTION_SINK);
  }
  // Categories 0 and all bits are refused with a line.
  FloatInfoFlags() = 0x1FFF;
  DropFloated();
  for (uint32_t category : {0u, 0xFFFFFFFFu}) {
    lines.clear();
    EXPECT_TRUE(numbers->AddMessage(Message(category, "1")));
    EXPECT_TRUE(LoggedError("false", "CDynamicNumber::_CheckShowFlag")) << All();
  }
  EXPECT_EQ(numbers->GetNodeCount(), 0);
}

TEST_F(NumberTest, TheOptionsComeFromTheUserSettingsAndTheFloatTypeSetsTheOwnMotion) {
  ev_base::EvIni ini;
  ini.LoadString(
      "[interface.advanced.floatinfo]\nOpenUserFloatFightInfo = 1\nCombat = 3\nHitPoint = 0\nTargetDamage = 1\n"
      "TargetPetDamage = 1\nFightInfoFloatType = \"msg_float_info2\"\n");
  numbers->m_pUserSettings = &ini;
  FloatInfoFlags() = 0;
  numbers->OnConfigChange("interface.basic.display");
  EXPECT_EQ(FloatInfoFlags(), 0u) << "another section is not read";
  numbers->OnConfigChange("interface.advanced.floatinfo");
  EXPECT_EQ(FloatInfoFlags(), FIF_USER | FIF_COMBAT | FIF_TARGET_DAMAGE | FIF_TARGET_PET_DAMAGE);
  EXPECT_EQ(numbers->GetSelfMotion(), FloatMessage::MOTION_SINK);
  struct {
    const char* type;
    int32_t motion;
  } const kTypes[] = {{"msg_float_info1", 1}, {"msg_float_info2", 2}, {"msg_float_info3", 5}, {"", 5}};
  for (const auto& t : kTypes) {
    ini.SetString("interface.advanced.floatinfo", "FightInfoFloatType", t.type);
    FloatInfoFlags() = 0;
    numbers->OnConfigChange("");
    EXPECT_EQ(numbers->GetSelfMotion(), t.motion) << t.type;
    EXPECT_NE(FloatInfoFlags(), 0u) << "an empty section name reads everything";
  }
  numbers->m_pUserSettings = nullptr;
}

TEST_F(NumberTest, AFullRingDropsTheOldestForANewMessage) {
  for (int i = 0; i < CDynamicNumber::MAX_NODE; ++i)
    numbers->AddMessage(Message(FIF_TARGET_DAMAGE, std::to_string(i).c_str(), 100.0f * i));
  ASSERT_EQ(numbers->GetNodeCount(), 128);
  // Glyphs: 10 of one digit, 90 of two, 28 of three.
  EXPECT_EQ(numbers->GetGlyphTotal(), 10 + 90 * 2 + 28 * 3);
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "new", 100000.0f));
  EXPECT_EQ(numbers->GetNodeCount(), 128);
  EXPECT_EQ(numbers->GetNode(0)->msg.text, "1");
  EXPECT_EQ(numbers->GetNode(127)->msg.text, "new");
  EXPECT_EQ(numbers->GetGlyphTotal(), 10 + 90 * 2 + 28 * 3 - 1 + 3);
}

struct PushCase {
  const char* what;
  int32_t motion;
  float first, second;
  float firstAfter;
};

const PushCase kPush[] = {
    {"rising, the new one level", 1, 100.0f, 100.0f, 120.0f},
    {"rising, the earlier one 4.9 above", 1, 104.9f, 100.0f, 124.9f},
    {"rising, the earlier one 5 above", 1, 105.0f, 100.0f, 105.0f},
    {"rising, the earlier one below", 1, 99.0f, 100.0f, 99.0f},
    {"arcs give way upwards too", 5, 102.0f, 100.0f, 122.0f},
    {"sinking, the earlier one 3 below", 2, 97.0f, 100.0f, 77.0f},
    {"sinking, the earlier one above", 2, 101.0f, 100.0f, 101.0f},
    {"sliding never gives way", 3, 100.0f, 100.0f, 100.0f},
};

TEST_F(NumberTest, AMessageStartingNearTheLastOnePushesItAway) {
  for (const PushCase& c : kPush) {
    SCOPED_TRACE(c.what);
    DropFloated();
    numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "1", c.first, c.motion));
    numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "2", c.second, c.motion));
    ASSERT_EQ(numbers->GetNodeCount(), 2);
    EXPECT_FLOAT_EQ(numbers->GetNode(0)->msg.position.z, c.firstAfter);
    EXPECT_FLOAT_EQ(numbers->GetNode(1)->msg.position.z, c.second);
  }
  // A grow message starts 10 higher.
  DropFloated();
  FloatMessage grow = Message(FIF_TARGET_DAMAGE, "9", 50.0f);
  grow.grow = true;
  numbers->AddMessage(grow);
  EXPECT_FLOAT_EQ(numbers->GetNode(0)->msg.position.z, 60.0f);
}

TEST_F(NumberTest, ArcsSlideToAlternatingSidesAndEveryMotionMovesByItsSpeed) {
  ev_base::EvCameraGame& camera = client->GetCamera();
  const EvVector3 savedRight = camera.m_vRight;
  camera.m_vRight = EvVector3(0.6f, 0.8f, 0.0f);
  // The camera the numbers follow is the client's.
  ASSERT_TRUE(numbers->Init(nullptr, nullptr)) << All();
  for (int32_t motion = 1; motion <= 6; ++motion) numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "1", 1000.0f * motion, motion));
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "1", 9000.0f, 5));
  ASSERT_EQ(numbers->GetNodeCount(), 7);
  const int32_t first = numbers->GetNode(4)->direction;
  EXPECT_EQ(numbers->GetNode(6)->direction, -first);
  EXPECT_TRUE(first == 1 || first == -1);
  numbers->Tick(500);
  const float s = 20.0f * 0.5f;
  struct {
    float dx, dy, dz;
  } const kMoves[] = {
      {0, 0, s}, {0, 0, -s}, {0.6f * s, 0.8f * s, 0}, {-0.6f * s, -0.8f * s, 0},
      {first * 0.6f * s, first * 0.8f * s, std::sin(1.5707963f * 1.5f / 2.0f) * s / 1.5707963f}, {0, 0, 0},
  };
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    const EvVector3& p = numbers->GetNode(i)->msg.position;
    EXPECT_NEAR(p.x, 10.0f + kMoves[i].dx, 1e-4f);
    EXPECT_NEAR(p.y, 20.0f + kMoves[i].dy, 1e-4f);
    EXPECT_NEAR(p.z, 1000.0f * (i + 1) + kMoves[i].dz, 1e-3f);
    EXPECT_NEAR(numbers->GetNode(i)->remaining, 1.5f, 1e-6f);
  }
  // The second arc slides the other way.
  EXPECT_NEAR(numbers->GetNode(6)->msg.position.x, 10.0f - first * 0.6f * s, 1e-4f);
  // At the end of their life they go, and their glyphs with them.
  numbers->Tick(1500);
  EXPECT_EQ(numbers->GetNodeCount(), 0);
  EXPECT_EQ(numbers->GetGlyphTotal(), 0);
  camera.m_vRight = savedRight;
}

TEST_F(NumberTest, AShortLifeBehindALongOneStopsAndIsFreedWhenTheOlderOneGoes) {
  FloatMessage longer = Message(FIF_TARGET_DAMAGE, "11", 100.0f);
  longer.life = 3.0f;
  FloatMessage shorter = Message(FIF_TARGET_DAMAGE, "2", 500.0f);
  shorter.life = 1.0f;
  numbers->AddMessage(longer);
  numbers->AddMessage(shorter);
  numbers->Tick(1500);
  ASSERT_EQ(numbers->GetNodeCount(), 2);
  EXPECT_LE(numbers->GetNode(1)->remaining, 0.0f);
  EXPECT_EQ(numbers->GetGlyphTotal(), 2) << "the short one's glyph is gone";
  const float z = numbers->GetNode(1)->msg.position.z;
  numbers->Tick(100);
  EXPECT_FLOAT_EQ(numbers->GetNode(1)->msg.position.z, z) << "it no longer moves";
  numbers->Tick(1500);
  EXPECT_EQ(numbers->GetNodeCount(), 0);
}

struct KeyCase {
  const char* what;
  std::string text;
  std::vector<std::string> keys;
};

const KeyCase kKeys[] = {
    {"digits and signs", "-120", {"-", "1", "2", "0"}},
    {"a GBK word", "\xC9\xC1\xB1\xDC", {"\xC9\xC1", "\xB1\xDC"}},
    {"mixed", "5\xC1\xAC\xBB\xF7", {"5", "\xC1\xAC", "\xBB\xF7"}},
    {"a lead byte at the very end is dropped", "12\xB5", {"1", "2"}},
    {"nothing", "", {}},
};

TEST_F(NumberTest, TextSplitsIntoOneOrTwoByteGlyphKeys) {
  for (const KeyCase& c : kKeys) EXPECT_EQ(CDynamicNumber::SplitKeys(c.text), c.keys) << c.what;
  // A message whose last character lost its trailing byte counts the others.
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "12\xB5"));
  EXPECT_EQ(numbers->GetGlyphTotal(), 2);
}

TEST_F(NumberTest, GlyphQuadsFaceTheBillboardCarryTheAtlasCornersAndFadeInTheLastSecond) {
  ASSERT_EQ(numbers->GetAtlas().count("1"), 1u);
  const CDynamicNumber::SGlyph one = numbers->GetAtlas().at("1");
  const CDynamicNumber::SGlyph two = numbers->GetAtlas().at("2");
  EvMatrix4 billboard;
  EvMatrix4_Identity(billboard);
  FloatMessage m = Message(FIF_TARGET_DAMAGE, "12", 100.0f);
  m.colour = 0x80112233;
  m.glyphWidth = 6.0f;
  m.glyphHeight = 8.0f;
  numbers->AddMessage(m);
  CDynamicNumber::SNode* node = numbers->GetNode(0);
  ASSERT_NE(node, nullptr);
  struct {
    float remaining;
    uint32_t alpha;
  } const kFades[] = {{2.0f, 255}, {1.0f, 255}, {0.5f, 127}, {0.01f, 2}};
  for (const auto& f : kFades) {
    node->remaining = f.remaining;
    CDynamicNumber::SVertex v[12];
    ASSERT_EQ(numbers->_WriteGlyphs(*node, billboard, v), 12);
    for (const CDynamicNumber::SVertex& vertex : v) EXPECT_EQ(vertex.colour, (f.alpha << 24) | 0x112233u);
  }
  CDynamicNumber::SVertex v[12];
  numbers->_WriteGlyphs(*node, billboard, v);
  // Glyph i is centred at (i - n/2) x w: -6 and 0 for two glyphs.
  const float corners[6][2] = {{-3, -4}, {-3, 4}, {3, 4}, {3, 4}, {3, -4}, {-3, -4}};
  for (int g = 0; g < 2; ++g) {
    const CDynamicNumber::SGlyph& glyph = g == 0 ? one : two;
    for (int k = 0; k < 6; ++k) {
      const CDynamicNumber::SVertex& vertex = v[g * 6 + k];
      EXPECT_FLOAT_EQ(vertex.x, 10.0f + (g - 1) * 6.0f + corners[k][0]);
      EXPECT_FLOAT_EQ(vertex.y, 20.0f + corners[k][1]);
      EXPECT_FLOAT_EQ(vertex.z, 100.0f);
      EXPECT_FLOAT_EQ(vertex.u, glyph.uv[k][0]);
      EXPECT_FLOAT_EQ(vertex.v, glyph.uv[k][1]);
    }
  }
  // A grow message of a target category is never less than twice its size.
  node->msg.grow = true;
  node->remaining = 0.05f;
  numbers->_WriteGlyphs(*node, billboard, v);
  EXPECT_FLOAT_EQ(v[6 + 2].x - v[6 + 0].x, 12.0f);
  node->remaining = 2.0f;
  numbers->_WriteGlyphs(*node, billboard, v);
  EXPECT_FLOAT_EQ(v[6 + 2].x - v[6 + 0].x, 6.0f * 3.5f);
  // An own category grows by 1.2 at most.
  node->msg.category = FIF_USER;
  numbers->_WriteGlyphs(*node, billboard, v);
  EXPECT_FLOAT_EQ(v[6 + 2].x - v[6 + 0].x, 6.0f * 2.2f);
}

TEST_F(NumberTest, ASlotUsedAgainDrawsItsNewTextWithItsOwnGlyphs) {
  CCallLogGraphDevice device;
  CCapturedVertices pool;
  device.m_pVertexStreams = &pool;
  for (const char* key : {"1", "2", "3", "5"}) ASSERT_EQ(numbers->GetAtlas().count(key), 1u) << key;
  ASSERT_NE(numbers->GetAtlas().at("1").uv[0][0], numbers->GetAtlas().at("5").uv[0][0]);
  // A fight's worth of fives, each drawn while it floats and gone after it:
  // every slot of the ring has drawn one.
  for (int i = 0; i < CDynamicNumber::MAX_NODE; ++i) {
    numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "5", 100.0f + i));
    ASSERT_TRUE(numbers->Render(&device));
    numbers->Tick(5000);
  }
  ASSERT_EQ(numbers->GetNodeCount(), 0);
  // The next numbers take the first slots again, one of them longer.
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "1", 100.0f));
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "123", 500.0f));
  ASSERT_TRUE(numbers->Render(&device));
  const std::string drawn = "1123";
  ASSERT_EQ(pool.Count<CDynamicNumber::SVertex>(), drawn.size() * 6);
  for (size_t g = 0; g < drawn.size(); ++g) {
    const CDynamicNumber::SGlyph& glyph = numbers->GetAtlas().at(std::string(1, drawn[g]));
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "glyph " << g << " corner " << k);
      EXPECT_FLOAT_EQ(pool.At<CDynamicNumber::SVertex>(g * 6 + k).u, glyph.uv[k][0]);
      EXPECT_FLOAT_EQ(pool.At<CDynamicNumber::SVertex>(g * 6 + k).v, glyph.uv[k][1]);
    }
  }
  device.m_pVertexStreams = nullptr;
}

TEST_F(NumberTest, TheGlyphTableNeedsItsTitleRowAndMissingKeysDrawWithZeroCorners) {
  const std::string path = "local/chs/_client/number.csv";
  clienttest::Put(path, "\xCB\xB5\xC3\xF7\nleft,top\ncharacter,left,top,right,bottom\n7,0,0,16,16\n7,32,64,48,96\n");
  ASSERT_TRUE(numbers->_LoadCharacter()) << All();
  ASSERT_EQ(numbers->GetAtlas().size(), 1u);
  const CDynamicNumber::SGlyph seven = numbers->GetAtlas().at("7");
  // The later row wins; (left,bottom), (left,top), (right,top), (right,top), (right,bottom), (left,bottom).
  const float want[6][2] = {{0.125f, 0.375f}, {0.125f, 0.25f}, {0.1875f, 0.25f},
                            {0.1875f, 0.25f}, {0.1875f, 0.375f}, {0.125f, 0.375f}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(seven.uv[k][0], want[k][0]);
    EXPECT_FLOAT_EQ(seven.uv[k][1], want[k][1]);
  }
  // A key the table lacks gets zero corners when first drawn.
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "x"));
  EvMatrix4 billboard;
  EvMatrix4_Identity(billboard);
  CDynamicNumber::SVertex v[6];
  ASSERT_EQ(numbers->_WriteGlyphs(*numbers->GetNode(0), billboard, v), 6);
  EXPECT_EQ(numbers->GetAtlas().count("x"), 1u);
  for (const CDynamicNumber::SVertex& vertex : v) EXPECT_TRUE(vertex.u == 0.0f && vertex.v == 0.0f);
  // Without the title row, or without the file, the table is refused.
  lines.clear();
  clienttest::Put(path, "left,top,right,bottom\n1,0,0,16,16\n");
  EXPECT_FALSE(numbers->_LoadCharacter());
  EXPECT_TRUE(LoggedError("nTitleLine >= 0", "CDynamicNumber::_LoadCharacter")) << All();
  std::remove(path.c_str());
  EXPECT_FALSE(numbers->_LoadCharacter());
  EXPECT_TRUE(LoggedError("nRetCode", "CDynamicNumber::_LoadCharacter")) << All();
  // Init fails with it and forgets the camera.
  EXPECT_FALSE(numbers->Init(nullptr, nullptr));
  EXPECT_TRUE(LoggedError("nRetCode", "CDynamicNumber::Init")) << All();
  EXPECT_TRUE(numbers->GetAtlas().empty());
  EXPECT_FALSE(numbers->IsReady());
}

TEST_F(NumberTest, DrawingWithoutADeviceIsRefusedWithALine) {
  numbers->AddMessage(Message(FIF_TARGET_DAMAGE, "1"));
  lines.clear();
  EXPECT_FALSE(numbers->Render(nullptr));
  EXPECT_TRUE(LoggedError("dev", "CDynamicNumber::Render")) << All();
  EXPECT_EQ(numbers->GetNodeCount(), 1) << "the message stays";
}

TEST_F(NumberTest, WithADeviceInitNeedsTheTextureTheSettingsName) {
  CCallLogGraphDevice device;
  ev_base::EvIni special;
  special.LoadString("[float_message]\n");
  lines.clear();
  EXPECT_FALSE(numbers->Init(&special, &device));
  EXPECT_GT(Count("ERRO dwResID: Can not find the float message texture."), 0) << All();
  EXPECT_TRUE(numbers->GetAtlas().empty());
  EXPECT_FALSE(numbers->IsReady());
  special.LoadString("[float_message]\ntexture = \"float_number.tga\"\n");
  EXPECT_TRUE(numbers->Init(&special, &device)) << All();
  EXPECT_FALSE(numbers->GetAtlas().empty());
  EXPECT_NE(numbers->GetTexture(), 0u);
  // Without a device nothing is drawn and no texture is needed.
  special.LoadString("[float_message]\n");
  EXPECT_TRUE(numbers->Init(&special, nullptr)) << All();
  numbers->Clear();
}

}  // namespace
}  // namespace presenttest
