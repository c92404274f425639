// The shared instance system: the row reader with its points, windows and
// lists, the ordered entry check with its refusal texts, the daily entry
// counting, the instance scripts with the class "SEctypeInfo", the events
// and the sample table.
#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_time.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_ini.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_ectype/ectype_events.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"

using namespace cretest;
using namespace ectypetest;

namespace {

const char kMessages[] =
    "msg_ectype_notopen,closed now\n"
    "msg_enter_toomaney,only %d a day\n"
    "msg_reqpk_error,too red\n"
    "msg_raid_error1,raid only\n"
    "msg_reqlev_error,%s wants level %d\n"
    "msg_reqitem_error,%s wants %s\n";

uint32_t LocalSeconds(int year, int month, int day, int hour, int minute) {
  return EvTime::FromLocal(year, month, day, hour, minute, 0).GetSeconds();
}

class EctypeTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    // Windows and days are local time: fix the zone so the cases mean the same everywhere.
    m_oldTz = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "UTC", 1);
    tzset();
    LoadAll();
    MakeWorld();
    Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
    Put("local/chs/language/message.csv", std::string("STRID,LAN\n") + kMessages);
    for (const char* name : {"message_script.csv", "message_table.csv", "message_xml.csv", "message_ui.csv"})
      Put(std::string("local/chs/language/") + name, "STRID,LAN\n");
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    m_pRegMgr = new CGameScriptRegMgr();
    m_pRegMgr->Init();
    SetGameScriptRegMgr(m_pRegMgr);
    EvNowTime = LocalSeconds(2026, 3, 5, 12, 0);
  }
  void TearDown() override {
    Stop();
    SetGameScriptRegMgr(nullptr);
    delete m_pRegMgr;
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    CreTest::TearDown();
    setenv("TZ", m_oldTz.c_str(), 1);
    tzset();
  }
  // A manager with the "ectype" system on the header and these rows.
  bool Start(const std::string& rows) { return StartWith(kEctypeHeader, rows); }
  // The same on a header of the test's own.
  bool StartWith(const std::string& header, const std::string& rows) {
    Stop();
    const std::string dir = GetCommonDir() + "ectype";
    std::filesystem::create_directories(dir);
    Put(dir + "/ectype.csv", header + rows);
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString("[game system]\nectype = EctypeTestSystem\n"));
    return m_pManager->Init(&ini);
  }
  void Stop() {
    if (!m_pManager) return;
    m_pManager->Exit();
    CGameSystemMgr::SetCurrent(nullptr);
    delete m_pManager;
    m_pManager = nullptr;
    ResetGsEctypeCache();
  }
  CGameUser* NewUser(int level = 50) {
    CGameUser* u = world->CreateUser();
    u->GetData().m_name = "hero";
    u->m_dbid = 4242;
    u->GetData().SetLevel(level);
    u->OnEnterWorld();
    u->EnterScene(scene, 100, 100, 0);
    return u;
  }

  CGameSystemMgr* m_pManager = nullptr;
  CGameScriptRegMgr* m_pRegMgr = nullptr;
  std::string m_oldTz;
};

// ---- rows ----

TEST_F(EctypeTest, RowsReadTheirPointsTimesListsAndEvents) {
  struct Case {
    const char* what;
    const char* born;
    const char* exit;
    const char* rest;  // ReqLev ... ScriptFile
    bool loads;
    SEctypePoint born0, born1;
    int32_t limit;
    uint32_t events;
    int32_t items[5];
  } cases[] = {
      {"two points", "10,20,0;30,40,50", "1,1,0", ",,,,,,,,,", true, {200, 400, 0}, {600, 800, 1000}, 0, 0, {}},
      {"three values copy the first", "10,20,0", "1,1,0", ",,,,,,,,,", true, {200, 400, 0}, {200, 400, 0}, 0, 0, {}},
      {"five values copy the first", "10,20,0;30,40", "1,1,0", ",,,,,,,,,", true, {200, 400, 0}, {200, 400, 0}, 0, 0,
       {}},
      {"two values fail", "10,20", "1,1,0", ",,,,,,,,,", false, {}, {}, 0, 0, {}},
      {"a bad exit point fails", "1,1,0", "x", ",,,,,,,,,", false, {}, {}, 0, 0, {}},
      {"minutes become seconds", "1,1,0", "1,1,0", ",,,,,,,30,,", true, {20, 20, 0}, {20, 20, 0}, 1800, 0, {}},
      {"known event names", "1,1,0", "1,1,0", ",,,,,,,,OnTimer;OnEnterBattle;Foo,", true, {20, 20, 0}, {20, 20, 0}, 0,
       0x5, {}},
      {"every event name", "1,1,0", "1,1,0", ",,,,,,,,;OnLeaveBattle;;OnLaunchSelfScript;,", true, {20, 20, 0},
       {20, 20, 0}, 0, 0xA, {}},
      {"items as given", "1,1,0", "1,1,0", ",,,\"5,6\",,,,,,", true, {20, 20, 0}, {20, 20, 0}, 0, 0, {5, 6, 0, 0, 0}},
      // A cell far past any map saturates instead of wrapping around.
      {"huge cells saturate", "99999999999,-99999999999,0", "1,1,0", ",,,,,,,,,", true,
       {2147483647, -2147483647 - 1, 0}, {2147483647, -2147483647 - 1, 0}, 0, 0, {}},
      // Runs of eight, nine and ten digits, blanks, signs and a stray letter
      // read as scanf reads them: a blank before a separator ends the list.
      {"long digit runs", "12345678,123456789,1234567890", "1,1,0", ",,,,,,,,,", true,
       {246913560, 2147483647, 2147483647}, {246913560, 2147483647, 2147483647}, 0, 0, {}},
      {"blanks and signs", " 1, -2,+3;00004,5 ,6", "1,1,0", ",,,,,,,,,", true, {20, -40, 60}, {20, -40, 60}, 0, 0,
       {}},
      {"a letter ends the list", "1,2,3x;4,5,6", "1,1,0", ",,,,,,,,,", true, {20, 40, 60}, {20, 40, 60}, 0, 0, {}},
      {"a separator out of place", "1;2,3", "1,1,0", ",,,,,,,,,", false, {}, {}, 0, 0, {}},
      {"items past eight digits", "1,1,0", "1,1,0", ",,,\"123456789,7 ,-8\",,,,,,", true, {20, 20, 0}, {20, 20, 0}, 0,
       0, {123456789, 7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string row = std::string("1,7,seven,1,1,,2,\"") + c.born + "\",\"" + c.exit + "\"," + c.rest + "\n";
    ASSERT_EQ(Start(row), c.loads) << c.what << All();
    if (!c.loads) {
      EXPECT_TRUE(Logged("ERRO 初始化 [ECTYPE] 表格出错\n")) << c.what << All();
      continue;
    }
    SEctypeInfo* info = GetEctypeInfo(7);
    ASSERT_NE(info, nullptr) << c.what;
    const SEctypePoint* got[2] = {&info->m_bornPos[0], &info->m_bornPos[1]};
    const SEctypePoint* want[2] = {&c.born0, &c.born1};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(got[i]->x, want[i]->x) << c.what;
      EXPECT_EQ(got[i]->y, want[i]->y) << c.what;
      EXPECT_EQ(got[i]->z, want[i]->z) << c.what;
    }
    EXPECT_EQ(info->m_limit, c.limit) << c.what;
    EXPECT_EQ(info->m_eventBits, c.events) << c.what;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(info->m_reqItems[i], c.items[i]) << c.what;
  }
  EXPECT_TRUE(Logged("ERRO CGameResTableEctype: parse 出生点 error.\n")) << All();
  EXPECT_TRUE(Logged("ERRO CGameResTableEctype: parse 退出点 error.\n")) << All();
}

TEST_F(EctypeTest, LookupsWalkTheReadOrderAndNeverAssert) {
  EXPECT_EQ(GetEctypeInfo(7), nullptr) << "before Init";
  EXPECT_EQ(GetEctypeInfoByName("e7"), nullptr);
  ASSERT_TRUE(Start(EctypeRow(2, 7, 1) + EctypeRow(1, 7, 3) + EctypeRow(3, 8, 1))) << All();
  ASSERT_NE(GetEctypeInfo(7), nullptr);
  EXPECT_EQ(GetEctypeInfo(7)->m_type, 1) << "the first row read, not the lowest ID";
  EXPECT_EQ(GetEctypeInfoByName("e8"), GetEctypeInfo(8));
  EXPECT_EQ(GetEctypeInfoByName("e"), nullptr) << "exact, not a prefix";
  EXPECT_EQ(GetEctypeInfo(9), nullptr);
  EXPECT_EQ(GetGsEctype(), m_pManager->FindByName("ectype"));
  Stop();
  EXPECT_EQ(GetEctypeInfo(7), nullptr) << "after Exit";
  EXPECT_ANY_THROW(GetGsEctype());
}

TEST_F(EctypeTest, CreatingTheSharedClassByNameGivesNothing) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsEctype"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGsEctype.")) << All();
}

// ---- opening hours ----

TEST_F(EctypeTest, OpenPeriodsIncludeBothEndsOnTheLocalClock) {
  struct Case {
    const char* period;
    int open;
    int hour, minute;
    bool isOpen;
  } cases[] = {
      {"08:00-22:30", 1, 7, 59, false}, {"08:00-22:30", 1, 8, 0, true},  {"08:00-22:30", 1, 22, 30, true},
      {"08:00-22:30", 1, 22, 31, false}, {"22:00-02:00", 1, 23, 0, false}, {"22:00-02:00", 1, 1, 0, false},
      {"", 1, 3, 0, true},              {"0:0-0:0", 1, 3, 0, true},      {"08:00", 1, 3, 0, true},
      {"08:00-22:30", 0, 12, 0, false}, {"", 0, 12, 0, false},
  };
  for (const Case& c : cases) {
    const std::string row = std::string("1,7,seven,1,") + std::to_string(c.open) + "," + c.period +
                            ",2,\"1,1,0\",\"1,1,0\",,,,,,,,,,\n";
    ASSERT_TRUE(Start(row)) << c.period << All();
    EvNowTime = LocalSeconds(2026, 3, 5, c.hour, c.minute);
    EXPECT_EQ(GetEctypeInfo(7)->IsOpen(), c.isOpen) << c.period << " at " << c.hour << ":" << c.minute;
  }
}

// Number cells read as the C library's atoi reads them, and the window's
// pieces as the splitting helper cuts and reads them, whatever the bytes.
TEST_F(EctypeTest, NumberCellsAndWindowPiecesReadAsTheLibraryReadsThem) {
  const char* const numbers[] = {"12",   "  +12", "\t-7x",       "0012",         "+-3",          "-",
                                 "",     "x5",    "2147483648",  "-2147483649",  "99999999999", "-99999999999",
                                 "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                                 "-9223372036854775809", "123456789012345678901234567890"};
  for (const char* text : numbers) {
    ASSERT_TRUE(Start(EctypeRow(1, 7, 1, "1,1,0", std::string(text) + ",,,,,,,,,"))) << text << All();
    EXPECT_EQ(GetEctypeInfo(7)->m_reqLev, atoi(text)) << "'" << text << "'";
  }
  const char* const windows[] = {"08:30-22:15", " 8: 30- 22 :5", "8:30-22", "8::30-22:15", "-8:30-22:15-",
                                 "300:-1-7:99999999999", "8:30-22:15:40", "a:b-c:d", ":::"};
  for (const char* text : windows) {
    const std::string row = std::string("1,7,seven,1,1,") + text + ",2,\"1,1,0\",\"1,1,0\",,,,,,,,,,\n";
    ASSERT_TRUE(Start(row)) << text << All();
    std::vector<int> pieces;
    EvStrSplitInt(text, ":-", pieces, false);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(GetEctypeInfo(7)->m_openPeriod[i], pieces.size() >= 4 ? static_cast<uint8_t>(pieces[i]) : 0)
          << "'" << text << "' piece " << i;
  }
}

TEST_F(EctypeTest, RowsNamingTheSameRequirementShareItsCompiledForm) {
  ASSERT_TRUE(Start(EctypeRow(1, 7, 1, "1,1,0", ",,,,2 > 1;;3 > 1,,,,,") +
                    EctypeRow(2, 8, 1, "1,1,0", ",,,,3 > 1;2 > 1;,,,,,") +
                    EctypeRow(3, 9, 1, "1,1,0", ",,,,1 >,,,,,")))
      << All();
  const SEctypeInfo* seven = GetEctypeInfo(7);
  const SEctypeInfo* eight = GetEctypeInfo(8);
  ASSERT_EQ(seven->m_reqOther.size(), 2u) << "the empty piece gives nothing";
  ASSERT_EQ(eight->m_reqOther.size(), 2u);
  EXPECT_NE(seven->m_reqOther[0], seven->m_reqOther[1]);
  EXPECT_EQ(seven->m_reqOther[0], eight->m_reqOther[1]);
  EXPECT_EQ(seven->m_reqOther[1], eight->m_reqOther[0]);
  EXPECT_TRUE(GetEctypeInfo(9)->m_reqOther.empty()) << "a piece that does not compile gives nothing";
  // A repeated ID reads into the same definition and keeps only its own list.
  ASSERT_TRUE(Start(EctypeRow(1, 7, 1, "1,1,0", ",,,,2 > 1;3 > 1,,,,,") +
                    EctypeRow(1, 7, 1, "1,1,0", ",,,,3 > 1,,,,,")))
      << All();
  ASSERT_EQ(GetEctypeInfo(7)->m_reqOther.size(), 1u);
  EXPECT_NE(GetEctypeInfo(7)->m_reqOther[0], nullptr);
}

// ---- the entry check ----

TEST_F(EctypeTest, TheEntryCheckRefusesInItsOrderWithItsTexts) {
  // Open 08:00-22:30, 2 a day, any faction, raid wanted, level 10, an
  // unknown item, two requirements of which the second fails.
  const std::string row =
      "1,7,seven,1,1,08:00-22:30,2,\"1,1,0\",\"1,1,0\",10,2,1,\"99\",\"1;0\",first,second,,,\n";
  ASSERT_TRUE(Start(row)) << All();
  SEctypeInfo* info = GetEctypeInfo(7);
  CGameUser* user = NewUser(5);
  SUserEctypeData data;
  // Ids grow with every manager a test run makes; a slot the creature has.
  GetGsEctype()->SetSystemId(SYSTEM_DATA_SLOTS - 3);
  user->SetSystemData(GetGsEctype()->GetSystemId(), &data);

  EXPECT_FALSE(info->CanEnter(nullptr));
  info->m_strLastError = "kept";
  EXPECT_FALSE(info->CanEnter(NewCreature(50, 50))) << "not a user";
  EXPECT_EQ(info->GetLastError(), "kept");

  EvNowTime = LocalSeconds(2026, 3, 5, 23, 0);
  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "closed now");
  EvNowTime = LocalSeconds(2026, 3, 5, 12, 0);

  data.RecordEnter(7);
  data.RecordEnter(7);
  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "only 2 a day");
  data.m_counts.clear();

  user->GetData().m_pk = static_cast<int16_t>(GetBattleSettings().pkRed);
  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "too red");
  user->GetData().m_pk = static_cast<int16_t>(GetBattleSettings().pkRed - 1);

  info->m_reqFaction = user->GetData().m_faction == 0 ? 1 : 0;
  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "") << "a faction refusal gives no text";
  info->m_reqFaction = 2;

  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "raid only");
  user->m_privLevel = 1;  // a game master needs no raid

  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "seven wants level 10");
  user->GetData().SetLevel(10);

  // Item 99 is unknown to the item table (there is none here): skipped.
  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "second") << "the text of the failed requirement's position";

  info->m_reqOther.pop_back();
  EXPECT_TRUE(info->CanEnter(user)) << info->GetLastError();
  EXPECT_EQ(info->GetLastError(), "");
  user->SetSystemData(GetGsEctype()->GetSystemId(), nullptr);
}

TEST_F(EctypeTest, AFormattedRefusalIsCutTo127Characters) {
  const std::string name(300, 'n');
  ASSERT_TRUE(Start("1,7," + name + ",1,1,,2,\"1,1,0\",\"1,1,0\",60,,,,,,,,\n")) << All();
  SEctypeInfo* info = GetEctypeInfo(7);
  EXPECT_FALSE(info->CanEnter(NewUser(5)));
  EXPECT_EQ(info->GetLastError(), std::string(127, 'n'));
}

TEST_F(EctypeTest, AMissingItemAndABusyUserAreRefusedLast) {
  // Level 1, any faction, no raid, item 300 wanted; beside the item system.
  const std::string dir = GetCommonDir() + "ectype";
  std::filesystem::create_directories(dir);
  Put(dir + "/ectype.csv", std::string(kEctypeHeader) + "1,7,seven,1,1,,2,\"1,1,0\",\"1,1,0\",1,,,\"300\",,,,,,\n");
  SItemTestSystem items;
  items.moreSystems = "ectype = EctypeTestSystem\n";
  ASSERT_TRUE(items.Start(false)) << All();
  items.AddClass(300).m_Name = "Key";
  SEctypeInfo* info = GetEctypeInfo(7);
  ASSERT_NE(info, nullptr) << All();
  CGameUser* user = NewUser(5);
  CItemContainer* bag = user->GetBag();
  ASSERT_NE(bag, nullptr);

  EXPECT_FALSE(info->CanEnter(user));
  EXPECT_EQ(info->GetLastError(), "seven wants Key");
  CItemInstance* key = items.system->CreateItem(300, 0, 0, 0);
  ASSERT_NE(key, nullptr);
  const uint32_t serial = key->m_Serial;
  ASSERT_TRUE(bag->AddItem(key, false, 0));
  EXPECT_TRUE(info->CanEnter(user)) << info->GetLastError();

  struct Case {
    const char* what;
    bool releasing, usingItem, enters;
  } cases[] = {
      {"free", false, false, true},
      {"releasing a skill", true, false, false},
      {"using an item", false, true, false},
      {"both", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user->GetSkills()->SetRunningRelease(c.releasing ? new CReleaseAction() : nullptr);
    if (c.usingItem) {
      const SItemPos pos = bag->GetItemPos(serial);
      bag->UseItemBegin(pos.bag, pos.row, pos.column, nullptr);
      ASSERT_NE(bag->GetUsingItem(), nullptr);
    } else {
      bag->UseItemEnd(0);
    }
    info->m_strLastError = "kept";
    EXPECT_EQ(info->CanEnter(user), c.enters);
    EXPECT_EQ(info->GetLastError(), "") << "a busy user gets no text";
  }
  user->GetSkills()->SetRunningRelease(nullptr);
  bag->UseItemEnd(0);
  world->DestroyObject(user, true);
  items.Stop();
}

// ---- daily entries ----

TEST_F(EctypeTest, DailyEntriesCountByTheDayOfTheMonth) {
  ASSERT_TRUE(Start(EctypeRow(1, 7, 1, "1,1,0", ",2,,,,,,,,") + EctypeRow(2, 8, 1))) << All();
  SUserEctypeData data;
  EXPECT_TRUE(data.CanEnterToday(7)) << "never entered";
  EvNowTime = LocalSeconds(2026, 3, 5, 23, 50);
  data.RecordEnter(7);
  data.RecordEnter(7);
  EXPECT_EQ(data.GetTodayEnterCount(7), 2);
  EXPECT_FALSE(data.CanEnterToday(7));
  struct Case {
    const char* what;
    int month, day, hour;
    bool can;
    int32_t today;
  } cases[] = {
      {"later the same day", 3, 5, 23, false, 2},
      {"the next day", 3, 6, 0, true, 0},
      {"the same day of the next month", 4, 5, 9, false, 2},
  };
  for (const Case& c : cases) {
    EvNowTime = LocalSeconds(2026, c.month, c.day, c.hour, 0);
    EXPECT_EQ(data.CanEnterToday(7), c.can) << c.what;
    EXPECT_EQ(data.GetTodayEnterCount(7), c.today) << c.what;
  }
  EvNowTime = LocalSeconds(2026, 3, 6, 8, 0);
  data.RecordEnter(7);
  EXPECT_EQ(data.GetEnterCount(7), 1) << "a new day starts the counts again";
  data.RecordEnter(8);
  EXPECT_EQ(data.GetEnterCount(8), 0) << "a kind without a limit is never counted";
  EXPECT_TRUE(data.CanEnterToday(8));
  EXPECT_TRUE(data.CanEnterToday(99)) << "no definition";
}

TEST_F(EctypeTest, EntriesAreRemovedByKeyInOrder) {
  SUserEctypeData data;
  for (int key : {4, 5, 4, 6}) {
    SUserEctypeEntry entry;
    entry.values[1] = key;
    data.m_entries.push_back(entry);
  }
  data.RemoveEntry(4);
  data.RemoveEntry(9);
  std::vector<int> keys;
  for (const SUserEctypeEntry& e : data.m_entries) keys.push_back(e.values[1]);
  EXPECT_EQ(keys, (std::vector<int>{5, 4, 6}));
  data.m_state = 3;
  data.m_currentKey = 6;
  data.DropCurrentEntry();
  EXPECT_EQ(data.m_entries.size(), 2u);
  EXPECT_EQ(data.m_state, 0);
}

TEST_F(EctypeTest, TheJoinStateRoundTripsAndACutPacketFails) {
  SEctypeJoinState out;
  out.m_state = 3;
  out.m_value = 513;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  ASSERT_TRUE(out.Serialize(packet));
  EXPECT_EQ(packet.GetBytePosition(), 3);
  packet.BeginRead();
  SEctypeJoinState in;
  ASSERT_TRUE(in.Serialize(packet));
  EXPECT_EQ(in.m_state, 3);
  EXPECT_EQ(in.m_value, 513);
  const uint8_t one = 1;
  ev_base::EvMemPacket cut;
  ASSERT_TRUE(cut.LoadForRead(&one, 1, nullptr, 0));
  EXPECT_FALSE(in.Serialize(cut));
}

// ---- scripts ----

TEST_F(EctypeTest, AnInstanceScriptStartsWithItsDefinitionObject) {
  Put(GetCommonDir() + "ectype/e7.lua",
      "function Init(info, id)\n"
      "  GotId = id\n"
      "  Text = tostring(info)\n"
      "  Null = info:isnull()\n"
      "  MinLev = info:GetReqMinLev()\n"
      "  info:RegisterEvent(0)\n"
      "  info:RegisterEvent(52)\n"
      "  info:RegisterEvent(51)\n"
      "  info:RegisterEvent(3)\n"
      "  info:DeregisterEvent(60)\n"
      "  info:DeregisterEvent(3)\n"
      "  UserId = GetUserEctypeID(123)\n"
      "  Global = SEctypeInfo.GetReqMinLev(info)\n"
      "end\n");
  ASSERT_TRUE(Start("1,7,seven,1,1,,2,\"1,1,0\",\"1,1,0\",33,,,,,,,,,ectype/e7.lua\n" + EctypeRow(2, 8, 1))) << All();
  SEctypeInfo* info = GetEctypeInfo(7);
  ASSERT_NE(info->m_pScript, nullptr);
  EvLuaBase* s = info->m_pScript;
  EXPECT_EQ(s->GetScriptVar("GotId").GetNumber(), 7);
  char want[64];
  snprintf(want, sizeof want, "SEctypeInfo (%p)", static_cast<void*>(info));
  EXPECT_EQ(s->GetScriptVar("Text").GetString(), want);
  EXPECT_FALSE(s->GetScriptVar("Null").GetBool());
  EXPECT_EQ(s->GetScriptVar("MinLev").GetNumber(), 33);
  EXPECT_EQ(s->GetScriptVar("Global").GetNumber(), 33);
  EXPECT_EQ(s->GetScriptVar("UserId").GetNumber(), 0);
  for (int n = 0; n < ECTYPE_EVENT_FLAGS; ++n) EXPECT_EQ(info->m_events[n], n == 51) << n;
  EXPECT_EQ(GetEctypeInfo(8)->m_pScript, nullptr) << "no script file, no script";
}

TEST_F(EctypeTest, CallsOnGoneOrStrangeObjectsLogOrRefuse) {
  ASSERT_TRUE(Start("1,7,seven,1,1,,2,\"1,1,0\",\"1,1,0\",33,,,,,,,,,\n")) << All();
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  EvLuaBase* s = scripts->CreateScript();
  ASSERT_NE(s, nullptr);
  RegisterEctypeScriptFunctions(s);
  lua_State* L = s->GetLuaState();
  PushEctypeInfoObject(L, GetEctypeInfo(7));
  lua_setglobal(L, "Kept");
  PushEctypeInfoObject(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, -1)) << "no definition is nil";
  lua_pop(L, 1);
  ASSERT_TRUE(s->DoString("Lev = Kept:GetReqMinLev()\n"));
  EXPECT_EQ(s->GetScriptVar("Lev").GetNumber(), 33);
  // The table goes: the kept object reads as a null one and touches nothing.
  Stop();
  lines.clear();
  ASSERT_TRUE(s->DoString("NullLev = Kept:GetReqMinLev()\n"
                          "Kept:RegisterEvent(3)\n"
                          "NullText = tostring(Kept)\n"
                          "IsNull = Kept:isnull()\n"
                          "Ok, Err = pcall(SEctypeInfo.GetReqMinLev, 5)\n"
                          "Ok2 = pcall(SEctypeInfo.RegisterEvent, {})\n"
                          "local strange = setmetatable({[0] = newproxy(false)}, getmetatable(Kept))\n"
                          "Ok3 = pcall(strange.GetReqMinLev, strange)\n"))
      << All();
  EXPECT_EQ(s->GetScriptVar("NullLev").GetKind(), EV_SCRIPTVAR_NIL);
  EXPECT_EQ(s->GetScriptVar("NullText").GetString(), "SEctypeInfo (null)");
  EXPECT_TRUE(s->GetScriptVar("IsNull").GetBool());
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: SEctypeInfo)\n")) << All();
  EXPECT_FALSE(s->GetScriptVar("Ok").GetBool()) << "a number is no object";
  EXPECT_NE(s->GetScriptVar("Err").GetString().find("table expected"), std::string::npos);
  EXPECT_FALSE(s->GetScriptVar("Ok2").GetBool()) << "a table without a userdata is no object";
  EXPECT_FALSE(s->GetScriptVar("Ok3").GetBool()) << "a userdata the game did not make is no object";
  scripts->DestroyScript(s);
}

TEST_F(EctypeTest, AScriptThatDoesNotRunFailsTheRowAndTheStart) {
  Put(GetCommonDir() + "ectype/bad.lua", "function Init(\n");
  EXPECT_FALSE(Start("1,7,seven,1,1,,2,\"1,1,0\",\"1,1,0\",,,,,,,,,,ectype/bad.lua\n"));
  EXPECT_TRUE(Logged("ERRO [CEctype::InitScript] Load script file [ectype/bad.lua] FAILED\n")) << All();
  EXPECT_TRUE(Logged("ERRO 初始化 [ECTYPE] 表格出错\n")) << All();
  // An error inside Init is reported and the row still loads.
  Put(GetCommonDir() + "ectype/throws.lua", "function Init() error('boom') end\n");
  EXPECT_TRUE(Start("1,7,seven,1,1,,2,\"1,1,0\",\"1,1,0\",,,,,,,,,,ectype/throws.lua\n")) << All();
}

// ---- events and the sample ----

TEST_F(EctypeTest, TheInstanceEventsCarryTheirFormatsAndDirections) {
  struct Case {
    const EvEvent* ev;
    const char* name;
    const char* format;
    uint32_t flags;
  } cases[] = {
      {&g_evLaunchSelfScript, "event_launch_self_script", "pipp", ED_LOCAL},
      {&g_evEctypeS2CReady, "ev_ectype_s2c_ready", "ddi", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CEnterQueue, "event_ectype_s2c_enter_queue", "d", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CMsgShow, "ev_ectype_s2c_msg_show", "iSbbc", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CEnd, "ev_ectype_s2c_end", "ic", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CUptData, "ev_ectype_s2c_upt_data", "bim", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CEnter, "ev_ectype_s2c_enter", "idcs", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CQuit, "ev_ectype_s2c_quit", "id", ED_SERVER_TO_CLIENT},
      {&g_evEctypeS2CJoinRefresh, "ev_ectype_s2c_join_refresh", "m", ED_SERVER_TO_CLIENT},
      {&g_evEctypeResponseInfo, "EV_ECTYPE_C2S_RESPONSE_INFO", "im", ED_SERVER_TO_CLIENT},
      {&g_evEctypeC2SReq, "ev_ectype_c2s_req", "d", ED_CLIENT_TO_SERVER},
      {&g_evEctypeC2SEnter, "ev_ectype_c2s_enter", "d", ED_CLIENT_TO_SERVER},
      {&g_evEctypeC2SLeave, "ev_ectype_c2s_leave", "i", ED_CLIENT_TO_SERVER},
      {&g_evEctypeC2SJoinPushItem, "ev_ectype_c2s_join_pushitem", "d", ED_CLIENT_TO_SERVER},
      {&g_evEctypeC2SJoinSubmit, "ev_ectype_c2s_join_submit", "wb", ED_CLIENT_TO_SERVER},
      {&g_evEctypeQueryInfo, "EV_ECTYPE_S2C_QUERY_INFO", "im", ED_CLIENT_TO_SERVER},
  };
  int network = 0;
  for (const Case& c : cases) {
    EXPECT_STREQ(c.ev->GetName(), c.name);
    EXPECT_STREQ(c.ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.ev->GetFlags(), c.flags) << c.name;
    EXPECT_GE(c.ev->GetIndex(), 0) << c.name;
    EXPECT_EQ(c.ev->GetEventSet() != nullptr, c.flags != ED_LOCAL) << c.name;
    EXPECT_EQ(EvEvent::Find(c.name), c.ev) << "declared once: " << c.name;
    network += c.flags != ED_LOCAL;
  }
  EXPECT_EQ(network, GetEctypeNetEventCount());
}

TEST_F(EctypeTest, TheSampleTableLoadsWithItsScript) {
  const std::string from = std::string(EV_CLIENT_DIR) + "/local/common/ectype";
  const std::string to = GetCommonDir() + "ectype";
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  m_pManager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(m_pManager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nectype = EctypeTestSystem\n"));
  ASSERT_TRUE(m_pManager->Init(&ini)) << All();
  int limited = 0, dungeons = 0, scripted = 0;
  for (SEctypeInfo* info : GetEctypeTable()->GetList()) {
    limited += info->m_enterCountPerDay > 0 && info->m_bOpen;
    dungeons += info->m_type == ECTYPE_TYPE_DUNGEON;
    scripted += info->m_pScript != nullptr;
  }
  EXPECT_GE(limited, 1);
  EXPECT_GE(dungeons, 1);
  EXPECT_GE(scripted, 1);
}

}  // namespace

// ---- rows read by their titles ----

namespace {

// Every title the row reader reads, in the order of the shipped table.
const char* const kAllTitles[] = {
    "ID",        "ectypeId",    "Name",      "SceneResID", "Type",     "bOpen",     "OpenPeriod", "ReqFaction",
    "BornPos",   "ExitPos",     "ExitScene", "Limit",      "MinChr",   "MaxChr",    "enterCountPerDay",
    "RunMinTime", "ReqMaxCount", "ReqTeam",  "ReqLev",     "LevBound", "ReqItem",   "reqOther",   "reqOther1",
    "reqOther2", "reqOther3",   "reqOther4", "reqOther5",  "reqOther6", "QueueSty", "Event",      "ScriptFile"};

// The cells of one row by title.
typedef std::map<std::string, std::string> Cells;

Cells RowCells(int id) {
  const std::string n = std::to_string(id);
  char period[32];
  snprintf(period, sizeof period, "%02d:%02d-%02d:%02d", id % 24, id % 60, (id + 5) % 24, (id * 7) % 60);
  return {{"ID", n},
          {"ectypeId", std::to_string(1000 + id)},
          {"Name", "name_" + n},
          {"SceneResID", std::to_string(id * 3)},
          {"Type", std::to_string(id % 4)},
          {"bOpen", std::to_string(id % 2)},
          {"OpenPeriod", period},
          {"ReqFaction", std::to_string(id % 3)},
          {"BornPos", std::to_string(id) + "," + std::to_string(id + 1) + ",0;" + std::to_string(id * 2) + ",7,1"},
          {"ExitPos", std::to_string(id % 9) + ",4,2"},
          {"ExitScene", id % 5 ? "scene_" + n : ""},
          {"Limit", std::to_string(id % 90)},
          {"MinChr", std::to_string(id % 6)},
          {"MaxChr", std::to_string(10 + id % 30)},
          {"enterCountPerDay", std::to_string(id % 4)},
          {"RunMinTime", std::to_string(id % 11)},
          {"ReqMaxCount", std::to_string(123456 + id)},
          {"ReqTeam", std::to_string(id % 2)},
          {"ReqLev", std::to_string(id % 70)},
          {"LevBound", std::to_string(id % 20)},
          {"ReqItem", std::to_string(300 + id) + "," + std::to_string(id % 7) + ",0"},
          {"reqOther", std::to_string(id % 5) + " > 1;" + std::to_string(id % 3) + " < 9"},
          {"reqOther1", "first_" + n},
          {"reqOther2", id % 3 ? "" : "a second text longer than any short text " + n},
          {"reqOther3", ""},
          {"reqOther4", "fourth"},
          {"reqOther5", ""},
          {"reqOther6", "sixth_" + n},
          {"QueueSty", std::to_string(id % 6)},
          {"Event", id % 2 ? "OnTimer;OnLeaveBattle" : "OnEnterBattle"},
          {"ScriptFile", ""}};
}

// A cell as the table writes it: quoted where it holds a separator.
std::string CsvCell(const std::string& text) {
  return text.find_first_of(",;") == std::string::npos ? text : "\"" + text + "\"";
}

// A header and rows in the order of the titles given; a title no row names
// is an empty cell of every row.
std::string CsvTable(const std::vector<std::string>& titles, const std::vector<Cells>& rows, bool lastNewline = true) {
  std::string text;
  for (size_t i = 0; i < titles.size(); ++i) text += (i ? "," : "") + titles[i];
  text += "\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i = 0; i < titles.size(); ++i) {
      auto it = rows[r].find(titles[i]);
      text += (i ? "," : "") + (it == rows[r].end() ? std::string() : CsvCell(it->second));
    }
    if (lastNewline || r + 1 < rows.size()) text += "\n";
  }
  return text;
}

std::vector<std::string> AllTitles() { return std::vector<std::string>(std::begin(kAllTitles), std::end(kAllTitles)); }

// Everything a row sets in a definition, as one text.
std::string Dump(const SEctypeInfo& i) {
  std::ostringstream o;
  o << i.m_ectypeId << '|' << i.m_sceneId << '|' << i.m_type << '|' << i.m_bOpen << '|' << i.m_reqFaction << '|'
    << i.m_name << '|' << i.m_exitScene << '|' << i.m_limit << '|' << i.m_minChr << '|' << i.m_maxChr << '|'
    << i.m_enterCountPerDay << '|' << i.m_runMinTime << '|' << i.m_reqMaxCount << '|' << i.m_reqTeam << '|'
    << i.m_reqLev << '|' << i.m_levBound << '|' << i.m_queueSty << '|' << i.m_eventBits << '|' << i.m_scriptFile
    << "|period";
  for (uint8_t b : i.m_openPeriod) o << ' ' << int(b);
  o << "|points";
  for (const SEctypePoint& p : i.m_bornPos) o << ' ' << p.x << ',' << p.y << ',' << p.z;
  for (const SEctypePoint& p : i.m_exitPos) o << ' ' << p.x << ',' << p.y << ',' << p.z;
  o << "|items";
  for (int32_t item : i.m_reqItems) o << ' ' << item;
  o << "|requirements " << i.m_reqOther.size() << "|texts";
  for (int k = -1; k <= ECTYPE_REQ_TEXTS; ++k) o << " [" << i.GetReqOtherText(k) << ']';
  return o.str();
}

// The definitions of the loaded table in read order, dumped.
std::vector<std::string> DumpAll() {
  std::vector<std::string> all;
  if (CGameResTableEctype* table = GetEctypeTable())
    for (const SEctypeInfo* info : table->GetList()) all.push_back(Dump(*info));
  return all;
}

}  // namespace

TEST_F(EctypeTest, EveryColumnReadsItsCellInAnyColumnOrder) {
  std::vector<Cells> rows;
  for (int id = 1; id <= 40; ++id) rows.push_back(RowCells(id));
  Stop();
  lines.clear();
  ASSERT_TRUE(StartWith(CsvTable(AllTitles(), rows), "")) << All();
  const std::vector<std::string> linesInOrder = lines;
  const std::vector<std::string> inOrder = DumpAll();
  ASSERT_EQ(inOrder.size(), 40u);
  // The values themselves, from the cells.
  for (int id = 1; id <= 40; ++id) {
    const Cells c = RowCells(id);
    const SEctypeInfo* info = GetEctypeInfo(1000 + id);
    ASSERT_NE(info, nullptr) << id;
    EXPECT_EQ(info->m_sceneId, id * 3);
    EXPECT_EQ(info->m_type, id % 4);
    EXPECT_EQ(info->m_bOpen, id % 2);
    EXPECT_EQ(info->m_reqFaction, id % 3);
    EXPECT_EQ(info->m_name, c.at("Name"));
    EXPECT_EQ(info->m_exitScene, c.at("ExitScene"));
    EXPECT_EQ(info->m_limit, (id % 90) * 60);
    EXPECT_EQ(info->m_runMinTime, (id % 11) * 60);
    EXPECT_EQ(info->m_minChr, id % 6);
    EXPECT_EQ(info->m_maxChr, 10 + id % 30);
    EXPECT_EQ(info->m_enterCountPerDay, id % 4);
    EXPECT_EQ(info->m_reqMaxCount, 123456 + id);
    EXPECT_EQ(info->m_reqTeam, id % 2);
    EXPECT_EQ(info->m_reqLev, id % 70);
    EXPECT_EQ(info->m_levBound, id % 20);
    EXPECT_EQ(info->m_queueSty, id % 6);
    EXPECT_EQ(info->m_eventBits, id % 2 ? ECTYPE_EV_TIMER | ECTYPE_EV_LEAVE_BATTLE : ECTYPE_EV_ENTER_BATTLE);
    const int period[4] = {id % 24, id % 60, (id + 5) % 24, (id * 7) % 60};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(info->m_openPeriod[k], period[k]) << id;
    EXPECT_EQ(info->m_bornPos[0].x, id * 20);
    EXPECT_EQ(info->m_bornPos[0].y, (id + 1) * 20);
    EXPECT_EQ(info->m_bornPos[1].x, id * 40);
    EXPECT_EQ(info->m_bornPos[1].z, 20);
    EXPECT_EQ(info->m_exitPos[1].x, (id % 9) * 20) << "three values copy the first point";
    EXPECT_EQ(info->m_reqItems[0], 300 + id);
    EXPECT_EQ(info->m_reqItems[1], id % 7);
    EXPECT_EQ(info->m_reqItems[3], 0);
    EXPECT_EQ(info->m_reqOther.size(), 2u);
    for (int k = 0; k < ECTYPE_REQ_TEXTS; ++k)
      EXPECT_EQ(info->GetReqOtherText(k), c.at("reqOther" + std::to_string(k + 1))) << id << " text " << k;
    EXPECT_EQ(info->GetReqOtherText(-1), "");
    EXPECT_EQ(info->GetReqOtherText(ECTYPE_REQ_TEXTS), "");
  }

  // Reversed, with columns the reader does not know among them and the key
  // in the middle: the same definitions and no line more.
  const std::vector<std::string> titles = AllTitles();
  std::vector<std::string> shuffled(titles.rbegin(), titles.rend());
  shuffled.insert(shuffled.begin() + 3, "Note");
  shuffled.insert(shuffled.begin(), "Comment");
  std::swap(shuffled[0], shuffled[15]);
  Stop();
  lines.clear();
  ASSERT_TRUE(StartWith(CsvTable(shuffled, rows), "")) << All();
  EXPECT_EQ(DumpAll(), inOrder);
  EXPECT_EQ(lines, linesInOrder) << All();
}

// A column the table does not have reads as an empty cell in every row; only
// a missing point column fails the row.
TEST_F(EctypeTest, AMissingColumnReadsAsAnEmptyCell) {
  for (const char* title : kAllTitles) {
    const std::string missing = title;
    if (missing == "ID" || missing == "ectypeId") continue;
    std::vector<Cells> rows, emptied;
    for (int id = 1; id <= 12; ++id) {
      rows.push_back(RowCells(id));
      emptied.push_back(RowCells(id));
      emptied.back()[missing] = "";
    }
    const bool loads = missing != "BornPos" && missing != "ExitPos";
    ASSERT_EQ(StartWith(CsvTable(AllTitles(), emptied), ""), loads) << missing << All();
    const std::vector<std::string> withEmptyCells = DumpAll();
    std::vector<std::string> titles = AllTitles();
    titles.erase(std::find(titles.begin(), titles.end(), missing));
    lines.clear();
    ASSERT_EQ(StartWith(CsvTable(titles, rows), ""), loads) << missing << All();
    if (!loads) {
      EXPECT_TRUE(Logged(missing == "BornPos" ? "ERRO CGameResTableEctype: parse 出生点 error.\n"
                                              : "ERRO CGameResTableEctype: parse 退出点 error.\n"))
          << All();
      EXPECT_TRUE(Logged("ERRO 初始化 [ECTYPE] 表格出错\n")) << All();
      continue;
    }
    EXPECT_EQ(DumpAll(), withEmptyCells) << missing;
    EXPECT_EQ(withEmptyCells.size(), 12u);
  }
}

// Numbers, windows and point lists read the same wherever their cells lie,
// the last cell of the file included.
TEST_F(EctypeTest, CellsReadTheSameAtTheEndOfTheFile) {
  const char* const numbers[] = {"7",        "42",        "1234",       "65535",       "123456",
                                 "1234567",  "12345678",  "123456789",  "2147483648",  "99999999999",
                                 " 12",      "+5",        "-17",        "12x",         "x12",
                                 "",         "0",         "007",        "3 4",         "-"};
  const char* const numberTitles[] = {"SceneResID", "Type",     "bOpen",      "ReqFaction", "Limit",
                                      "MinChr",     "MaxChr",   "enterCountPerDay", "RunMinTime", "ReqMaxCount",
                                      "ReqTeam",    "ReqLev",   "LevBound",   "QueueSty"};
  for (const char* title : numberTitles) {
    // The column last, so that the last row's cell ends the file.
    std::vector<std::string> titles = AllTitles();
    titles.erase(std::find(titles.begin(), titles.end(), std::string(title)));
    titles.push_back(title);
    for (const char* text : numbers) {
      std::vector<Cells> rows = {RowCells(1), RowCells(2)};
      rows[0][title] = text;
      rows[1][title] = text;
      ASSERT_TRUE(StartWith(CsvTable(titles, rows, false), "")) << title << " '" << text << "'" << All();
      const std::vector<std::string> both = DumpAll();
      ASSERT_EQ(both.size(), 2u);
      const int64_t value = atoi(text);
      const bool minutes = std::string(title) == "Limit" || std::string(title) == "RunMinTime";
      const int64_t scaled = minutes ? value * 60 : value;
      const int32_t want = scaled > INT_MAX ? INT_MAX : scaled < INT_MIN ? INT_MIN : static_cast<int32_t>(scaled);
      for (int id : {1, 2}) {
        const SEctypeInfo* info = GetEctypeInfo(1000 + id);
        ASSERT_NE(info, nullptr) << title << " '" << text << "'";
        const std::map<std::string, int32_t> got = {
            {"SceneResID", info->m_sceneId},   {"Type", info->m_type},
            {"bOpen", info->m_bOpen},          {"ReqFaction", info->m_reqFaction},
            {"Limit", info->m_limit},          {"MinChr", info->m_minChr},
            {"MaxChr", info->m_maxChr},        {"enterCountPerDay", info->m_enterCountPerDay},
            {"RunMinTime", info->m_runMinTime}, {"ReqMaxCount", info->m_reqMaxCount},
            {"ReqTeam", info->m_reqTeam},      {"ReqLev", info->m_reqLev},
            {"LevBound", info->m_levBound},    {"QueueSty", info->m_queueSty}};
        EXPECT_EQ(got.at(title), want) << title << " '" << text << "' row " << id;
      }
    }
  }
  // Windows and lists: the row in the middle of the file and the one that
  // ends it read alike.
  const std::map<std::string, std::vector<const char*>> lists = {
      {"OpenPeriod", {"08:30-22:15", "8:3-2:1", "8:30-22", "8::30-22:15", "-8:30-22:15-", "300:-1-7:99999999999",
                      "a:b-c:d", "", "12:30-", "1234567:1-2:3"}},
      {"BornPos", {"1,2,3;4,5,6", "1,2,3", "12345678,1,1", " 1, -2,+3;00004,5 ,6", "1,2,3x;4,5,6",
                   "99999999999,-99999999999,0", "1234567,7654321,1;1,1,1"}},
      {"ReqItem", {"1,2,3,4,5", "123456789,7 ,-8", "5", "", "1,2,3,4,5,6", "1;2"}},
  };
  for (const auto& list : lists) {
    std::vector<std::string> titles = AllTitles();
    titles.erase(std::find(titles.begin(), titles.end(), list.first));
    titles.push_back(list.first);
    for (const char* text : list.second) {
      // Two rows alike but for their keys.
      std::vector<Cells> rows = {RowCells(1), RowCells(1)};
      rows[1]["ID"] = "2";
      rows[1]["ectypeId"] = "1002";
      rows[0][list.first] = text;
      rows[1][list.first] = text;
      ASSERT_TRUE(StartWith(CsvTable(titles, rows, false), "")) << list.first << " '" << text << "'" << All();
      const std::vector<std::string> both = DumpAll();
      ASSERT_EQ(both.size(), 2u);
      const SEctypeInfo* a = GetEctypeInfo(1001);
      const SEctypeInfo* b = GetEctypeInfo(1002);
      ASSERT_TRUE(a && b) << text;
      EXPECT_EQ(both[0].substr(both[0].find('|')), both[1].substr(both[1].find('|'))) << text;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a->m_openPeriod[k], b->m_openPeriod[k]) << text;
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(a->m_bornPos[k].x, b->m_bornPos[k].x) << text;
        EXPECT_EQ(a->m_bornPos[k].y, b->m_bornPos[k].y) << text;
        EXPECT_EQ(a->m_bornPos[k].z, b->m_bornPos[k].z) << text;
      }
      for (int k = 0; k < ECTYPE_REQ_ITEMS; ++k) EXPECT_EQ(a->m_reqItems[k], b->m_reqItems[k]) << text;
      if (list.first == "OpenPeriod") {
        std::vector<int> pieces;
        EvStrSplitInt(text, ":-", pieces, false);
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(b->m_openPeriod[k], pieces.size() >= 4 ? static_cast<uint8_t>(pieces[k]) : 0) << text;
      }
    }
  }
  ASSERT_NE(GetEctypeInfo(1002), nullptr);
  EXPECT_EQ(GetEctypeInfo(1002)->m_reqItems[0], 1) << "the last list read: '1;2'";
}

// A repeated ID reads into the definition its first row made: afterwards it
// holds what a definition made by the later row alone holds.
TEST_F(EctypeTest, ARepeatedIdReadsAsAFreshDefinition) {
  Cells first = RowCells(3);
  Cells later = RowCells(8);
  later["ID"] = "3";
  later["ectypeId"] = first["ectypeId"];
  later["reqOther"] = "";
  later["reqOther1"] = "";
  later["reqOther6"] = "";
  later["Event"] = "";
  later["OpenPeriod"] = "9:00";
  ASSERT_TRUE(StartWith(CsvTable(AllTitles(), {later}), "")) << All();
  const std::vector<std::string> alone = DumpAll();
  ASSERT_TRUE(StartWith(CsvTable(AllTitles(), {first, RowCells(4), later}), "")) << All();
  const std::vector<std::string> both = DumpAll();
  ASSERT_EQ(both.size(), 2u) << "listed once";
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(both[0], alone[0]);
  ASSERT_NE(GetEctypeInfo(1004), nullptr);
  EXPECT_EQ(GetEctypeInfo(1004)->m_name, "name_4");
}

// Definitions made one after another in shared blocks: each holds its own
// values, the fields no row sets start as a new definition's, and each is
// live exactly while its table holds it.
TEST_F(EctypeTest, DefinitionsOfManyRowsStayApartAndLive) {
  std::vector<Cells> rows;
  for (int id = 1; id <= 150; ++id) rows.push_back(RowCells(id));
  const SEctypeInfo fresh;
  std::vector<const SEctypeInfo*> made;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(StartWith(CsvTable(AllTitles(), rows), "")) << All();
    made.clear();
    for (int id = 1; id <= 150; ++id) {
      const SEctypeInfo* info = GetEctypeInfo(1000 + id);
      ASSERT_NE(info, nullptr) << id;
      made.push_back(info);
      EXPECT_TRUE(IsLiveEctypeInfo(info)) << id;
      EXPECT_EQ(info->m_name, "name_" + std::to_string(id));
      EXPECT_EQ(info->m_reqMaxCount, 123456 + id);
      EXPECT_EQ(info->GetReqOtherText(5), "sixth_" + std::to_string(id));
      EXPECT_EQ(info->m_pScript, nullptr);
      EXPECT_EQ(info->GetLastError(), fresh.GetLastError());
      for (int n = 0; n < ECTYPE_EVENT_FLAGS; ++n) EXPECT_EQ(info->m_events[n], fresh.m_events[n]) << id;
    }
    // A change to one leaves its neighbours alone.
    SEctypeInfo* middle = GetEctypeInfo(1075);
    ASSERT_NE(middle, nullptr);
    middle->m_name.assign(200, 'm');
    middle->RegisterEvent(3);
    EXPECT_EQ(GetEctypeInfo(1074)->m_name, "name_74");
    EXPECT_EQ(GetEctypeInfo(1076)->m_name, "name_76");
    EXPECT_FALSE(GetEctypeInfo(1076)->IsEventRegistered(3));
    Stop();
    for (const SEctypeInfo* info : made) EXPECT_FALSE(IsLiveEctypeInfo(info));
  }
  EXPECT_TRUE(IsLiveEctypeInfo(&fresh));
  EXPECT_FALSE(IsLiveEctypeInfo(nullptr));

  // A row that fails ends the load: the rows before it stay, the failed one
  // is neither listed nor found.
  rows[99]["BornPos"] = "1,2";
  lines.clear();
  EXPECT_FALSE(StartWith(CsvTable(AllTitles(), rows), ""));
  EXPECT_TRUE(Logged("ERRO CGameResTableEctype: parse 出生点 error.\n")) << All();
  ASSERT_NE(GetEctypeTable(), nullptr);
  EXPECT_EQ(GetEctypeTable()->GetList().size(), 99u);
  EXPECT_EQ(GetEctypeInfo(1100), nullptr);
  ASSERT_NE(GetEctypeInfo(1099), nullptr);
  EXPECT_EQ(GetEctypeInfo(1099)->m_name, "name_99");
  EXPECT_TRUE(IsLiveEctypeInfo(GetEctypeInfo(1099)));
}

TEST_F(EctypeTest, ManyRequirementTextsAreCompiledOncePerText) {
  std::string table = "ID,ectypeId,BornPos,ExitPos,reqOther\n";
  for (int id = 1; id <= 120; ++id)
    table += std::to_string(id) + "," + std::to_string(id) + ",\"1,1,0\",\"1,1,0\",\"" + std::to_string(id % 60) +
             " > 1;" + std::to_string((id + 30) % 60) + " > 1\"\n";
  ASSERT_TRUE(StartWith(table, "")) << All();
  std::map<int, const void*> byNumber;
  for (int id = 1; id <= 120; ++id) {
    const SEctypeInfo* info = GetEctypeInfo(id);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_reqOther.size(), 2u) << id;
    for (int k = 0; k < 2; ++k) {
      const int number = k ? (id + 30) % 60 : id % 60;
      auto it = byNumber.emplace(number, info->m_reqOther[k]).first;
      EXPECT_EQ(it->second, info->m_reqOther[k]) << id << " piece " << k;
    }
  }
  ASSERT_EQ(byNumber.size(), 60u);
  std::vector<const void*> distinct;
  for (const auto& entry : byNumber) distinct.push_back(entry.second);
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "one compiled form per text";
}
