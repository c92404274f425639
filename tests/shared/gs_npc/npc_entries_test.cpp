// The NPC menu entries: which bits make which entries in which order, the
// refused second nameless entry, a lone acting entry as the direct action,
// the talk line for users and others, the skill-study and life-skill lines,
// and the shapes and links of the fixed lines. The last test makes the
// sample service NPC and monster from their server forms and builds the
// service NPC's dialogue.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_npc_fixture.h"
#include "shared/gs_npc/npc_entries.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_task/user_task.h"

namespace {

using npctest::GameNpcTest;

std::string Line(CInteractive::CEntry& entry, CGameCreature* owner, CGameObject* viewer, int size = 4096) {
  std::vector<char> buffer(static_cast<size_t>(size), '#');
  if (!entry.BuildLine(owner, viewer, buffer.data(), size)) return "<false>";
  return buffer.data();
}

std::vector<std::string> Names(uint32_t mask) {
  CInteractive menu;
  BuildNpcEntries(mask, &menu);
  std::vector<std::string> names;
  // The names in order: remove from the front until none is left.
  for (const char* n : {"talk", "", "bank", "identify", "smithing", "soulstone", "soulstonecompose", "gemmypickoff",
                        "battle3c", "sf_birth", "guildbonus", "enchant", "life_skill", "skill_study", "pet", "guild",
                        "guildbank", "mail", "home", "rtl", "graduate"})
    if (menu.HasEntry(n)) names.push_back(n);
  return names;
}

class NpcEntriesTest : public GameNpcTest {};

TEST_F(NpcEntriesTest, EachBitMakesItsEntryAndANamelessSecondIsRefused) {
  CInteractive menu;
  EXPECT_FALSE(BuildNpcEntries(0x10 | 0x20, nullptr));
  EXPECT_FALSE(BuildNpcEntries(0, &menu));
  EXPECT_FALSE(BuildNpcEntries(0x1000 | 0xf, &menu));  // bits without entries
  EXPECT_EQ(menu.GetEntryCount(), 0u);
  lines.clear();
  EXPECT_FALSE(BuildNpcEntries(0x10 | 0x20 | 0x200, &menu));  // talk, shop, auction
  EXPECT_EQ(menu.GetEntryCount(), 2u);
  EXPECT_TRUE(menu.HasEntry("talk"));
  EXPECT_TRUE(menu.HasEntry(""));
  EXPECT_TRUE(Logged("INFO CInteractive::AddEntry: 名字重复 ''\n")) << All();
  CInteractive more;
  EXPECT_FALSE(BuildNpcEntries(0xffffffffu, &more));  // the last, war, is nameless and refused
  EXPECT_EQ(more.GetEntryCount(), 23u);  // 26 entries, three more nameless ones refused
  EXPECT_EQ(Names(0x8000 | 0x100 | 0x800000).size(), 3u);
}

TEST_F(NpcEntriesTest, OnlyAFewEntriesActAlone) {
  const struct {
    uint32_t bit;
    bool alone;
    const char* action;
  } cases[] = {
      {0x800, true, "mail:NA?NA=0"},       {0x80, true, "pet:NA?NA=0"},        {0x200, true, "auction:NA?NA=0"},
      {0x1000000, true, "rtl:NA?NA=0"},    {0x400, true, "graduate:NA?NA=0"},  {0x400000, true, "registerequip:NA?NA=0"},
      {0x2000, true, "war:NA?NA=0"},       {0x100, false, ""},                 {0x8000, false, ""},
      {0x40000000, false, ""},
  };
  Row(10);
  CGameNpc* npc = Spawn(10);
  CGameUser* user = User();
  for (const auto& c : cases) {
    CInteractive menu;
    menu.SetOwner(npc);
    ASSERT_TRUE(BuildNpcEntries(c.bit, &menu)) << std::hex << c.bit;
    EXPECT_EQ(menu.IsAutoRun(), c.alone) << std::hex << c.bit;
    std::string action;
    EXPECT_EQ(menu.GetAutoLink(user, action), c.alone) << std::hex << c.bit;
    if (c.alone) {
      EXPECT_EQ(action, c.action);
    }
  }
  CInteractive shop;
  shop.SetOwner(npc);
  BuildNpcEntries(0x20, &shop);
  std::string action;
  EXPECT_TRUE(shop.GetAutoLink(user, action));
  EXPECT_EQ(action, "npc_shop:buy?owner_table_id=10&owner_object_id=" + std::to_string(npc->GetObjectId()));
}

TEST_F(NpcEntriesTest, TheTalkLineIsForUsersTheNpcWillTalkTo) {
  SNpc& row = Row(20);
  row.DefTalk = "<Line><Items><Item text=\"hi\"/></Items></Line>";
  row.Func = {"talk"};
  row.FuncMask = 0x10;
  Row(21).BelongFaction = 1;  // another faction's talker
  Row(21).AttackFlag = 1;
  Row(21).DefTalk = "go away";
  CGameNpc* npc = Spawn(20);
  CGameNpc* foe = Spawn(21);
  CGameUser* user = User();
  CTalkEntry talk;
  EXPECT_EQ(Line(talk, npc, user), row.DefTalk);
  EXPECT_EQ(talk.m_strText, row.DefTalk);
  EXPECT_EQ(Line(talk, npc, npc), "");       // not a user
  EXPECT_EQ(Line(talk, npc, nullptr), "");   // nobody to talk to
  EXPECT_EQ(Line(talk, foe, user), "");      // a foe does not talk
  EXPECT_EQ(Line(talk, user, user), "");     // not an NPC
  EXPECT_EQ(Line(talk, npc, user, static_cast<int>(row.DefTalk.size()) + 1), "<false>");
  EXPECT_EQ(Line(talk, npc, user, static_cast<int>(row.DefTalk.size()) + 2), row.DefTalk);
  row.DefTalk.clear();
  EXPECT_EQ(Line(talk, npc, user), "");
  // In the menu the text is the whole talk line.
  std::vector<char> text(CInteractive::TEXT_BUFFER);
  row.DefTalk = "hello";
  ASSERT_TRUE(npc->GetInteractive(false)->BuildText(user, text.data(), CInteractive::TEXT_BUFFER));
  EXPECT_STREQ(text.data(), "hello");
  npc->SetOwner(user, false);  // a user's pet has nothing to say
  EXPECT_EQ(Line(talk, npc, user), "");
}

TEST_F(NpcEntriesTest, SkillStudyAndLifeSkillLinesDependOnTheViewer) {
  SSkillSettings saved = GetSkillSettings();
  GetSkillSettings().StudyLifeSkill_NeedLevel = 10;
  GetSkillSettings().StudyLifeSkill_NeedMoney = 80;
  SNpc& row = Row(30);
  row.NpcParty = 2;
  row.LifeSkill = {701, 999, 702};
  items.AddSkill(701).Name = "Mining";
  items.AddSkill(702).Name = "Herbs";
  CGameNpc* npc = Spawn(30);
  CGameUser* user = User();
  user->GetData().m_party = 1;
  user->GetData().m_level = 9;
  CNpcSkillStudyEntry study;
  EXPECT_EQ(Line(study, npc, user), "");
  user->GetData().m_party = 2;
  EXPECT_EQ(Line(study, npc, user), "<Line/>" + ItemServiceLine("MSG_SKILL_STUDY", "ImgString:skill_study:NA?NA=0"));
  EXPECT_EQ(Line(study, user, user), "<false>");  // no row

  CNpcLifeSkillEntry life;
  const std::string low = Line(life, npc, user);
  const std::string font = std::string(" font=\"") + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") + "\"";
  std::string coins;
  MoneyToRichText(coins, 1024, MoneyToCoins(80));
  EXPECT_NE(coins.find("ic_cu"), std::string::npos);
  auto skillLines = [&](const char* name, int id, bool red) {
    return std::string("<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"") + name +
           "\"" + font + " hlink=\"ImgString:life_skill:skill?index=" + std::to_string(id) +
           "\" /> </Items></Line><Line><Items><Item text=\"    " + LanFind("MSG_NEEDGOLD") + " \" />" + coins +
           "<Item text=\"  " + LanFind("msg_level") + "10 \"" + (red ? " color=\"#ffe01111\"" : "") +
           " /> </Items></Line>";
  };
  const std::string head = std::string("<Line/><Line><Items><Item text=\"") + LanFind("MSG_STUDY_LIFESKILL") + "\"" +
                           font + " color=\"#ffff7733\" /> </Items></Line>";
  EXPECT_EQ(low, head + skillLines("Mining", 701, true) + skillLines("Herbs", 702, true));
  user->GetData().m_level = 10;
  EXPECT_EQ(Line(life, npc, user), head + skillLines("Mining", 701, false) + skillLines("Herbs", 702, false));
  EXPECT_EQ(Line(life, user, user), "<false>");
  GetSkillSettings() = saved;
}

TEST_F(NpcEntriesTest, TheFixedShapesCarryTheirLinks) {
  // The bank line is built once in the process, with the language table of its first use.
  if (evtest::RanInAFreshProcess()) return;
  Row(40);
  CGameNpc* npc = Spawn(40);
  const std::string font = std::string(" font=\"") + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") + "\"";
  const std::string image = "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item>";
  CNpcPetEntry pet;
  EXPECT_EQ(Line(pet, npc, nullptr),
            image + "<Item" + font + " text=\"" + LanFind("msg_pet_hlink") + "\" hlink=\"ImgString:pet:NA?NA=0\" /> </Items></Line>");
  CWarEntry war;
  const std::string warLine = std::string("<Line/><Line><Items><Item type=\"TEXT\"") + font + " text=\"" +
                              LanFind("msg_war_hlink") + "\" hlink=\"String:war:NA?NA=0\" /> </Items></Line>";
  EXPECT_EQ(Line(war, npc, nullptr), warLine);
  EXPECT_EQ(Line(war, npc, nullptr, static_cast<int>(warLine.size())), "<false>");
  // The school lines are cut to the buffer instead.
  CRequestTeacherListEntry rtl;
  const std::string rtlLine = Line(rtl, npc, nullptr);
  EXPECT_NE(rtlLine.find("String:rtl:NA?NA=0"), std::string::npos);
  EXPECT_EQ(Line(rtl, npc, nullptr, 12), rtlLine.substr(0, 11));
  CNpcBankEntry bank;
  EXPECT_EQ(Line(bank, npc, nullptr), image + "<Item type=\"TEXT\" text=\"" + LanFind("MSG_BANK") + "\"" + font +
                                          " color=\"#ffff7733\" hlink=\"ImgString:bank:NA?NA=0\" /> </Items></Line>");
  CNpcShopEntry shop;
  EXPECT_EQ(Line(shop, npc, nullptr),
            image + "<Item text=\"" + LanFind("msg_business_buy_item") + "\"" + font +
                " hlink=\"ImgString:npc_shop:buy?owner_table_id=40&owner_object_id=" +
                std::to_string(npc->GetObjectId()) + "\" /> </Items></Line>");
  CBattleFieldEntry battle;
  EXPECT_EQ(Line(battle, npc, nullptr), "");
  // A home stone of a row id past the signed range names it as a signed number.
  Row(40).ID = 40000;
  CItemHomeStoneEntry home;
  EXPECT_NE(Line(home, npc, nullptr).find("home?npc=-25536\""), std::string::npos);
}

// The sample tables: the service NPC and the monster travel in their full
// forms and are made again by the registry from their type ids.
class NpcSampleSpawnTest : public GameNpcTest {
 protected:
  NpcSampleSpawnTest() {
    sample = true;
    moreSystems = "task = CGameSystemTaskTest\n";
  }
  // Written by one NPC, read by a new one made from the header.
  CGameNpc* Travel(int32_t npcId, uint32_t objectId) {
    CGameNpc* sent = Spawn(npcId, 300, 300, objectId);
    EXPECT_NE(sent, nullptr);
    ev_base::EvMemPacket p(8192, 256);
    p.BeginWrite();
    world->WriteObjectHeader(sent, p);
    sent->Serialize(p, 1 | 8);
    world->DestroyObject(sent, true);
    p.BeginRead();
    bool created = false;
    CGameObject* object = world->CreateObjectFromPacket(p, &created);
    EXPECT_TRUE(created);
    if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) return nullptr;
    CGameNpc* npc = static_cast<CGameNpc*>(object);
    npc->Serialize(p, 1 | 8);
    EXPECT_FALSE(p.IsError());
    npc->OnEnterWorld();
    npc->EnterScene(scene, npc->m_position.x, npc->m_position.y, 0);
    return npc;
  }
};

TEST_F(NpcSampleSpawnTest, TheSampleServiceNpcTalksAndTheMonsterFights) {
  ASSERT_NE(GetNpcData(101), nullptr) << All();
  CGameNpc* elder = Travel(101, 7001);
  CGameNpc* wolf = Travel(201, 7002);
  ASSERT_NE(elder, nullptr);
  ASSERT_NE(wolf, nullptr);
  EXPECT_EQ(elder->GetObjectId(), 7001);
  EXPECT_EQ(elder->GetData().m_name, "陈长老");
  EXPECT_FLOAT_EQ(elder->m_position.x, 300);
  EXPECT_EQ(wolf->GetAttackFlag(), 1);
  CGameUser* user = User(320, 300);  // the elder's faction (the table's 1 is faction 0)
  EXPECT_EQ(elder->GetRelation(user->GetObjectId()), 2);
  EXPECT_TRUE(elder->CanInteract(user));
  EXPECT_EQ(wolf->GetInteractFlags(user->GetObjectId()), NPC_INTERACT_ATTACK);
  EXPECT_EQ(elder->GetInteractFlags(user->GetObjectId()), static_cast<int32_t>(0x10u | 0x40u | 0x4000u));
  // A user who may take the sample task, at the elder's station.
  CUserTask tasks;
  SetUserTask(user, &tasks);
  CTrafficManager routes;
  ASSERT_TRUE(routes.Init(nullptr)) << All();
  SetTrafficManager(&routes);
  CInteractive* menu = elder->GetInteractive(false);
  ASSERT_NE(menu, nullptr);
  std::vector<char> text(CInteractive::TEXT_BUFFER);
  ASSERT_TRUE(menu->BuildText(user, text.data(), CInteractive::TEXT_BUFFER));
  const std::string dialogue = text.data();
  SetTrafficManager(nullptr);
  SetUserTask(user, nullptr);
  const size_t talk = dialogue.find("欢迎你，远方的旅人。");
  const size_t task = dialogue.find("hlink=\"ImgString:task:TryAccept?id=1&npc=7001\"");
  const size_t travel = dialogue.find("hlink=\"ImgString:traffic:Station?from=1&to=2\"");
  EXPECT_NE(talk, std::string::npos) << dialogue;
  EXPECT_NE(task, std::string::npos) << dialogue;
  EXPECT_NE(travel, std::string::npos) << dialogue;
  EXPECT_LT(talk, task);
  EXPECT_LT(task, travel);
  // The wolf dies and leaves its corpse; its copy carries the loot record.
  wolf->Die(user, 0);
  ASSERT_NE(wolf->GetLoot(), nullptr);
  EXPECT_EQ(wolf->GetLoot()->m_bodyDuration, 30);
}

}  // namespace
