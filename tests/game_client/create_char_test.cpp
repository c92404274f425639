// The character creation stage over the sample creation scene: the model
// table and the creatable switches it starts from, the showcase of one model
// per faction, party and gender (built at Enter, released at Leave), the
// faction lock, steps and selection, hair and face, picking the nearer
// model, the bytes of the create-role request and the server's replies.
#include <filesystem>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "base/math/evm_vertex.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "shared/gs_creature/cre_tables.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_main.h"

namespace create_char_test {

namespace {

using clienttest::Put;
using clienttest::Read;

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}
void OnCreateRole(uintptr_t code, uintptr_t) { Seen().push_back("CreateRole " + std::to_string(EvWordToInt(code))); }
void OnCloseReason(uintptr_t text, uintptr_t) {
  Seen().push_back(std::string("SystemCloseReason ") + reinterpret_cast<const char*>(text));
}

// Party 3 female and both genders of party 5 are closed in these tests.
const char kSwitches[] =
    "[create_party]\nxiuluo_nan = 1\nxiuluo_nv = 1\nxingjun_nan = 1\nxingjun_nv = 1\ntianyin_nan = 1\n"
    "tianyin_nv = 1\nmotong_nan = 1\nmotong_nv = 0\nzhaoyue_nan = 1\nzhaoyue_nv = 1\n";
bool Open(int party, int gender) { return !(party == 5 || (party == 3 && gender == 1)); }

ev_base::EvMemPacket Bytes(const std::vector<uint8_t>& bytes) {
  ev_base::EvMemPacket p;
  static const uint8_t none = 0;
  p.LoadForRead(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  return p;
}

class CreateCharTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Seen().clear();
    clienttest::PutSampleCreatureTables();
    clienttest::PutSampleLoginScript("create_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    Put("local/chs/game_special.ini", std::string("[game]\nname = \"test game\"\n") + kSwitches);
    BeforeStart();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(CreTables_Load()) << All();
    CreateNetPacket();
    GetEventBroadcast()->SubscribeFunction(&g_evCreateRole, OnCreateRole);
    GetEventBroadcast()->SubscribeFunction(&g_evSystemCloseReason, OnCloseReason);
    stage = dynamic_cast<CGameStageCreateChar*>(client->FindStage("gs_create_char"));
    ASSERT_NE(stage, nullptr) << All();
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    ClientTest::TearDown();
    DeleteNetPacket();
  }
  virtual void BeforeStart() {}
  void Enter() {
    client->SetStage("gs_create_char");
    ASSERT_EQ(client->GetCurrentStage(), stage);
  }
  CGameStageCreateChar* stage = nullptr;
};

// ---- start ------------------------------------------------------------------------

TEST_F(CreateCharTest, TheSwitchesSayWhichPartiesAndGendersMayBeCreated) {
  for (int party = 0; party < MAX_PARTY; ++party)
    for (int gender = 0; gender < MAX_SEX; ++gender) EXPECT_EQ(stage->CanCreate(party, gender), Open(party, gender));
  struct Case {
    int party;
    bool offered;
    int mode;
  } cases[] = {{0, true, 2}, {3, true, 0}, {4, true, 2}, {5, false, -1}, {6, false, -1}, {-1, false, -1}};
  for (const Case& c : cases) {
    int mode = -1;
    EXPECT_EQ(stage->GetPartyGenders(c.party, &mode), c.offered) << c.party;
    EXPECT_EQ(mode, c.mode) << c.party;
  }
  for (int party = 0; party < MAX_PARTY; ++party) EXPECT_EQ(stage->GetDefaultGender(party), party == 2 || party == 4);
  EXPECT_NE(stage->GetTimerId(), 0u);
  EXPECT_EQ(stage->GetModel(2 * 2).act, "hero.koa");
  EXPECT_EQ(stage->GetModel(2 * 2 + 1).act, "heroine.koa");
}

TEST_F(CreateCharTest, WithoutTheCreatePartySectionNothingMayBeCreated) {
  client->GetSpecialSettings().DeleteSection("create_party");
  stage->LoadCreateParty();
  int mode = 0;
  for (int party = 0; party < MAX_PARTY; ++party) EXPECT_FALSE(stage->GetPartyGenders(party, &mode)) << party;
  Enter();
  for (int slot = 0; slot < CGameStageCreateChar::ROLE_SLOTS; ++slot) EXPECT_EQ(stage->GetRole(0, slot).pRole, nullptr);
  stage->SetStep(1, 0);
  EXPECT_EQ(stage->SelectRole(0, 0), nullptr) << "a record never built is never selected";
}

TEST_F(CreateCharTest, AModelTableThatCannotBeReadOrHasNoTitleFailsInitAndBadRowsAreLeftOut) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    bool ok;
  } cases[] = {
      {"missing", nullptr, false},
      {"no title row", "0,0,a.koa\n", false},
      {"party 7 and a negative sex", "party,sex,act\n7,0,bad.koa\n1,-1,bad.koa\n1,1,good.koa\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("local/common/creature/new_role_model.csv");
    if (c.text) Put("local/common/creature/new_role_model.csv", c.text);
    CGameStageCreateChar fresh;
    lines.clear();
    EXPECT_EQ(fresh.Init(&client->GetGameConfig()), c.ok) << All();
    if (!c.ok) {
      EXPECT_EQ(Count("ERRO Cannot load the role model table"), 1) << All();
    } else {
      EXPECT_EQ(Count("WARN Role model row"), 2) << All();
      EXPECT_EQ(fresh.GetModel(1 * 2 + 1).act, "good.koa");
      for (int i = 0; i < CGameStageCreateChar::ROLE_SLOTS; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(fresh.GetModel(i).act, "") << i;
      }
    }
    fresh.Uninit();
  }
}

// ---- showcase ----------------------------------------------------------------------

TEST_F(CreateCharTest, EnterBuildsOneNamedModelPerOpenCombinationAndLeaveReleasesThem) {
  Enter();
  EXPECT_TRUE(stage->IsBuilt());
  EXPECT_EQ(stage->GetStep(), 0u);
  EXPECT_EQ(stage->GetFactionLock(), -1);
  for (int faction = 0; faction < MAX_FACTION; ++faction) {
    for (int party = 0; party < MAX_PARTY; ++party) {
      for (int gender = 0; gender < MAX_SEX; ++gender) {
        SCOPED_TRACE(std::to_string(faction) + "/" + std::to_string(party) + "/" + std::to_string(gender));
        SCreateRole& role = stage->GetRole(faction, gender == 0 ? party : party + 6);
        const std::string name = std::string(faction ? "m" : "x") + char('0' + party) + (gender ? "_nv" : "_nan");
        if (!Open(party, gender)) {
          EXPECT_EQ(role.pRole, nullptr);
          EXPECT_EQ(stage->GetRender().FindRole(name), nullptr);
          continue;
        }
        ASSERT_NE(role.pRole, nullptr) << All();
        EXPECT_EQ(role.name, name);
        EXPECT_EQ(stage->GetRender().FindRole(name), &role);
        EXPECT_EQ(role.faction, faction);
        EXPECT_EQ(role.party, party);
        EXPECT_EQ(role.sex, gender);
      }
    }
  }
  EXPECT_EQ(CreateRoleName(1, 2, 1), "m2_nv");
  client->SetStage("gs_select_char");
  EXPECT_FALSE(stage->IsBuilt());
  EXPECT_EQ(stage->GetCurFaction(), -1);
  for (int slot = 0; slot < CGameStageCreateChar::ROLE_SLOTS; ++slot) {
    EXPECT_EQ(stage->GetRole(0, slot).pRole, nullptr);
    EXPECT_EQ(stage->GetRole(1, slot).pRole, nullptr);
  }
  EXPECT_EQ(stage->GetRender().FindRole("x0_nan"), nullptr);
  // A second visit builds the showcase anew with hair and face 0.
  Enter();
  ASSERT_NE(stage->GetRole(1, 0).pRole, nullptr);
  EXPECT_EQ(stage->GetRole(1, 0).hair, 0);
}

TEST_F(CreateCharTest, TheFirstRoleOfTheAccountLocksItsFaction) {
  for (int faction : {1, 0}) {
    client->GetRoleList().clear();
    AddAccountRole(faction);
    AddAccountRole(1 - faction);
    Enter();
    EXPECT_EQ(stage->GetFactionLock(), faction);
    client->SetStage("gs_start");
  }
}

TEST_F(CreateCharTest, FactionsStepsAndSelection) {
  Enter();
  struct Case {
    int8_t asked, answer;
  } factions[] = {{1, 1}, {2, 1}, {-1, 1}, {0, 0}};
  for (const Case& c : factions) EXPECT_EQ(stage->SetFaction(c.asked), c.answer) << int(c.asked);
  EXPECT_EQ(stage->GetRender().m_cCurSelFaction, 0);
  EXPECT_EQ(stage->SelectRole(1, 0), nullptr) << "step 0 selects nothing";
  stage->SetStep(1, 1);
  EXPECT_EQ(stage->GetStep(), 1u);
  EXPECT_EQ(stage->GetCurFaction(), 1);
  SCreateRole* role = stage->SelectRole(2, 1);
  ASSERT_EQ(role, &stage->GetRole(1, 2 + 6)) << All();
  EXPECT_EQ(stage->GetSelectedRole(), role);
  EXPECT_EQ(stage->GetOtherGender(), 0);
  // A closed combination has no record: the previous selection stays.
  EXPECT_EQ(stage->SelectRole(3, 1), nullptr);
  EXPECT_EQ(stage->GetSelectedRole(), role);
  // Gender 2 stands for male.
  EXPECT_EQ(stage->SelectRole(4, 2), &stage->GetRole(1, 4));
  EXPECT_EQ(stage->GetOtherGender(), 1);
  // Another step keeps step, faction and selection.
  stage->SetStep(7, 0);
  EXPECT_EQ(stage->GetStep(), 1u);
  EXPECT_EQ(stage->GetCurFaction(), 1);
  EXPECT_EQ(stage->GetSelectedRole(), &stage->GetRole(1, 4));
  EXPECT_EQ(stage->SelectRole(-1, -1), nullptr);
  EXPECT_EQ(stage->GetSelectedRole(), nullptr);
  EXPECT_THROW(stage->GetOtherGender(), const char*);
}

// The scene renderer draws the stage and the chosen model only while its
// step is 0 or 1: the stage hands it each page it enters.
TEST_F(CreateCharTest, TheSceneRendererFollowsTheStagesPageSoTheModelsAreDrawn) {
  EXPECT_EQ(stage->GetRender().m_cRenderStep, CStageScriptRender::RENDER_STEP_NONE) << "not entered yet";
  Enter();
  EXPECT_EQ(stage->GetRender().m_cRenderStep, 0);
  struct Case {
    uint32_t step;
    int want;
  } cases[] = {{1, 1}, {7, 1}, {0, 0}, {1, 1}};
  for (const Case& c : cases) {
    stage->SetStep(c.step, 0);
    EXPECT_EQ(stage->GetRender().m_cRenderStep, c.want) << "step " << c.step;
  }
  client->SetStage("gs_select_char");
  Enter();
  EXPECT_EQ(stage->GetRender().m_cRenderStep, 0) << "a new visit starts on the faction page";
}

TEST_F(CreateCharTest, HairAndFaceWrapAroundTheFiveVariants) {
  Enter();
  EXPECT_EQ(stage->SetHair(1), -1) << "nothing selected";
  stage->SetStep(1, 0);
  ASSERT_NE(stage->SelectRole(0, 0), nullptr);
  struct Case {
    const char* what;
    int8_t (CGameStageCreateChar::*op)();
    int8_t from, to;
  } cases[] = {{"next hair", &CGameStageCreateChar::NextHair, 4, 0},
               {"next hair", &CGameStageCreateChar::NextHair, 1, 2},
               {"previous hair", &CGameStageCreateChar::PrevHair, 0, 4},
               {"next face", &CGameStageCreateChar::NextFace, 4, 0},
               {"previous face", &CGameStageCreateChar::PrevFace, 0, 4},
               {"previous face", &CGameStageCreateChar::PrevFace, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(c.from));
    const bool hair = std::string(c.what).find("hair") != std::string::npos;
    ASSERT_EQ(hair ? stage->SetHair(c.from) : stage->SetFace(c.from), c.from);
    EXPECT_EQ((stage->*c.op)(), c.to);
    EXPECT_EQ(hair ? stage->GetSelectedRole()->hair : stage->GetSelectedRole()->face, c.to);
  }
  EXPECT_EQ(stage->SetHair(5), -1);
  EXPECT_EQ(stage->SetFace(-1), -1);
  stage->SelectRole(-1, -1);
  EXPECT_THROW(stage->NextHair(), const char*);
}

TEST_F(CreateCharTest, APickSegmentSelectsTheModelItEntersFirstAndTheLowerSlotOnATie) {
  Enter();
  stage->SetStep(1, 0);
  SCreateRole& a = stage->GetRole(0, 1);
  SCreateRole& b = stage->GetRole(0, 4);
  ASSERT_TRUE(a.pRole && b.pRole);
  a.linked = b.linked = 1;
  a.pRole->SetPosition(0.0f, 0.0f, 0.0f);
  b.pRole->SetPosition(0.0f, 0.0f, 0.0f);
  a.pRole->UpdateMatrices();
  b.pRole->UpdateMatrices();
  auto centre = [](EV_ActorInstance* body) {
    EvVector3 c;
    EvVector3_MulMatrix43(c, body->GetHitBox().m_centre, body->GetWorldMatrix());
    return c;
  };
  const EvVector3 c = centre(a.pRole);
  const EvVector3 left(c.x - 1000.0f, c.y, c.z), right(c.x + 1000.0f, c.y, c.z);
  EXPECT_EQ(stage->PickNearest(left, right), &a) << "same place, same t: the lower slot";
  EXPECT_EQ(stage->PickNearest(right, left), &a);
  // Moved along x, b is entered first from the right and a from the left.
  b.pRole->SetPosition(300.0f, 0.0f, 0.0f);
  b.pRole->UpdateMatrices();
  EXPECT_EQ(stage->PickNearest(left, right), &a);
  EXPECT_EQ(stage->PickNearest(EvVector3(c.x + 2000.0f, c.y, c.z), EvVector3(c.x - 1000.0f, c.y, c.z)), &b);
  // An unlinked model is not in the scene and cannot be picked.
  b.linked = 0;
  EXPECT_EQ(stage->PickNearest(EvVector3(c.x + 2000.0f, c.y, c.z), EvVector3(c.x - 1000.0f, c.y, c.z)), &a);
  const EvVector3 aside(c.x, c.y + 5000.0f, c.z), aside2(c.x + 1.0f, c.y + 5000.0f, c.z);
  EXPECT_EQ(stage->PickNearest(aside, aside2), nullptr);
}

// ---- messages ---------------------------------------------------------------------------

TEST_F(CreateCharTest, TheCreateRoleRequestCarriesNameFactionPartyGenderFaceAndHair) {
  Enter();
  EXPECT_FALSE(stage->SendCreateRole("nobody")) << "nothing selected";
  stage->SetStep(1, 1);
  ASSERT_NE(stage->SelectRole(4, 1), nullptr);
  ASSERT_EQ(stage->SetHair(3), 3);
  ASSERT_EQ(stage->SetFace(2), 2);
  // "ab", then three and sixteen bytes, then the GBK bytes of four characters.
  const std::string names[] = {"ab", "abc", "abcdefghijklmnop", "你好世界"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    stage->SendCreateRole(name);  // no connection here: the bytes stay in the packet
    std::vector<uint8_t> expected = {0x50, 0x04};  // 1104
    const size_t n = name.size() + 1;
    expected.push_back(static_cast<uint8_t>(n & 0xff));
    expected.push_back(static_cast<uint8_t>(n >> 8));
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(0);
    for (uint8_t v : {1, 4, 1, 2, 3}) expected.push_back(v);  // faction, party, gender, face, hair
    ev_base::EvMemPacket* packet = GetNetPacket();
    const std::vector<uint8_t> written(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
    EXPECT_EQ(written, expected);
  }
}

TEST_F(CreateCharTest, ReplyZeroGoesToSelectionFiveStaysAndShortMessagesAnswerOne) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    bool handled;
    const char* stageAfter;
    std::vector<std::string> seen;
  } cases[] = {
      {"refused with 5", {5}, true, "gs_create_char", {"CreateRole 5"}},
      {"a high code is a signed char", {0xfa}, true, "gs_create_char", {"CreateRole -6"}},
      {"no byte", {}, false, "gs_create_char", {}},
      {"created", {0}, true, "gs_select_char", {"CreateRole 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter();
    stage->SetStep(1, 0);
    SCreateRole* chosen = stage->SelectRole(1, 1);
    ASSERT_NE(chosen, nullptr);
    Seen().clear();
    ev_base::EvMemPacket p = Bytes(c.body);
    EXPECT_EQ(stage->OnCmd(CGameStageCreateChar::MSG_CREATE_CHAR_RET, &p), c.handled);
    ASSERT_NE(client->GetCurrentStage(), nullptr);
    EXPECT_EQ(std::string(client->GetCurrentStage()->GetName()), c.stageAfter);
    EXPECT_EQ(Seen(), c.seen);
    if (std::string(c.stageAfter) == "gs_create_char") {
      EXPECT_EQ(stage->GetSelectedRole(), chosen);
    }
  }
}

TEST_F(CreateCharTest, TheCloseReasonIsPassedOnAndAShortOneAnswersOne) {
  ev_base::EvMemPacket full = Bytes({4, 0, 'b', 'y', 'e', 0});
  EXPECT_TRUE(stage->OnCmd(CGameStageCreateChar::MSG_CLOSE_REASON, &full));
  ev_base::EvMemPacket cut = Bytes({9, 0, 'b'});
  EXPECT_FALSE(stage->OnCmd(CGameStageCreateChar::MSG_CLOSE_REASON, &cut));
  const std::vector<std::string> expected = {"SystemCloseReason bye"};
  EXPECT_EQ(Seen(), expected);
}

// ---- spawned effects and turning --------------------------------------------------------

TEST_F(CreateCharTest, SpawnEventsMakeEffectsForTheRightGenderAndAnEmptyParameterIsLogged) {
  Enter();
  SCreateRole& male = stage->GetRole(0, 0);
  ASSERT_NE(male.pRole, nullptr);
  struct Case {
    const char* name;
    const char* param;
    size_t effects;  // effects on the role afterwards
    bool linked;     // the last one follows the body
  } cases[] = {
      {"spawn", "hero_run 1 2", 1, true},   // any gender, follows
      {"spawn", "hero_run 0 1", 1, true},   // female only: not for this role
      {"other", "hero_run", 1, true},       // not a spawn
      {"spawn", "hero_run 0 0", 2, false},  // male, stays where the role stood
      {"spawn", "", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " [" + c.param + "]");
    lines.clear();
    male.HandlePoseEvent(c.name, c.param);
    ASSERT_EQ(male.effects.size(), c.effects) << All();
    EXPECT_EQ(male.effects.back()->GetParent() == male.pRole, c.linked);
    EXPECT_EQ(Count("INFO PoseEvent: spawn effect param error()"), *c.param ? 0 : 1) << All();
  }
}

// A creation screen standing in slot 3 of the UI root, so the stage's
// screen-dependent work runs over the sample layout.
class ScreenProbe : public IUiGameWidget {
 public:
  bool Init() override { return true; }
  void Show() override {}
  void Hide() override {}
};
IUiGameWidget* MakeScreenProbe() { return new ScreenProbe(); }

class CreateCharScreenTest : public CreateCharTest {
 protected:
  // The UI root comes with the login-session system; the maker is put back
  // by the base fixture.
  void BeforeStart() override {
    UiMain::SetLayerMaker(UiMain::LAYER_CREATE, MakeScreenProbe);
    Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n");
  }
  // Presses the button over the widget, as the player holds it (the
  // desktop's button 2 is the one that captures and releases).
  void Press(const char* path) {
    ui::EvUiWidget* widget = nullptr;
    ASSERT_TRUE(ui::EvUiGetDesktop().FindWidget(path, &widget)) << path;
    int x = 0, y = 0;
    for (ui::EvUiWidget* w = widget; w; w = w->GetParent()) {
      x += w->GetRect().left;
      y += w->GetRect().top;
    }
    const ui::SUiRect& r = widget->GetRect();
    ui::EvUiGetDesktop().OnMouseMove(x + (r.right - r.left) / 2, y + (r.bottom - r.top) / 2);
    ui::EvUiGetDesktop().OnMouseDown(ui::UIMB_RIGHT);
    ASSERT_EQ(ui::EvUiGetDesktop().GetCaptureWidget(), widget) << path;
    widget->Release();
  }
};

TEST_F(CreateCharScreenTest, HoldingATurnButtonTurnsTheModelAndASelectionOrRightClickResetsIt) {
  ASSERT_NE(g_pUiMain, nullptr);
  ASSERT_NE(g_pUiMain->GetLayer(UiMain::LAYER_CREATE), nullptr);
  Enter();
  ui::EvUiWidget* layer = nullptr;
  ASSERT_TRUE(ui::EvUiGetDesktop().FindWidget("layCreateChar", &layer));
  layer->Show();
  layer->Release();
  stage->SetStep(1, 0);
  ASSERT_NE(stage->SelectRole(1, 0), nullptr);
  Press("layCreateChar.btTurnLeft");
  stage->Tick(500);
  EXPECT_NEAR(stage->GetTurnAngle(), -500 * 0.002f, 1e-5f);
  ui::EvUiGetDesktop().OnMouseUp(ui::UIMB_RIGHT);
  stage->Tick(500);
  EXPECT_NEAR(stage->GetTurnAngle(), -1.0f, 1e-5f) << "released: no more turning";
  Press("layCreateChar.btTurnRight");
  stage->Tick(250);
  EXPECT_NEAR(stage->GetTurnAngle(), -0.5f, 1e-5f);
  ui::EvUiGetDesktop().OnMouseUp(ui::UIMB_RIGHT);
  stage->OnRButtonDown(-1, -1);
  EXPECT_EQ(stage->GetTurnAngle(), 0.0f);
  EXPECT_NE(stage->GetSelectedRole(), nullptr) << "a right click keeps the selection";
}

}  // namespace

}  // namespace create_char_test
