// Vertex colours given to an actor instance: one colour per vertex of its
// shown skins, in skin order. Each shown skin without colours of its own
// draws with its part of the list, hidden skins take no part, a skin with
// its own colours keeps them, the instance keeps a copy of the list, and a
// list of the wrong length is logged and refused.
#include <cstring>
#include <memory>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

// A still skin of n vertices along x, one triangle section; own colours when
// given.
EV_VaSkin* Strip(const char* name, int n, bool hidden = false, std::vector<uint32_t> own = {}) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = name;
  s->m_bHidden = hidden;
  for (int i = 0; i < n; ++i) s->m_baseVertices.push_back({EvVector3(float(i), 0, 0), EvVector3(0, 0, 1), 0, 0});
  s->m_sections.push_back({"m", "", {0, 1, 2}});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  s->m_colours = std::move(own);
  return s;
}

// Distinct colours: 0xFF000000 + 0x010101 * (k + 1).
std::vector<uint32_t> Colours(size_t n) {
  std::vector<uint32_t> out;
  for (size_t k = 0; k < n; ++k) out.push_back(0xFF000000u + 0x010101u * uint32_t(k + 1));
  return out;
}

class ActorColourTest : public ActorEngineTest {
 protected:
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    m_made.clear();
    ActorEngineTest::TearDown();
    m_defs.clear();
  }
  // An instance of a one-bone definition wearing the skins, created without
  // a device and with the colours (none when null).
  EV_ActorInstance* Make(std::vector<EV_ObjectData*> skins, const std::vector<uint32_t>* colours) {
    std::unique_ptr<EV_Actor> def(actortest::NewStillActor(EvVector3(20, 20, 20)));
    def->m_key = "painted.koa";
    def->m_skins = skins;
    def->Build();
    EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def.get()));
    EXPECT_NE(inst, nullptr);
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, colours));
      m_made.push_back(inst);
    }
    m_defs.push_back(std::move(def));
    return inst;
  }
  static EV_SkinInstance* Skin(EV_ActorInstance* inst, size_t i) {
    return dynamic_cast<EV_SkinInstance*>(inst->GetSkins().at(i));
  }
  // The colour written for each vertex in the plain layout; empty when the
  // skin writes none.
  static std::vector<uint32_t> Written(const EV_SkinInstance* skin) {
    std::vector<uint32_t> out;
    if (skin->GetStride(0) != EV_SkinInstance::STRIDE_COLOUR) return out;
    const size_t n = skin->GetVertices().size();
    std::vector<uint8_t> buffer(n * EV_SkinInstance::STRIDE_COLOUR);
    skin->FillVertices(buffer.data(), 0);
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = 0;
      std::memcpy(&c, buffer.data() + i * EV_SkinInstance::STRIDE_COLOUR + 24, 4);
      out.push_back(c);
    }
    return out;
  }

  std::vector<EV_ActorInstance*> m_made;
  // Deleted after the engine, which may still hold their instances.
  std::vector<std::unique_ptr<EV_Actor>> m_defs;
};

TEST_F(ActorColourTest, TwoShownSkinsTakeTheirPartsOfTheListAndAHiddenOneBetweenThemNone) {
  const std::vector<uint32_t> colours = Colours(3 + 4);
  EV_ActorInstance* inst = Make({Strip("a", 3), Strip("h", 2, true), Strip("b", 4)}, &colours);
  ASSERT_NE(inst, nullptr);
  struct Case {
    size_t skin;
    bool coloured;
    uint32_t first;  // the skin's first colour in the list
  } cases[] = {{0, true, 0}, {1, false, 0}, {2, true, 3}};
  for (const Case& c : cases) {
    const EV_SkinInstance* s = Skin(inst, c.skin);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasVertexColours(), c.coloured) << "skin " << c.skin;
    if (!c.coloured) {
      EXPECT_TRUE(Written(s).empty()) << "skin " << c.skin;
      continue;
    }
    EXPECT_EQ(s->GetFirstColour(), c.first) << "skin " << c.skin;
    const size_t n = s->GetVertices().size();
    const std::vector<uint32_t> want(colours.begin() + c.first, colours.begin() + c.first + n);
    EXPECT_EQ(Written(s), want) << "skin " << c.skin;
  }
  EXPECT_EQ(CountLines("SetVC Error"), 0) << AllLines();
}

TEST_F(ActorColourTest, TheInstanceKeepsItsOwnCopyOfTheColours) {
  std::unique_ptr<std::vector<uint32_t>> colours(new std::vector<uint32_t>(Colours(3)));
  EV_ActorInstance* inst = Make({Strip("a", 3)}, colours.get());
  ASSERT_NE(inst, nullptr);
  const std::vector<uint32_t> want = *colours;
  // The caller's list changes and goes; the skin still draws the given ones.
  (*colours)[0] = 0xDEADBEEFu;
  colours.reset();
  EXPECT_EQ(inst->GetVertexColors(), want);
  EXPECT_EQ(Written(Skin(inst, 0)), want);
}

TEST_F(ActorColourTest, ASkinWithItsOwnColoursKeepsThemAndStillCountsForTheOffset) {
  const std::vector<uint32_t> own = {0xFF112233u, 0xFF445566u, 0xFF778899u};
  const std::vector<uint32_t> colours = Colours(3 + 3);
  EV_ActorInstance* inst = Make({Strip("own", 3, false, own), Strip("b", 3)}, &colours);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(Written(Skin(inst, 0)), own);
  EXPECT_EQ(Skin(inst, 1)->GetFirstColour(), 3u);
  EXPECT_EQ(Written(Skin(inst, 1)), std::vector<uint32_t>(colours.begin() + 3, colours.end()));
}

TEST_F(ActorColourTest, AListOfTheWrongLengthIsLoggedAndRefused) {
  EV_ActorInstance* inst = Make({Strip("a", 3), Strip("h", 2, true), Strip("b", 4)}, nullptr);
  ASSERT_NE(inst, nullptr);
  // Seven vertices are shown; counting the hidden skin would make nine.
  struct Case {
    size_t count;
  } cases[] = {{6}, {9}, {8}};
  for (const Case& c : cases) {
    m_lines.clear();
    EXPECT_FALSE(inst->SetVertexColors(Colours(c.count))) << c.count;
    char want[96];
    std::snprintf(want, sizeof want, "SetVC Error: obj = painted.koa,ver = 7,vc = %d", int(c.count));
    EXPECT_EQ(CountLines(want), 1) << AllLines();
    EXPECT_FALSE(Skin(inst, 0)->HasVertexColours()) << c.count;
  }
  // The right length after them is taken; a wrong one later keeps it.
  const std::vector<uint32_t> right = Colours(7);
  EXPECT_TRUE(inst->SetVertexColors(right));
  EXPECT_FALSE(inst->SetVertexColors(Colours(2)));
  EXPECT_EQ(inst->GetVertexColors(), right);
  EXPECT_EQ(Written(Skin(inst, 2)), std::vector<uint32_t>(right.begin() + 3, right.end()));
}

TEST_F(ActorColourTest, CreateWithAWrongListLogsAndDrawsWithoutColoursAndAnEmptyListIsNone) {
  const std::vector<uint32_t> wrong = Colours(2);
  EV_ActorInstance* a = Make({Strip("a", 3)}, &wrong);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CountLines("SetVC Error: obj = painted.koa,ver = 3,vc = 2"), 1) << AllLines();
  EXPECT_FALSE(Skin(a, 0)->HasVertexColours());
  m_lines.clear();
  const std::vector<uint32_t> empty;
  EV_ActorInstance* b = Make({Strip("a", 3)}, &empty);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(CountLines("SetVC Error"), 0) << AllLines();
  EXPECT_FALSE(Skin(b, 0)->HasVertexColours());
}

}  // namespace
