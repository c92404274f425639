// The pet client over the sample world layout: the pet messages and their
// guards, rates at and past their limits, the pet list panel, the name
// check, the pending corpses of the small pet, the small pet spawned beside
// its owner, automatic feeding thresholds, call-backs and the pet item's
// saved record.
#include "gs_npc/gs_pet_clt.h"

#include <cstring>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "ui/evui_richtext.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_events.h"
#include "ui/ui_pet.h"
#include "gs_npc/ui_pet_view.h"
#include "ui/widgets/evui_button.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

const int32_t kSmallNpc = 880;
const int32_t kBasicAttack = 9;

// The experience table with rows the test adds.
class CTestExpTable : public CGameResTableExp {
 public:
  SExpInfo& Add(int32_t id) {
    SExpInfo*& slot = this->m_idIndex[id];
    if (!slot) slot = new SExpInfo();
    return *slot;
  }
};

std::vector<std::pair<uint32_t, int32_t>>& CallBacks() {
  static std::vector<std::pair<uint32_t, int32_t>> calls;
  return calls;
}
void OnCallBack(uintptr_t id, uintptr_t flag) {
  CallBacks().push_back({static_cast<uint32_t>(id), static_cast<int32_t>(flag)});
}

class PetCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    user->m_position = EvVector3(100, 200, 0);
    npcs = new CTestResTable<SNpc>();
    SNpc& row = npcs->Add(kSmallNpc);
    row.ID = kSmallNpc;
    row.Name = "Puppy";
    row.Foods = {601};
    SetNpcTable(npcs);
    GetLanDictionary()->Add("msg_pet_name_long", "at most %d bytes");
    pets.reset(new CGameSystemPetClt());
    pets->m_pRemoteSender = &sender;
    SetGsPetClt(pets.get());
    ASSERT_TRUE(pets->Init(nullptr)) << All();
    pets->OnCreEnterWorld(user);
    ASSERT_NE(pets->GetPetList(user), nullptr);
    sender.sent.clear();
    CallLog().clear();
  }
  void TearDown() override {
    for (CGameNpc* npc : made) GetGameWorld()->DestroyObject(npc, true);
    made.clear();
    if (pets) {
      pets->OnCreLeaveWorld(user);
      pets->m_pRemoteSender = nullptr;
    }
    pets.reset();
    SetGsPetClt(nullptr);
    SetNpcTable(nullptr);
    itemclt::ItemClientTest::TearDown();
  }
  // A pet creature of the player (or of someone else), given as its pet.
  CGameNpc* NewPet(bool mine, bool small) {
    auto* npc = static_cast<CGameNpc*>(GetGameWorld()->CreateObject(1006, 0, kSmallNpc, 0));
    EXPECT_NE(npc, nullptr);
    if (!npc) return nullptr;
    made.push_back(npc);
    npc->m_bIsUserPet = true;
    npc->m_nOwnerId = mine ? user->GetObjectId() : user->GetObjectId() + 1000;
    if (small) user->SetPet2Id(npc->GetObjectId());
    else user->SetPetId(npc->GetObjectId());
    return npc;
  }
  // Runs a pet message with the bytes the writer puts.
  template <class F>
  int32_t Cmd(int32_t id, F write) {
    ev_base::EvMemPacket w(4096, 256);
    w.BeginWrite();
    write(w);
    ev_base::EvMemPacket r;
    EXPECT_TRUE(r.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    r.BeginRead();
    return pets->OnCmd(id, &r) ? 1 : 0;  // true when the handler took the message
  }
  bool LoggedPart(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& s : sender.sent) out.push_back(s.name);
    return out;
  }
  static uint32_t U32(const std::vector<uint8_t>& body, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= body.size()) std::memcpy(&v, &body[at], 4);
    return v;
  }

  // The skill table, able to take a definition out while what uses it lives.
  class SkillTable : public CTestResTable<CSkillClass> {
   public:
    std::unique_ptr<CSkillClass> Take(int32_t id) {
      auto it = m_idIndex.find(id);
      if (it == m_idIndex.end()) return nullptr;
      std::unique_ptr<CSkillClass> taken(it->second);
      m_idIndex.erase(it);
      return taken;
    }
  };

  // A skill definition in the skill system's table, made on first use.
  CSkillClass& SkillRow(int32_t id) {
    if (!skillTable) {
      skillTable = new SkillTable();
      if (CGsSkillClt* skills = FindGsSkillClt()) skills->SetSkillTable(skillTable);
    }
    CSkillClass& c = skillTable->Add(id);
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

  std::unique_ptr<CGameSystemPetClt> pets;
  CTestResTable<SNpc>* npcs = nullptr;
  SkillTable* skillTable = nullptr;
  std::vector<CGameNpc*> made;
  // Definitions a test took out of the table: the pets' skills still point
  // at them until the tear-down has destroyed the pets.
  std::vector<std::unique_ptr<CSkillClass>> takenSkills;
};

TEST_F(PetCltTest, StartsItsPagesHiddenAndKnowsItsMessages) {
  ASSERT_NE(pets->GetPetView(), nullptr);
  ASSERT_NE(pets->GetSmallPetView(), nullptr);
  ASSERT_NE(pets->GetCombatPetView(), nullptr);
  ASSERT_NE(pets->GetCtrlPet(), nullptr);
  EXPECT_NE(pets->GetPetView()->GetListForm(), nullptr);
  EXPECT_NE(pets->GetPetView()->GetAllForm(), nullptr);
  EXPECT_NE(pets->GetSmallPetView()->GetFeedCheck(), nullptr) << "the numeric check button is bound";
  EXPECT_NE(pets->GetCombatPetView()->GetFeedCheck(), nullptr);
  EXPECT_FALSE(pets->GetPetView()->IsVisible());
  EXPECT_FALSE(pets->GetPetView()->GetListForm()->getVisible());
  EXPECT_FALSE(pets->GetSmallPetView()->IsVisible());
  EXPECT_FALSE(pets->GetCombatPetView()->IsVisible());
  EXPECT_EQ(pets->GetPetView()->GetCarriedId(), -1);
  // The twelve messages in their registration order.
  std::vector<int32_t> ids;
  for (const SCmdEntry& e : pets->GetChannel().GetEntries()) ids.push_back(e.m_iCmd);
  EXPECT_EQ(ids, (std::vector<int32_t>{201, 202, 203, 204, 205, 207, 208, 209, 212, 211, 206, 210}));
  ASSERT_NE(pets->GetChannel().FindByName("s2c_update_pet_closerate"), nullptr);
  EXPECT_EQ(pets->GetChannel().FindByName("s2c_update_pet_closerate")->m_iCmd, 212);
}

TEST_F(PetCltTest, RatesAreTakenUpToTheirLimitsAndRefusedPastThem) {
  CGameNpc* pet = NewPet(true, false);
  CGameNpc* small = NewPet(true, true);
  struct {
    int32_t cmd, kind, rate;
    bool taken;
  } cases[] = {{209, 1, 100, true}, {209, 1, 101, false}, {209, 0, 100, true}, {209, 0, 101, false},
               {212, -1, 10000, true}, {212, -1, 10001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd * 100000 + c.rate);
    pet->m_byEnjoyRate = 7;
    small->m_byEnjoyRate = 7;
    pet->m_nCloseRate = 7;
    lines.clear();
    if (c.cmd == 209)
      Cmd(209, [&](ev_base::EvMemPacket& w) {
        uint8_t kind = static_cast<uint8_t>(c.kind), rate = static_cast<uint8_t>(c.rate);
        w.SerializeValue(kind);
        w.SerializeValue(rate);
      });
    else
      Cmd(212, [&](ev_base::EvMemPacket& w) {
        uint16_t rate = static_cast<uint16_t>(c.rate);
        w.SerializeValue(rate);
      });
    const int32_t got = c.cmd == 212 ? pet->m_nCloseRate : c.kind == 1 ? pet->m_byEnjoyRate : small->m_byEnjoyRate;
    EXPECT_EQ(got, c.taken ? c.rate : 7);
    const std::string error = c.cmd == 209 ? "CGameSystemPetClt::RC_UpdatePetEnjoyRate error "
                                           : "CGameSystemPetClt::RC_UpdatePetCloseRate error ";
    EXPECT_EQ(LoggedPart(error + std::to_string(c.rate)), !c.taken) << All();
  }
}

TEST_F(PetCltTest, PetMessagesActOnlyOnThePlayersOwnPet) {
  auto hpmp = [&](int32_t hp) {
    return Cmd(207, [&](ev_base::EvMemPacket& w) {
      int32_t h = hp, base = 500, bonus = 20, gauge = 0x1234;
      int16_t percent = 110;
      w.SerializeValue(h);
      w.SerializeValue(base);
      w.SerializeValue(bonus);
      w.SerializeValue(percent);
      w.SerializeValue(gauge);
    });
  };
  CGameNpc* foreign = NewPet(false, false);
  hpmp(321);
  EXPECT_NE(foreign->GetData().m_hp, 321) << "someone else's pet is left alone";
  CGameNpc* pet = NewPet(true, false);
  hpmp(321);
  EXPECT_EQ(pet->GetData().m_hp, 321);
  EXPECT_EQ(pet->GetData().m_maxHp.base, 500);
  EXPECT_EQ(pet->GetData().m_maxHp.bonus, 20);
  EXPECT_EQ(pet->GetData().m_maxHp.percent, 110);
  EXPECT_EQ(pet->GetData().m_energy, 0x34);
  // A level past 16 bits is kept in 16 bits; the small pet's kind sets experience only.
  Cmd(208, [](ev_base::EvMemPacket& w) {
    uint8_t kind = 1;
    int32_t level = 70000, exp = 99;
    w.SerializeValue(kind);
    w.SerializeValue(level);
    w.SerializeValue(exp);
  });
  EXPECT_EQ(pet->GetData().m_level, static_cast<int16_t>(70000));
  EXPECT_EQ(pet->GetData().m_exp, 99);
  CGameNpc* small = NewPet(true, true);
  const int16_t level = small->GetData().m_level;
  Cmd(208, [](ev_base::EvMemPacket& w) {
    uint8_t kind = 0;
    int32_t exp = 42;
    w.SerializeValue(kind);
    w.SerializeValue(exp);
  });
  EXPECT_EQ(small->GetData().m_exp, 42);
  EXPECT_EQ(small->GetData().m_level, level);
  // Damage and armour.
  Cmd(211, [](ev_base::EvMemPacket& w) {
    int16_t a = 11, b = 12, c = 13;
    uint8_t d = 14;
    int32_t base = 100, bonus = 5;
    int16_t percent = 100;
    w.SerializeValue(a);
    w.SerializeValue(b);
    w.SerializeValue(c);
    w.SerializeValue(d);
    for (int i = 0; i < 2; ++i) {
      w.SerializeValue(base);
      w.SerializeValue(bonus);
      w.SerializeValue(percent);
    }
  });
  EXPECT_EQ(pet->GetData().m_dps, 11);
  EXPECT_EQ(pet->GetData().m_dpsReachMin, 14);
  EXPECT_EQ(pet->GetData().m_armor[0].base, 100);
}

TEST_F(PetCltTest, APetListMessageFillsTheSlotsAndRefusesASlotOutsideTheList) {
  SPetInfo record;
  record.npcId = kSmallNpc;
  record.state = 0;
  record.data.m_name = "Rex";
  record.data.m_level = 12;
  Cmd(201, [&](ev_base::EvMemPacket& w) {
    int32_t slot = 1;
    w.SerializeValue(slot);
    record.Serialize(w, PET_SEC_ALL);
    slot = 7;
    w.SerializeValue(slot);
    record.Serialize(w, PET_SEC_ALL);
  });
  CPetList* list = pets->GetPetList(user);
  ASSERT_NE(list->GetSlot(1), nullptr);
  EXPECT_EQ(list->GetSlot(1)->data.m_name, "Rex");
  EXPECT_EQ(list->GetSlot(0), nullptr);
  // No slot entries at all: only the bars and the panel.
  EXPECT_EQ(Cmd(201, [](ev_base::EvMemPacket&) {}), 1);
  // One slot update needs a filled slot.
  lines.clear();
  Cmd(202, [&](ev_base::EvMemPacket& w) {
    int32_t slot = 2;
    w.SerializeValue(slot);
    record.Serialize(w, PET_SEC_ALL);
  });
  EXPECT_EQ(list->GetSlot(2), nullptr);
  EXPECT_TRUE(LoggedPart("CGameSystemPetClt::RC_UpdatePetOne: no pet in slot 2")) << All();
  // The list panel shows the stored pet in its first row.
  pets->Event_PetView(static_cast<uint32_t>(user->GetObjectId()));
  CUiPetView* view = pets->GetPetView();
  ASSERT_TRUE(view->GetListForm()->getVisible());
  EXPECT_EQ(view->GetStoredIds(), (std::vector<int32_t>{1}));
  EXPECT_TRUE(view->GetStoredButton(0)->getVisible());
  EXPECT_FALSE(view->GetStoredButton(1)->getVisible());
  EXPECT_EQ(view->GetStoredName(0)->getText(), "Rex");
  EXPECT_EQ(view->GetSaveButton()->getText(), LanFind("msg_pet_view_s_and_c"));
  EXPECT_FALSE(view->GetSaveButton()->getEnable());
  view->OnStoredClick(view->GetStoredButton(0), nullptr);
  EXPECT_EQ(view->GetSelectionKind(), 2);
  EXPECT_EQ(view->GetSelectedId(), 1);
  EXPECT_TRUE(view->GetSaveButton()->getEnable());
  view->OnSaveClick(view->GetSaveButton(), nullptr);
  ASSERT_EQ(Names(), std::vector<std::string>{"EV_C2S_CarryPet"});
  EXPECT_EQ(U32(sender.sent[0].body, 0), 1u);
  // A third row selected loses its highlight when fewer pets remain.
  view->OnStoredClick(view->GetStoredButton(2), nullptr);
  EXPECT_EQ(view->GetSelectedButton(), 0);
}

// The sync system's pet data message: the pet reads its data and the shown
// pet panel refreshes; without data the panel stays as it is.
TEST_F(PetCltTest, ThePetDataOfTheSyncMessageRefreshesTheShownPetPanel) {
  SPetInfo record;
  record.npcId = kSmallNpc;
  record.state = 0;
  record.data.m_name = "Rex";
  Cmd(201, [&](ev_base::EvMemPacket& w) {
    int32_t slot = 1;
    w.SerializeValue(slot);
    record.Serialize(w, PET_SEC_ALL);
  });
  pets->Event_PetView(static_cast<uint32_t>(user->GetObjectId()));
  CUiPetView* view = pets->GetPetView();
  ASSERT_TRUE(view->GetListForm()->getVisible());
  ASSERT_EQ(view->GetStoredName(0)->getText(), "Rex");
  // The record changes behind the shown list.
  pets->GetPetList(user)->GetSlot(1)->data.m_name = "Rex II";
  CGameNpc* source = NewPet(true, false);
  source->m_byEnjoyRate = 77;
  CGameNpc* pet = NewPet(true, false);
  pet->m_byEnjoyRate = 10;
  CGameSystemSyncClt sync;
  ASSERT_TRUE(sync.Init(static_cast<ev_base::EvIni*>(nullptr)));
  auto petData = [&](uint8_t hasData) {
    ev_base::EvMemPacket w(4096, 256);
    w.BeginWrite();
    uint32_t id = static_cast<uint32_t>(pet->GetObjectId());
    w.SerializeValue(id);
    w.SerializeValue(hasData);
    if (hasData) {
      EXPECT_TRUE(source->SerializePet(w));
    }
    ev_base::EvMemPacket r;
    EXPECT_TRUE(r.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    r.BeginRead();
    for (const SCmdEntry& e : sync.GetChannel().GetEntries())
      if (e.m_iCmd == 116) return e.Call(&r);
    ADD_FAILURE() << "no command 116";
    return -99;
  };
  ASSERT_EQ(petData(0), 0) << All();
  EXPECT_EQ(user->GetPetId(), pet->GetObjectId());
  EXPECT_EQ(view->GetStoredName(0)->getText(), "Rex") << "no data, no refresh";
  ASSERT_EQ(petData(1), 0) << All();
  EXPECT_EQ(pet->m_byEnjoyRate, 77);
  EXPECT_EQ(view->GetStoredName(0)->getText(), "Rex II");
}

// The pet list message: the control bar is a puppet master's with an active
// pet; the pet bar shows that pet unless it is marked hidden or no pet
// creature is out.
TEST_F(PetCltTest, TheControlBarNeedsAPuppetMasterAndAnActivePetAndAHiddenPetKeepsThePetBarDown) {
  CUiPet* bar = &GetUiLayerWorld()->GetPetPanel();
  CUiCtrlPet* ctrl = pets->GetCtrlPet();
  ASSERT_NE(ctrl, nullptr);
  SPetInfo record;
  record.npcId = kSmallNpc;
  record.state = 1;
  record.data.m_name = "Rex";
  auto list = [&](uint8_t state, uint8_t hidden) {
    record.state = state;
    record.dead = hidden;
    Cmd(201, [&](ev_base::EvMemPacket& w) {
      int32_t slot = 0;
      w.SerializeValue(slot);
      record.Serialize(w, PET_SEC_ALL);
    });
  };
  struct Case {
    int party;
    uint8_t state, hidden;
    bool creature, ctrlShown, barShown;
    const char* why;
  };
  const Case cases[] = {
      {3, 1, 0, true, false, false, "another class gets no control bar"},
      {4, 1, 0, true, true, true, "a puppet master's active pet"},
      {4, 1, 1, true, true, false, "a pet marked hidden keeps the pet bar down"},
      {4, 1, 0, false, true, false, "no pet creature keeps the pet bar down"},
      {4, 0, 0, true, false, false, "no active pet: no control bar"},
  };
  CGameNpc* pet = NewPet(true, false);
  ASSERT_NE(pet, nullptr);
  for (const Case& c : cases) {
    user->GetData().m_party = static_cast<uint8_t>(c.party);
    user->SetPetId(c.creature ? pet->GetObjectId() : 0);
    ctrl->Show();
    bar->Hide();
    list(c.state, c.hidden);
    EXPECT_EQ(ctrl->IsShown(), c.ctrlShown) << c.why;
    if (c.ctrlShown) {
      EXPECT_EQ(bar->IsShown(), c.barShown) << c.why;
    }
  }
}

TEST_F(PetCltTest, AListedPuppetIsNoStoredPetToSelect) {
  // Slot 0 is carried (state 1); slot 3 holds a puppet left in its slot.
  Cmd(201, [&](ev_base::EvMemPacket& w) {
    for (const auto& s : {std::make_pair(0, 1), std::make_pair(3, 0)}) {
      SPetInfo record;
      record.npcId = kSmallNpc;
      record.state = static_cast<uint8_t>(s.second);
      record.data.m_name = s.first ? "Doll" : "Rex";
      int32_t slot = s.first;
      w.SerializeValue(slot);
      record.Serialize(w, PET_SEC_ALL);
    }
  });
  ASSERT_EQ(pets->GetPetList(user)->CountStored(), 0);
  GetNpcData(kSmallNpc)->NpcParty = 3;
  SModel model;
  model.headIcon = "head_test.tga";
  user->m_pModel = &model;
  pets->Event_PetView(static_cast<uint32_t>(user->GetObjectId()));
  user->m_pModel = nullptr;
  CUiPetView* view = pets->GetPetView();
  EXPECT_NE(view->GetPortrait()->GetBackgroundImage(), nullptr) << "the player's head icon";
  EXPECT_TRUE(GetUiLayerWorld()->GetNpcDialog().GetWindowList().Contains(view->GetListForm()))
      << "the list is one of the panels the world layer hides together";
  // Both pets shown take the class of their NPC kind.
  for (int slot : {0, 3}) EXPECT_EQ(pets->GetPetList(user)->GetRecord(slot)->data.m_party, 3) << slot;
  ASSERT_EQ(view->GetStoredIds(), (std::vector<int32_t>{3}));
  EXPECT_TRUE(view->GetStoredButton(0)->getVisible()) << "the puppet is shown";
  view->OnStoredClick(view->GetStoredButton(0), nullptr);
  EXPECT_EQ(view->GetSelectionKind(), 0);
  EXPECT_EQ(view->GetSelectedButton(), 0);
  EXPECT_FALSE(view->GetSaveButton()->getEnable());
  // The carried pet is still there to select.
  view->OnCarriedClick(nullptr, nullptr);
  EXPECT_EQ(view->GetSelectionKind(), 1);
}

// The server's list writers put their bytes into the player's pet messages:
// the combat slots into "s2c_update_pet", the special slot into
// "s2c_update_puppet" ahead of the puppet creature.
TEST_F(PetCltTest, TheListWritersOutputFillsThePlayersSlotsThroughItsPetMessages) {
  CPetList server;
  SPetInfo* rex = server.GetRecord(1);
  rex->npcId = kSmallNpc;
  rex->state = 0;
  rex->enjoyRate = 61;
  rex->closeRate = 250;
  rex->data.m_name = "Rex";
  rex->data.m_level = 12;
  Cmd(201, [&](ev_base::EvMemPacket& w) { ASSERT_TRUE(server.WriteCombatPets(w)); });
  CPetList* list = pets->GetPetList(user);
  ASSERT_NE(list->GetSlot(1), nullptr) << All();
  EXPECT_EQ(list->GetSlot(1)->data.m_name, "Rex");
  EXPECT_EQ(list->GetSlot(1)->data.m_level, 12);
  EXPECT_EQ(list->GetSlot(1)->enjoyRate, 61);
  EXPECT_EQ(list->GetSlot(1)->closeRate, 250);
  EXPECT_EQ(list->GetSlot(0), nullptr);
  EXPECT_EQ(list->GetSlot(2), nullptr);
  EXPECT_FALSE(LoggedPart("refused")) << All();

  // The puppet: the special slot's form, then the creature's id and state.
  CGameNpc* puppet = NewPet(true, false);
  ASSERT_NE(puppet, nullptr);
  SPetInfo doll;
  doll.npcId = kSmallNpc;
  doll.state = 1;
  doll.enjoyRate = 33;
  doll.itemDbId = 0x55aa;
  doll.data.m_name = "Doll";
  ASSERT_NE(server.SetSpecialPet(doll), nullptr);
  puppet->m_position = EvVector3(321, 654, 0);
  lines.clear();
  Cmd(205, [&](ev_base::EvMemPacket& w) {
    ASSERT_TRUE(server.WriteSpecialPet(w));
    uint32_t id = static_cast<uint32_t>(puppet->GetObjectId());
    w.SerializeValue(id);
    puppet->Serialize(w, 255);
  });
  EXPECT_FALSE(LoggedPart("RC_UpdatePuppet")) << All();
  EXPECT_FALSE(LoggedPart("refused")) << All();
  ASSERT_NE(list->GetSpecialPet(), nullptr) << All();
  EXPECT_EQ(list->GetSpecialPet()->data.m_name, "Doll");
  EXPECT_EQ(list->GetSpecialPet()->enjoyRate, 33);
  EXPECT_EQ(list->GetSpecialPet()->itemDbId, 0x55aau);
  EXPECT_EQ(GetUiLayerWorld()->GetPetPanel().GetPetInfo().data.m_name, "Doll") << "the pet bar took the puppet";
  // An empty special slot is its four zero bytes: slot 3 stays as it was.
  server.ClearSpecialPet();
  Cmd(205, [&](ev_base::EvMemPacket& w) {
    ASSERT_TRUE(server.WriteSpecialPet(w));
    uint32_t id = static_cast<uint32_t>(puppet->GetObjectId());
    w.SerializeValue(id);
    puppet->Serialize(w, 255);
  });
  EXPECT_FALSE(LoggedPart("RC_UpdatePuppet")) << All();
  ASSERT_NE(list->GetSpecialPet(), nullptr);
  EXPECT_EQ(list->GetSpecialPet()->data.m_name, "Doll");
}

TEST_F(PetCltTest, APuppetMessageForAMissingCreatureLogsAndStops) {
  lines.clear();
  Cmd(205, [](ev_base::EvMemPacket& w) {
    int32_t present = 0;
    uint32_t id = 987654;
    w.SerializeValue(present);
    w.SerializeValue(id);
  });
  EXPECT_TRUE(LoggedPart("CGameSystemPetClt::RC_UpdatePuppet: no creature 987654")) << All();
  EXPECT_EQ(GetUiLayerWorld()->GetPetPanel().GetPetInfo().npcId, 0) << "the pet bar took no pet";
}

TEST_F(PetCltTest, ThePetNameTakesTenBytesAndRefusesEleven) {
  struct {
    std::string name;
    bool valid;
    const char* key;
  } cases[] = {{"abcdefghij", true, nullptr}, {"abcdefghijk", false, "msg_pet_name_long"}, {"", false, "msg_pet_name_null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog().clear();
    EXPECT_EQ(CGameSystemPetClt::ValidatePetName(c.name), c.valid);
    const auto said = Calls("chat sysmsg");
    EXPECT_EQ(said.size(), c.valid ? 0u : 1u);
    if (!c.valid && !said.empty() && std::string(c.key) == "msg_pet_name_long") {
      EXPECT_NE(said[0].find("10"), std::string::npos) << said[0];
    }
  }
}

TEST_F(PetCltTest, PendingCorpsesAreKeptOnceAndNoMoreThanTheSetting) {
  CGameNpc* small = NewPet(true, true);
  user->m_smallPetNpcId = kSmallNpc;
  user->m_smallPetObjectId = static_cast<uint32_t>(small->GetObjectId());
  user->m_smallPetLevel = static_cast<uint8_t>(small->GetData().m_level);
  user->m_smallPetName = "Puppy";
  struct {
    int count;
    std::vector<uint32_t> targets, pending;
  } cases[] = {{0, {5001, 5002}, {}}, {2, {5001, 5001, 5002, 5003}, {5002, 5003}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    pets->DropBodyPendCount = static_cast<uint8_t>(c.count);
    for (uint32_t target : c.targets) {
      user->m_smallPetTargetId = target;
      pets->OnSmallPetChanged(user);
    }
    EXPECT_EQ(std::vector<uint32_t>(pets->GetPendingCorpses().begin(), pets->GetPendingCorpses().end()), c.pending);
  }
  // A pending corpse coming into view is asked for; one not pending is not.
  auto* corpse = static_cast<CGameNpc*>(GetGameWorld()->CreateObject(1006, 5003, kSmallNpc, 0));
  ASSERT_NE(corpse, nullptr);
  made.push_back(corpse);
  corpse->m_bDead = 1;
  pets->OnCreEnterWorld(corpse);
  ASSERT_EQ(Names(), std::vector<std::string>{"EV_C2S_PetLoot"});
  EXPECT_EQ(U32(sender.sent[0].body, 0), 5003u);
  // Without the small pet in the world nothing is reported.
  sender.sent.clear();
  user->SetPet2Id(0);
  pets->OnCreEnterWorld(corpse);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PetCltTest, TheSmallPetIsSpawnedTwentyUnitsBesideItsOwner) {
  SPetInfo record;
  record.key = 7700;
  record.npcId = kSmallNpc;
  record.data.m_name = "Fluffy";
  record.data.m_level = 3;
  CGameNpc* pet = pets->SpawnLocalPet(&record, 4, user);
  ASSERT_NE(pet, nullptr);
  made.push_back(pet);
  EXPECT_EQ(pet->GetObjectId(), 7700);
  EXPECT_EQ(pet->GetData().m_name, "Fluffy");
  EXPECT_EQ(pet->GetData().m_level, 3);
  EXPECT_EQ(pet->m_nPetSlot, 4);
  EXPECT_EQ(pet->GetOwner(), user);
  EXPECT_EQ(pet->GetData().m_faction, user->GetData().m_faction);
  if (user->GetScene()) {
    EXPECT_FLOAT_EQ(pet->m_position.x, user->m_position.x + 20);
    EXPECT_FLOAT_EQ(pet->m_position.y, user->m_position.y + 20);
  }
  // An unknown NPC gives the previous creature back.
  SPetInfo unknown;
  unknown.key = 7701;
  unknown.npcId = 4242;
  EXPECT_EQ(pets->SpawnLocalPet(&unknown, 4, user), pet);
  EXPECT_EQ(GetGameWorld()->FindObject(7701), nullptr);
}

TEST_F(PetCltTest, AutomaticFeedingWaitsForHungerAndTheCallBackReportsHappiness) {
  CPetList* list = pets->GetPetList(user);
  SPetInfo* small = list->GetRecord(PET_SLOT_SMALL);
  small->npcId = kSmallNpc;
  small->key = 321;
  small->state = 1;
  struct {
    int32_t happiness;
    bool feeds;
  } cases[] = {{10, true}, {11, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.happiness);
    sender.sent.clear();
    small->enjoyRate = c.happiness;
    pets->Event_PetFeedAuto(2, 601);
    EXPECT_EQ(pets->GetSmallPetView()->GetFoodId(), 601);
    EXPECT_TRUE(PetViewIsChecked(pets->GetSmallPetView()->GetFeedCheck()));
    EXPECT_EQ(Names(), c.feeds ? std::vector<std::string>{"EV_C2S_FeedPet"} : std::vector<std::string>{});
    if (c.feeds && !sender.sent.empty()) {
      EXPECT_EQ(U32(sender.sent[0].body, 0), 601u);
      EXPECT_EQ(U32(sender.sent[0].body, 4), 321u);
    }
  }
  // Unchecking clears the food at once.
  PetViewSetChecked(pets->GetSmallPetView()->GetFeedCheck(), false);
  sender.sent.clear();
  pets->GetSmallPetView()->OnFeedClick(pets->GetSmallPetView()->GetFeedCheck(), nullptr);
  EXPECT_EQ(pets->GetSmallPetView()->GetFoodId(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"EV_C2S_PetFeedAuto"});
  // Another kind feeds nothing.
  sender.sent.clear();
  pets->Event_PetFeedAuto(5, 601);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PetCltTest, TheDefaultRecordOfANewPetItemIsWrittenOnceAndReadsBack) {
  CItemClass& egg = classes->Add(650);
  egg.m_ID = 650;
  egg.m_Type = CGameSystemPetClt::PET_ITEM_TYPE;
  egg.m_Name = "Egg";
  egg.m_InitValue = std::to_string(kSmallNpc);
  CItemInstance* item = NewItem(650);
  ASSERT_NE(item, nullptr);
  item->m_Param.clear();
  item->m_BinParam.Clear();
  pets->OnItemCreated(item);
  ASSERT_EQ(item->m_BinParam.Count(), 1);
  EXPECT_EQ(item->m_BinParam.Size(0), CGameSystemPetClt::SAVED_RECORD_BYTES);
  SPetInfo read;
  ASSERT_TRUE(CGameSystemPetClt::LoadItemRecord(item, &read));
  EXPECT_EQ(read.npcId, kSmallNpc);
  EXPECT_EQ(read.petKind, 2);
  EXPECT_EQ(read.enjoyRate, 50);
  EXPECT_EQ(read.data.m_level, 1);
  // A second pass keeps the saved record as it is.
  pets->OnItemCreated(item);
  EXPECT_EQ(item->m_BinParam.Count(), 1);
  // A saved size that lies leaves the slot unchanged.
  item->m_Param[0] = 999;
  SPetInfo untouched;
  untouched.npcId = 5;
  EXPECT_FALSE(CGameSystemPetClt::LoadItemRecord(item, &untouched));
  EXPECT_EQ(untouched.npcId, 5);
  CGsItem::DeleteItem(item);
}

// A food the server adds to the bags is fed to the small pet at once when
// automatic feeding is on and the pet is at most 1 happy, and only a food its
// NPC likes.
TEST_F(PetCltTest, AFoodTheServerAddsFeedsOnlyAHungrySmallPetThatLikesIt) {
  AddTemplate(601, CGameSystemPetClt::PET_FOOD_TYPE);
  AddTemplate(602, CGameSystemPetClt::PET_FOOD_TYPE);
  AddTemplate(603, 1);
  CPetList* list = pets->GetPetList(user);
  SPetInfo* small = list->GetRecord(PET_SLOT_SMALL);
  small->npcId = kSmallNpc;
  small->key = 321;
  small->state = 1;
  pets->Event_PetFeedAuto(2, 601);
  struct Case {
    int32_t happiness;
    uint16_t item;
    bool feeds;
    const char* why;
  };
  const Case cases[] = {
      {1, 601, true, "hungry, a liked food"},
      {0, 601, true, "starving, a liked food"},
      {2, 601, false, "not hungry enough"},
      {1, 602, false, "a food the pet does not like"},
      {1, 603, false, "not a food"},
  };
  int column = 0;
  for (const Case& c : cases) {
    small->enjoyRate = c.happiness;
    small->state = 1;
    CItemInstance* food = NewItem(c.item);
    ev_base::EvMemPacket record;
    Record(food, record);
    CGsItem::DeleteItem(food);
    sender.sent.clear();
    items->Event_BagItemAdded(1, 0, 2, column++, &record);
    EXPECT_EQ(Names(), c.feeds ? std::vector<std::string>{"EV_C2S_FeedPet"} : std::vector<std::string>{}) << c.why;
    if (c.feeds && !sender.sent.empty()) {
      EXPECT_EQ(U32(sender.sent[0].body, 4), 321u) << c.why;
    }
  }
  // With automatic feeding off nothing is fed.
  pets->GetSmallPetView()->SetFoodId(0);
  small->enjoyRate = 0;
  CItemInstance* food = NewItem(601);
  ev_base::EvMemPacket record;
  Record(food, record);
  CGsItem::DeleteItem(food);
  sender.sent.clear();
  items->Event_BagItemAdded(1, 0, 3, 0, &record);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PetCltTest, ACallBackReportsHungerOnlyForHappinessZeroOrOne) {
  GetEventBroadcast()->SubscribeFunction(&g_evPetCallBack, &OnCallBack);
  CPetList* list = pets->GetPetList(user);
  SPetInfo* record = list->GetRecord(0);
  record->npcId = kSmallNpc;
  struct {
    int32_t happiness, flag, reported;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.happiness * 10 + c.flag);
    CallBacks().clear();
    record->state = 1;
    record->enjoyRate = c.happiness;
    pets->Event_PetCall(0, 0, 0, 0, c.flag);
    EXPECT_EQ(record->state, 0);
    ASSERT_EQ(CallBacks().size(), 1u);
    EXPECT_EQ(CallBacks()[0].first, static_cast<uint32_t>(user->GetObjectId()));
    EXPECT_EQ(CallBacks()[0].second, c.reported);
  }
  // A slot outside the list is logged and changes nothing.
  CallBacks().clear();
  pets->Event_PetCall(0, 9, 0, 0, 0);
  EXPECT_TRUE(CallBacks().empty());
  EXPECT_TRUE(LoggedPart("CGameSystemPetClt::Event_PetCall: no slot 9")) << All();
}

TEST_F(PetCltTest, TheCombatPageShowsLevelAndExperienceShareAndTheLikedFoods) {
  CTestExpTable exp;
  exp.Add(20).exp = 1000;
  CGameResTableExp* saved = g_creTables.pExp;
  g_creTables.pExp = &exp;
  // The page reads on only with the pet's basic attack defined.
  SkillRow(kBasicAttack);
  npcs->Add(kSmallNpc).DefaultAttack = kBasicAttack;
  pets->m_PetFoodMap[601] = "Bone";
  npcs->Add(kSmallNpc).Foods = {601, 602};
  CGameNpc* pet = NewPet(true, false);
  pet->GetData().m_level = 20;
  pet->GetData().m_exp = 500;
  pet->m_byEnjoyRate = 40;
  CUiCombatPetView* page = pets->GetCombatPetView();
  pets->GetPetView()->GetAllForm()->Show();
  page->Show();
  EXPECT_TRUE(page->IsVisible());
  EXPECT_EQ(page->GetName()->getText(), pet->GetData().m_name);
  EXPECT_EQ(page->GetExp()->getText(), "20/50.0%");
  EXPECT_DOUBLE_EQ(page->GetExp()->GetValue(), 0.5);
  EXPECT_EQ(page->GetEnjoy()->getText(), "40/100");
  EXPECT_EQ(page->GetLikes()->getText(), "Bone ");
  EXPECT_EQ(page->GetLikes()->GetHintText(), "Bone ");
  // A pet that likes no known food shows nothing, hint included.
  npcs->Add(kSmallNpc).Foods = {602};
  page->Refresh();
  EXPECT_EQ(page->GetLikes()->getText(), "");
  EXPECT_EQ(page->GetLikes()->GetHintText(), "");
  // A level without its experience row ends the refresh there: the foods
  // shown stay as they were although the pet now likes a known one.
  npcs->Add(kSmallNpc).Foods = {601};
  pet->GetData().m_level = 21;
  pet->m_byEnjoyRate = 30;
  page->Refresh();
  EXPECT_EQ(page->GetEnjoy()->getText(), "30/100") << "the bars before it are refreshed";
  EXPECT_EQ(page->GetLikes()->getText(), "");
  g_creTables.pExp = saved;
}

TEST_F(PetCltTest, TheSmallPageShowsTheRecordsSkillsAsBuffsAndLeavesTheRestEmpty) {
  auto* buffs = new CTestResTable<CBuffClass>();
  for (int32_t id : {70, 71}) {
    CBuffClass& b = buffs->Add(id);
    b.ID = id;
    b.Name = "B" + std::to_string(id);
    b.Icon = "buff_" + std::to_string(id);
  }
  FindGsSkillClt()->SetBuffTable(buffs);  // the table is the skill system's
  SPetInfo record;
  record.npcId = kSmallNpc;
  record.data.m_level = 3;
  SPetSkill a, b, unknown;
  a.id = 70;
  unknown.id = 999;  // no definition: no instance, and its place stays empty
  b.id = 71;
  record.skills = {a, unknown, b};
  CUiSmallPetView* page = pets->GetSmallPetView();
  page->RefreshFromRecord(&record);
  // Each entry keeps its own place, so the later skill and its hint do not move up.
  const std::vector<int32_t> expected = {70, 0, 71, 0, 0};
  for (int i = 0; i < CUiSmallPetView::SKILLS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page->GetSkillBuffId(i), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(page->GetSkillButton(i)->TestFlag(ui::UIFLAG_HINT, false), expected[static_cast<size_t>(i)] != 0);
  }
  // Another record shown after it: its unknown entry empties its place, so
  // no skill (or hint) of the record before stays there.
  SPetInfo other = record;
  SPetSkill first, second;
  first.id = 999;
  second.id = 70;
  other.skills = {first, second};
  page->RefreshFromRecord(&other);
  const std::vector<int32_t> after = {0, 70, 0, 0, 0};
  for (int i = 0; i < CUiSmallPetView::SKILLS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page->GetSkillBuffId(i), after[static_cast<size_t>(i)]);
    EXPECT_EQ(page->GetSkillButton(i)->TestFlag(ui::UIFLAG_HINT, false), after[static_cast<size_t>(i)] != 0);
  }
  // Hiding the page releases the instances.
  page->Hide();
  EXPECT_EQ(page->GetSkillBuffId(0), 0);
  // A place outside 0..4 is refused with a line; the instance is freed.
  lines.clear();
  page->SetSkillButton(5, CGsSkill::CreateBuffInstance(70, 1, nullptr, 0, 0, 0));
  EXPECT_TRUE(LoggedPart("idx>=0 && idx<=4")) << All();
}

TEST_F(PetCltTest, AnAddPointButtonSendsItsIndexAndABadIndexIsLoggedNotSent) {
  CUiSmallPetView* page = pets->GetSmallPetView();
  ui::EvUiWidget* add = page->GetAddPoint(3);
  ASSERT_NE(add, nullptr);
  sender.sent.clear();
  add->m_OnLClick.Fire(add, nullptr);
  ASSERT_EQ(Names(), std::vector<std::string>{"EV_C2S_AddPoint"});
  EXPECT_EQ(U32(sender.sent[0].body, 0), 3u);
  sender.sent.clear();
  lines.clear();
  add->SetParam1(5);
  add->m_OnLClick.Fire(add, nullptr);
  add->SetParam1(3);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(LoggedPart("idx >= 0 && idx < MAX_PET_ATTR_NUM")) << All();
}

// Opened on its tab, the small page fills the experience bar against what
// the pet's level needs, first from the pet creature with its points and
// attributes, then from the record; a level the small-pet table lacks shows
// a single space and keeps the bar.
TEST_F(PetCltTest, TheSmallPageFillsItsExperienceAndThePetsPointsFromTheCreatureThenTheRecord) {
  auto* levels = new CGameResTableSmallPet();
  const std::string csv = "ID,LEV,NEXT_LEV_TIME\n3,3,0.5\n";  // level 3 needs 1800 s
  ASSERT_TRUE(levels->LoadFromMemory("small_pet.csv", csv.data(), static_cast<int>(csv.size()), false, nullptr,
                                     nullptr));
  SetSmallPetTable(levels);  // the NPC system's from here on
  auto* buffs = new CTestResTable<CBuffClass>();
  CBuffClass& b = buffs->Add(70);
  b.ID = 70;
  b.Icon = "buff_70";
  FindGsSkillClt()->SetBuffTable(buffs);
  npcs->Add(kSmallNpc).PetSkills = {{70, 0}};
  CGameNpc* pet = NewPet(true, true);
  pet->GetData().m_level = 3;
  pet->GetData().m_exp = 900;
  pet->m_nFreePoints = 4;
  pet->GetData().m_str.base = 11;
  pet->GetData().m_spr.base = 15;
  pet->GetData().m_str.percent = pet->GetData().m_spr.percent = 100;
  CUiPetView* view = pets->GetPetView();
  CUiSmallPetView* page = pets->GetSmallPetView();
  view->GetAllForm()->Show();
  page->Show();
  ASSERT_TRUE(page->IsVisible());
  EXPECT_EQ(page->GetExperience()->getText(), "900/1800");
  EXPECT_DOUBLE_EQ(page->GetExperience()->GetValue(), 0.5);
  EXPECT_EQ(page->GetPoints()->getText(), "4");
  EXPECT_EQ(page->GetAttribute(0)->getText(), "11");
  EXPECT_EQ(page->GetAttribute(4)->getText(), "15");
  EXPECT_EQ(page->GetRenamesLeft()->getText(), "3");
  EXPECT_TRUE(page->GetRenameButton()->getEnable());
  EXPECT_EQ(page->GetSkillBuffId(0), 70);
  // A level past the table: a space, the old bar, and the refresh stops there.
  pet->GetData().m_level = 4;
  pet->m_nFreePoints = 9;
  page->Refresh();
  EXPECT_EQ(page->GetExperience()->getText(), " ");
  EXPECT_DOUBLE_EQ(page->GetExperience()->GetValue(), 0.5);
  EXPECT_EQ(page->GetPoints()->getText(), "4");

  // With the record in slot 4 the tab's page shows the record's values.
  SPetInfo* small = pets->GetPetList(user)->GetRecord(PET_SLOT_SMALL);
  small->npcId = kSmallNpc;
  small->state = 1;
  small->nameByte = 1;
  small->data.m_level = 3;
  small->data.m_exp = 1350;
  small->freePoints = 2;
  view->RefreshPetTabs(page);
  ASSERT_TRUE(page->IsVisible());
  EXPECT_EQ(page->GetExperience()->getText(), "1350/1800");
  EXPECT_DOUBLE_EQ(page->GetExperience()->GetValue(), 0.75);
  EXPECT_EQ(page->GetPoints()->getText(), "2");
  EXPECT_EQ(page->GetRenamesLeft()->getText(), "1");
  // The form's own hide lets the skill instances go.
  page->GetForm()->Hide();
  EXPECT_FALSE(page->IsVisible());
  EXPECT_EQ(page->GetSkillBuffId(0), 0);
  SetSmallPetTable(nullptr);
}

TEST_F(PetCltTest, TheCombatPageShowsTheDamageRangeAndTheSkillsTheCloseRateAllows) {
  CTestExpTable exp;
  exp.Add(20).exp = 1000;
  CGameResTableExp* saved = g_creTables.pExp;
  g_creTables.pExp = &exp;
  CSkillClass& basic = SkillRow(kBasicAttack);
  basic.Release.DamageMin = GetGameExpression()->Compile("3");
  basic.Release.DamageMax = GetGameExpression()->Compile("8");
  for (int32_t id : {2, 20, 21, 22, 30, 31}) SkillRow(id);
  skillTable->Find(30)->IsPassive = true;
  skillTable->Find(31)->m_bPetSkill = true;
  SNpc& row = npcs->Add(kSmallNpc);
  row.DefaultAttack = kBasicAttack;
  row.TameType = 66;
  auto* types = new CTestResTable<SPetTypeData>();
  types->Add(66).Skills = {{21, 50}};
  SetPetTypeTable(types);  // the table is the setter's
  CGameNpc* pet = NewPet(true, false);
  pet->GetData().m_level = 20;
  pet->GetData().m_dmg[0].base = 100;
  pet->GetData().m_dmg[0].percent = 100;
  for (int32_t id : {2, 20, 21, 22, 30, 31, kBasicAttack}) pet->GetSkills()->FindOrAddSkill(id, 1);
  CUiCombatPetView* page = pets->GetCombatPetView();
  pets->GetPetView()->GetAllForm()->Show();
  struct Case {
    int16_t close;
    std::vector<int32_t> shown;
  } cases[] = {{0, {20, 22}}, {49, {20, 22}}, {50, {20, 21, 22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    pet->m_nCloseRate = c.close;
    page->Show();
    EXPECT_EQ(page->GetDamage()->getText(), "103-108");
    std::vector<int32_t> shown;
    for (int i = 0; i < CUiCombatPetView::SKILLS; ++i)
      if (page->GetSkillId(i)) shown.push_back(page->GetSkillId(i));
    EXPECT_EQ(shown, c.shown);
  }
  // The hint of a place with a skill is that skill's; an empty place's is empty.
  page->OnSkillHint(page->GetSkillButton(0), nullptr);
  EXPECT_FALSE(page->GetSkillButton(0)->GetHintRichText().GetLineCount() == 0);
  page->OnSkillHint(page->GetSkillButton(4), nullptr);
  EXPECT_TRUE(page->GetSkillButton(4)->GetHintRichText().GetLineCount() == 0);
  // Without the basic attack's definition the refresh stops after the name.
  takenSkills.push_back(skillTable->Take(kBasicAttack));
  pet->GetData().m_name = "Renamed";
  page->GetDamage()->SetText("kept");
  page->Show();
  EXPECT_EQ(page->GetName()->getText(), "Renamed");
  EXPECT_EQ(page->GetDamage()->getText(), "kept");
  SetPetTypeTable(nullptr);
  g_creTables.pExp = saved;
}

TEST_F(PetCltTest, TheTabsArePackedFromTheFirstPlaceAndNoPetClosesTheForm) {
  CUiPetView* view = pets->GetPetView();
  // No pets: the closed form stays closed; an open one closes.
  view->RefreshPetTabs(nullptr);
  EXPECT_FALSE(view->IsVisible());
  view->GetAllForm()->Show();
  view->RefreshPetTabs(nullptr);
  EXPECT_FALSE(view->IsVisible());
  // A combat pet alone sits in the first place under its text.
  NewPet(true, false);
  view->RefreshPetTabs(pets->GetCombatPetView());
  ASSERT_TRUE(view->IsVisible());
  EXPECT_EQ(view->GetCurrentTab(), view->GetTab(0));
  EXPECT_TRUE(view->GetTab(0)->getVisible());
  EXPECT_EQ(view->GetTab(0)->getText(), LanFind("msg_pet_combat"));
  EXPECT_FALSE(view->GetTab(1)->getVisible());
  EXPECT_FALSE(view->GetTab(2)->getVisible());
  EXPECT_TRUE(PetViewIsChecked(view->GetTab(0)));
  EXPECT_TRUE(pets->GetCombatPetView()->IsVisible());
  EXPECT_FALSE(pets->GetSmallPetView()->IsVisible());
  // With the small pet out too it takes the first place and the combat pet the second.
  SPetInfo* small = pets->GetPetList(user)->GetRecord(PET_SLOT_SMALL);
  small->npcId = kSmallNpc;
  small->state = 1;
  small->nameByte = 0;
  small->data.m_name = "Puppy";
  view->RefreshPetTabs(pets->GetSmallPetView());
  EXPECT_EQ(view->GetTab(0)->getText(), LanFind("msg_pet_noncombat"));
  EXPECT_EQ(view->GetTab(1)->getText(), LanFind("msg_pet_combat"));
  EXPECT_EQ(view->GetCurrentTab(), view->GetTab(0));
  CUiSmallPetView* page = pets->GetSmallPetView();
  ASSERT_TRUE(page->IsVisible());
  EXPECT_FALSE(pets->GetCombatPetView()->IsVisible());
  // The record's values stay on screen; no renames left disables the button.
  EXPECT_EQ(page->GetName()->getText(), "Puppy");
  EXPECT_FALSE(page->GetRenameButton()->getEnable());
  small->nameByte = 2;
  page->RefreshFromRecord(small);
  EXPECT_TRUE(page->GetRenameButton()->getEnable());
  EXPECT_EQ(page->GetRenamesLeft()->getText(), "2");
}

// The pet key and the pet frame's button ("TogglePet") open the all-pets
// form on the small pet's page and close it again.
TEST_F(PetCltTest, ThePetToggleOpensTheFormOnTheSmallPageAndClosesIt) {
  SPetInfo* small = pets->GetPetList(user)->GetRecord(PET_SLOT_SMALL);
  small->npcId = kSmallNpc;
  small->state = 1;
  small->data.m_name = "Puppy";
  CUiPetView* view = pets->GetPetView();
  ASSERT_FALSE(view->IsVisible());
  GetEventBroadcast()->BroadcastEvent1(&g_evTogglePet, EvArg('i', 1));
  ASSERT_TRUE(view->IsVisible());
  EXPECT_TRUE(pets->GetSmallPetView()->IsVisible());
  EXPECT_EQ(pets->GetSmallPetView()->GetName()->getText(), "Puppy");
  GetEventBroadcast()->BroadcastEvent1(&g_evTogglePet, EvArg('i', 2));
  EXPECT_TRUE(view->IsVisible()) << "a released key does nothing";
  GetEventBroadcast()->BroadcastEvent1(&g_evTogglePet, EvArg('i', 4));
  EXPECT_FALSE(view->IsVisible());
}

TEST_F(PetCltTest, TheOwnPetsMenuGetsTheFourPetEntriesAndATamedNpcBecomesThePet) {
  CUIPopmenu& menu = GetUiLayerWorld()->GetPopmenu();
  ASSERT_TRUE(menu.GetNamedRows().count("PetRename")) << "the menu table lists the pet rows";
  CGameNpc* foreign = NewPet(false, false);
  SPopmenuObject object;
  object.dwObjId = static_cast<uint32_t>(foreign->GetObjectId());
  object.bOnline = true;
  menu.Clear();
  pets->OnPopmenuAddItem(&object);
  EXPECT_TRUE(menu.GetItems().empty()) << "someone else's pet";
  CGameNpc* pet = NewPet(true, false);
  object.dwObjId = static_cast<uint32_t>(pet->GetObjectId());
  pets->OnPopmenuAddItem(&object);
  std::vector<std::string> titles;
  for (const SPopmenuItem& item : menu.GetItems()) titles.push_back(item.strTitle);
  const auto& rows = menu.GetNamedRows();
  EXPECT_EQ(titles, (std::vector<std::string>{rows.at("PetRename").strTitle, rows.at("PetRecall").strTitle,
                                              rows.at("PetFree").strTitle, rows.at("PetViewCombat").strTitle}));
  menu.Clear();
  // Taming: the NPC's owner becomes the player and its id the player's pet id.
  user->SetPetId(0);
  auto* wild = static_cast<CGameNpc*>(GetGameWorld()->CreateObject(1006, 0, kSmallNpc, 0));
  ASSERT_NE(wild, nullptr);
  made.push_back(wild);
  CUiPet& bar = GetUiLayerWorld()->GetPetPanel();
  bar.Hide();
  bar.SetStanceChecks(0);
  pets->Event_NpcBeTamed(static_cast<uint32_t>(wild->GetObjectId()), static_cast<uint32_t>(user->GetObjectId()) + 1);
  EXPECT_EQ(user->GetPetId(), 0) << "another user's taming";
  pets->Event_NpcBeTamed(static_cast<uint32_t>(wild->GetObjectId()), static_cast<uint32_t>(user->GetObjectId()));
  EXPECT_EQ(user->GetPetId(), wild->GetObjectId());
  EXPECT_EQ(wild->GetOwner(), user);
  EXPECT_TRUE(bar.IsShown());
  EXPECT_TRUE(bar.GetDefenceCheck()->GetChecked());
  EXPECT_FALSE(bar.GetPassiveCheck()->GetChecked());
}

TEST_F(PetCltTest, RightClickingTheOwnCreatureSendsNothing) {
  pets->OnMouse(4, 1, user);
  pets->OnMouse(4, 1, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(LoggedPart("CGameSystemPetClt::OnMouse: no creature")) << All();
}

}  // namespace
