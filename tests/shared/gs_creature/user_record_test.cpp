// The player's database record: saved and loaded back equal, the checksum,
// damaged and legacy records, and values of the wrong kind.
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/data/ev_dict.h"
#include "base/data/ev_ini.h"
#include "cre_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/user_record.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_shortcut.h"
#include "base/core/ev_mem_packet.h"
#include "support/fixed_server_time.h"

namespace {

using namespace cretest;
using namespace user_record;

class UserRecordTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld();
    SetServerTime(100000);
  }
  CGameUser* NewUser() {
    CGameUser* u = world->CreateUser();
    EXPECT_NE(u, nullptr);
    return u;
  }
  // A user with a value in most fields of the record.
  CGameUser* FilledUser() {
    CGameUser* u = NewUser();
    u->m_dbid = 0x123456789LL;
    SCreData& d = u->GetData();
    d.m_name = "Alice";
    d.m_party = 1;
    d.m_sex = 1;
    d.m_hair = 5;
    d.m_head = 3;
    d.m_faction = 1;
    d.SetLevel(2);
    d.m_exp = 77;
    d.m_nimbus = 12;
    d.m_money = 5000;
    d.m_bindMoney = 300;
    d.m_pk = 4;
    d.m_hp = 40;
    d.m_mp = 30;
    u->m_position = EvVector3(123.75f, 456.5f, 0);
    u->m_pBank->SetMoney(999);
    u->m_area = "north";
    u->m_areaSett = 7;
    u->m_dailyCounters = {{3, 2}, {4, 0}, {9, 5}};
    u->m_dailyDay = 20240101;
    u->m_msg = "hello";
    u->m_murder = 3;
    u->m_honor = 150;
    u->m_yearlyTasks = {11, 22, 33};
    u->m_yearlyValue1 = 4;
    u->m_yearlyValue2 = 5;
    u->m_awards = {{1, 10}, {2, 0}};
    u->m_awardTime = 100060;
    u->m_robotNum = -2;
    u->m_shortcut[0] = 4;  // used length 4: the length word and two bytes
    u->m_shortcut[2] = 0xAB;
    u->m_shortcut[3] = 0xCD;
    return u;
  }
};

TEST_F(UserRecordTest, ASavedUserLoadsBackWithTheSameValues) {
  CGameUser* a = FilledUser();
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record)) << All();
  record.GetOrAdd("name")->AllocString("Alice");
  SetInt64(record, "dbid", a->m_dbid);
  CGameUser* b = NewUser();
  ASSERT_TRUE(b->Load(record)) << All();
  const SCreData& x = a->GetData();
  const SCreData& y = b->GetData();
  EXPECT_EQ(y.m_name, "Alice");
  EXPECT_EQ(b->m_dbid, a->m_dbid);
  struct Case {
    const char* what;
    int64_t saved, loaded;
  } cases[] = {
      {"party", x.m_party, y.m_party},       {"sex", x.m_sex, y.m_sex},
      {"hair", x.m_hair, y.m_hair},          {"head", x.m_head, y.m_head},
      {"faction", x.m_faction, y.m_faction}, {"level", x.m_level, y.m_level},
      {"exp", x.m_exp, y.m_exp},             {"nimbus", x.m_nimbus, y.m_nimbus},
      {"money", x.m_money, y.m_money},       {"bindmoney", x.m_bindMoney, y.m_bindMoney},
      {"pk", x.m_pk, y.m_pk},                {"hp", x.m_hp, y.m_hp},
      {"mp", x.m_mp, y.m_mp},                {"x", 123, static_cast<int64_t>(b->m_position.x)},
      {"y", 456, static_cast<int64_t>(b->m_position.y)},
      {"bank", 999, static_cast<int64_t>(b->m_pBank->GetMoney())},    {"area_sett", 7, b->m_areaSett},
      {"murder", 3, b->m_murder},            {"honour", 150, b->m_honor},
      {"robotNum", -2, b->m_robotNum},       {"yearly 1", 4, b->m_yearlyValue1},
      {"yearly 2", 5, b->m_yearlyValue2},    {"award time", 100060, b->m_awardTime},
      {"shortcut", 0xCD, b->m_shortcut[3]}, {"decday", 20240101, b->m_dailyDay},
  };
  for (const Case& c : cases) EXPECT_EQ(c.loaded, c.saved) << c.what;
  EXPECT_EQ(b->m_area, "north");
  EXPECT_EQ(b->m_msg, "hello");
  EXPECT_EQ(b->m_yearlyTasks, (std::vector<uint32_t>{11, 22, 33}));
  EXPECT_EQ(b->m_awards, (std::map<int32_t, int32_t>{{1, 10}, {2, 0}}));
  EXPECT_EQ(b->m_dailyCounters, (std::map<int32_t, int32_t>{{3, 2}, {9, 5}})) << "counts of 0 are not saved";
  EXPECT_FALSE(b->IsDead());
}

TEST_F(UserRecordTest, SkillsAndEquipmentSurviveASaveAndALoad) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddClass(41, 1, 0);
  CSkillClass& skill = items.AddSkill(21);
  skill.SkillMaxLevel = 5;
  CGameUser* a = FilledUser();
  ASSERT_TRUE(a->GetEquipments()->EquipAt(items.system->CreateItem(41, 0, 0, 0), 0, false, 0));
  ASSERT_NE(a->GetSkills()->FindOrAddSkill(21, 3), nullptr);
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record)) << All();
  const void* column = nullptr;
  int columnSize = 0;
  ASSERT_TRUE(GetBin(record, "equipment", &column, &columnSize));
  EXPECT_GT(columnSize, 0) << "the outer column copies the saved equipment";
  record.GetOrAdd("name")->AllocString("Alice");
  SetInt64(record, "dbid", a->m_dbid);
  CGameUser* b = NewUser();
  ASSERT_TRUE(b->Load(record)) << All();
  const CItemInstance* worn = b->GetEquipments()->GetEquip(0);
  ASSERT_NE(worn, nullptr);
  EXPECT_EQ(worn->m_ItemId, 41);
  const CSkillInstance* learned = b->GetSkills()->FindSkill(21);
  ASSERT_NE(learned, nullptr);
  EXPECT_EQ(learned->GetLevel(), 3);
  world->DestroyObject(a, true);
  world->DestroyObject(b, true);
}

// The skills, the bags, the equipment and the soul flash reach the record
// only through the systems that listen for its save: the item system writes
// the item parts, the skill system the skill parts, and a world without one
// saves none of its parts.
TEST_F(UserRecordTest, TheItemAndSkillSystemsWriteTheirPartsOfTheSavedRecord) {
  const std::vector<std::string> itemKeys = {"item", "itemcd", "equipment", "soulflash"};
  const std::vector<std::string> skillKeys = {"skill", "effect", "skillcd", "composings", "compCD"};
  struct Case {
    const char* systems;
    bool items, skills;
  } cases[] = {
      {"[game system]\nitem = CGsItemTest\nskill = CGsSkillTest\n", true, true},
      {"[game system]\nitem = CGsItemTest\n", true, false},
      {"[game system]\nskill = CGsSkillTest\n", false, true},
      {"[game system]\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systems);
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(c.systems));
    CGameSystemMgr* manager = new CGameSystemMgr();
    CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
    CGameSystemMgr::SetCurrent(manager);
    ASSERT_TRUE(manager->Init(&ini)) << All();
    CGameUser* u = FilledUser();
    ev_base::EvDict record;
    const bool saved = u->Save(record);
    world->DestroyObject(u, true);
    manager->Exit();
    CGameSystemMgr::SetCurrent(previous);
    delete manager;
    ASSERT_TRUE(saved) << All();
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(GetBin(record, "data", &data, &size));
    ev_base::EvDict inner;
    ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
    for (const std::string& key : itemKeys) EXPECT_EQ(inner.Find(key.c_str()) != nullptr, c.items) << key;
    for (const std::string& key : skillKeys) EXPECT_EQ(inner.Find(key.c_str()) != nullptr, c.skills) << key;
    // The outer column copies the saved equipment, empty without it.
    const void* column = nullptr;
    int columnSize = -1;
    ASSERT_TRUE(GetBin(record, "equipment", &column, &columnSize));
    EXPECT_EQ(columnSize > 0, c.items);
  }
}

// A world whose item and skill systems are made before the event broadcast
// runs cannot write their parts of a saved record: each system says so in a
// line as it is made, so that the loss is never silent.
TEST_F(UserRecordTest, TheItemAndSkillSystemsSayWhenTheyCannotHearTheSave) {
  const std::string itemLine =
      "ERRO CGsItem: no event broadcast to hear \"user_save\": users will be saved without their items\n";
  const std::string skillLine =
      "ERRO CGsSkill: no event broadcast to hear \"user_save\": users will be saved without their skills\n";
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "the broadcast runs" : "the broadcast does not run yet");
    lines.clear();
    ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
    if (!running) broadcast->Clear();
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString("[game system]\nitem = CGsItemTest\nskill = CGsSkillTest\n"));
    CGameSystemMgr* manager = new CGameSystemMgr();
    CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
    CGameSystemMgr::SetCurrent(manager);
    const bool started = manager->Init(&ini);
    broadcast->Init();
    CGameUser* u = started ? FilledUser() : nullptr;
    ev_base::EvDict record;
    const bool saved = u && u->Save(record);
    if (u) world->DestroyObject(u, true);
    manager->Exit();
    CGameSystemMgr::SetCurrent(previous);
    delete manager;
    ASSERT_TRUE(started) << All();
    ASSERT_TRUE(saved) << All();
    EXPECT_EQ(Count(itemLine), running ? 0 : 1) << All();
    EXPECT_EQ(Count(skillLine), running ? 0 : 1) << All();
    // The line tells of a real loss: the record holds neither part then.
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(GetBin(record, "data", &data, &size));
    ev_base::EvDict inner;
    ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
    EXPECT_EQ(inner.Find("equipment") != nullptr, running);
    EXPECT_EQ(inner.Find("skill") != nullptr, running);
  }
}

// The action bar as the server keeps it: the list the client sends (1120)
// stored in the user's block with the bag items' database ids, saved with
// the character, and sent back (1117) with the serials of the items found
// again in the loaded character's bags.
TEST_F(UserRecordTest, TheActionBarIsStoredWithTheCharacterAndFindsItsItemsAgain) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddClass(41, 1, 0);
  CGameUser* u = FilledUser();
  CItemInstance* first = items.system->CreateItem(41, 0, 0, 0);
  CItemInstance* second = items.system->CreateItem(41, 0, 0, 0);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(u->GetBag()->AddItem(first, false, 0));
  ASSERT_TRUE(u->GetBag()->AddItem(second, false, 0));
  ASSERT_NE(first->m_DbId, 0u);
  ASSERT_NE(first->m_DbId, second->m_DbId);
  const uint64_t secondDbId = second->m_DbId;

  std::vector<SShortcut> bar(4);
  bar[0].slot = 1, bar[0].kind = SHORTCUT_SKILL, bar[0].value = 7, bar[0].flag = 3;
  bar[1].slot = 2, bar[1].kind = SHORTCUT_ITEM, bar[1].value = second->m_Serial, bar[1].extra = 999;
  bar[2].slot = 3, bar[2].kind = SHORTCUT_ITEM, bar[2].value = 0x7fff0000u, bar[2].extra = 41;  // not in the bags
  bar[3].slot = 4, bar[3].kind = SHORTCUT_ACTION, bar[3].value = 9;
  ev_base::EvMemPacket in(4096, 64);
  in.BeginWrite();
  ASSERT_TRUE(WriteShortcutRecords(in, bar));
  in.BeginRead();
  ASSERT_TRUE(SaveShortcutBlock(&in, u)) << All();
  EXPECT_EQ(u->m_shortcut[0] | (u->m_shortcut[1] << 8), 40 + 6 + 2 * 16 + 4);

  ev_base::EvDict record;
  ASSERT_TRUE(u->Save(record)) << All();
  CGameUser* back = NewUser();
  ASSERT_TRUE(back->Load(record)) << All();
  CItemInstance* again = back->GetBag()->FindItemByDbId(static_cast<uint32_t>(secondDbId),
                                                        static_cast<uint32_t>(secondDbId >> 32));
  ASSERT_NE(again, nullptr);
  CItemInstance* firstOfKind = back->GetBag()->FindItemByResId(41);
  ASSERT_NE(firstOfKind, nullptr);
  ASSERT_NE(firstOfKind, again);

  ev_base::EvMemPacket out(4096, 64);
  out.BeginWrite();
  ASSERT_TRUE(LoadShortcutBlock(&out, back)) << All();
  out.BeginRead();
  std::vector<SShortcut> read;
  bool empty = false;
  ASSERT_TRUE(ReadShortcutRecords(out, read, &empty));
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].value, 7u);
  EXPECT_EQ(read[0].flag, 3);
  // Found by its database id; the template's id travels, not the sender's.
  EXPECT_EQ(read[1].slot, 2);
  EXPECT_EQ(read[1].value, again->m_Serial);
  EXPECT_EQ(read[1].extra, 41u);
  // Stored without a database id: the first item of its id in bag order.
  EXPECT_EQ(read[2].slot, 3);
  EXPECT_EQ(read[2].value, firstOfKind->m_Serial);
  EXPECT_EQ(read[3].kind, SHORTCUT_ACTION);
  EXPECT_EQ(read[3].value, 9u);

  // An item in the bags whose template is gone is a programming error.
  again->m_ItemId = 4242;
  std::vector<SShortcut> broken(1);
  broken[0].slot = 1, broken[0].kind = SHORTCUT_ITEM, broken[0].value = again->m_Serial;
  ev_base::EvMemPacket bad(4096, 64);
  bad.BeginWrite();
  ASSERT_TRUE(WriteShortcutRecords(bad, broken));
  bad.BeginRead();
  try {
    SaveShortcutBlock(&bad, back);
    ADD_FAILURE() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("Assert: pItemClass"), std::string::npos) << text;
  }
  again->m_ItemId = 41;
  world->DestroyObject(u, true);
  world->DestroyObject(back, true);
}

TEST_F(UserRecordTest, TheOuterColumnsHoldTheCommonValuesAndTheTotalExperience) {
  CGameUser* u = FilledUser();
  u->GetData().SetLevel(30);
  u->GetData().m_exp = 1000;
  ev_base::EvDict record;
  ASSERT_TRUE(u->Save(record));
  EXPECT_EQ(GetInt64(record, "totalexp", 0), 30LL * 4294967296LL + 1000);
  EXPECT_EQ(GetInt(record, "map", 0), 1);
  EXPECT_EQ(GetInt(record, "x", 0), 123) << "truncated toward zero";
  EXPECT_EQ(GetInt(record, "onlinetime", -1), 100000);
  EXPECT_EQ(record.Find("name"), nullptr) << "the name is written only after a rename";
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(record, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  EXPECT_EQ(GetText(inner, "decount"), "3;2|9;5|");
  EXPECT_EQ(GetInt(inner, "appearance", 0), (1 << 6) | (5 << 3) | 3);
  EXPECT_EQ(inner.Find("airpath"), nullptr);
  EXPECT_EQ(inner.Find("airrider"), nullptr);
}

// A place a server gave past the int range is saved at the range's end.
TEST_F(UserRecordTest, APlacePastTheIntRangeIsSavedAtItsEnd) {
  const struct {
    float x, y;
    int32_t sx, sy;
  } cases[] = {{1e30f, -1e30f, INT32_MAX, INT32_MIN},
               {-3.19e38f, std::numeric_limits<float>::infinity(), INT32_MIN, INT32_MAX},
               {123.9f, -456.9f, 123, -456}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    CGameUser* u = FilledUser();
    u->m_position = EvVector3(c.x, c.y, 0);
    ev_base::EvDict record;
    ASSERT_TRUE(u->Save(record));
    EXPECT_EQ(GetInt(record, "x", 0), c.sx);
    EXPECT_EQ(GetInt(record, "y", 0), c.sy);
  }
}

TEST_F(UserRecordTest, AFlippedByteOfTheDataFailsTheLoad) {
  CGameUser* a = FilledUser();
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(record, "data", &data, &size));
  std::string bytes(static_cast<const char*>(data), size);
  // A flip inside a text value keeps the record readable: only the
  // checksum can tell, and the load fails without a read-error line.
  const size_t at = bytes.find("hello");
  ASSERT_NE(at, std::string::npos);
  std::string bad = bytes;
  bad[at + 1] ^= 0x20;
  SetBin(record, "data", bad.data(), size);
  lines.clear();
  EXPECT_FALSE(NewUser()->Load(record));
  EXPECT_FALSE(LoggedPart("read err")) << All();
  // Every byte in turn: nothing crashes, and nearly every flip is refused.
  // (A flip that makes the reader run into the checksum leaves fewer than
  // four bytes, which reads as a record saved without one.)
  int refused = 0;
  for (int i = 0; i < size; ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
    SetBin(record, "data", flipped.data(), size);
    CGameUser* b = NewUser();
    refused += b->Load(record) ? 0 : 1;
    world->DestroyObject(b, true);
  }
  EXPECT_GT(refused * 10, size * 9);
}

TEST_F(UserRecordTest, DataWithoutTheTrailingChecksumStillLoads) {
  CGameUser* a = FilledUser();
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(record, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  p.BeginWrite();
  ASSERT_TRUE(ev_base::EvDict::SerializePacket(p, inner));
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int n = static_cast<int>(saved.size());
  ASSERT_TRUE(p.SaveToBuffer(&saved[0], &n));
  SetBin(record, "data", saved.data(), n);
  EXPECT_TRUE(NewUser()->Load(record)) << All();
}

TEST_F(UserRecordTest, DamagedRecordsFailWithTheirLineOrQuietly) {
  CGameUser* a = FilledUser();
  ev_base::EvDict good;
  ASSERT_TRUE(a->Save(good));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(good, "data", &data, &size));
  const std::string bytes(static_cast<const char*>(data), size);
  struct Case {
    const char* what;
    std::string data;
    bool binary;
    const char* line;
  } cases[] = {
      {"no data", "", false, nullptr},
      {"empty data", "", true, nullptr},
      {"truncated saved form", bytes.substr(0, bytes.size() / 2), true, "ERRO User data error.(read err)\n"},
      {"garbage", std::string(40, '\x7F'), true, "ERRO User data error.(read err)\n"},
  };
  for (const Case& c : cases) {
    ev_base::EvDict record(good);
    if (c.binary) {
      SetBin(record, "data", c.data.data(), static_cast<int>(c.data.size()));
    } else {
      record.Remove("data");
    }
    lines.clear();
    EXPECT_FALSE(NewUser()->Load(record)) << c.what;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.what << All();
    }
  }
}

TEST_F(UserRecordTest, ALockedRecordLoadsOnlyOnceTheLockHasRunOut) {
  CGameUser* a = FilledUser();
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record));
  struct Case {
    int lockedType;  // 1 bool, 2 int
    int32_t until;
    bool loads;
  } cases[] = {{1, 100001, false}, {2, 100001, false}, {1, 100000, true}, {1, 0, true}};
  for (const Case& c : cases) {
    if (c.lockedType == 1) {
      SetBool(record, "locked", true);
    } else {
      SetInt(record, "locked", 1);
    }
    SetInt(record, "lockedtime", c.until);
    EXPECT_EQ(NewUser()->Load(record), c.loads) << c.lockedType << " " << c.until;
  }
}

TEST_F(UserRecordTest, ALegacyInnerRecordTakesItsIdentityFromTheColumns) {
  ev_base::EvDict inner;
  SetInt(inner, "level", 3);
  SetInt(inner, "hp", 0);
  SetBool(inner, "diepk", true);
  std::string saved;
  ASSERT_TRUE(PackInner(inner, &saved));
  ev_base::EvDict record;
  SetBin(record, "data", saved.data(), static_cast<int>(saved.size()));
  SetInt64(record, "dbid", 42);
  SetText(record, "name", "Bob");
  SetInt(record, "party", 2);
  SetInt(record, "appearance", 1 << 6);
  CGameUser* u = NewUser();
  ASSERT_TRUE(u->Load(record)) << All();
  EXPECT_EQ(u->GetData().m_party, 2);
  EXPECT_EQ(u->GetData().m_sex, 1);
  EXPECT_EQ(u->m_dbid, 42);
  EXPECT_FALSE(LoggedPart("DBID check")) << All();
  EXPECT_TRUE(u->IsDead()) << "hp 0 loads dead";
  EXPECT_TRUE(u->m_bDiePk);
  EXPECT_FALSE(u->m_bDieMur) << "reasons only when stored";
}

TEST_F(UserRecordTest, ValuesOfTheWrongKindReadAsTheirDefaults) {
  ev_base::EvDict inner;
  SetInt64(inner, "dbid", 7);
  SetText(inner, "level", "five");
  inner.GetOrAdd("exp")->m_iType = ev_base::EVDICT_FLOAT;
  inner.GetOrAdd("exp")->m_data.f = 12.9f;
  SetInt(inner, "area", 3);
  SetText(inner, "yiniantask", "not a block");
  SetInt(inner, "hp", 10);
  SetInt(inner, "party", 1);
  std::string saved;
  ASSERT_TRUE(PackInner(inner, &saved));
  ev_base::EvDict record;
  SetBin(record, "data", saved.data(), static_cast<int>(saved.size()));
  SetInt64(record, "dbid", 7);
  CGameUser* u = NewUser();
  ASSERT_TRUE(u->Load(record)) << All();
  EXPECT_EQ(u->GetData().m_level, 0);
  EXPECT_EQ(u->GetData().m_exp, 12) << "a float is truncated";
  EXPECT_EQ(u->m_area, "");
}

// A stored float that no integer holds reads 0, in the loaded user and in
// both readers of the saved form.
TEST_F(UserRecordTest, AFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::pair<float, int32_t> cases[] = {{12.9f, 12}, {1e30f, 0}, {-3.19e38f, 0}, {nan, 0}, {inf, 0}, {-inf, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first));
    ev_base::EvDict inner;
    SetInt64(inner, "dbid", 7);
    inner.GetOrAdd("exp")->m_iType = ev_base::EVDICT_FLOAT;
    inner.GetOrAdd("exp")->m_data.f = c.first;
    SetInt(inner, "hp", 10);
    SetInt(inner, "party", 1);
    std::string saved;
    ASSERT_TRUE(PackInner(inner, &saved));
    ev_base::EvDict record;
    SetBin(record, "data", saved.data(), static_cast<int>(saved.size()));
    SetInt64(record, "dbid", 7);
    CGameUser* u = NewUser();
    ASSERT_TRUE(u->Load(record)) << All();
    EXPECT_EQ(u->GetData().m_exp, c.second);
    ev_base::EvDict unpacked;
    ASSERT_EQ(UnpackInner(saved.data(), static_cast<int>(saved.size()), &unpacked), UNPACK_OK);
    EXPECT_EQ(IntOf(unpacked.Find("exp"), -7), c.second);
    InnerReader reader(saved.data(), static_cast<int>(saved.size()));
    const char* name = nullptr;
    size_t length = 0;
    InnerValue v;
    bool found = false;
    while (reader.Next(&name, &length, &v))
      if (std::string(name, length) == "exp") {
        found = true;
        EXPECT_EQ(IntOf(&v, -7), c.second);
      }
    EXPECT_TRUE(found);
  }
}

TEST_F(UserRecordTest, AClassOutsideTheGridFailsTheLoadWithALine) {
  ev_base::EvDict inner;
  SetInt64(inner, "dbid", 7);
  SetInt(inner, "party", 9);
  SetInt(inner, "hp", 10);
  std::string saved;
  ASSERT_TRUE(PackInner(inner, &saved));
  ev_base::EvDict record;
  SetBin(record, "data", saved.data(), static_cast<int>(saved.size()));
  SetInt64(record, "dbid", 7);
  SetText(record, "name", "Eve");
  EXPECT_FALSE(NewUser()->Load(record));
  EXPECT_TRUE(Logged("ERRO user Eve data load error\n")) << All();
}

TEST_F(UserRecordTest, ALevelOutsideSixteenBitsOrBelowZeroFailsTheLoadWithALine) {
  struct Case {
    int32_t level;
    bool loads;
  } cases[] = {{0, true}, {3, true}, {32767, true}, {-1, false}, {-32768, false}, {32768, false}, {INT32_MIN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ev_base::EvDict inner;
    SetInt64(inner, "dbid", 7);
    SetInt(inner, "level", c.level);
    SetInt(inner, "hp", 10);
    std::string saved;
    ASSERT_TRUE(PackInner(inner, &saved));
    ev_base::EvDict record;
    SetBin(record, "data", saved.data(), static_cast<int>(saved.size()));
    SetInt64(record, "dbid", 7);
    SetText(record, "name", "Eve");
    lines.clear();
    CGameUser* u = NewUser();
    EXPECT_EQ(u->Load(record), c.loads) << All();
    const std::string line = "ERRO User 'Eve' data error.(level " + std::to_string(c.level) + ")\n";
    EXPECT_EQ(Logged(line), !c.loads) << All();
    if (c.loads) {
      EXPECT_EQ(u->GetData().m_level, c.level);
      ev_base::EvDict again;
      ASSERT_TRUE(u->Save(again));
      EXPECT_EQ(GetInt64(again, "totalexp", -1), static_cast<int64_t>(c.level) << 32);
    } else {
      EXPECT_TRUE(Logged("ERRO user Eve data load error\n")) << All();
      EXPECT_GE(u->GetData().m_level, 0) << "never kept negative";
    }
  }
}

TEST_F(UserRecordTest, AListenerThatFailsTheSaveLeavesOnlyTheCommonValues) {
  CGameUser* u = FilledUser();
  // Lives on: the broadcast keeps its listeners.
  struct Failer : ev_base::EvObject {
    void OnSave(void*, void*, bool* error) { *error = true; }
  };
  static Failer* failer = new Failer();
  ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evUserSave, failer, EV_HANDLER(&Failer::OnSave));
  ev_base::EvDict record;
  EXPECT_FALSE(u->Save(record));
  EXPECT_TRUE(Logged("ERRO user Alice data save error\n")) << All();
  EXPECT_EQ(record.Find("data"), nullptr);
  EXPECT_NE(record.Find("level"), nullptr);
}

// Each key of the inner record that sets a field when present: set alone in
// a saved record, packed again, it reaches its field on load.
TEST_F(UserRecordTest, EveryOptionalKeyOfTheInnerRecordReachesItsField) {
  struct Case {
    const char* key;
    int32_t value;
    std::function<int64_t(CGameUser*)> field;
  } cases[] = {
      {"area_sett", 41, [](CGameUser* u) { return u->m_areaSett; }},
      {"guild", 42, [](CGameUser* u) { return static_cast<int64_t>(u->m_guildId); }},
      {"dungeonteam", 43, [](CGameUser* u) { return static_cast<int64_t>(u->m_dungeonTeam); }},
      {"dscore_pvp", 44, [](CGameUser* u) { return u->m_dscorePvp; }},
      {"dscore_pve", 45, [](CGameUser* u) { return u->m_dscorePve; }},
      {"decday", 46, [](CGameUser* u) { return u->m_dailyDay; }},
      {"gbonust", 47, [](CGameUser* u) { return u->m_guildBonus; }},
      {"gcontrib", 48, [](CGameUser* u) { return static_cast<int64_t>(u->m_guildContrib); }},
      {"murder", 49, [](CGameUser* u) { return u->m_murder; }},
      {"murderday", 50, [](CGameUser* u) { return u->m_murderDay; }},
      {"timg", 51, [](CGameUser* u) { return u->m_timg; }},
      {"smallpetfood", 52, [](CGameUser* u) { return u->m_smallPetFood; }},
      {"combatpetfood", 53, [](CGameUser* u) { return u->m_combatPetFood; }},
      {"honorpoint", 54, [](CGameUser* u) { return u->m_honor; }},
      {"healthy", 55, [](CGameUser* u) { return u->m_healthy; }},
      {"break", 56, [](CGameUser* u) { return u->m_break; }},
      {"u_talent", 57, [](CGameUser* u) { return u->m_uTalent; }},
      {"robotNum", 58, [](CGameUser* u) { return u->m_robotNum; }},
      {"illItem", 59, [](CGameUser* u) { return u->m_illItem; }},
      {"illTNum", 60, [](CGameUser* u) { return u->m_illTNum; }},
      {"illTNumT", 61, [](CGameUser* u) { return u->m_illTNumT; }},
      {"airpath", 62, [](CGameUser* u) { return u->m_airRouteId; }},
      {"airrider", 63, [](CGameUser* u) { return u->m_airRider; }},
      {"talVer", 64, [](CGameUser* u) { return u->m_talVer; }},
      {"teacherpoint", 65, [](CGameUser* u) { return u->m_teacherPoint; }},
      {"schoolforbidtime", 66, [](CGameUser* u) { return u->m_schoolForbidTime; }},
      {"dietime", 67, [](CGameUser* u) { return u->m_deathTime; }},
      {"canrevivetime", 68, [](CGameUser* u) { return u->m_reviveTime; }},
      {"lastlevuptime", 69, [](CGameUser* u) { return u->m_lastLevelUpTime; }},
      {"lastupdatetime", 70, [](CGameUser* u) { return u->m_lastUpdateTime; }},
  };
  CGameUser* a = FilledUser();
  ev_base::EvDict saved;
  ASSERT_TRUE(a->Save(saved));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(saved, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  for (const Case& c : cases) {
    ev_base::EvDict changed(inner);
    SetInt(changed, c.key, c.value);
    std::string packed;
    ASSERT_TRUE(PackInner(changed, &packed)) << c.key;
    ev_base::EvDict record(saved);
    SetBin(record, "data", packed.data(), static_cast<int>(packed.size()));
    SetInt64(record, "dbid", a->m_dbid);
    CGameUser* b = NewUser();
    ASSERT_TRUE(b->Load(record)) << c.key << All();
    EXPECT_EQ(c.field(b), c.value) << c.key;
    world->DestroyObject(b, true);
  }
}

// Keys that only resemble the record's own (one byte off at the start, the
// middle or the end, a byte more or less, another case, longer than any
// key, empty) are passed over: beside the real keys they change nothing,
// and in place of one they leave its field as a missing key would.
TEST_F(UserRecordTest, KeysThatOnlyResembleTheRecordsOwnAreIgnored) {
  const char* const lookalikes[] = {"Level", "levek", "lexel", "leve", "levell", "xp", "exps", "murdeR",
                                    "murderdax", "schoolforbidtimf", "schoolforbidtimes", "x ", "yy", "",
                                    "hpmp", "area_set", "Area_sett", "illTnum", "illTNumt", "u-talent"};
  CGameUser* a = FilledUser();
  a->m_murder = 9;
  a->m_schoolForbidTime = 11;
  ev_base::EvDict saved;
  ASSERT_TRUE(a->Save(saved));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(saved, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  auto load = [&](ev_base::EvDict record) {
    std::string packed;
    EXPECT_TRUE(PackInner(record, &packed));
    ev_base::EvDict outer(saved);
    SetBin(outer, "data", packed.data(), static_cast<int>(packed.size()));
    SetInt64(outer, "dbid", a->m_dbid);
    CGameUser* u = NewUser();
    EXPECT_TRUE(u->Load(outer)) << All();
    return u;
  };
  auto fields = [](CGameUser* u) {
    return std::vector<int64_t>{u->GetData().m_level, u->GetData().m_exp, u->m_murder, u->m_murderDay,
                                u->m_schoolForbidTime, static_cast<int64_t>(u->m_position.x),
                                static_cast<int64_t>(u->m_position.y), u->GetData().m_hp, u->m_areaSett,
                                u->m_illTNum, u->m_illTNumT, u->m_uTalent};
  };
  ev_base::EvDict crowded(inner);
  for (const char* key : lookalikes) SetInt(crowded, key, 31);
  EXPECT_EQ(fields(load(crowded)), fields(load(inner))) << "beside the real keys";
  for (const char* real : {"murder", "schoolforbidtime", "area_sett"}) {
    ev_base::EvDict without(inner), replaced(inner);
    without.Remove(real);
    replaced.Remove(real);
    for (const char* key : lookalikes) SetInt(replaced, key, 31);
    EXPECT_EQ(fields(load(replaced)), fields(load(without))) << "in place of " << real;
  }
}

// Awards loaded one record after another into the same user: each load
// leaves exactly the record's awards, whatever the user held before (the
// same keys with other values, fewer, more, other keys, keys out of order
// or twice, none).
TEST_F(UserRecordTest, EachLoadLeavesExactlyTheRecordsAwardsWhateverWasHeldBefore) {
  const std::string texts[] = {
      "1|10;2|20;3|30;", "1|11;2|21;3|31;", "1|12;2|22;3|32;", "1|13;2|23;", "1|14;2|24;3|34;4|44;",
      "1|15;5|25;3|35;4|45;", "4|16;3|26;2|36;1|46;", "1|17;1|27;2|37;3|47;", "1|18;2|28;", "",
      "7|19;", "7;8|", "-3|1;0|0;", "-3|2;0|1;",
  };
  // What the reader made before: the map emptied, then each piece set in turn.
  auto expected = [](const std::string& all) {
    std::map<int32_t, int32_t> out;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      const std::string piece = all.substr(start, end - start);
      start = end + 1;
      if (piece.empty()) continue;
      const size_t bar = piece.find('|');
      out[atoi(piece.c_str())] = bar == std::string::npos ? 0 : atoi(piece.c_str() + bar + 1);
    }
    return out;
  };
  CGameUser* a = FilledUser();
  ev_base::EvDict saved;
  ASSERT_TRUE(a->Save(saved));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(saved, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  CGameUser* b = NewUser();
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string block;
    block.push_back(1);
    block.append(12, '\0');
    const uint16_t length = static_cast<uint16_t>(text.size() + 1);
    block.append(reinterpret_cast<const char*>(&length), 2);
    block += text;
    block.push_back('\0');
    ev_base::EvDict changed(inner);
    SetBin(changed, "prizeaward", block.data(), static_cast<int>(block.size()));
    std::string packed;
    ASSERT_TRUE(PackInner(changed, &packed));
    ev_base::EvDict record(saved);
    SetBin(record, "data", packed.data(), static_cast<int>(packed.size()));
    SetInt64(record, "dbid", a->m_dbid);
    ASSERT_TRUE(b->Load(record)) << All();
    EXPECT_EQ(b->m_awards, expected(text));
  }
}

// The daily counters ("id;count|" pieces) and awards ("key|value;" pieces
// inside their block) read each number as the C library's strtol and atoi
// would from that piece alone: white space, signs, overflow held at the
// long range then cut to 32 bits, junk, empty and broken pieces. The
// expected maps are worked out here the way the reader did it before.
TEST_F(UserRecordTest, CountersAndAwardsReadEveryPieceAsTheCLibraryWould) {
  const std::string texts[] = {
      "3;2|9;5|",
      "3;2|9;5",
      " 7; 8|+4;-6|-2;+1|",
      "1;2x|3;4|x;5|6;|;7|||8;9",
      "99999999999999999999;5|5;99999999999999999999|-99999999999999999999;1|",
      "2147483648;4294967297|-2147483649;1|",
      // Eighteen digits and more, up to and past the long range.
      "123456789012345678;1|1234567890123456789;2|999999999999999999;3|9223372036854775807;4|"
      "9223372036854775808;5|000000000000000000000042;6|7;123456789012345678|",
      "\t\n12;\v13|  ;1|- 1;2|+-3;4|",
      "4;5 junk|6;7 |8 ;9|10;11 ",
      "4;5\0junk|6;7|",
      "0;0|00012;0034|-0;-0|",
      "",
  };
  // The pieces as the text reader took them before: each copied out and read
  // by the C library up to its first zero byte.
  auto counters = [](const std::string& text) {
    std::map<int32_t, int32_t> out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('|', start);
      if (end == std::string::npos) end = text.size();
      const std::string piece = text.substr(start, end - start);
      start = end + 1;
      const char* p = piece.c_str();
      char* stop = nullptr;
      const long id = strtol(p, &stop, 10);
      if (stop == p || *stop != ';') continue;
      p = stop + 1;
      const long count = strtol(p, &stop, 10);
      if (stop == p || *stop != '\0') continue;
      out[static_cast<int32_t>(id)] = static_cast<int32_t>(count);
    }
    return out;
  };
  auto awards = [](const std::string& all) {
    std::map<int32_t, int32_t> out;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      const std::string piece = all.substr(start, end - start);
      start = end + 1;
      if (piece.empty()) continue;
      const size_t bar = piece.find('|');
      out[atoi(piece.c_str())] = bar == std::string::npos ? 0 : atoi(piece.c_str() + bar + 1);
    }
    return out;
  };
  CGameUser* a = FilledUser();
  ev_base::EvDict saved;
  ASSERT_TRUE(a->Save(saved));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(saved, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  for (const std::string& given : texts) {
    SCOPED_TRACE(given);
    // A text value ends at its first zero byte; the awards text swaps the
    // separators.
    const std::string text = given.substr(0, given.find('\0'));
    std::string award = text;
    for (char& c : award) c = c == ';' ? '|' : c == '|' ? ';' : c;
    std::string block;
    block.push_back(1);
    block.append(12, '\0');
    const uint16_t length = static_cast<uint16_t>(award.size() + 1);
    block.append(reinterpret_cast<const char*>(&length), 2);
    block += award;
    block.push_back('\0');
    ev_base::EvDict changed(inner);
    SetText(changed, "decount", text);
    SetBin(changed, "prizeaward", block.data(), static_cast<int>(block.size()));
    std::string packed;
    ASSERT_TRUE(PackInner(changed, &packed));
    ev_base::EvDict record(saved);
    SetBin(record, "data", packed.data(), static_cast<int>(packed.size()));
    SetInt64(record, "dbid", a->m_dbid);
    CGameUser* b = NewUser();
    b->m_dailyCounters.clear();
    ASSERT_TRUE(b->Load(record)) << All();
    EXPECT_EQ(b->m_dailyCounters, counters(text));
    EXPECT_EQ(b->m_awards, awards(award));
    // Saved again, the counters and awards write the same text the
    // library's number formatting makes.
    ev_base::EvDict again;
    ASSERT_TRUE(b->Save(again));
    ASSERT_TRUE(GetBin(again, "data", &data, &size));
    ev_base::EvDict back;
    ASSERT_EQ(UnpackInner(data, size, &back), UNPACK_OK);
    std::string written;
    for (const auto& kv : b->m_dailyCounters)
      if (kv.second > 0) written += std::to_string(kv.first) + ";" + std::to_string(kv.second) + "|";
    EXPECT_EQ(GetText(back, "decount"), written);
    std::string awardText;
    for (const auto& kv : b->m_awards) awardText += std::to_string(kv.first) + "|" + std::to_string(kv.second) + ";";
    const void* blockData = nullptr;
    int blockSize = 0;
    ASSERT_TRUE(GetBin(back, "prizeaward", &blockData, &blockSize));
    ASSERT_EQ(blockSize, static_cast<int>(15 + awardText.size() + 1));
    EXPECT_EQ(std::string(static_cast<const char*>(blockData) + 15, awardText.size()), awardText);
    world->DestroyObject(b, true);
  }
}

// The "data" column holds exactly the packed form of the inner record the
// save's listeners saw.
TEST_F(UserRecordTest, TheDataColumnIsTheInnerRecordPacked) {
  struct Keeper : ev_base::EvObject {
    void OnSave(void*, ev_base::EvDict* inner, bool*) { seen = *inner; }
    ev_base::EvDict seen;
  };
  // Lives on: the broadcast keeps its listeners.
  static Keeper* keeper = new Keeper();
  ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evUserSave, keeper, EV_HANDLER(&Keeper::OnSave));
  CGameUser* a = FilledUser();
  ev_base::EvDict record;
  ASSERT_TRUE(a->Save(record));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(record, "data", &data, &size));
  std::string packed;
  ASSERT_TRUE(PackInner(keeper->seen, &packed));
  EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), packed);
  EXPECT_GT(keeper->seen.GetCount(), 40);
}

// The record's CRC is zlib's for every length, whatever the bytes: short
// ones, the lengths around each 16- and 64-byte step of the folded bulk, and
// records of a few kilobytes, over bytes of every value.
TEST(UserRecordCrcTest, Crc32IsZlibsForEveryLength) {
  std::vector<uint8_t> bytes(5000);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 4095u, 4999u, 5000u}) lengths.push_back(n);
  for (size_t offset : {0u, 1u, 7u}) {
    for (size_t n : lengths) {
      if (offset + n > bytes.size()) continue;
      const uint32_t want = static_cast<uint32_t>(crc32(0L, bytes.data() + offset, static_cast<uInt>(n)));
      ASSERT_EQ(Crc32(bytes.data() + offset, n), want) << "offset " << offset << " length " << n;
    }
  }
  // All ones and all zeros, where a wrong fold constant is easy to miss.
  for (uint8_t fill : {uint8_t(0), uint8_t(0xFF)}) {
    std::vector<uint8_t> same(777, fill);
    EXPECT_EQ(Crc32(same.data(), same.size()), static_cast<uint32_t>(crc32(0L, same.data(), 777u)));
  }
}

// The whole record a save leaves (every column, the packed inner record
// inside, each in the order the record walks them), for records of every
// shape, saved into a fresh record and into one a save filled before: the
// same bytes as records saved before the save was made faster (their length
// and CRC-32 kept here).
TEST_F(UserRecordTest, SavesWriteTheBytesTheyAlwaysWrote) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddStackable(40, 2, 20, 87);
  items.AddClass(41, 1, 0);
  struct OddKeys : ev_base::EvObject {
    void OnSave(void*, ev_base::EvDict* inner, bool*) {
      if (!on) return;
      SetInt(*inner, "", 1);
      SetInt(*inner, "q", 2);
      SetText(*inner, "a key longer than any of the record's own keys", "long");
      SetText(*inner, "\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xb8\x96\xe7\x95\x8c");
      SetInt64(*inner, "Level", -1);
      SetBool(*inner, "murdeR", true);
      SetBin(*inner, "blob", "\0\1\2\3\4\5\6\7\x08\x09", 10);
      SetText(*inner, "msg", "replaced by a listener");
      inner->Remove("area");
    }
    bool on = false;
  };
  static OddKeys* odd = new OddKeys();  // the broadcast keeps its listeners
  static bool subscribed = false;
  if (!subscribed) {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evUserSave, odd, EV_HANDLER(&OddKeys::OnSave));
    subscribed = true;
  }
  // Every record holds the blocks of the skills, the equipment and the soul
  // flash, empty ones too (173 bytes for a user without any).
  struct Case {
    const char* what;
    std::function<void(CGameUser*)> make;
    uint32_t size, crc;          // saved into a fresh record
    uint32_t againSize, againCrc;  // saved into a record a save filled
  } cases[] = {
      {"empty", [](CGameUser*) {}, 1427, 1630059576u, 1427, 1630059576u},
      {"filled", [](CGameUser*) {}, 1503, 1093160659u, 1503, 1093160659u},
      {"awards, counters and tasks",
       [](CGameUser* u) {
         for (int i = 0; i < 40; ++i) u->m_awards[i * 7 - 50] = i * 1000 - 3;
         for (int i = 0; i < 25; ++i) u->m_dailyCounters[i * 3] = i % 4;
         for (int i = 0; i < 60; ++i) u->m_yearlyTasks.push_back(50000u + static_cast<uint32_t>(i));
         u->m_awardValue1 = 0xFFFFFFFFu;
       },
       2191, 1597565390u, 2191, 1597565390u},
      {"dead, flying, renamed",
       [](CGameUser* u) {
         u->GetData().m_hp = 0;
         u->m_bDead = 1;
         u->m_bDiePk = u->m_bDieMur = u->m_bDieDungeon = true;
         u->m_airRouteId = 12;
         u->m_airRider = 70000;
         u->m_uTalent = 5;
         u->m_dungeonTeam = 1LL << 40;
         u->m_dscorePvp = -4;
         u->m_dscorePve = 9;
         u->m_bRenamed = true;
         u->m_defHome = "home";
         u->m_bLocked = true;
         u->m_lockedTime = 5;
         g_bHealthyPlay = true;
         u->m_healthy = 200;
       },
       1693, 3713682915u, 1677, 2625686474u},
      {"full bags",
       [&items](CGameUser* u) {
         for (int i = 0; i < 200; ++i) {
           CItemInstance* item = items.system->CreateItem(i % 3 ? 40 : 41, 0, 0, 0);
           if (!item) break;
           if (!u->GetBag()->AddItem(item, false, 0)) {
             CGsItem::DeleteItem(item);
             break;
           }
         }
       },
       2163, 3634158170u, 2163, 3634158170u},
      {"odd keys", [](CGameUser*) { odd->on = true; }, 1645, 684963342u, 1645, 684963342u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameUser* u = std::string(c.what) == "empty" ? NewUser() : FilledUser();
    c.make(u);
    ev_base::EvDict fresh, again;
    ASSERT_TRUE(u->Save(fresh)) << All();
    ASSERT_TRUE(u->Save(again));
    ASSERT_TRUE(u->Save(again));
    odd->on = false;
    g_bHealthyPlay = false;
    for (int pass = 0; pass < 2; ++pass) {
      std::string bytes;
      ASSERT_TRUE(PackInner(pass ? again : fresh, &bytes));
      const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      EXPECT_EQ(bytes.size(), pass ? c.againSize : c.size) << (pass ? "again" : "fresh");
      EXPECT_EQ(crc, pass ? c.againCrc : c.crc) << (pass ? "again" : "fresh");
    }
    world->DestroyObject(u, true);
  }
}

// ---- the inner record read in place ----

// Little-endian fields of a hand-made saved form.
template <class T>
void PutRaw(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// "length + 1, the characters, a closing byte" (zero unless told).
void PutName(std::string& out, const std::string& text, char closing = '\0') {
  PutRaw<uint16_t>(out, static_cast<uint16_t>(text.size() + 1));
  out += text;
  out += closing;
}

// The saved form of a byte part (and a bit part), with the checksum a
// writer appends when told.
std::string SavedForm(std::string bytes, bool checksum, const std::string& bits = "", int bitCount = 0) {
  if (checksum)
    PutRaw<uint32_t>(bytes, Checksum(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                     reinterpret_cast<const uint8_t*>(bits.data()), bitCount));
  std::string form;
  PutRaw<uint16_t>(form, static_cast<uint16_t>(bytes.size()));
  form += bytes;
  PutRaw<uint16_t>(form, static_cast<uint16_t>(bitCount));
  return form + bits;
}

// What a reader of the form gives: its code, and each name's later value as
// "type:content" text.
std::map<std::string, std::string> ReadInPlace(const std::string& form, int* code) {
  std::map<std::string, std::string> seen;
  InnerReader reader(form.data(), static_cast<int>(form.size()));
  const char* name = nullptr;
  size_t length = 0;
  InnerValue v;
  while (reader.Next(&name, &length, &v)) {
    std::string text = std::to_string(v.type) + ":";
    switch (v.type) {
      case ev_base::EVDICT_BOOL: text += std::to_string(v.number.b); break;
      case ev_base::EVDICT_INT: text += std::to_string(v.number.i); break;
      case ev_base::EVDICT_INT64: text += std::to_string(v.number.i64); break;
      case ev_base::EVDICT_FLOAT: text += std::to_string(v.number.i); break;  // the float's bits
      case ev_base::EVDICT_STRING:
      case ev_base::EVDICT_BUFFER: text.append(v.bytes ? v.bytes : "", static_cast<size_t>(v.size)); break;
      default: break;
    }
    text += "|" + std::to_string(IntOf(&v, -7));
    seen[std::string(name, length)] = text;
  }
  *code = reader.Finish();
  return seen;
}

// The same, through the dictionary UnpackInner makes.
std::map<std::string, std::string> ReadThroughDictionary(const std::string& form, int* code) {
  std::map<std::string, std::string> seen;
  ev_base::EvDict inner;
  *code = UnpackInner(form.data(), static_cast<int>(form.size()), &inner);
  std::string name;
  for (ev_base::EvDictValue* v = inner.FirstItem(name); v; v = inner.NextItem(name)) {
    std::string text = std::to_string(v->m_iType) + ":";
    switch (v->m_iType) {
      case ev_base::EVDICT_BOOL: text += std::to_string(v->m_data.b); break;
      case ev_base::EVDICT_INT: text += std::to_string(v->m_data.i); break;
      case ev_base::EVDICT_INT64: text += std::to_string(v->m_data.i64); break;
      case ev_base::EVDICT_FLOAT: text += std::to_string(v->m_data.i); break;
      case ev_base::EVDICT_STRING: text += *v->m_data.str; break;
      case ev_base::EVDICT_BUFFER: {
        const void* data = nullptr;
        int size = 0;
        v->GetBuffer(&data, &size);
        text.append(static_cast<const char*>(data), static_cast<size_t>(size));
        break;
      }
      default: break;
    }
    text += "|" + std::to_string(IntOf(v, -7));
    seen[name] = text;
  }
  return seen;
}

void ExpectSameReading(const std::string& form, const std::string& what) {
  int inPlace = -1, dictionary = -1;
  const auto a = ReadInPlace(form, &inPlace);
  const auto b = ReadThroughDictionary(form, &dictionary);
  ASSERT_EQ(inPlace, dictionary) << what;
  // A form that does not read leaves nothing anyone uses.
  if (dictionary != UNPACK_READ_ERROR) {
    ASSERT_EQ(a, b) << what;
  }
}

// Records of every kind of value, nested records, names stored twice,
// strings not closed by a zero, names and texts with a zero inside, and
// every cut and many changed bytes of them: the reader in place gives the
// code and the values UnpackInner's dictionary holds.
TEST(InnerReaderTest, ReadsWhatTheDictionaryHoldsForEveryFormWholeCutOrChanged) {
  std::vector<std::pair<std::string, std::string>> forms;
  {
    ev_base::EvDict d;
    SetInt(d, "level", 40);
    SetInt64(d, "dbid", -5);
    SetBool(d, "gmshow", true);
    d.GetOrAdd("rate")->m_iType = ev_base::EVDICT_FLOAT;
    d.GetOrAdd("rate")->m_data.f = -3.75f;
    SetText(d, "msg", "a message kept with the character");
    SetText(d, "area", "");
    SetBin(d, "prizeaward", "\1\2\0\3", 4);
    SetBin(d, "none", "", 0);
    d.GetOrAdd("empty");
    ev_base::EvDictValue* block = d.GetOrAdd("block");
    block->m_iType = ev_base::EVDICT_BLOCK12;
    block->m_data.block = new uint32_t[3]{1, 2, 3};
    ev_base::EvDictValue* nest = d.GetOrAdd("nest");
    nest->m_iType = ev_base::EVDICT_DICT;
    nest->m_data.dict = new ev_base::EvDict();
    SetText(*nest->m_data.dict, "deep", "text");
    ev_base::EvDictValue* deeper = nest->m_data.dict->GetOrAdd("deeper");
    deeper->m_iType = ev_base::EVDICT_DICT;
    deeper->m_data.dict = new ev_base::EvDict();
    SetInt(*deeper->m_data.dict, "x", 1);
    std::string packed;
    ASSERT_TRUE(PackInner(d, &packed));
    forms.emplace_back("every kind", packed);
    ev_base::EvDict none;
    ASSERT_TRUE(PackInner(none, &packed));
    forms.emplace_back("no entries", packed);
  }
  {
    std::string bytes;
    bytes += '\1';
    PutRaw<uint32_t>(bytes, 6);
    PutName(bytes, "level");
    bytes += '\2';
    PutRaw<int32_t>(bytes, 3);
    PutName(bytes, "level");  // stored twice: the later one holds
    bytes += '\3';
    PutRaw<int64_t>(bytes, 1LL << 40);
    PutName(bytes, "msg", 'x');  // not closed by a zero
    bytes += '\5';
    PutName(bytes, "hello", '!');
    PutName(bytes, std::string("na\0me", 5));  // a zero inside
    bytes += '\5';
    PutName(bytes, std::string("te\0xt", 5));
    PutName(bytes, "odd");
    bytes += '\x2a';  // a type no value has: no payload
    PutName(bytes, "last");
    bytes += '\1';
    bytes += '\7';
    forms.emplace_back("hand-made, checked", SavedForm(bytes, true));
    forms.emplace_back("hand-made, bits", SavedForm(bytes, true, std::string("\x5a\x03", 2), 11));
    forms.emplace_back("hand-made, unchecked", SavedForm(bytes, false));
    forms.emplace_back("hand-made, bytes after", SavedForm(bytes + std::string("\0\0", 2), false));
    std::string wrong = SavedForm(bytes, true);
    wrong[wrong.size() - 5] ^= 1;
    forms.emplace_back("hand-made, wrong checksum", wrong);
  }
  {
    // Nested as deep as a reader follows, and one deeper.
    for (int depth : {63, 64, 65}) {
      std::string bytes;
      for (int i = 0; i < depth; ++i) {
        bytes += '\1';
        PutRaw<uint32_t>(bytes, 1);
        PutName(bytes, "n");
        bytes += '\x0a';
      }
      bytes += '\1';
      PutRaw<uint32_t>(bytes, 0);
      forms.emplace_back("nested " + std::to_string(depth), SavedForm(bytes, true));
    }
    std::string many;
    many += '\1';
    PutRaw<uint32_t>(many, 100);
    forms.emplace_back("a hundred entries announced", SavedForm(many, false));
  }
  for (const auto& f : forms) {
    ExpectSameReading(f.second, f.first);
    for (size_t n = 0; n < f.second.size(); ++n) ExpectSameReading(f.second.substr(0, n), f.first + " cut");
    for (size_t at = 0; at < f.second.size(); ++at)
      for (int change : {0x00, 0x01, 0x80, 0xFF}) {
        std::string changed = f.second;
        changed[at] = static_cast<char>(change == 0x01 ? changed[at] ^ 1 : change);
        ExpectSameReading(changed, f.first + " byte " + std::to_string(at) + " set " + std::to_string(change));
      }
  }
}

// A load's listeners are handed the inner record the way the saved form
// unpacks, the columns' identity added to a record without its own.
TEST_F(UserRecordTest, TheLoadsListenersSeeTheInnerRecordUnpacked) {
  struct Keeper : ev_base::EvObject {
    void OnLoad(void*, ev_base::EvDict* inner, bool*) { seen = *inner; }
    ev_base::EvDict seen;
  };
  CGameUser* a = FilledUser();
  ev_base::EvDict saved;
  ASSERT_TRUE(a->Save(saved));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(GetBin(saved, "data", &data, &size));
  ev_base::EvDict inner;
  ASSERT_EQ(UnpackInner(data, size, &inner), UNPACK_OK);
  ev_base::EvDict legacy(inner);
  for (const char* key : {"dbid", "accountid", "name", "faction", "party", "appearance"}) legacy.Remove(key);
  std::string legacyPacked;
  ASSERT_TRUE(PackInner(legacy, &legacyPacked));
  for (bool old : {false, true}) {
    SCOPED_TRACE(old);
    ev_base::EvDict outer(saved);
    SetInt64(outer, "dbid", a->m_dbid);
    SetText(outer, "name", "Alice");
    SetInt(outer, "party", 1);
    if (old) SetBin(outer, "data", legacyPacked.data(), static_cast<int>(legacyPacked.size()));
    ev_base::EvDict expected;
    const std::string form = old ? legacyPacked : std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    ASSERT_EQ(UnpackInner(form.data(), static_cast<int>(form.size()), &expected), UNPACK_OK);
    if (old)
      for (const char* key : {"dbid", "name", "party"}) expected.GetOrAdd(key)->Assign(*outer.Find(key));
    Keeper keeper;
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evUserLoad, &keeper, EV_HANDLER(&Keeper::OnLoad));
    CGameUser* b = NewUser();
    ASSERT_TRUE(b->Load(outer)) << All();
    std::string want, got;
    ASSERT_TRUE(PackInner(expected, &want));
    ASSERT_TRUE(PackInner(keeper.seen, &got));
    EXPECT_EQ(got, want);
    EXPECT_EQ(b->GetData().m_party, 1);
    EXPECT_EQ(b->m_dbid, a->m_dbid);
    world->DestroyObject(b, true);
  }
}

}  // namespace
