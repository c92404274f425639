// The murder-contract system's shared half: murder.lua and its read rules,
// the contract list with its two local events, the look-ups, and the
// record's network and stored forms.
#include "shared/gs_murder/gs_murder.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "../gs_creature/cre_test_support.h"
#include "../gs_npc/npc_test_support.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "murder_for_test.h"
#include "shared/gs_murder/murder_events.h"

namespace {

const char kScript[] =
    "Murder_Enable = false\nMurder_BeMurderedCountPerDay = 5\nMurder_ApplyMinLevel = 15\n"
    "Murder_BeMurderedMinLevel = 25\nMurder_RewardMaxMoney = 3000000000\nMurder_RewardMinMoney = 500\n";

class MurderTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    GetMurderSettings() = SMurderSettings();
  }
  void TearDown() override {
    murder.Exit();
    GetMurderSettings() = SMurderSettings();
    npctest::NpcTest::TearDown();
  }
  CMurderForTest murder;
};

TEST_F(MurderTest, TheSettingsKeepTheirValuesUntilInitReadsTheScript) {
  const SMurderSettings& s = GetMurderSettings();
  EXPECT_TRUE(s.enable);
  EXPECT_EQ(s.beMurderedCountPerDay, 3);
  EXPECT_EQ(s.applyMinLevel, 10);
  EXPECT_EQ(s.beMurderedMinLevel, 20);
  EXPECT_EQ(s.rewardMaxMoney, 10000000u);
  EXPECT_EQ(s.rewardMinMoney, 10000u);
  Put("local/chs/config/murder.lua", kScript);
  ASSERT_TRUE(murder.Init(nullptr)) << All();
  EXPECT_FALSE(s.enable);
  EXPECT_EQ(s.beMurderedCountPerDay, 5);
  EXPECT_EQ(s.applyMinLevel, 15);
  EXPECT_EQ(s.beMurderedMinLevel, 25);
  EXPECT_EQ(s.rewardMaxMoney, 3000000000u) << "read as unsigned";
  EXPECT_EQ(s.rewardMinMoney, 500u);
}

TEST_F(MurderTest, MissingOrWronglyTypedSettingsReadZero) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"no reward maximum", "Murder_Enable = true\nMurder_RewardMinMoney = 7\n"},
      {"a text maximum", "Murder_Enable = true\nMurder_RewardMaxMoney = 'lots'\nMurder_RewardMinMoney = 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GetMurderSettings() = SMurderSettings();
    Put("local/chs/config/murder.lua", c.script);
    ASSERT_TRUE(murder.Init(nullptr)) << All();
    EXPECT_EQ(GetMurderSettings().rewardMaxMoney, 0u);
    EXPECT_EQ(GetMurderSettings().rewardMinMoney, 7u) << "the read still ran";
    EXPECT_EQ(GetMurderSettings().applyMinLevel, 0);
    EXPECT_TRUE(GetMurderSettings().enable);
    murder.Exit();
  }
}

TEST_F(MurderTest, TheLanguageDirectoryComesFirstElseTheCommonOne) {
  Put("local/common/config/murder.lua", "Murder_ApplyMinLevel = 33\n");
  ASSERT_TRUE(murder.Init(nullptr)) << All();
  EXPECT_EQ(GetMurderSettings().applyMinLevel, 33) << "only in the common directory";
  murder.Exit();
  Put("local/chs/config/murder.lua", "Murder_ApplyMinLevel = 44\n");
  ASSERT_TRUE(murder.Init(nullptr)) << All();
  EXPECT_EQ(GetMurderSettings().applyMinLevel, 44);
}

TEST_F(MurderTest, ABrokenOrMissingScriptStopsTheStartWithItsLine) {
  for (const char* body : {"Murder_Enable = = 1\n", "error('no')\n", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(body ? body : "missing");
    if (body) Put("local/common/config/murder.lua", body);
    else std::filesystem::remove("local/common/config/murder.lua");
    lines.clear();
    EXPECT_FALSE(murder.Init(nullptr));
    EXPECT_TRUE(LoggedPart("[CGsMurder::Init] Load ")) << All();
    EXPECT_TRUE(LoggedPart("config/murder.lua ERROR!")) << All();
    murder.Exit();
  }
}

TEST_F(MurderTest, TheRegistryRefusesTheSharedClassAndTheLookUpAsserts) {
  lines.clear();
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsMurder"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGsMurder.")) << All();
  ResetGsMurderCache();
  EXPECT_EQ(FindGsMurder(), nullptr);
  std::string thrown;
  try {
    GetGsMurder();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("pGsMurder"), std::string::npos) << thrown;

  Put("local/common/config/murder.lua", "Murder_Enable = true\n");
  ASSERT_TRUE(StartSystems("murder = \"CMurderForTest\"\n")) << All();
  ResetGsMurderCache();
  EXPECT_NE(GetGsMurder(), nullptr);
  EXPECT_EQ(GetGsMurder(), FindGsMurder()) << "cached";
  StopSystems();
  ResetGsMurderCache();
}

TEST_F(MurderTest, ContractsComeAndGoWithTheirEvents) {
  cretest::CEventRecorder heard;
  heard.Listen<&g_evMurderBegin>();
  heard.Listen<&g_evMurderEnd>();
  SMurderInfo* a = NewMurder(10, 1, 100);
  SMurderInfo* b = NewMurder(11, 2, 100);
  SMurderInfo* c = NewMurder(12, 1, 200);
  for (SMurderInfo* m : {a, b, c}) EXPECT_TRUE(murder.AddMurder(m));
  ASSERT_EQ(heard.Fired("murder_begin"), 3);
  EXPECT_EQ(heard.Last("murder_begin")[0], reinterpret_cast<uintptr_t>(c));
  EXPECT_EQ(murder.FindMurder(11), b);
  EXPECT_EQ(murder.FindMurder(99), nullptr);

  EXPECT_FALSE(murder.RemoveMurder(99));
  EXPECT_EQ(heard.Fired("murder_end"), 0) << "an unknown id raises nothing";
  EXPECT_EQ(murder.GetMurders().size(), 3u);

  EXPECT_TRUE(murder.RemoveMurder(11));
  ASSERT_EQ(heard.Fired("murder_end"), 1);
  EXPECT_EQ(heard.Last("murder_end")[0], reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(murder.FindMurder(11), nullptr);
  EXPECT_EQ(b->targetName, "t") << "unlinked, not deleted";
  delete b;
}

TEST_F(MurderTest, TheLookUpsAppendInListOrder) {
  murder.AddMurder(NewMurder(1, 7, 100));
  murder.AddMurder(NewMurder(2, 8, 200));
  murder.AddMurder(NewMurder(3, 7, 100));
  struct Case {
    const char* what;
    bool byTarget;
    int64_t key;
    size_t before;  // entries already in the list
    bool answer;
    std::vector<int64_t> ids;
  } cases[] = {
      {"two on one target", true, 100, 0, true, {1, 3}},
      {"none on the target", true, 300, 0, false, {}},
      {"none, but the list held one", true, 300, 1, true, {0}},
      {"one target appended", true, 200, 1, true, {0, 2}},
      {"two of one applicant", false, 7, 0, true, {1, 3}},
      {"no such applicant", false, 9, 0, false, {}},
  };
  SMurderInfo held;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SMurderInfo*> out(c.before, &held);
    const bool answer = c.byTarget ? murder.GetMurdersByTarget(c.key, out) : murder.GetMurdersByApplicant(c.key, out);
    EXPECT_EQ(answer, c.answer);
    std::vector<int64_t> ids;
    for (SMurderInfo* m : out) ids.push_back(m->id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(MurderTest, TheNetworkFormCarriesSixFieldsAndRefusesACutRecord) {
  SMurderInfo sent;
  sent.id = 0x1122334455667788LL;
  sent.applyId = 9;
  sent.applyName = "Ann";
  sent.targetName = "Bob";
  sent.rewardMoney = 50000;
  sent.rewardPoint = 12;
  sent.state = 3;
  ev_base::EvMemPacket out(4096, 0);
  out.BeginWrite();
  ASSERT_TRUE(sent.Serialize(out));
  const int size = out.GetBytePosition();
  // 8 + (2 + 4) + (2 + 4) + 4 + 4 + 1
  EXPECT_EQ(size, 29);
  const uint8_t* bytes = static_cast<const uint8_t*>(out.GetByteBuffer());
  EXPECT_EQ(bytes[0], 0x88) << "little-endian id";
  EXPECT_EQ(bytes[size - 1], 3);

  ev_base::EvMemPacket in(4096, 0);
  in.LoadRaw(out.GetByteBuffer(), size, nullptr, 0);
  SMurderInfo got;
  ASSERT_TRUE(got.Serialize(in));
  EXPECT_EQ(got.id, sent.id);
  EXPECT_EQ(got.applyName, "Ann");
  EXPECT_EQ(got.targetName, "Bob");
  EXPECT_EQ(got.rewardMoney, 50000u);
  EXPECT_EQ(got.rewardPoint, 12u);
  EXPECT_EQ(got.state, 3);
  EXPECT_EQ(got.applyId, 0) << "not on the wire";

  for (int cut : {0, 7, 12, size - 1}) {
    ev_base::EvMemPacket part(4096, 0);
    part.LoadRaw(out.GetByteBuffer(), cut, nullptr, 0);
    SMurderInfo broken;
    EXPECT_FALSE(broken.Serialize(part)) << cut;
  }
}

TEST_F(MurderTest, TheStoredRecordRoundTripsAndWidensItsKeys) {
  SMurderInfo saved;
  saved.id = 5000000000LL;
  saved.applyId = 2;
  saved.applyName = "Ann";
  saved.targetId = 3;
  saved.targetName = "Bob";
  saved.killerId = 4;
  saved.killerName = "Cid";
  saved.beginTime = 100;
  saved.endTime = 200;
  saved.rewardMoney = 300;
  saved.rewardPoint = 400;
  saved.state = 9;
  ev_base::EvDict dict;
  EXPECT_FALSE(saved.Save(nullptr));
  ASSERT_TRUE(saved.Save(&dict));
  EXPECT_EQ(dict.Get("deleted").m_iType, ev_base::EVDICT_BOOL);
  EXPECT_EQ(dict.Get("dbid").m_iType, ev_base::EVDICT_INT64);
  SMurderInfo back;
  ASSERT_TRUE(back.Load(&dict));
  EXPECT_EQ(back.id, saved.id);
  EXPECT_EQ(back.applyName, "Ann");
  EXPECT_EQ(back.targetId, 3);
  EXPECT_EQ(back.killerName, "Cid");
  EXPECT_EQ(back.endTime, 200u);
  EXPECT_EQ(back.rewardPoint, 400u);
  EXPECT_EQ(back.state, 0) << "the state is never stored";
  EXPECT_FALSE(back.Load(nullptr));

  // A 32-bit id is sign-extended, a float one cut, a text one reads 0.
  ev_base::EvDict other;
  ev_base::EvDictValue* v = other.GetOrAdd("dbid");
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = -5;
  v = other.GetOrAdd("applyid");
  v->m_iType = ev_base::EVDICT_FLOAT;
  v->m_data.f = 7.9f;
  other.GetOrAdd("targetid")->AllocString("12");
  SMurderInfo widened;
  ASSERT_TRUE(widened.Load(&other));
  EXPECT_EQ(widened.id, -5);
  EXPECT_EQ(widened.applyId, 7);
  EXPECT_EQ(widened.targetId, 0);
  EXPECT_EQ(widened.applyName, "");
}

TEST_F(MurderTest, AStoredFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float stored;
    int64_t id;
    uint32_t endTime;
  } cases[] = {{7.9f, 7, 7u}, {1e30f, 0, 0u}, {-3.19e38f, 0, 0u}, {nan, 0, 0u}, {-inf, 0, 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict dict;
    for (const char* key : {"applyid", "endtime"}) {
      ev_base::EvDictValue* v = dict.GetOrAdd(key);
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SMurderInfo back;
    ASSERT_TRUE(back.Load(&dict));
    EXPECT_EQ(back.applyId, c.id);
    EXPECT_EQ(back.endTime, c.endTime);
  }
}

}  // namespace
