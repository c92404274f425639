// The three script-switched systems: the anti-bot quiz's settings and
// question record, the corpse-dragging switch and the world-event switch;
// their scripts' directories, failures and banners.
#include "shared/gs_anti_robot/gs_anti_robot.h"
#include "shared/gs_insult/gs_insult.h"
#include "shared/gs_world_event/gs_world_event.h"

#include "base/core/ev_mem_packet.h"
#include "../gs_npc/npc_test_support.h"

namespace {

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

class SmallSystemsTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    // Each category is made here, so that the tests see their lines.
    for (ev_base::EvLog* log : {GetAntiRobotLog(), GetInsultLog(), GetWorldEventLog()}) {
      ASSERT_NE(log, nullptr);
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    }
  }
  void TearDown() override {
    robot.Exit();
    insult.Exit();
    worldEvent.Exit();
    npctest::NpcTest::TearDown();
  }
  CGSAntiRobot robot;
  CGSInsult insult;
  CGSWorldEvent worldEvent;
};

TEST_F(SmallSystemsTest, TheQuizSettingsReadZeroForMissingKeysAndTheLockIntervalFallsBackTo300) {
  struct Case {
    const char* what;
    const char* script;
    int32_t lockAsk, answerLimit, maxAsk;
  } cases[] = {
      {"all set", "LockAskInterval = 90\nAnswerTimeLimit = 45\nMaxAskCount = 2.9\n", 90, 45, 2},
      {"lock interval 0", "LockAskInterval = 0\nAnswerTimeLimit = 45\n", 300, 45, 0},
      {"no keys", "OpenFlag = 1\n", 300, 0, 0},
  };
  EXPECT_EQ(robot.m_nAnswerTimeLimit, 60) << "the built-in value before Init";
  for (const Case& c : cases) {
    Put("local/common/config/anti_robot.lua", c.script);
    ASSERT_TRUE(robot.Init(nullptr)) << c.what << All();
    EXPECT_EQ(robot.m_nLockAskInterval, c.lockAsk) << c.what;
    EXPECT_EQ(robot.m_nAnswerTimeLimit, c.answerLimit) << c.what;
    EXPECT_EQ(robot.m_nMaxAskCount, c.maxAsk) << c.what;
    robot.Exit();
  }
}

// Each failing script gives its system's own line and stops the start.
TEST_F(SmallSystemsTest, AFailingScriptStopsEachSystemWithItsLine) {
  struct Case {
    const char* file;
    std::function<bool()> init;
    const char* line;
  } cases[] = {
      {"local/common/config/anti_robot.lua", [&] { return robot.Init(nullptr); },
       "ERRO LOG_PROCESS_ERROR(bRet && \"Can not load the anti_robot.lua script\") at line "},
      {"local/common/config/insult.lua", [&] { return insult.Init(nullptr); },
       "ERRO LOG_PROCESS_ERROR(bRet && \"Can not load the insult.lua script\") at line "},
      {"local/common/config/world_event/world_event.lua", [&] { return worldEvent.Init(nullptr); },
       "ERRO LOG_PROCESS_ERROR(bRet && \"Can not load the world_event.lua script\") at line "},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_FALSE(c.init()) << c.file << " missing";
    EXPECT_TRUE(LoggedPart(c.line)) << All();
    Put(c.file, "OpenFlag = ((\n");
    lines.clear();
    EXPECT_FALSE(c.init()) << c.file << " broken";
    EXPECT_TRUE(LoggedPart(c.line)) << All();
  }
  EXPECT_TRUE(LoggedPart(" in CGSWorldEvent::Init.\n")) << All();
}

TEST_F(SmallSystemsTest, ScriptsOnlyInTheCommonDirectoryAreFoundAndTheLanguageOnesComeFirst) {
  Put("local/common/config/insult.lua", "OpenFlag = 5\n");
  Put("local/common/config/world_event/world_event.lua", "OpenFlag = 6\n");
  ASSERT_TRUE(insult.Init(nullptr)) << All();
  ASSERT_TRUE(worldEvent.Init(nullptr)) << All();
  EXPECT_EQ(insult.m_nOpenFlag, 5);
  EXPECT_EQ(worldEvent.m_nOpenFlag, 6);
  EXPECT_NE(worldEvent.m_pScript, nullptr) << "the script stays loaded";
  worldEvent.Exit();
  EXPECT_EQ(worldEvent.m_pScript, nullptr);
  Put("local/chs/config/world_event/world_event.lua", "OpenFlag = 8\n");
  ASSERT_TRUE(worldEvent.Init(nullptr)) << All();
  EXPECT_EQ(worldEvent.m_nOpenFlag, 8);
}

TEST_F(SmallSystemsTest, AScriptWithoutOpenFlagSwitchesOff) {
  EXPECT_EQ(insult.m_nOpenFlag, 1);
  EXPECT_EQ(worldEvent.m_nOpenFlag, 1);
  Put("local/common/config/insult.lua", "Other = 1\n");
  Put("local/common/config/world_event/world_event.lua", "Other = 1\n");
  ASSERT_TRUE(insult.Init(nullptr)) << All();
  ASSERT_TRUE(worldEvent.Init(nullptr)) << All();
  EXPECT_EQ(insult.m_nOpenFlag, 0) << "0, not 1";
  EXPECT_EQ(worldEvent.m_nOpenFlag, 0) << "0, not 1";
  EXPECT_EQ(GetGsWorldEvent(), &worldEvent);
}

TEST_F(SmallSystemsTest, ASecondInitWritesNoSecondBanner) {
  EvGetBase()->GetRootLog()->RemoveChild("gs_insult");
  std::vector<std::string> rootLines;
  Put("local/common/config/insult.lua", "OpenFlag = 1\n");
  lines.clear();
  ASSERT_TRUE(insult.Init(nullptr));
  ev_base::EvLog* log = GetInsultLog();
  EXPECT_FALSE(log->GetToParent());
  log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
      new evtest::LineCapture(&rootLines, evtest::LineCapture::WITH_PRIORITY)));
  insult.Exit();
  ASSERT_TRUE(insult.Init(nullptr));
  for (const std::string& l : rootLines) EXPECT_EQ(l.find("GS Insult (Build"), std::string::npos) << l;
}

TEST_F(SmallSystemsTest, TheSharedClassesCannotBeMadeByName) {
  for (const char* name : {"CGSAntiRobot", "CGSInsult", "CGSWorldEvent"}) {
    lines.clear();
    EXPECT_EQ(EvClassType::CreateInstanceByName(name), nullptr) << name;
    EXPECT_TRUE(LoggedPart(std::string("Cannot instanciate abstract class ") + name + ".")) << All();
  }
}

// A question written with the five texts, the third of length 0 when asked.
std::string Question(bool emptyThird) {
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  uint32_t id = 77;
  p.SerializeValue(id);
  const char* texts[] = {"which?", "one", "two", "three", "four"};
  for (int i = 0; i < 5; ++i) {
    if (emptyThird && i == 2) {
      uint16_t zero = 0;
      p.SerializeValue(zero);
      continue;
    }
    p.WriteString(texts[i]);
  }
  return Saved(p);
}

TEST_F(SmallSystemsTest, AQuestionReadsItsFiveTextsOrStopsAtTheOneThatFails) {
  std::string saved = Question(false);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SAntiRobotQuestion q;
  ASSERT_TRUE(q.Serialize(&in)) << All();
  EXPECT_EQ(q.id, 77u);
  EXPECT_EQ(q.texts[0], "which?");
  EXPECT_EQ(q.texts[4], "four");

  SAntiRobotQuestion old;
  for (std::string& t : old.texts) t = "old";
  saved = Question(true);
  ev_base::EvMemPacket bad(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  EXPECT_FALSE(old.Serialize(&bad));
  EXPECT_EQ(old.texts[0], "which?");
  EXPECT_EQ(old.texts[1], "one") << "the first two new texts stay";
  EXPECT_EQ(old.texts[2], "old");
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(nRetCode) at line ")) << All();
  EXPECT_TRUE(LoggedPart(" in SAntiRobotQuestion::Serialize.\n")) << All();

  for (size_t cut : {size_t(2), size_t(9)}) {
    std::string shortened = Question(false).substr(0, cut);
    ev_base::EvMemPacket s(shortened.data(), static_cast<int>(shortened.size()));
    EXPECT_FALSE(SAntiRobotQuestion().Serialize(&s)) << cut;
  }
  EXPECT_FALSE(q.Serialize(nullptr));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pPacket)")) << All();

  ev_base::EvMemPacket out(1024, 16);
  out.BeginWrite();
  ASSERT_TRUE(q.Serialize(&out));
  EXPECT_EQ(Saved(out), Question(false)) << "writing gives the same form";
}

}  // namespace
