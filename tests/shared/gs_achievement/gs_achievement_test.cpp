// Achievements: the three tables (stages by party, bad party codes and
// payouts refused, text outside brackets ignored, rows of id 0 skipped),
// progress with its completion and its one level of dependencies, reward
// claims at the edge of 100 hundredths, the network form read and written
// and hostile counts refused.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/misc/game_system.h"
#include "shared/misc/game_expression.h"

using ev_base::EvMemPacket;

namespace {

class AchieveTestSystem : public CGsAchieve {
  EV_OBJECT_DECLARE(AchieveTestSystem)

 public:
  void Update(int32_t) override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
  void OnAchieveChanged(CGameCreature*) override { ++changes; }
  int changes = 0;
};
EV_OBJECT_IMPLEMENT(AchieveTestSystem, CGsAchieve, 0, nullptr)

const char kRewards[] =
    "ID,reward\n"
    "10,junk [100;IsUser;AddExp(5)] between [[200;IsUser;xl:AddExp(7);ty:AddExp(9)]\n"
    "11,[100;GetLev > 99;AddExp(1)]\n"
    "12,[100;IsUser;szr:AddExp(1)]\n"
    "13,[50]\n";
const char kRequires[] =
    "ID,type,desc,tarid,req\n"
    "1,2,kill wolves,5,10\n"
    "2,2,see the pond,6,1\n";
const char kAchieves[] =
    "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,reqItems\n"
    "0,1,0,0,0,skipped,,,100,,,,,\n"
    "100,1,2,6,1,wolves,kill ten wolves,wolf.tga,100,bg.tga,1;99,,10;98,\n"
    "101,1,2,6,1,pond,see the pond,pond.tga,50,,2,100,11,\n"
    "102,2,2,6,1,both,do both,both.tga,100,,,100;101,12,7;8\n"
    "103,1,2,6,1,third,,third.tga,100,,,,,\n"
    "104,1,2,6,1,icons,,,100,,,100;101;103;102,,\n";

class AchieveTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    EvNowTime = 5000;
    MakeWorld();
  }
  void TearDown() override {
    if (user && system) user->SetSystemData(system->GetSystemId(), nullptr);
    delete container;
    Stop();
    CreTest::TearDown();
  }
  bool Start(const std::string& rewards, const std::string& requires = kRequires,
             const std::string& achieves = kAchieves) {
    Stop();
    // Each table opens with a row of its own before the title row.
    Put("local/achieve/reward.csv", "rewards\n" + rewards);
    Put("local/common/achieve/require.csv", "requirements\n" + requires);
    Put("local/common/achieve/achieve.csv", "achievements\n" + achieves);
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ResetGsAchieveCache();
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString("[game system]\nachieve = AchieveTestSystem\n"));
    const bool ok = m_pManager->Init(&ini);
    system = static_cast<AchieveTestSystem*>(GetGsAchieve());
    // A slot of its own whatever number the managers of earlier tests reached.
    if (system) system->SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return ok;
  }
  void Stop() {
    if (!m_pManager) return;
    m_pManager->Exit();
    CGameSystemMgr::SetCurrent(nullptr);
    delete m_pManager;
    m_pManager = nullptr;
    system = nullptr;
    ResetGsAchieveCache();
  }
  // A user with a container in the achievement slot.
  void MakeUser(uint8_t party = 0) {
    user = world->CreateUser();
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
    user->GetData().m_party = party;
    container = new CUserAchieve();
    user->SetSystemData(system->GetSystemId(), container);
  }

  CGameSystemMgr* m_pManager = nullptr;
  AchieveTestSystem* system = nullptr;
  CGameUser* user = nullptr;
  CUserAchieve* container = nullptr;
};

TEST_F(AchieveTest, TheTablesGiveStagesByPartyAndSkipWhatTheyCannotUse) {
  ASSERT_TRUE(Start(kRewards)) << All();
  const SAchieveReward* r = GetAchieveReward(10);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->stages.size(), 2u);
  EXPECT_EQ(r->stages[0].threshold, 100);
  ASSERT_EQ(r->stages[0].partyRewards.size(), 1u);
  EXPECT_EQ(r->stages[0].partyRewards[0].first, 6);
  // The second stage started after its second "[".
  EXPECT_EQ(r->stages[1].threshold, 200);
  ASSERT_EQ(r->stages[1].partyRewards.size(), 2u);
  EXPECT_EQ(r->stages[1].partyRewards[0].first, 0);
  EXPECT_EQ(r->stages[1].partyRewards[1].first, 2);
  // A stage without its condition part is skipped with a line.
  ASSERT_NE(GetAchieveReward(13), nullptr);
  EXPECT_TRUE(GetAchieveReward(13)->stages.empty());
  EXPECT_TRUE(LoggedPart("[13] achievement reward stage '50' without its condition skipped")) << All();
  EXPECT_EQ(GetAchieveInfo(0), nullptr);
  const SAchieveInfo* wolves = GetAchieveInfo(100);
  ASSERT_NE(wolves, nullptr);
  EXPECT_FLOAT_EQ(wolves->maxprog, 1.0f);
  EXPECT_FLOAT_EQ(GetAchieveInfo(101)->maxprog, 0.5f);
  EXPECT_EQ(wolves->background, "bg.tga");
  // Unknown requirement and reward ids are skipped.
  EXPECT_EQ(wolves->requirements.size(), 1u);
  EXPECT_EQ(wolves->rewards.size(), 1u);
  EXPECT_EQ(GetAchieveInfo(102)->reqItems, (std::vector<int32_t>{7, 8}));
}

TEST_F(AchieveTest, StagesNamingTheSameTextShareItsCompiledForm) {
  ASSERT_TRUE(Start(kRewards)) << All();
  const SAchieveReward* ten = GetAchieveReward(10);
  const SAchieveReward* eleven = GetAchieveReward(11);
  const SAchieveReward* twelve = GetAchieveReward(12);
  ASSERT_TRUE(ten && eleven && twelve);
  ASSERT_NE(ten->stages[0].condition, nullptr);
  EXPECT_EQ(ten->stages[0].condition, ten->stages[1].condition) << "IsUser";
  EXPECT_EQ(ten->stages[0].condition, twelve->stages[0].condition) << "IsUser";
  EXPECT_NE(ten->stages[0].condition, eleven->stages[0].condition);
  EXPECT_EQ(eleven->stages[0].partyRewards[0].second, twelve->stages[0].partyRewards[0].second) << "AddExp(1)";
  EXPECT_NE(ten->stages[0].partyRewards[0].second, twelve->stages[0].partyRewards[0].second);
  // The achievement's copy of a reward names the same compiled forms.
  EXPECT_EQ(GetAchieveInfo(102)->rewards.at(12).stages[0].condition, twelve->stages[0].condition);
}

TEST_F(AchieveTest, ASecondLoadGivesTheNewTablesAndKeepsTheRowsThatStay) {
  ASSERT_TRUE(Start(kRewards)) << All();
  const SAchieveInfo* wolves = GetAchieveInfo(100);
  const SAchieveReward* ten = GetAchieveReward(10);
  const SAchieveRequire* one = GetAchieveRequire(1);
  ASSERT_TRUE(wolves && ten && one && GetAchieveInfo(101) && GetAchieveReward(11) && GetAchieveRequire(2));
  ASSERT_TRUE(Start("ID,reward\n10,[300;IsUser;AddExp(2)]\n", "ID,type,desc,tarid,req\n1,2,kill bears,5,3\n",
                    "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,"
                    "reqItems\n100,1,2,6,1,bears,,bear.tga,100,,1,,10,\n"))
      << All();
  // Only the rows of the new files, as a first load of them would give.
  EXPECT_EQ(GetAchieveInfos().size(), 1u);
  EXPECT_EQ(GetAchieveInfo(101), nullptr);
  EXPECT_EQ(GetAchieveReward(11), nullptr);
  EXPECT_EQ(GetAchieveRequire(2), nullptr);
  // A row that stays is the same row, read anew.
  EXPECT_EQ(GetAchieveInfo(100), wolves);
  EXPECT_EQ(wolves->name, "bears");
  EXPECT_EQ(GetAchieveReward(10), ten);
  ASSERT_EQ(ten->stages.size(), 1u);
  EXPECT_EQ(ten->stages[0].threshold, 300);
  EXPECT_EQ(GetAchieveRequire(1), one);
  EXPECT_EQ(one->req, 3);
  EXPECT_EQ(wolves->requirements.at(1).desc, "kill bears");
  // Tables a load stops before come back empty, as on a first load.
  ASSERT_TRUE(Start("ID,reward\n10,[100;IsUser;AddExp(5)]\n", "no title row\n")) << All();
  EXPECT_NE(GetAchieveReward(10), nullptr);
  EXPECT_EQ(GetAchieveRequire(1), nullptr);
  EXPECT_TRUE(GetAchieveInfos().empty());
}

TEST_F(AchieveTest, BadPartyCodesAndPayoutsThatDoNotCompileFailTheStart) {
  for (const char* code : {"XL", "x", "abc"}) {
    SCOPED_TRACE(code);
    lines.clear();
    EXPECT_FALSE(Start(std::string("ID,reward\n20,[100;IsUser;") + code + ":AddExp(1)]\n"));
    EXPECT_TRUE(Logged("ERRO [20] achievement partyReward error\n")) << All();
  }
  lines.clear();
  EXPECT_FALSE(Start("ID,reward\n21,[100;IsUser;AddExp((]\n"));
  EXPECT_TRUE(Logged("ERRO Failed to analyse the expr. reward id:21, expr:AddExp((\n")) << All();
}

TEST_F(AchieveTest, ProgressCompletesAtItsMaximumAndCountsOneLevelOfDependencies) {
  ASSERT_TRUE(Start(kRewards)) << All();
  MakeUser();
  EXPECT_FALSE(container->Add(100, 1.5f));
  EXPECT_EQ(container->Find(100), nullptr);
  EXPECT_TRUE(container->Add(100, 0.5f));
  EXPECT_TRUE(container->Add(100, 0.5f));
  const SUserAchieve* wolves = container->Find(100);
  ASSERT_NE(wolves, nullptr);
  EXPECT_EQ(wolves->progress, 1.0f);
  EXPECT_EQ(wolves->time, 5000);
  EXPECT_FALSE(container->Add(100, 0.5f));
  EXPECT_FALSE(container->CanAdd(100, 0.1f));
  EXPECT_TRUE(container->CanAdd(100, 0.1f) == false);
  // Unknown ids: true and nothing made.
  EXPECT_TRUE(container->Add(555, 0.2f));
  EXPECT_EQ(container->Find(555), nullptr);
  // A first increment above maxprog starts at maxprog.
  EXPECT_TRUE(container->Add(101, 0.8f));
  EXPECT_FLOAT_EQ(container->Find(101)->progress, 0.5f);
  // 102 depends on 100 and 101: their own progress counts, theirs do not.
  EXPECT_TRUE(container->Add(102, 0.0f));
  EXPECT_FLOAT_EQ(container->Find(102)->GetProgress(container), 1.5f);
  EXPECT_FLOAT_EQ(container->Find(101)->GetProgress(container), 1.5f);
  EXPECT_EQ(container->Find(102)->GetProgress(nullptr), 0.0f);
  // Through the system, in percent.
  const int before = system->changes;
  EXPECT_TRUE(system->AddAchievement(user, 103, 40));
  EXPECT_FLOAT_EQ(container->Find(103)->progress, 0.4f);
  EXPECT_EQ(system->changes, before + 1);
  EXPECT_TRUE(system->CanAddAchievement(user, 103, 10));
  CGameCreature* stranger = NewCreature(50, 50);
  EXPECT_FALSE(system->AddAchievement(stranger, 103, 10));
  EXPECT_FALSE(system->CanAddAchievement(stranger, 103, 10));
}

TEST_F(AchieveTest, StagesAreClaimedFromTheTruncatedHundredthsOnce) {
  ASSERT_TRUE(Start(kRewards)) << All();
  MakeUser(0);
  container->FindOrAdd(100) = SUserAchieve::FromInfo(100, 0.9996f, GetAchieveInfo(100));
  SUserAchieve* e = container->Find(100);
  EXPECT_TRUE(e->CanGetReward(user, 10, 100, false));
  EXPECT_TRUE(e->CanGetReward(user, 10, 100, true)) << All();
  e->progress = 0.9994f;
  EXPECT_FALSE(e->CanGetReward(user, 10, 100, false));
  e->progress = 0.9996f;
  EXPECT_FALSE(e->CanGetReward(user, 10, 150, false));  // no such stage
  EXPECT_FALSE(e->CanGetReward(user, 99, 100, false));  // no such reward
  EXPECT_TRUE(e->GetReward(user, 10, 100));
  EXPECT_EQ(e->rewards[10].stages[0].done, 1);
  EXPECT_EQ(e->rewards[10].stages[0].time, 5000);
  EXPECT_FALSE(e->CanGetReward(user, 10, 100, false));
  EXPECT_FALSE(e->GetReward(user, 10, 100));
  // A stage whose party rewards match no party: reported paid, left open.
  container->FindOrAdd(102) = SUserAchieve::FromInfo(102, 1.0f, GetAchieveInfo(102));
  SUserAchieve* both = container->Find(102);
  EXPECT_TRUE(both->GetReward(user, 12, 100));
  EXPECT_EQ(both->rewards[12].stages[0].done, 0);
  // A condition that fails keeps the refusal text.
  container->FindOrAdd(101) = SUserAchieve::FromInfo(101, 1.0f, GetAchieveInfo(101));
  SUserAchieve* pond = container->Find(101);
  EXPECT_FALSE(pond->GetReward(user, 11, 100));
  EXPECT_FALSE(pond->CanGetReward(user, 11, 100, true));
}

TEST_F(AchieveTest, AProgressFromTheNetworkBeyondAnyNumberClaimsSafely) {
  ASSERT_TRUE(Start(kRewards)) << All();
  MakeUser(0);
  const struct {
    float progress;
    bool reached;
  } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), false}, {1e10f, true}, {std::numeric_limits<float>::infinity(), true},
      {-1e10f, false}, {-std::numeric_limits<float>::infinity(), false}, {2.5f, true}, {0.5f, false},
  };
  for (const auto& c : cases) {
    CUserAchieve sent;
    ASSERT_TRUE(sent.Add(100, 0.25f));
    sent.Find(100)->progress = c.progress;
    EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
    out.BeginWrite();
    ASSERT_TRUE(sent.WriteUpdate(out, true));
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(reinterpret_cast<const char*>(out.GetByteBuffer()), out.GetBytePosition(), nullptr, 0);
    in.BeginRead();
    ASSERT_TRUE(container->ReadUpdate(in)) << c.progress;
    SUserAchieve* e = container->Find(100);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CanGetReward(user, 10, 100, false), c.reached) << c.progress;
    EXPECT_EQ(e->CanGetReward(user, 10, 200, false), c.reached) << c.progress;
  }
}

TEST_F(AchieveTest, TheNetworkFormRoundTripsAndHostileCountsAreRefused) {
  ASSERT_TRUE(Start(kRewards)) << All();
  CUserAchieve sent;
  ASSERT_TRUE(sent.Add(100, 0.25f));
  ASSERT_TRUE(sent.Add(102, 0.5f));
  sent.Find(100)->requirements[1].count = 7;
  sent.Find(100)->rewards[10].stages[1].done = 1;
  sent.Find(100)->rewards[10].stages[1].time = 77;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  ASSERT_TRUE(sent.WriteUpdate(out, false));
  EXPECT_EQ(sent.Find(100)->changed, 0);
  const std::string bytes(reinterpret_cast<const char*>(out.GetByteBuffer()), out.GetBytePosition());
  CUserAchieve got;
  got.FindOrAdd(103).progress = 0.3f;  // not in the packet: stays
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  in.BeginRead();
  ASSERT_TRUE(got.ReadUpdate(in));
  ASSERT_NE(got.Find(100), nullptr);
  EXPECT_FLOAT_EQ(got.Find(100)->progress, 0.25f);
  EXPECT_EQ(got.Find(100)->requirements[1].count, 7);
  EXPECT_EQ(got.Find(100)->requirements[1].req, 10);
  EXPECT_EQ(got.Find(100)->rewards[10].stages[1].done, 1);
  EXPECT_EQ(got.Find(100)->rewards[10].stages[1].time, 77);
  EXPECT_EQ(got.Find(100)->info, GetAchieveInfo(100));
  EXPECT_FLOAT_EQ(got.Find(103)->progress, 0.3f);
  // Hostile counts: of entries, requirements, rewards and stages.
  auto Refused = [](const std::string& b) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.LoadRaw(b.data(), static_cast<int>(b.size()), nullptr, 0);
    p.BeginRead();
    CUserAchieve c;
    return !c.ReadUpdate(p);
  };
  using cretest::Bytes;
  EXPECT_TRUE(Refused(Bytes().u32(0x80000000u).str()));
  EXPECT_TRUE(Refused(Bytes().u32(2).u32(100).f32(0).u32(0).u32(0).u32(0).str()));
  EXPECT_TRUE(Refused(Bytes().u32(1).u32(100).f32(0).u32(0).u32(0x7FFFFFFF).u32(0).str()));
  EXPECT_TRUE(Refused(Bytes().u32(1).u32(100).f32(0).u32(0).u32(0).u32(0x7FFFFFFF).str()));
  EXPECT_TRUE(Refused(Bytes().u32(1).u32(100).f32(0).u32(0).u32(0).u32(1).u32(10).u32(0x7FFFFFFF).str()));
  // A reward the tables lack cannot be skipped: refused.
  EXPECT_TRUE(Refused(Bytes().u32(1).u32(100).f32(0).u32(0).u32(0).u32(1).u32(98).u32(0).str()));
  EXPECT_FALSE(Refused(Bytes().u32(1).u32(100).f32(0).u32(0).u32(0).u32(0).str()));
}

TEST_F(AchieveTest, DependIconsComeTwoToALine) {
  ASSERT_TRUE(Start(kRewards)) << All();
  CUserAchieve c;
  for (int32_t id : {100, 101, 103, 102, 104}) c.FindOrAdd(id) = SUserAchieve::FromInfo(id, 0, GetAchieveInfo(id));
  std::string text;
  c.Find(104)->BuildDependIcons(text, &c, 1);
  // 100, 101 and 103 are of type 1 with a flag; 102 is of type 2.
  const std::string icon = "<Item type=\"IMAGE\" strParam=\"";
  size_t lines = 0, icons = 0;
  for (size_t p = text.find("<Line><Items>"); p != std::string::npos; p = text.find("<Line><Items>", p + 1)) ++lines;
  for (size_t p = text.find(icon); p != std::string::npos; p = text.find(icon, p + 1)) ++icons;
  EXPECT_EQ(lines, 2u) << text;
  EXPECT_EQ(icons, 3u) << text;
  EXPECT_NE(text.find("<Image File=\"third.tga\"/></Item></Items></Line>"), std::string::npos) << text;
  std::string none;
  c.Find(104)->BuildDependIcons(none, nullptr, 1);
  EXPECT_TRUE(none.empty());
}

TEST_F(AchieveTest, WithoutTheSystemNothingIsAddedByExpression) {
  EXPECT_EQ(GetGsAchieve(), nullptr);
}

// The expressions give the achievement a percent of self's progress: exactly
// two arguments, self a user.
TEST_F(AchieveTest, TheAchievementExpressionsAddAPercentToSelfsProgress) {
  ASSERT_TRUE(Start(kRewards)) << All();
  MakeUser();
  CGameCreature* stranger = NewCreature(50, 50);
  CGameExpression* host = GetGameExpression();
  auto eval = [host](const char* text, CGameCreature* self, int32_t* value) {
    ev_base::ev_expr::EvExprInst* e = host->Compile(text);
    if (!e) return false;
    SExprContent ctx;
    ctx.self = self;
    ExprValue* v = host->Execute(e, &ctx, 0, true);
    if (v && value) *value = v->m_i;
    host->FreeExpr(e);
    return v != nullptr;
  };
  const struct {
    const char* text;
    bool self;  // the user, else a creature that is none
    bool ok;
    int32_t value;     // for the "Can" form
    float progress;    // of 103 afterwards
  } cases[] = {
      {"CanAddAchievement(103, 40)", true, true, 1, -1},
      {"AddAchievement(103, 40)", true, true, 0, 0.4f},
      {"AddAchievement(103, 20)", true, true, 0, 0.6f},
      {"CanAddAchievement(103)", true, true, 0, 0.6f},
      {"AddAchievement(103)", true, false, 0, 0.6f},
      {"AddAchievement(103, 20, 1)", true, false, 0, 0.6f},
      {"AddAchievement(103, 20)", false, false, 0, 0.6f},
      {"CanAddAchievement(103, 20)", false, false, 0, 0.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = -7;
    EXPECT_EQ(eval(c.text, c.self ? static_cast<CGameCreature*>(user) : stranger, &value), c.ok);
    if (c.ok && std::string(c.text).rfind("Can", 0) == 0) {
      EXPECT_EQ(value, c.value);
    }
    if (c.progress >= 0) {
      ASSERT_NE(container->Find(103), nullptr);
      EXPECT_FLOAT_EQ(container->Find(103)->progress, c.progress);
    } else {
      EXPECT_EQ(container->Find(103), nullptr) << "asking adds nothing";
    }
  }
}

}  // namespace
