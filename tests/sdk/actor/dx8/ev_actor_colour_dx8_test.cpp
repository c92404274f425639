// Vertex colours of an actor instance on the Direct3D 8 device's record back
// end: colours given at creation are built into the static buffer (36-byte
// vertices, format 29), colours given later make the static buffer again in
// that layout, and a coloured skin's material takes its emissive colour from
// the vertices for its draw only, giving the three material sources back.
#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/data/ev_ini.h"
#include "actor_record_test_support.h"
#include "dx8_test_support.h"
#include "sdk/actor/actor_test_support.h"

using namespace actordx8;
using namespace dx8test;

namespace {

// Render-state numbers of the device: the material sources.
const unsigned kDiffuseSource = 145, kAmbientSource = 147, kEmissiveSource = 148;

class ActorColourDx8Test : public ActorRecordTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
    m_engine = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
  }
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    if (m_engine) {
      m_engine->Shutdown();
      delete m_engine;
    }
    for (EV_Actor* def : m_defs) delete def;
    Dx8Test::TearDown();
  }
  // A lit definition wearing one still quad of five vertices (four used by
  // two triangles, one spare, as in the other render tests).
  EV_ActorInstance* Make(const std::vector<uint32_t>* colours) {
    EV_Actor* def = actortest::NewStillActor(EvVector3(20, 20, 20));
    m_defs.push_back(def);
    EV_VaSkin* s = new EV_VaSkin();
    s->m_kind = EV_OBJKIND_EMBEDDED;
    s->m_skinName = "quad";
    const float xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    for (const auto& p : xy) s->m_baseVertices.push_back({EvVector3(p[0], p[1], 0), EvVector3(0, 0, 1), p[0], p[1]});
    s->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    s->m_pMaterialLibrary->Add(m);
    s->m_sections.push_back({"m", "", {0, 1, 2, 0, 2, 3}});
    def->m_skins.push_back(s);
    EV_ActorInstance* inst = actortest::InstanceOf(m_engine, def, Device(), colours);
    m_made.push_back(inst);
    return inst;
  }
  static EV_SkinInstance* Skin(EV_ActorInstance* inst) {
    return dynamic_cast<EV_SkinInstance*>(inst->GetSkins().at(0));
  }
  static std::vector<int> Find(const std::string& prefix) {
    std::vector<int> at;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).rfind(prefix, 0) == 0) at.push_back(int(i));
    return at;
  }
  static std::string Source(unsigned state, unsigned value) {
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
  }
  DWORD State(unsigned state) {
    DWORD v = 0xDEAD;
    Platform()->GetRenderState(D3DRENDERSTATETYPE(state), &v);
    return v;
  }

  EvEngineActor* m_engine = nullptr;
  std::vector<EV_Actor*> m_defs;
  std::vector<EV_ActorInstance*> m_made;
};

TEST_F(ActorColourDx8Test, ColoursGivenAtCreationOrLaterAreInTheStaticBufferInTheColourLayout) {
  const std::vector<uint32_t> colours = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u};
  struct Case {
    const char* what;
    bool atCreation;
    bool later;
    unsigned stride;
  } cases[] = {{"none", false, false, 32}, {"at creation", true, false, 36}, {"later", false, true, 36}};
  for (const Case& c : cases) {
    EV_ActorInstance* inst = Make(c.atCreation ? &colours : nullptr);
    EvD3D8RecordClearCalls();
    if (c.later) {
      ASSERT_TRUE(inst->SetVertexColors(colours)) << c.what;
    }
    EV_SkinInstance* s = Skin(inst);
    ASSERT_TRUE(s->HasStaticBuffers()) << c.what;
    // Five vertices and the spare one.
    EXPECT_EQ(s->GetStaticVertexBytes(), 6 * c.stride) << c.what;
    EXPECT_EQ(s->GetFormat(0), c.stride == 36 ? 29u : 21u) << c.what;
    if (c.later) {
      EXPECT_EQ(Find("CreateVertexBuffer(" + std::to_string(6 * c.stride) + ", ").size(), 1u) << EvD3D8RecordCallText();
    }
    Draw([&] { inst->Render(Device(), 2); });
    const std::vector<int> stream = Find("SetStreamSource(0, vb#");
    ASSERT_FALSE(stream.empty()) << c.what << EvD3D8RecordCallText();
    EXPECT_NE(std::string(EvD3D8RecordCall(UINT(stream[0]))).find(", " + std::to_string(c.stride) + ")"),
              std::string::npos)
        << c.what << ": " << EvD3D8RecordCall(UINT(stream[0]));
    EXPECT_EQ(Find("DrawIndexedPrimitive(4, 0, 5, ").size(), 1u) << c.what << EvD3D8RecordCallText();
  }
}

TEST_F(ActorColourDx8Test, AColouredSkinTakesItsEmissiveColourFromTheVerticesForItsDrawOnly) {
  const std::vector<uint32_t> colours(5, 0xFF336699u);
  EV_ActorInstance* inst = Make(&colours);
  const DWORD before[3] = {State(kDiffuseSource), State(kAmbientSource), State(kEmissiveSource)};
  Draw([&] { inst->Render(Device(), 2); });
  const std::vector<int> draws = Find("DrawIndexedPrimitive(4, 0, 5, ");
  ASSERT_EQ(draws.size(), 1u) << EvD3D8RecordCallText();
  // Material diffuse and ambient, vertex emissive, set before the draw.
  struct Setting {
    unsigned state;
    unsigned value;
  } during[] = {{kDiffuseSource, 0}, {kAmbientSource, 0}, {kEmissiveSource, 1}};
  for (const Setting& s : during) {
    const std::vector<int> at = Find(Source(s.state, s.value));
    bool beforeDraw = false;
    for (int i : at) beforeDraw = beforeDraw || i < draws[0];
    // A state already at its value is not sent again; then the device holds it.
    EXPECT_TRUE(beforeDraw || before[&s - during] == s.value) << s.state << EvD3D8RecordCallText();
  }
  EXPECT_EQ(State(kDiffuseSource), before[0]);
  EXPECT_EQ(State(kAmbientSource), before[1]);
  EXPECT_EQ(State(kEmissiveSource), before[2]);

  // Without colours the sources are not touched.
  EV_ActorInstance* plain = Make(nullptr);
  Draw([&] { plain->Render(Device(), 2); });
  for (unsigned state : {kDiffuseSource, kAmbientSource, kEmissiveSource})
    EXPECT_TRUE(Find("SetRenderState(" + std::to_string(state) + ", ").empty()) << EvD3D8RecordCallText();
}

}  // namespace
