// Teams and raids: limits and result codes, raid growth, masters, swaps,
// the creature's link to its group, member refreshes, both packet forms and
// the changed-member form, and packets that lie about their contents.
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/shared_test_support.h"

namespace team_data_test {

namespace {

using teamtest::ScopedTeamSystem;

std::string AssertionText(const std::function<void()>& call) {
  try {
    call();
  } catch (const char* text) {
    return text;
  }
  return "";
}

CTeamMbr Member(uint64_t role, const std::string& name) {
  CTeamMbr m = CTeamMbr::CTeamMbr_ById(role);
  m.SetName(name);
  m.m_objectId = static_cast<uint32_t>(role + 1000);
  m.m_bOnline = true;
  return m;
}

void Rewind(ev_base::EvMemPacket& p) {
  std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + p.GetBytePosition());
  p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
}

class TeamTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    SharedTest::SetUp();
    // No manager of an earlier test stays current here.
    CGameSystemMgr::SetCurrent(nullptr);
    ResetTeamSystemSlot();
    world.reset(new CGameWorld());
    SetGameWorld(world.get());
  }
  void TearDown() override {
    for (auto& u : users) world->RemoveUser(u.get());
    users.clear();
    SetGameWorld(nullptr);
    world.reset();
    SharedTest::TearDown();
  }
  // A user in the world registry under the role id.
  CGameUser* NewUser(uint64_t role, const std::string& name) {
    users.emplace_back(new CGameUser());
    CGameUser* u = users.back().get();
    u->m_dbid = static_cast<int64_t>(role);
    u->SetObjectId(static_cast<int32_t>(role + 500));
    u->GetData().m_name = name;
    world->AddUser(u);
    return u;
  }
  std::unique_ptr<CGameWorld> world;
  std::vector<std::unique_ptr<CGameUser>> users;
};

TEST_F(TeamTest, TheSharedSystemIsAbstractAndTheTestSubclassIsMade) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemTeam"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemTeam.")) << All();
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CGameSystemTeamTest");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGameSystemTeam::ms_classType));
  CGameSystemTeam* system = static_cast<CGameSystemTeam*>(made);
  EXPECT_NE(AssertionText([system] { system->GetTeamKind(nullptr); }).find("user"), std::string::npos);
  delete made;
}

TEST_F(TeamTest, ATeamTakesFiveAndRefusesARepeatByNameAlone) {
  CTeam team;
  EXPECT_TRUE(team.IsEmpty());
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(team.AddMember(Member(i, "m" + std::to_string(i))), 0u);
  EXPECT_TRUE(team.IsFull());
  EXPECT_EQ(team.AddMember(Member(6, "m6")), 0x544D0002u);
  CTeam other;
  other.AddMember(Member(1, "A"));
  CTeamMbr byName = CTeamMbr::CTeamMbr_ByName("A");
  byName.m_roleId = 99;
  byName.m_objectId = 99;
  EXPECT_EQ(other.AddMember(byName), 0x544D0004u);
  EXPECT_EQ(other.MemberCount(), 1);
  EXPECT_EQ(team.MemberAt(4).GetName(), "m5");
  EXPECT_NE(AssertionText([&team] { team.MemberAt(5); }).find("index >= 0 && index < (int)(this->Size())"),
            std::string::npos);
  EXPECT_TRUE(team.MoveMemberToFront(CTeamMbr::CTeamMbr_ByName("m3")));
  EXPECT_EQ(team.MemberAt(0).GetName(), "m3");
  EXPECT_EQ(team.MemberAt(1).GetName(), "m1");
  EXPECT_TRUE(team.RemoveMember(Member(2, "m2")));
  EXPECT_FALSE(team.RemoveMember(Member(2, "m2")));
  EXPECT_EQ(team.MemberCount(), 4);
}

TEST_F(TeamTest, ARaidGrowsFromATeamAndFillsItsTeamsInOrder) {
  CTeam* team = new CTeam();
  for (int i = 1; i <= 5; ++i) team->AddMember(Member(i, "m" + std::to_string(i)));
  team->SetAttrib(1, 3);
  team->m_extraValues[7] = 70;
  team->SetAutoTeam(true);
  CRaid raid(team);
  ASSERT_EQ(raid.TeamCount(), 4);
  EXPECT_EQ(raid.TeamAt(0), team);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(raid.TeamAt(i)->GetTeamId(), static_cast<uint32_t>(i));
  EXPECT_EQ(raid.GetAttrib(1), 3);
  EXPECT_EQ(raid.m_extraValues[7], 70);
  EXPECT_TRUE(raid.GetAutoTeam());
  EXPECT_EQ(raid.AddMember(Member(6, "m6")), 0u);
  EXPECT_TRUE(raid.TeamAt(1)->HasMember(Member(6, "m6"))) << "the first team with room";
  EXPECT_EQ(raid.AddMember(Member(6, "m6")), 0x544D0004u);
  for (int i = 7; i <= 20; ++i) EXPECT_EQ(raid.AddMember(Member(i, "m" + std::to_string(i))), 0u) << i;
  EXPECT_TRUE(raid.IsFull());
  EXPECT_EQ(raid.MemberCount(), 20);
  EXPECT_EQ(raid.AddMember(Member(21, "m21")), 0x544D0002u);
  EXPECT_EQ(raid.FindTeamOfMember(Member(20, "m20")), raid.TeamAt(3));
  EXPECT_NE(AssertionText([&raid] { raid.TeamAt(4); }).find("index >= 0 && index < TeamCount()"), std::string::npos);
}

TEST_F(TeamTest, ARaidOfFewerTeamsMakesANewOneForAMemberNoTeamTakes) {
  CRaid raid;
  raid.AppendTeam(new CTeam());
  for (int i = 1; i <= 5; ++i) raid.TeamAt(0)->AddMember(Member(i, "m" + std::to_string(i)));
  EXPECT_EQ(raid.AddMember(Member(6, "m6")), 0u);
  ASSERT_EQ(raid.TeamCount(), 2);
  EXPECT_EQ(raid.TeamAt(1)->GetTeamId(), 1u);
  EXPECT_EQ(raid.TeamAt(1)->GetParent(), &raid);
}

TEST_F(TeamTest, SwappingRaidMembers) {
  CTeam* team = new CTeam();
  team->AddMember(Member(1, "A"));
  team->AddMember(Member(2, "C"));
  CRaid raid(team);
  raid.TeamAt(1)->AddMember(Member(3, "B"));
  EXPECT_TRUE(raid.SwapMember(1, 1, 3));
  EXPECT_TRUE(raid.TeamAt(1)->HasMember(Member(1, "A")));
  EXPECT_TRUE(raid.TeamAt(0)->HasMember(Member(3, "B")));
  EXPECT_FALSE(raid.TeamAt(1)->HasMember(Member(3, "B")));
  EXPECT_TRUE(raid.SwapMember(2, 2, 0)) << "into an empty place without a partner";
  EXPECT_TRUE(raid.TeamAt(2)->HasMember(Member(2, "C")));
  EXPECT_EQ(raid.TeamAt(0)->MemberCount(), 1);
  raid.TeamAt(2)->AddMember(Member(4, "D"));
  EXPECT_FALSE(raid.SwapMember(2, 0, 4)) << "both in one team";
  EXPECT_FALSE(raid.SwapMember(99, 0, 0)) << "no member A";
}

TEST_F(TeamTest, MastersChangeOnlyToOnlineMembers) {
  CTeam team(Member(1, "A"));
  EXPECT_EQ(team.GetMasterRecord().GetName(), "A");
  CTeamMbr away = Member(2, "B");
  away.m_bOnline = false;
  team.AddMember(away);
  EXPECT_EQ(team.ChangeMaster("B"), "");
  EXPECT_EQ(team.GetMasterRecord().GetName(), "A");
  team.AddMember(Member(3, "C"));
  EXPECT_EQ(team.ElevateCaptain("A", "C"), "C");
  EXPECT_TRUE(team.IsMaster(Member(3, "C")));
  EXPECT_EQ(team.ElevateCaptain("A", "A"), "") << "A is no longer the master";
  EXPECT_NE(AssertionText([&team] { team.ElevateCaptain(nullptr, "A"); }).find("pMaster && pNew"),
            std::string::npos);
  // Without creatures in the world nobody can be picked.
  EXPECT_EQ(team.PickNewMaster(), "");
  NewUser(1, "A");
  EXPECT_EQ(team.PickNewMaster(), "A");
}

// A key by name or by role id carries nothing else: an offline member, whose
// object id is 0, is found only by its own name or id.
TEST_F(TeamTest, KeysByNameOrRoleFindOnlyTheirOwnMember) {
  CTeam team(Member(1, "A"));
  CTeamMbr away = Member(2, "B");
  away.m_objectId = 0;
  away.m_bOnline = false;
  team.AddMember(away);
  team.AddMember(Member(3, "C"));
  ASSERT_NE(team.FindMember(CTeamMbr::CTeamMbr_ByName("C")), nullptr);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ByName("C"))->GetName(), "C");
  ASSERT_NE(team.FindMember(CTeamMbr::CTeamMbr_ById(3)), nullptr);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ById(3))->GetName(), "C");
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ByName("Z")), nullptr);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ById(9)), nullptr);
  // By object id: a member without a name is not matched by the key's name.
  CTeamMbr nameless = Member(4, "");
  nameless.m_objectId = 77;
  team.AddMember(nameless);
  const uint32_t objectC = team.FindMember(CTeamMbr::CTeamMbr_ById(3))->m_objectId;
  ASSERT_NE(team.FindMember(CTeamMbr::CTeamMbr_ByObjectId(objectC)), nullptr);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ByObjectId(objectC))->GetName(), "C");
  ASSERT_NE(team.FindMember(CTeamMbr::CTeamMbr_ByObjectId(77)), nullptr);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ByObjectId(77))->GetRoleId(), 4u);
  EXPECT_EQ(team.FindMember(CTeamMbr::CTeamMbr_ByObjectId(78)), nullptr) << "the nameless member is not found";
  EXPECT_EQ(team.ChangeMaster("C"), "C");
  EXPECT_EQ(team.ElevateCaptain("C", "A"), "A");
}

TEST_F(TeamTest, AttributesOfANewGroupAndOfAKeyNeverSet) {
  CTeam team;
  EXPECT_EQ(team.GetAttrib(1), 2);
  EXPECT_EQ(team.GetAttrib(2), 1);
  EXPECT_EQ(team.GetAttrib(9), 0);
  EXPECT_EQ(GetTeamAttrib(nullptr, 1, nullptr), 0);
  EXPECT_FALSE(SetTeamAttrib(nullptr, 1, 3, nullptr));
  EXPECT_TRUE(SetTeamAttrib(nullptr, 1, 3, &team));
  EXPECT_EQ(GetTeamAttrib(nullptr, 1, &team), 3);
}

TEST_F(TeamTest, AnInstanceMarkSetsTheMembersSecondFlagOnceAndNeedsATeam) {
  CGameUser* a = NewUser(21, "A");
  CGameUser* b = NewUser(22, "B");
  MarkTeamMemberById(22);  // no team system: nothing
  ScopedTeamSystem systems;
  ASSERT_TRUE(systems.ok);
  std::unique_ptr<CTeam> team(new CTeam(CTeamMbr::CTeamMbr_FromCreature(a)));
  team->AddMember(CTeamMbr::CTeamMbr_FromCreature(b));
  CTeamMbr* member = team->FindMember(CTeamMbr::CTeamMbr_ById(22));
  CTeamMbr* master = team->FindMember(CTeamMbr::CTeamMbr_ById(21));
  ASSERT_NE(member, nullptr);
  ASSERT_NE(master, nullptr);
  member->m_pendingMask = master->m_pendingMask = 0;
  MarkTeamMemberById(22);
  EXPECT_TRUE(member->GetInstanceFlag());
  EXPECT_EQ(member->m_pendingMask, static_cast<uint32_t>(TEAM_MBR_INSTANCE_FLAG));
  EXPECT_FALSE(master->GetInstanceFlag());
  EXPECT_EQ(master->m_pendingMask, 0u);
  member->m_pendingMask = 0;
  MarkTeamMemberById(22);
  EXPECT_EQ(member->m_pendingMask, 0u) << "a flag already set marks nothing again";
  MarkTeamMemberById(99);  // in no team
  EXPECT_EQ(member->m_pendingMask, 0u);
}

TEST_F(TeamTest, CreaturesFindTheirGroupThroughTheTeamSlot) {
  CGameUser* a = NewUser(11, "A");
  CGameUser* b = NewUser(12, "B");
  {
    CTeam team;
    team.AddMember(CTeamMbr::CTeamMbr_FromCreature(a));
    EXPECT_EQ(GetCreatureTeam(a, nullptr), 0) << "no team system: no link";
  }
  ScopedTeamSystem systems;
  ASSERT_TRUE(systems.ok);
  std::unique_ptr<CTeam> team(new CTeam(CTeamMbr::CTeamMbr_FromCreature(a)));
  team->AddMember(CTeamMbr::CTeamMbr_FromCreature(b));
  CTeamBase* found = nullptr;
  EXPECT_EQ(GetCreatureTeam(b, &found), 1);
  EXPECT_EQ(found, team.get());
  EXPECT_EQ(GetTeamKindById(11, nullptr), 1);
  EXPECT_EQ(GetTeamMasterCreature(b, nullptr), a);
  EXPECT_EQ(ResolveCreatureTeam(b, found), team.get());
  std::vector<CTeamMbr*> members = {nullptr};
  CollectTeamMembers(found, members);
  EXPECT_EQ(members.size(), 2u);
  CollectTeamMembers(nullptr, members);
  EXPECT_TRUE(members.empty());
  CGameSystemTeam* system = static_cast<CGameSystemTeam*>(systems.manager->FindByName("team"));
  EXPECT_EQ(system->GetTeamKind(a), 1);
  // A raid made from the team: the members point to the raid.
  CRaid* raid = new CRaid(team.release());
  EXPECT_EQ(GetCreatureTeam(a, &found), 2);
  EXPECT_EQ(found, raid);
  EXPECT_EQ(ResolveCreatureTeam(a, raid), raid->TeamAt(0));
  EXPECT_TRUE(raid->RemoveMember(CTeamMbr::CTeamMbr_FromCreature(b)));
  EXPECT_EQ(GetCreatureTeam(b, nullptr), 0);
  delete raid;
  EXPECT_EQ(GetCreatureTeam(a, nullptr), 0) << "the group's end clears the link";
}

TEST_F(TeamTest, TheTeamLookUpNeverKeepsAMiss) {
  CGameUser* a = NewUser(11, "A");
  CGameSystemMgr empty;
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr::SetCurrent(&empty);
  EXPECT_EQ(GetTeamSystemSlot(), -1);
  CGameSystemMgr::SetCurrent(previous);
  ScopedTeamSystem systems;
  ASSERT_TRUE(systems.ok);
  EXPECT_EQ(GetTeamSystemSlot(), SYSTEM_DATA_SLOTS - 3);
  CTeam team(CTeamMbr::CTeamMbr_FromCreature(a));
  EXPECT_EQ(GetCreatureTeam(a, nullptr), 1);
}

TEST_F(TeamTest, AMemberRefreshesFromItsCreatureAndSaysWhatChanged) {
  CGameUser* a = NewUser(11, "A");
  a->GetData().m_party = 3;
  a->GetData().m_energy = 40;
  a->GetData().m_level = 12;
  a->GetData().m_hp = 77;
  a->m_position = EvVector3(120.7f, 33.2f, 0);
  CTeamMbr m = CTeamMbr::CTeamMbr_FromCreature(a);
  EXPECT_EQ(m.m_maxMp, 100) << "parties 0 and 3 show their gauge";
  EXPECT_EQ(m.m_mp, 40);
  EXPECT_EQ(m.m_level, 12);
  EXPECT_EQ(m.m_x, 120);
  EXPECT_EQ(m.m_objectId, static_cast<uint32_t>(a->GetObjectId()));
  EXPECT_TRUE(m.m_changeMask & TEAM_MBR_PARTY);
  m.UpdateFromCreature();
  EXPECT_EQ(m.m_changeMask, 0u) << "nothing changed";
  a->GetData().m_hp = 70;
  m.SetInstanceFlag(true);
  m.UpdateFromCreature();
  EXPECT_EQ(m.m_changeMask, TEAM_MBR_HP | TEAM_MBR_INSTANCE_FLAG);
  world->RemoveUser(a);
  m.UpdateFromCreature();
  EXPECT_EQ(m.m_changeMask, TEAM_MBR_ONLINE);
  EXPECT_FALSE(m.IsOnline());
  world->AddUser(a);
}

// A member a server placed past the int range shows at the range's end.
TEST_F(TeamTest, AMemberPlacedPastTheIntRangeShowsAtItsEnd) {
  CGameUser* a = NewUser(11, "A");
  a->m_position = EvVector3(120.7f, 33.2f, 0);
  CTeamMbr m = CTeamMbr::CTeamMbr_FromCreature(a);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x, y;
    int32_t tx, ty;
  } cases[] = {{1e30f, -1e30f, INT32_MAX, INT32_MIN},
               {-3.19e38f, 2.8e21f, INT32_MIN, INT32_MAX},
               {inf, -inf, INT32_MAX, INT32_MIN},
               {std::numeric_limits<float>::quiet_NaN(), 7.9f, INT32_MIN, 7},
               {-2147483648.0f, 2147483520.0f, INT32_MIN, 2147483520},
               {120.7f, -33.2f, 120, -33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    a->m_position = EvVector3(c.x, c.y, 0);
    m.m_changeMask = 0;
    m.UpdateFromCreature();
    EXPECT_EQ(m.m_x, c.tx);
    EXPECT_EQ(m.m_y, c.ty);
    EXPECT_TRUE(m.m_changeMask & TEAM_MBR_POSITION);
  }
}

TEST_F(TeamTest, MemberRecordsWriteOnlyTheirMask) {
  CTeamMbr m = Member(5, "Eve");
  ev_base::EvMemPacket p;
  p.BeginWrite();
  m.WriteToPacket(p, 0);
  EXPECT_EQ(p.GetBytePosition(), 0);
  m.WriteToPacket(p, TEAM_MBR_IDENTITY);
  EXPECT_EQ(p.GetBytePosition(), 8 + 4 + 4 + 2 + 4);
  m.m_buffs.push_back(STeamBuff());
  m.m_buffs[0].buffId = 9;
  m.m_rank = 1;
  p.BeginWrite();
  m.WriteToPacket(p, TEAM_MBR_ALL);
  Rewind(p);
  CTeamMbr back;
  ASSERT_TRUE(back.ReadFromPacket(p));
  EXPECT_EQ(back.GetName(), "Eve");
  EXPECT_EQ(back.m_roleId, 5u);
  EXPECT_EQ(back.m_rank, 1);
  ASSERT_EQ(back.m_buffs.size(), 1u);
  EXPECT_EQ(back.m_buffs[0].buffId, 9);
  EXPECT_EQ(back.m_buffs[0].count, 255);
  EXPECT_EQ(back.m_changeMask, TEAM_MBR_ALL);
}

TEST_F(TeamTest, ATeamAndARaidTravelAndComeBackEqual) {
  CTeam team(Member(1, "A"));
  team.AddMember(Member(2, "B"));
  team.m_extraValues[4] = 40;
  team.SetAutoTeam(true);
  ev_base::EvMemPacket p;
  p.BeginWrite();
  team.WriteTo(p);
  Rewind(p);
  CTeam back;
  ASSERT_TRUE(back.ReadFrom(p));
  EXPECT_EQ(back.GetTeamId(), team.GetTeamId());
  EXPECT_EQ(back.MemberCount(), 2);
  EXPECT_EQ(back.GetMasterRecord().GetName(), "A");
  EXPECT_EQ(back.m_extraValues[4], 40);
  EXPECT_TRUE(back.GetAutoTeam());

  CTeam* first = new CTeam(Member(1, "A"));
  CRaid raid(first);
  raid.AddMember(Member(7, "G"));
  p.BeginWrite();
  raid.WriteTo(p);
  Rewind(p);
  CRaid raidBack;
  ASSERT_TRUE(raidBack.ReadFrom(p));
  EXPECT_EQ(raidBack.TeamCount(), 4);
  EXPECT_EQ(raidBack.MemberCount(), 2);
  EXPECT_TRUE(raidBack.HasMember(Member(7, "G")));
  EXPECT_EQ(raidBack.TeamAt(0)->GetParent(), &raidBack);
}

// The bytes of a team record laid out field by field, each at its width,
// independently of the writer.
class ExpectedBytes {
 public:
  ExpectedBytes& Int(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  ExpectedBytes& Text(const std::string& text) {
    ev_base::EvMemPacket scratch;
    scratch.BeginWrite();
    scratch.WriteString(text.c_str());
    bytes.insert(bytes.end(), scratch.GetByteBuffer(), scratch.GetByteBuffer() + scratch.GetBytePosition());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

TEST_F(TeamTest, ATeamRecordLaysOutEachFieldAtItsPlaceAndWidth) {
  CTeamMbr m = Member(0x0102030405060708ull, "Ann");
  m.m_objectId = 0xA1A2A3A4u;
  m.m_party = 3;
  m.m_maxHp = 0x11111111;
  m.m_hp = 0x22222222;
  m.m_maxMp = 0x33333333;
  m.m_mp = 0x44444444;
  m.m_level = 0x5555;
  STeamBuff buff;
  buff.buffId = 0x66666666;
  buff.level = 0x77;
  buff.count = 0x88;
  buff.timeLeft = 0x09090909;
  buff.value = 0x0A0A0A0A;
  buff.param0 = 0x0B0B0B0B;
  buff.param1 = 0x0C0C0C0C;
  m.m_buffs.push_back(buff);
  m.m_modelId = 0x0D0D;
  m.m_x = 0x0E0E0E0E;
  m.m_y = 0x0F0F0F0F;
  m.m_instanceId = 0x12121212;
  m.m_instanceKind = 0x1313;
  m.m_rank = 2;
  m.m_bInstanceFlag = true;
  CTeam team;
  ASSERT_EQ(team.AddMember(m), 0u);
  ASSERT_EQ(team.ChangeMaster("Ann"), "Ann");
  team.SetTeamId(0x21222324u);
  team.SetAutoTeam(true);
  team.m_extraValues[9] = 0x31;
  team.m_extraValues[4] = 0x32;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  team.WriteTo(packet);
  const std::vector<uint8_t> written(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());

  ExpectedBytes e;
  // The header: id, auto flag, the master's identity, the extra values in key order.
  e.Int(0x21222324u, 4).Int(1, 1);
  e.Int(0x0102030405060708ull, 8).Int(0x80000000u, 4).Int(0xA1A2A3A4u, 4).Text("Ann");
  e.Int(2, 4).Int(4, 4).Int(0x32, 4).Int(9, 4).Int(0x31, 4);
  // The members, each whole.
  e.Int(1, 4);
  e.Int(0x0102030405060708ull, 8).Int(0xFFFFFFFFu, 4).Int(3, 1).Int(1, 1).Int(0xA1A2A3A4u, 4).Text("Ann");
  e.Int(0x11111111, 4).Int(0x22222222, 4).Int(0x33333333, 4).Int(0x44444444, 4).Int(0x5555, 2);
  e.Int(1, 4).Int(0x66666666, 4).Int(0x77, 1).Int(0x88, 1).Int(0x09090909, 4).Int(0x0A0A0A0A, 4);
  e.Int(0x0B0B0B0B, 4).Int(0x0C0C0C0C, 4);
  e.Int(0x0D0D, 2).Int(0x0E0E0E0E, 4).Int(0x0F0F0F0F, 4).Int(0x12121212, 4).Int(0x1313, 2).Int(2, 1).Int(1, 1);
  EXPECT_EQ(written, e.bytes);

  // A raid: its header, its team count, then each team's own record.
  CTeamMbr lead = Member(5, "Lead");
  CTeam* first = new CTeam();
  first->SetTeamId(0);
  first->AddMember(lead);
  CRaid raid(first);
  raid.SetTeamId(7);
  packet.BeginWrite();
  raid.WriteTo(packet);
  const std::vector<uint8_t> raidBytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
  ExpectedBytes r;
  r.Int(7, 4).Int(0, 1).Int(0, 8).Int(0x80000000u, 4).Int(0, 4).Text("").Int(0, 4);
  r.Int(4, 4);
  for (uint32_t t = 0; t < 4; ++t) {
    r.Int(t, 4).Int(0, 1).Int(0, 8).Int(0x80000000u, 4).Int(0, 4).Text("").Int(0, 4);
    r.Int(t == 0 ? 1 : 0, 4);
    if (t == 0) {
      ev_base::EvMemPacket one;
      one.BeginWrite();
      lead.WriteToPacket(one, 0xFFFFFFFFu);
      r.bytes.insert(r.bytes.end(), one.GetByteBuffer(), one.GetByteBuffer() + one.GetBytePosition());
    }
  }
  EXPECT_EQ(raidBytes, r.bytes);
}

TEST_F(TeamTest, ChangedMembersTravelByTheirMasks) {
  CTeam team;
  team.AddMember(Member(1, "A"));
  team.AddMember(Member(2, "B"));
  team.MemberAt(0).m_hp = 50;
  team.MemberAt(0).m_changeMask = TEAM_MBR_HP;
  team.MemberAt(1).m_level = 9;
  team.MemberAt(1).m_changeMask = TEAM_MBR_LEVEL;
  ev_base::EvMemPacket p;
  team.WriteChanges(p, TEAM_MBR_POSITION);
  EXPECT_EQ(p.GetBytePosition(), 0) << "no member shares the mask: not even a count";
  team.WriteChanges(p, TEAM_MBR_HP | TEAM_MBR_LEVEL);
  CTeam other;
  other.AddMember(Member(1, "A"));
  other.AddMember(Member(2, "B"));
  std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + p.GetBytePosition());
  p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  ASSERT_TRUE(other.ReadChanges(p));
  EXPECT_EQ(other.MemberAt(0).m_hp, 50);
  EXPECT_EQ(other.MemberAt(1).m_level, 9);
  EXPECT_EQ(other.MemberAt(1).m_changeMask, TEAM_MBR_LEVEL);
  // A record for a role id no member has changes nothing.
  CTeam stranger;
  stranger.AddMember(Member(3, "C"));
  p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  ASSERT_TRUE(stranger.ReadChanges(p));
  EXPECT_EQ(stranger.MemberAt(0).m_hp, 0);
  EXPECT_EQ(stranger.MemberAt(0).m_changeMask, 0u);
  EXPECT_NE(AssertionText([&stranger] { stranger.MemberAt(0).ApplyChanges(nullptr); }).find("mbr"),
            std::string::npos);
}

// Packets that lie: a line and the error flag, nothing allocated beyond
// what the bytes hold.
TEST_F(TeamTest, LyingPacketsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ev_base::EvMemPacket&)> write;
    std::function<bool(ev_base::EvMemPacket&)> read;
  };
  auto header = [](ev_base::EvMemPacket& p) {
    CTeam t;
    ev_base::EvMemPacket h;
    h.BeginWrite();
    t.WriteTo(h);  // header, then a count of 0
    p.WriteBytes(h.GetByteBuffer(), h.GetBytePosition() - 4);
  };
  const Case cases[] = {
      {"a team of 1,000 members",
       [&](ev_base::EvMemPacket& p) {
         header(p);
         uint32_t n = 1000;
         p.SerializeValue(n);
       },
       [](ev_base::EvMemPacket& p) { return CTeam().ReadFrom(p); }},
      {"a raid of 9 teams",
       [&](ev_base::EvMemPacket& p) {
         header(p);
         uint32_t n = 9;
         p.SerializeValue(n);
       },
       [](ev_base::EvMemPacket& p) { return CRaid().ReadFrom(p); }},
      {"a buff count of 2^31",
       [](ev_base::EvMemPacket& p) {
         uint64_t role = 1;
         uint32_t mask = TEAM_MBR_BUFFS, n = 0x80000000u;
         p.SerializeValue(role);
         p.SerializeValue(mask);
         p.SerializeValue(n);
       },
       [](ev_base::EvMemPacket& p) { return CTeamMbr().ReadFromPacket(p); }},
      {"a header with 2^31 extra values",
       [](ev_base::EvMemPacket& p) {
         uint32_t id = 1, n = 0x80000000u;
         uint8_t flag = 0;
         p.SerializeValue(id);
         p.SerializeValue(flag);
         CTeamMbr().WriteToPacket(p, TEAM_MBR_IDENTITY);
         p.SerializeValue(n);
       },
       [](ev_base::EvMemPacket& p) { return CTeam().ReadFrom(p); }},
      {"a record cut short",
       [](ev_base::EvMemPacket& p) {
         uint64_t role = 1;
         uint32_t mask = TEAM_MBR_HP;
         p.SerializeValue(role);
         p.SerializeValue(mask);
       },
       [](ev_base::EvMemPacket& p) { return CTeamMbr().ReadFromPacket(p); }},
      {"a million changed members",
       [](ev_base::EvMemPacket& p) {
         uint32_t n = 1000000;
         p.SerializeValue(n);
       },
       [](ev_base::EvMemPacket& p) { return CTeam().ReadChanges(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ev_base::EvMemPacket p;
    p.BeginWrite();
    c.write(p);
    Rewind(p);
    EXPECT_FALSE(c.read(p));
    EXPECT_TRUE(p.IsError());
  }
  EXPECT_FALSE(lines.empty()) << "the lying counts are logged";
}

TEST(TeamResultTest, EachCodeNamesItsMessage) {
  EXPECT_STREQ(TeamResultMessage(0x544D0001), "MSG_TEAM_THAT_PROPOSER_ALREADY_IN_OTHER_TEAM");
  EXPECT_EQ(TeamResultMessage(0x544D0003), nullptr);
  EXPECT_STREQ(TeamResultMessage(0x544D000C), "MSG_TEAM_DISMISS");
  EXPECT_STREQ(TeamResultMessage(0x544D0013), "msg_team_other_forbidden");
  EXPECT_EQ(TeamResultMessage(0x544D0014), nullptr);
  EXPECT_EQ(TeamResultMessage(0), nullptr);
  EXPECT_EQ(GetTeamNetEventCount(), 49);
  EXPECT_EQ(EvEvent::Find("ev_team_s2c_update_info"), &g_evTeamS2CUpdateInfo);
  EXPECT_STREQ(g_evTeamS2CJoinMember.GetFormat(), "Im");
}

}  // namespace

}  // namespace team_data_test
