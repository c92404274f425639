// The pet command bar and the pet call bar over the sample world layout:
// which of the pet's skills fill the five buttons, the orders they send,
// the attack refused in a safe area but sent at the duel opponent, the
// key command, the auto-cast marks, the cool-down cover (a length of 0
// included), the placement beside the action bar and the call bar's busy
// refusal.
#include "ui/ui_pet.h"

#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetcontainer.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "game_client/gs_chat/chat_sink.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_character.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_button.h"

namespace ui_pet_test {

namespace {

const int32_t kPetNpc = 870;
const int32_t kPetType = 55;
const int32_t kBasicAttack = 9;

const char kMessages[] =
    "STRID,LAN\n"
    "MSG_PK_AREA_INVALID,NOT IN A SAFE AREA\n"
    "msg_pet_rl_rc_busy,BUSY\n";

// The orders sent: the event's name and its two 32-bit arguments.
struct SOrder {
  std::string name;
  std::vector<int32_t> args;
  bool operator==(const SOrder& o) const { return name == o.name && args == o.args; }
};
std::ostream& operator<<(std::ostream& out, const SOrder& o) {
  out << o.name;
  for (int32_t a : o.args) out << " " << a;
  return out;
}

class OrderSender : public ev_base::EvEventRemoteSender {
 public:
  OrderSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    SOrder order;
    order.name = ev->GetName();
    // The event id takes the first two bytes; each argument four.
    for (size_t at = 2; at + 4 <= bytes.size(); at += 4) {
      int32_t v = 0;
      std::memcpy(&v, &bytes[at], 4);
      order.args.push_back(v);
    }
    sent.push_back(order);
    return true;
  }
  std::vector<SOrder> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

// The corner text of a button, through a member pointer named in a class of
// our own (the field is the widget's protected part).
struct UltraTextPeek : ui::EvUiWidget {
  static const std::string& Text2(const ui::EvUiWidget* w) { return (w->*(&UltraTextPeek::m_ultraText2)).text; }
};

uint32_t g_now = 100000;
uint32_t TestClock() { return g_now; }

uint32_t Id(const CGameObject* object) { return static_cast<uint32_t>(object->GetObjectId()); }

class UiPetTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    clienttest::Put("client_game.ini",
                    "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nskill = \"CGsSkillCltTest\"\n"
                    "chat = \"CChatSinkClt\"\n");
    ASSERT_TRUE(StartClient()) << All();
    layer = GetUiLayerWorld();
    ASSERT_NE(layer, nullptr);
    layer->Show();
    bar = &layer->GetPetPanel();
    ASSERT_NE(bar->GetFrame(), nullptr) << All();
    world = GetGameWorld();
    user = world->CreateUser();
    user->GetData().m_name = "Hero";
    user->GetData().m_party = 1;
    SetUser(user);
    client->m_pRemoteSender = &sender;
    CGsSkillClt* skills = FindGsSkillClt();
    ASSERT_NE(skills, nullptr) << All();
    table = new CTestResTable<CSkillClass>();
    skills->SetSkillTable(table);
    npcs = new CTestResTable<SNpc>();
    SNpc& row = npcs->Add(kPetNpc);
    row.ID = kPetNpc;
    row.Name = "Wolf";
    row.TameType = kPetType;
    row.DefaultAttack = kBasicAttack;
    row.Select = 2;  // selectable as a target
    SetNpcTable(npcs);
    types = new CTestResTable<SPetTypeData>();
    types->Add(kPetType).ID = kPetType;
    SetPetTypeTable(types);
    m_savedClock = CUiPet::SetClock(&TestClock);
    g_now = 100000;
  }
  void TearDown() override {
    CUiPet::SetClock(m_savedClock);
    if (client) client->m_pRemoteSender = nullptr;
    if (bar) bar->SetPet(nullptr);
    SetUser(nullptr);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    // The setters own the tables.
    SetNpcTable(nullptr);
    SetPetTypeTable(nullptr);
    ClientTest::TearDown();
  }
  CSkillClass& Skill(int32_t id) {
    CSkillClass& c = table->Add(id);
    c.ID = id;
    c.SkillType = 2;
    c.SkillMaxLevel = 1;
    c.IsPassive = false;
    c.m_bPetSkill = false;
    c.m_bTalentOverlay = false;
    c.Name = "S" + std::to_string(id);
    c.Icon = "skill_" + std::to_string(id);
    return c;
  }
  // The player's combat pet with the given enjoy rate.
  CGameNpc* NewPet(int enjoy) {
    auto* npc = static_cast<CGameNpc*>(world->CreateObject(1006, 0, kPetNpc, 0));
    EXPECT_NE(npc, nullptr);
    if (!npc) return nullptr;
    npc->m_bIsUserPet = true;
    npc->m_nOwnerId = user->GetObjectId();
    npc->m_byEnjoyRate = static_cast<uint8_t>(enjoy);
    user->SetPetId(npc->GetObjectId());
    return npc;
  }
  void Learn(CGameCreature* creature, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) creature->GetSkills()->FindOrAddSkill(id, 1);
  }
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> ids;
    for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) {
      const SPetSkillSlot& slot = bar->GetSlot(i);
      if (slot.skillId) ids.push_back(slot.skillId);
      // A filled slot shows its button, an empty one hides it.
      EXPECT_EQ(slot.button->TestFlag(ui::UIFLAG_SHOW, false), slot.skillId != 0) << "slot " << i;
    }
    return ids;
  }
  std::vector<std::string> Chat() const {
    std::vector<std::string> texts;
    if (clienttest::CChatSinkClt* chat = clienttest::GetChatSink())
      for (const clienttest::SShownChat& s : chat->shown) texts.push_back(s.text);
    return texts;
  }
  void Target(CGameCreature* creature) {
    GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', Id(creature)));
    ASSERT_EQ(layer->GetCharacterFrames().GetTargetId(), Id(creature));
    sender.sent.clear();
  }
  // A pet with skills 10, 11 and 12 in its slots 0 to 2.
  CGameNpc* PetWithThreeSkills() {
    CGameNpc* pet = NewPet(100);
    for (int32_t id : {10, 11, 12}) Skill(id);
    Learn(pet, {10, 11, 12});
    SPetInfo info;
    bar->SetPet(&info);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{10, 11, 12}));
    return pet;
  }

  UiLayerWorld* layer = nullptr;
  CUiPet* bar = nullptr;
  CGameWorld* world = nullptr;
  CGameUser* user = nullptr;
  OrderSender sender;
  CTestResTable<CSkillClass>* table = nullptr;
  CTestResTable<SNpc>* npcs = nullptr;
  CTestResTable<SPetTypeData>* types = nullptr;
  CUiPet::Clock m_savedClock = nullptr;
};

TEST_F(UiPetTest, BindsBothBarsHiddenAndTakesTheStanceOfARecord) {
  EXPECT_FALSE(bar->IsShown());
  EXPECT_NE(bar->GetAttackButton(), nullptr);
  EXPECT_NE(CUiPet::GetActionBarBackground(), nullptr);
  for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) {
    auto* button = dynamic_cast<ui::EvUiButton*>(bar->GetSlot(i).button);
    ASSERT_NE(button, nullptr) << i;
    // The layout gives each skill button its animation set.
    EXPECT_TRUE(button->HasAnimationSet()) << i;
    EXPECT_TRUE(button->PlayAnimation("idle"));
    EXPECT_FALSE(button->PlayAnimation("run")) << "not in the set";
    EXPECT_EQ(button->GetPlayingAnimation(), "idle");
  }
  SPetInfo info;
  info.valueC = 0;
  bar->SetPet(&info);
  EXPECT_FALSE(bar->GetDefenceCheck()->GetChecked());
  EXPECT_TRUE(bar->GetPassiveCheck()->GetChecked());
  // Other stances leave the checks; a new record is defensive.
  bar->SetStanceChecks(7);
  EXPECT_TRUE(bar->GetPassiveCheck()->GetChecked());
  const SPetInfo fresh;
  bar->SetPet(&fresh);
  EXPECT_TRUE(bar->GetDefenceCheck()->GetChecked());
  EXPECT_FALSE(bar->GetPassiveCheck()->GetChecked());
  bar->Show();
  EXPECT_TRUE(bar->IsShown());
}

TEST_F(UiPetTest, SevenEligibleSkillsShowTheFirstFiveInIdOrder) {
  CGameNpc* pet = NewPet(100);
  for (int32_t id : {2, 20, 21, 22, 23, 24, 25, 26, 30, 31, kBasicAttack}) Skill(id);
  table->Find(30)->IsPassive = true;
  table->Find(31)->m_bPetSkill = true;
  Learn(pet, {2, 26, 25, 24, 23, 22, 21, 20, 30, 31, kBasicAttack});
  SPetInfo info;
  bar->SetPet(&info);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{20, 21, 22, 23, 24}));
  // The icon of the first slot is its skill's.
  EXPECT_NE(bar->GetSlot(0).button->GetBackgroundImage(), nullptr);
  // A null record empties every slot.
  bar->SetPet(nullptr);
  EXPECT_EQ(Shown(), std::vector<int32_t>{});
}

TEST_F(UiPetTest, ASkillNeedingEnjoySixtyShowsFromSixty) {
  types->Find(kPetType)->Skills = {{40, 60}};
  Skill(40);
  Skill(41);
  struct Case {
    int enjoy;
    std::vector<int32_t> shown;
  } cases[] = {{59, {41}}, {60, {40, 41}}, {0, {41}}, {100, {40, 41}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enjoy);
    CGameNpc* pet = NewPet(c.enjoy);
    Learn(pet, {40, 41});
    SPetInfo info;
    bar->SetPet(&info);
    EXPECT_EQ(Shown(), c.shown);
    world->DestroyObject(pet, true);
    world->CompletePendingDestructions();
  }
}

TEST_F(UiPetTest, APetWithoutItsCreatureOrSkillsLeavesTheSlots) {
  PetWithThreeSkills();
  // The pet creature gone: the record is taken, the slots stay.
  user->SetPetId(0);
  SPetInfo info;
  info.valueC = 0;
  bar->SetPet(&info);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_TRUE(bar->GetPassiveCheck()->GetChecked());
}

TEST_F(UiPetTest, AttackIsRefusedInASafeAreaButSentAtTheDuelOpponent) {
  NewPet(100);
  CGameUser* other = world->CreateUser();
  other->GetData().m_name = "Other";
  auto* otherPet = static_cast<CGameNpc*>(world->CreateObject(1006, 0, kPetNpc, 0));
  ASSERT_NE(otherPet, nullptr);
  otherPet->SetOwner(other, false);
  ASSERT_EQ(otherPet->GetOwner(), other);
  Target(otherPet);
  const int32_t red = GetBattleSettings().pkRed;
  struct Case {
    const char* what;
    int32_t areaKind, pk, dungeon;
    bool duel, sent;
    bool forcedSafe;
  } cases[] = {
      {"safe area, PK below red", 1, red - 1, 0, false, false, false},
      {"safe area, the duel opponent", 1, red - 1, 0, true, true, false},
      {"safe area, PK at red", 1, red, 0, false, true, false},
      {"open field", 0, 0, 0, false, true, false},
      {"safe area inside a dungeon", 1, 0, 77, false, true, false},
      {"forced safe in a dungeon, PK at red", 0, red, 77, false, false, true},
      {"forced safe, the duel opponent", 0, red, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sender.sent.clear();
    clienttest::GetChatSink()->shown.clear();
    user->m_pkAreaKind = c.areaKind;
    user->m_bForcedSafe = c.forcedSafe;
    user->m_curDungeon = c.dungeon;
    user->m_pDuelOpponent = c.duel ? other : nullptr;
    other->GetData().m_pk = c.pk;
    GetEventBroadcast()->BroadcastEvent2(&g_evPetShortcut, EvArg('i', 1), EvArg('i', 1));
    if (c.sent) {
      EXPECT_EQ(sender.sent, (std::vector<SOrder>{{"EV_PetCommand", {0, static_cast<int32_t>(Id(otherPet))}}}));
      EXPECT_TRUE(Chat().empty());
    } else {
      EXPECT_TRUE(sender.sent.empty());
      EXPECT_EQ(Chat(), std::vector<std::string>{"NOT IN A SAFE AREA"});
    }
  }
  user->m_pDuelOpponent = nullptr;
  user->m_bForcedSafe = false;
}

TEST_F(UiPetTest, OrdersAndTheKeyCommandSendTheirEvents) {
  CGameNpc* pet = PetWithThreeSkills();
  // Without a target object: no attack, a skill aimed at 0.
  bar->Attack();
  bar->UseSkill(1);
  EXPECT_EQ(sender.sent, (std::vector<SOrder>{{"EV_PetUseSKill", {11, 0}}}));
  sender.sent.clear();
  CGameUser* other = world->CreateUser();
  Target(other);
  bar->OnReturn(nullptr, nullptr);
  bar->OnDefence(nullptr, nullptr);
  bar->OnPassive(nullptr, nullptr);
  EXPECT_FALSE(bar->GetDefenceCheck()->GetChecked());
  EXPECT_TRUE(bar->GetPassiveCheck()->GetChecked());
  auto key = [](int phase, int n) {
    GetEventBroadcast()->BroadcastEvent2(&g_evPetShortcut, EvArg('i', phase), EvArg('i', n));
  };
  key(1, 5);  // the third slot
  key(2, 5);  // released: nothing
  key(1, 8);  // beyond the keys: nothing
  key(1, 0);
  key(1, 7);  // the fifth slot is empty: nothing
  key(1, 2);
  const int32_t target = static_cast<int32_t>(Id(other));
  EXPECT_EQ(sender.sent, (std::vector<SOrder>{{"EV_PetCommand", {1, 0}},
                                             {"EV_PetState", {1}},
                                             {"EV_PetState", {0}},
                                             {"EV_PetUseSKill", {12, target}},
                                             {"EV_PetCommand", {1, 0}}}));
  // No pet: no skill order.
  sender.sent.clear();
  world->DestroyObject(pet, true);
  world->CompletePendingDestructions();
  bar->UseSkill(0);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(UiPetTest, KeyNamesShowOnTheOrderButtonsAndOnSlotsThatHoldASkill) {
  clienttest::Put("misc/default_key_setting.dat",
                  "$a 1 PetShortcut(1)\r\n$b 2 PetShortcut(2)\r\n$c 3 PetShortcut(5)\r\n$d 4 PetShortcut(7)\r\n");
  g_uiKeySetting.OnSetUser(user);
  PetWithThreeSkills();
  bar->Show();
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetAttackButton()), "1");
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetReturnButton()), "2");
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetSlot(2).button), "3");
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetSlot(0).button), "") << "no key bound";
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetSlot(4).button), "") << "a key bound to an empty slot";
  // Emptied, the third slot loses its key name.
  bar->SetPet(nullptr);
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetSlot(2).button), "");
}

TEST_F(UiPetTest, SlotIndicesOutsideZeroToFourAreRefusedWithALine) {
  PetWithThreeSkills();
  lines.clear();
  for (int idx : {-1, 5, 100}) {
    bar->UseSkill(idx);
    bar->OnSkillRightClick(idx);
    bar->SetSkillSlot(idx, nullptr);
  }
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_NE(All().find("idx>=0 && idx<MAX_PET_SKILL_NUM"), std::string::npos) << All();
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10, 11, 12}));
}

TEST_F(UiPetTest, RightClickTogglesTheAutoCastMarkAtOnceOnButtonsWithAnimations) {
  NewPet(100);
  for (int32_t id : {10, 11}) Skill(id);
  Learn(user->GetPet(), {10, 11});
  for (int i = 0; i < 2; ++i)
    static_cast<ui::EvUiButton*>(bar->GetSlot(i).button)->SetAnimationSet({"wait", "idle"});
  SPetInfo info;
  SPetSkill marked;
  marked.id = 10;
  marked.autoUse = 1;
  info.skills = {marked};
  bar->SetPet(&info);
  auto anim = [&](int i) { return static_cast<ui::EvUiButton*>(bar->GetSlot(i).button)->GetPlayingAnimation(); };
  EXPECT_TRUE(bar->GetSlot(0).autoCast);
  EXPECT_EQ(anim(0), "wait");
  EXPECT_FALSE(bar->GetSlot(1).autoCast) << "missing from the record's list";
  EXPECT_EQ(anim(1), "idle");
  bar->OnSkillRightClick(0);
  EXPECT_EQ(anim(0), "idle") << "before the server answers";
  EXPECT_FALSE(bar->GetSlot(0).autoCast);
  EXPECT_EQ(sender.sent, (std::vector<SOrder>{{"CEV_PetSkillAutoChanged", {10}}}));
  // The server's confirmation, and one for a skill not on the bar.
  bar->SetSkillAuto(11, true);
  bar->SetSkillAuto(99, true);
  EXPECT_EQ(anim(1), "wait");
  EXPECT_TRUE(bar->GetSlot(1).autoCast);
  // A button without animations keeps no mark.
  static_cast<ui::EvUiButton*>(bar->GetSlot(1).button)->SetAnimationSet({});
  bar->SetSkillAuto(11, false);
  EXPECT_TRUE(bar->GetSlot(1).autoCast);
}

TEST(UiPetCover, CoolDownCoverIsRemainingOverLengthAndZeroLengthIsNoCover) {
  struct Case {
    uint32_t now, end;
    int64_t length;
    float cover;
  } cases[] = {
      {1000, 1500, 1000, 0.5f}, {1000, 2000, 1000, 1.0f}, {1000, 1000, 1000, 0.0f},
      {1000, 900, 1000, 0.0f},  {1000, 1500, 0, 0.0f},    {1000, 1500, -5, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CUiPet::CoverOf(c.now, c.end, c.length), c.cover) << c.end << " " << c.length;
}

TEST_F(UiPetTest, TheCoverFollowsTheSkillThenTheCommonCoolDownAndAZeroLengthDividesNothing) {
  CGameNpc* pet = PetWithThreeSkills();
  CSkillContainer* skills = pet->GetSkills();
  const float length = static_cast<float>(skills->GetSkillCdTime(skills->FindSkill(10)));
  // The skill's own cool-down running.
  skills->SetSkillCdEndTime(10, g_now + 500);
  // Its cool-down over, the common one running with a length of 0.
  skills->SetSkillCdEndTime(11, g_now - 1);
  skills->m_publicCdEnd = g_now + 300;
  skills->m_publicCdLength = 0;
  // Skill 12 forgotten by the pet: fully covered, no hint.
  skills->RemoveSkill(12);
  bar->Tick(16);
  if (length > 0)
    EXPECT_FLOAT_EQ(bar->GetSlot(0).cover, 500.0f / length);
  else
    EXPECT_FLOAT_EQ(bar->GetSlot(0).cover, 0.0f);
  EXPECT_FLOAT_EQ(bar->GetSlot(1).cover, 0.0f);
  EXPECT_FLOAT_EQ(bar->GetSlot(2).cover, 1.0f);
  EXPECT_FALSE(bar->GetSlot(2).button->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_TRUE(bar->GetSlot(0).button->TestFlag(ui::UIFLAG_HINT, false));
  // The common cool-down with a length.
  skills->m_publicCdLength = 600;
  bar->Tick(16);
  EXPECT_FLOAT_EQ(bar->GetSlot(1).cover, 0.5f);
}

TEST_F(UiPetTest, BothBarsSitBesideTheActionBarAndRiseWithItsSecondLine) {
  ui::EvUiWidget* bk = CUiPet::GetActionBarBackground();
  ASSERT_NE(bk, nullptr);
  CUiCtrlPet call;
  ASSERT_TRUE(call.Init());
  const ui::SUiRect r = bk->GetRect();
  for (int top : {0, 1}) {
    SCOPED_TRACE(top);
    client->GetUserSettings().SetInt("interface.advanced.actionbar", "ShowTopBar", top, true);
    GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("ShowTopBar")));
    EXPECT_EQ(bar->GetFrame()->GetRect().left, r.right + 4);
    EXPECT_EQ(bar->GetFrame()->GetRect().top, r.top - 8 - 32 * top);
    EXPECT_EQ(call.GetFrame()->GetRect().left, r.right + 4);
    EXPECT_EQ(call.GetFrame()->GetRect().top, r.top - 36 - 32 * top);
  }
  // Other sections move nothing.
  bar->GetFrame()->MoveTo(ui::SUiPoint(5, 5), false, false);
  bar->UpdatePosition("Sound");
  EXPECT_EQ(bar->GetFrame()->GetRect().left, 5);
  call.Release();
}

// Where the bars stand beside the action bar, with its top row shown or
// folded, nothing of the bottom panel lies under or over them: the system
// buttons, the network mark and the panel's grounds all stand clear, and
// the bars stay whole on the screen.
TEST_F(UiPetTest, BothBarsStandWholeClearOfTheBottomPanelsButtonsAndGrounds) {
  CUiCtrlPet call;
  ASSERT_TRUE(call.Init());
  ui::EvUiWidget* panel = clienttest::FindUiWidget("layWorld.frSystemButton");
  ASSERT_NE(panel, nullptr);
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetRenderDevice()->GetScreenRect(screen);
  auto text = [](const ui::SUiRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  for (int top : {0, 1}) {
    SCOPED_TRACE(top);
    client->GetUserSettings().SetInt("interface.advanced.actionbar", "ShowTopBar", top, true);
    GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("ShowTopBar")));
    for (ui::EvUiWidget* frame : {bar->GetFrame(), call.GetFrame()}) {
      const ui::SUiRect r = frame->GetRect();
      SCOPED_TRACE(frame->GetFullName() + " " + text(r));
      EXPECT_GE(r.left, screen.left);
      EXPECT_LE(r.right, screen.right);
      EXPECT_LE(r.bottom, screen.bottom);
      ui::EvUiWidgetContainer* parts = panel->GetChildren();
      ASSERT_NE(parts, nullptr);
      for (int i = 0; i < parts->GetCount(); ++i) {
        ui::EvUiWidget* part = parts->GetAt(i);
        if (!part || !part->TestFlag(ui::UIFLAG_SHOW, false)) continue;
        const ui::SUiRect p = part->GetRect();
        const bool overlap = p.left <= r.right && r.left <= p.right && p.top <= r.bottom && r.top <= p.bottom;
        EXPECT_FALSE(overlap) << part->GetFullName() << " " << text(p);
      }
    }
  }
  call.Release();
}

TEST_F(UiPetTest, ReleaseOrRecallWhileASkillIsReleasingIsRefused) {
  CUiCtrlPet call;
  ASSERT_TRUE(call.Init());
  user->GetSkills()->SetRunningRelease(new CReleaseAction());
  call.OnRelease(nullptr, nullptr);
  call.OnRecall(nullptr, nullptr);
  EXPECT_EQ(Chat(), (std::vector<std::string>{"BUSY", "BUSY"}));
  user->GetSkills()->SetRunningRelease(nullptr);
  clienttest::GetChatSink()->shown.clear();
  // Not learned: nothing at all.
  call.OnRelease(nullptr, nullptr);
  EXPECT_TRUE(Chat().empty());
  EXPECT_TRUE(sender.sent.empty());
  call.Release();
}

}  // namespace

}  // namespace ui_pet_test
