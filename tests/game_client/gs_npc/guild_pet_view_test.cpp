// The guild spirit page over the sample world layout: the guild client makes
// and owns it, reads the guild pet record it shows, the all-pets form gives
// it the guild tab only while a spirit of the player's guild is in view, and
// its buttons leave as "CEV_GUILD_QUERY_INFO" with their sub-commands.
#include "gs_npc/ui_guild_pet_view.h"

#include "gs_guild/ui_guild_bank.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_guild/gs_guild_clt.h"
#include "shared/gs_guild/guild_events.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_npc/gs_pet_clt.h"
#include "gs_team/gs_team_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "tests/support/walk_grid_fixture.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

using ev_base::EvMemPacket;

constexpr int32_t kSpirit = 3001;
constexpr int32_t kOtherSpirit = 3002;

class GuildPetViewTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/common/config/guild.lua",
                    "GuildMaxLevel = 5\nGuildMemberCapacity = {3, 50, 80, 120, 200}\n"
                    "GuildHouseHoldCapacity = {2, 3, 4, 5, 6}\n");
    clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,badword\n");
    for (const char* file :
         {"local/chs/guild/guild_building.csv", "local/chs/guild/guild_building_pos.csv", "local/chs/npc/guild_pet.csv"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    moreSystems += "guild = CGsGuildClt\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    guild = GetGsGuildClt();
    ASSERT_NE(guild, nullptr) << All();
    guild->m_pRemoteSender = &sender;
    MakeLocalUser();
    user->m_dbid = 1;
    user->m_guildId = 42;
    CGuild* g = guild->CreateGuild(42);
    g->m_leader = 1;
    npcs = new CTestResTable<SNpc>();
    for (int32_t id : {kSpirit, kOtherSpirit}) {
      SNpc& row = npcs->Add(id);
      row.ID = static_cast<uint16_t>(id);
      row.Name = id == kSpirit ? "Moon" : "Sun";
      row.Comment = id == kSpirit ? "the moon spirit" : "the sun spirit";
      row.AIType = "guild_pet";
    }
    SetNpcTable(npcs);
    grid.reset(new CWalkGrid(40, 40));
    scene.reset(new CGameScene());
    scene->SetWalkGrid(grid.get());
    scene->SetupGridBlocks(2, 2, 0, 0, 400);
    pets.reset(new CGameSystemPetClt());
    pets->m_pRemoteSender = &sender;
    SetGsPetClt(pets.get());
    ASSERT_TRUE(pets->Init(nullptr)) << All();
    page = guild->GetPetView();
    ASSERT_NE(page, nullptr);
    sender.sent.clear();
    CallLog().clear();
  }
  void TearDown() override {
    for (CGameNpc* npc : made) GetGameWorld()->DestroyObject(npc, true);
    made.clear();
    pets.reset();
    SetGsPetClt(nullptr);
    SetNpcTable(nullptr);
    guild = nullptr;
    itemclt::ItemClientTest::TearDown();
    scene.reset();
    grid.reset();
  }
  CGameNpc* Spirit(int32_t id, uint64_t guildId, bool inScene = true) {
    auto* npc = static_cast<CGameNpc*>(GetGameWorld()->CreateObject(1006, 0, id, 0));
    EXPECT_NE(npc, nullptr);
    if (!npc) return nullptr;
    made.push_back(npc);
    npc->m_guildId = guildId;
    if (inScene) npc->EnterScene(scene.get(), 100, 100, 0);
    return npc;
  }
  // The record as the server sends it ("SEV_GUILD_RESPONSE_INFO" of the
  // query's kind), read by the guild client.
  void Arrive(const CGuildPetInfo& info, int32_t flag = 0) {
    CGuildPetInfo copy = info;
    EvMemPacket w;
    w.BeginWrite();
    ASSERT_TRUE(copy.Serialize(&w));
    guild->ProcessEvent2(&g_evSevGuildResponseInfo, EvArg('i', flag), EvArg('m', static_cast<const void*>(&w)));
  }
  // The queries sent: each sub-command and the 32-bit values of its packet.
  std::vector<std::vector<int32_t>> Queries() const {
    std::vector<std::vector<int32_t>> out;
    for (const itemclt::SSent& s : sender.sent) {
      if (s.name != "CEV_GUILD_QUERY_INFO") continue;
      std::vector<int32_t> values;
      EvMemPacket body;
      body.LoadRaw(s.body.data(), static_cast<int>(s.body.size()), nullptr, 0);
      body.BeginRead();
      int32_t sub = -1;
      body.SerializeValue(sub);
      values.push_back(sub);
      const void* saved = nullptr;
      int size = 0;
      if (body.ReadBlock(&saved, &size)) {
        EvMemPacket inner(saved, size);
        inner.BeginRead();
        for (int32_t v = 0; inner.GetBytePosition() + 4 <= inner.GetByteLimit();) {
          inner.SerializeValue(v);
          values.push_back(v);
        }
      }
      out.push_back(values);
    }
    return out;
  }
  bool Told(const std::string& key) const {
    for (const std::string& call : CallLog())
      if (call.find("chat sysmsg") == 0 && call.find(LanFind(key.c_str())) != std::string::npos) return true;
    return false;
  }

  CGsGuildClt* guild = nullptr;
  CUiGuildPetView* page = nullptr;
  std::unique_ptr<CGameSystemPetClt> pets;
  CTestResTable<SNpc>* npcs = nullptr;
  std::unique_ptr<CWalkGrid> grid;
  std::unique_ptr<CGameScene> scene;
  std::vector<CGameNpc*> made;
};

TEST_F(GuildPetViewTest, TheGuildClientMakesThePageHiddenWithItsWidgets) {
  EXPECT_FALSE(page->IsVisible());
  for (ui::EvUiWidget* w : {page->GetForm(), static_cast<ui::EvUiWidget*>(page->GetSpirits()), page->GetDescription(),
                            page->GetFollowButton(), page->GetKillButton(), page->GetMasters(),
                            static_cast<ui::EvUiWidget*>(page->GetLevel()),
                            static_cast<ui::EvUiWidget*>(page->GetEnergy()),
                            static_cast<ui::EvUiWidget*>(page->GetExp()),
                            static_cast<ui::EvUiWidget*>(page->GetFood())})
    EXPECT_NE(w, nullptr);
  EXPECT_EQ(page->GetKillButton()->GetHintText(), LanFind("msg_guild_pet_desc"));
}

TEST_F(GuildPetViewTest, OnlySpiritsOfThePlayersGuildInASceneCount) {
  EXPECT_FALSE(page->CollectSpirits());
  Spirit(kOtherSpirit, 7);             // another guild's
  Spirit(kOtherSpirit, 42, false);     // not in a scene
  EXPECT_FALSE(page->CollectSpirits());
  Spirit(kSpirit, 42);
  ASSERT_TRUE(page->CollectSpirits());
  EXPECT_EQ(page->GetSpiritIds(), (std::vector<int32_t>{kSpirit}));
  user->m_guildId = 0;
  EXPECT_FALSE(page->CollectSpirits()) << "no guild, no spirits";
}

TEST_F(GuildPetViewTest, TheGuildTabAppearsOnlyWithASpiritAndShowsThePage) {
  CUiPetView* view = pets->GetPetView();
  view->RefreshPetTabs(page);
  EXPECT_FALSE(view->IsVisible()) << "no spirit: no guild tab";
  EXPECT_FALSE(page->IsVisible());
  Spirit(kSpirit, 42);
  view->RefreshPetTabs(page);
  ASSERT_TRUE(view->IsVisible());
  EXPECT_EQ(view->GetTab(0)->getText(), LanFind("msg_pet_guild"));
  EXPECT_EQ(view->GetCurrentTab(), view->GetTab(0));
  EXPECT_TRUE(page->IsVisible());
  EXPECT_EQ(page->GetSpirits()->getSelectItem(), "Moon");
  const auto queries = Queries();
  ASSERT_EQ(queries.size(), 1u) << "showing selects the spirit, which asks for it";
  EXPECT_EQ(queries[0], (std::vector<int32_t>{CUiGuildPetView::QUERY_SPIRIT, kSpirit}));
}

TEST_F(GuildPetViewTest, ThePresetSpiritIsSelectedAndNoSpiritSaysSo) {
  page->Show();
  EXPECT_TRUE(Told("msg_guild_no_spirit"));
  EXPECT_TRUE(Queries().empty());
  Spirit(kSpirit, 42);
  Spirit(kOtherSpirit, 42);
  page->SetPresetSpirit(kOtherSpirit);
  page->Show();
  EXPECT_EQ(page->GetSpirits()->getSelectItem(), "Sun");
  ASSERT_FALSE(Queries().empty());
  EXPECT_EQ(Queries().back(), (std::vector<int32_t>{CUiGuildPetView::QUERY_SPIRIT, kOtherSpirit}));
  page->OnFollowClick(nullptr, nullptr);
  EXPECT_EQ(Queries().back(), (std::vector<int32_t>{CUiGuildPetView::QUERY_FOLLOW, kOtherSpirit}));
}

TEST_F(GuildPetViewTest, TheRecordFillsTheShownPage) {
  Spirit(kSpirit, 42);
  pets->GetPetView()->RefreshPetTabs(page);
  ASSERT_TRUE(page->IsVisible());
  CGuildPetInfo info;
  info.m_resId = kSpirit;
  info.m_level = 1;
  info.m_exp = 3600;
  info.m_energy = 2500;
  info.m_food = 720;
  info.m_tenants = {"Ann", "Me"};
  Arrive(info);
  EXPECT_EQ(guild->GetPetInfo().m_energy, 2500);
  EXPECT_EQ(page->GetDescription()->getText(), "the moon spirit");
  EXPECT_EQ(page->GetMasters()->getText(), "Ann Me ");
  EXPECT_TRUE(page->GetFollowButton()->getEnable()) << "the player is a master";
  EXPECT_TRUE(page->GetKillButton()->getVisible()) << "the player leads the guild";
  EXPECT_EQ(page->GetLevel()->getText(), "1");
  EXPECT_EQ(page->GetEnergy()->getText(), "2500/10000");
  EXPECT_DOUBLE_EQ(page->GetEnergy()->GetValue(), 0.25);
  // Level 1 needs two hours: experience and food share it.
  EXPECT_EQ(page->GetExp()->getText(), "3600/7200");
  EXPECT_DOUBLE_EQ(page->GetExp()->GetValue(), 0.5);
  EXPECT_EQ(page->GetFood()->getText(), "720/7200");
  // Another leader and no mastership: the buttons follow.
  guild->GetMyGuild()->m_leader = 5;
  info.m_tenants = {"Ann"};
  info.m_level = 99;  // no table row: experience and food stay
  info.m_exp = 1;
  Arrive(info);
  EXPECT_FALSE(page->GetFollowButton()->getEnable());
  EXPECT_FALSE(page->GetKillButton()->getVisible());
  EXPECT_EQ(page->GetExp()->getText(), "3600/7200");
  EXPECT_EQ(page->GetLevel()->getText(), "99");
}

TEST_F(GuildPetViewTest, OtherFlagsAndBrokenRecordsLeaveTheRecord) {
  CGuildPetInfo info;
  info.m_energy = 4000;
  Arrive(info);
  EXPECT_EQ(guild->GetGuildPetInfoCount(), 1);
  info.m_energy = 9;
  Arrive(info, 1);
  EXPECT_EQ(guild->GetPetInfo().m_energy, 4000) << "only flag 0 carries the record";
  EvMemPacket cut;
  cut.BeginWrite();
  uint64_t only = 42;
  cut.SerializeValue(only);
  lines.clear();
  guild->OnGuildPetInfo(0, &cut);
  EXPECT_EQ(guild->GetPetInfo().m_energy, 4000);
  EXPECT_TRUE(Logged("ERRO [CGsGuildClt] the guild pet record does not read\n")) << All();
  guild->OnGuildPetInfo(0, nullptr);
}

TEST_F(GuildPetViewTest, TheSacrificeOkNeedsBothValues) {
  ui::EvUiMessageBox box;
  ui::SUiEvent event(ui::UIEVENT_CLICK);
  event.Arg1 = reinterpret_cast<uintptr_t>(&box);
  struct {
    int32_t spirit, leader;
    bool sent;
  } cases[] = {{0, 9, false}, {kSpirit, 0, false}, {kSpirit, 9, true}};
  for (const auto& c : cases) {
    sender.sent.clear();
    box.m_iUserValue1 = c.spirit;
    box.m_iUserValue2 = c.leader;
    page->OnKillOk(nullptr, &event);
    ASSERT_EQ(Queries().size(), c.sent ? 1u : 0u) << c.spirit << " " << c.leader;
    if (c.sent) {
      EXPECT_EQ(Queries()[0], (std::vector<int32_t>{CUiGuildPetView::QUERY_IMMOLATE, kSpirit, 9}));
    }
  }
}

}  // namespace

namespace guild_pet_view_test {

// The team client in a data slot of its own: the manager's numbering passes
// the creature's slots after many managers in one program.
class CGuildPetTeamClt : public CGameSystemTeamClt {
  EV_OBJECT_DECLARE(CGuildPetTeamClt)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 5);
    return CGameSystemTeamClt::Init(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGuildPetTeamClt, CGameSystemTeamClt, 0, nullptr)

// A team whose leader record can be set offline, as the server's changes do.
class LedTeam : public CTeam {
 public:
  void SetLeaderOnline(bool on) { m_master.m_bOnline = on; }
};

// With the team client, so that the player can be in a team.
class GuildPetTeamTest : public GuildPetViewTest {
 protected:
  void SetUp() override {
    ResetTeamSystemSlot();
    moreSystems = "team = CGuildPetTeamClt\n";
    GuildPetViewTest::SetUp();
    // Team members are found by their database id.
    GetGameWorld()->AddUser(user);
  }
  void TearDown() override {
    if (team) {
      CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
      delete team;
      team = nullptr;
    }
    if (user) GetGameWorld()->RemoveUser(user);
    GuildPetViewTest::TearDown();
    ResetTeamSystemSlot();
  }
  // The player in a team led by "Chief", online or not.
  void JoinTeam(bool leaderOnline) {
    team = new LedTeam();
    CTeamMbr me = CTeamMbr::CTeamMbr_FromCreature(user);
    me.m_bOnline = true;
    CTeamMbr chief;
    chief.m_roleId = 9;
    chief.SetName("Chief");
    chief.m_objectId = 0x777;
    team->AddMember(chief);
    team->AddMember(me);
    ASSERT_EQ(team->ChangeMaster("Chief"), "Chief");
    team->SetLeaderOnline(leaderOnline);
    me.SetCreatureTeam(team);
  }
  ui::EvUiMessageBox* LastShownBox() const {
    for (size_t i = g_pUiMain->GetMessageBoxCount(); i-- > 0;)
      if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) return g_pUiMain->GetMessageBox(i);
    return nullptr;
  }

  LedTeam* team = nullptr;
};

TEST_F(GuildPetTeamTest, TheSacrificeIsOfferedToTheOnlineLeaderOfThePlayersTeamOnly) {
  CGuildPetInfo info;
  info.m_resId = kSpirit;
  Arrive(info);
  ASSERT_EQ(GetTeamSystemSlot(), int32_t{SYSTEM_DATA_SLOTS - 5}) << All();
  struct {
    const char* what;
    bool inTeam, leaderOnline;
    bool asked;
  } const cases[] = {
      {"without a team", false, false, false},
      {"the leader offline", true, false, false},
      {"the leader online", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inTeam) JoinTeam(c.leaderOnline);
    sender.sent.clear();
    ASSERT_EQ(LastShownBox(), nullptr);
    // The click asks first and sends nothing yet.
    page->OnKillClick(nullptr, nullptr);
    EXPECT_TRUE(Queries().empty());
    ui::EvUiMessageBox* box = LastShownBox();
    ASSERT_EQ(box != nullptr, c.asked);
    if (box) {
      EXPECT_EQ(box->m_iUserValue1, kSpirit);
      EXPECT_EQ(box->m_iUserValue2, 0x777);
      // The player agrees: the sacrifice goes to the leader.
      box->ConfirmOk();
      ASSERT_EQ(Queries().size(), 1u);
      EXPECT_EQ(Queries()[0], (std::vector<int32_t>{CUiGuildPetView::QUERY_IMMOLATE, kSpirit, 0x777}));
      EXPECT_EQ(LastShownBox(), nullptr);
    }
    if (team) {
      CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
      delete team;
      team = nullptr;
    }
  }
}

}  // namespace guild_pet_view_test

namespace {

// ---- the guild warehouse window ----

class GuildBankWindowTest : public GuildPetViewTest {
 protected:
  // Three bags arrive; the sword lies in the second at row 1, column 2.
  void Fill() {
    EvMemPacket data;
    data.BeginWrite();
    data.WriteByte(3);
    for (int i = 0; i < 3; ++i) {
      CItemBag bag(CGuildBank::ROWS, CGuildBank::COLUMNS);
      bag.Serialize(data);
    }
    guild->Event_BankData(&data, 1234);
    CItemInstance* sword = NewItem(itemclt::SWORD, 1);
    ASSERT_NE(sword, nullptr);
    EvMemPacket record;
    record.BeginWrite();
    sword->Serialize(record);
    CGsItem::DeleteItem(sword);
    guild->Event_BankItemAdded(1, 1, 2, &record);
    ASSERT_NE(guild->GetWarehouse()->GetItem(1, 1, 2), nullptr);
  }
  // A slot showing an item carries its hint.
  static bool HasItem(CUiGuildBank* window, int row, int column) {
    return (window->GetSlotButton(row, column)->getFlag() & ui::UIFLAG_HINT) != 0;
  }
  std::vector<int64_t> LastMove() const {
    std::vector<int64_t> out;
    for (const itemclt::SSent& s : sender.sent) {
      if (s.name != "cev_update_guildbank_item") continue;
      out.clear();
      for (size_t at = 0; at + 4 <= s.body.size(); at += 4) {
        int32_t v = 0;
        std::memcpy(&v, &s.body[at], 4);
        out.push_back(v);
      }
    }
    return out;
  }
};

TEST_F(GuildBankWindowTest, ThreeBagsOf4By6AtTheirPositions) {
  CUiGuildBank* window = guild->GetBankWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  struct {
    int bag, row, column;
  } cases[] = {{0, 0, 0}, {0, 3, 5}, {2, 1, 4}};
  for (const auto& c : cases) {
    window->ShowBag(c.bag);
    const SItemPos pos = window->GetSlotPos(window->GetSlotButton(c.row, c.column));
    EXPECT_EQ(pos.bag, c.bag);
    EXPECT_EQ(pos.row, c.row);
    EXPECT_EQ(pos.column, c.column);
  }
  EXPECT_EQ(window->GetSlotButton(4, 0), nullptr);
  EXPECT_EQ(window->GetSlotButton(0, 6), nullptr);
  EXPECT_EQ(window->GetSlotPos(window->GetMoney()).bag, -1) << "another widget has no position";
  window->ShowBag(3);
  EXPECT_EQ(window->GetShownBag(), 2) << "there are three bags";
}

TEST_F(GuildBankWindowTest, TheShownBagHoldsTheItemAndARightClickMovesItOut) {
  Fill();
  CUiGuildBank* window = guild->GetBankWindow();
  window->Show();
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetMoney()->getText(), "1234");
  EXPECT_FALSE(HasItem(window, 1, 2)) << "the first bag is empty there";
  window->ShowBag(1);
  EXPECT_TRUE(HasItem(window, 1, 2)) << "the sword's slot";
  sender.sent.clear();
  window->OnSlotRClick(window->GetSlotButton(0, 0), nullptr);
  EXPECT_TRUE(LastMove().empty()) << "an empty slot sends nothing";
  window->OnSlotRClick(window->GetSlotButton(1, 2), nullptr);
  EXPECT_EQ(LastMove(), (std::vector<int64_t>{2, 1, 1, 2, 0, -1, -1, -1}));
  // Dragged onto a bag slot of the inventory: the inventory's drop broadcast carries it.
  uint8_t handled = 0;
  window->OnItemDragIn(0, 2, 3, &handled);
  EXPECT_EQ(handled, 0) << "nothing of this window is being dragged";
  window->OnSlotDragOut(window->GetSlotButton(1, 2), nullptr);
  window->OnItemDragIn(0, 2, 3, &handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(LastMove(), (std::vector<int64_t>{2, 1, 1, 2, 0, 0, 2, 3}));
  // A removal reaches the shown window at the next update.
  guild->Event_BankItemRemoved(1, 1, 2);
  guild->Update(0);
  EXPECT_FALSE(HasItem(window, 1, 2));
}

TEST_F(GuildBankWindowTest, WithoutAWarehouseNothingIsSent) {
  CUiGuildBank* window = guild->GetBankWindow();
  window->Show();
  window->OnSlotRClick(window->GetSlotButton(0, 0), nullptr);
  uint8_t handled = 0;
  window->OnItemDragIn(0, 0, 0, &handled);
  EXPECT_EQ(handled, 0);
  EXPECT_TRUE(LastMove().empty());
  EXPECT_EQ(window->GetMoney()->getText(), "0");
}

}  // namespace
