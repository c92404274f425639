// The player's soul-flash companion through the server's combat events: the
// item client's combat begin and end rebuild the figure's companion from the
// held item's template, its combat model while it fights, and a template
// without the model of that state leaves no companion behind. The sync
// system's shown part gives other creatures' combat state and refreshes
// every figure's companion.
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "game_client/present/present_test_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_soulflash.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/packet_bytes.h"

namespace presenttest {
namespace {

enum { FLASH_ITEM = 3190, FLASH_CLASS = 6 };

class SoulFlashCombatTest : public PresentTest {
 protected:
  void SetUp() override {
    m_moreSystems = "item = \"CGsItemCltTest\"\n";
    PresentTest::SetUp();
    if (HasFatalFailure()) return;
    PutPosedActor("m/fight.koa", "body", true, {"effect", "wait", "walk"});
    items = GetGsItemClt();
    ASSERT_NE(items, nullptr) << All();
    flashes = new CTestSoulFlashTable();
    items->SetSoulFlashTable(flashes);
    classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    CItemClass& c = classes->Add(FLASH_ITEM);
    c.m_ID = FLASH_ITEM;
    c.m_Type = ITEM_TYPE_SOULFLASH;
    c.m_InitValue = std::to_string(FLASH_CLASS);
    CSoulFlashClass& cls = flashes->Add(FLASH_CLASS);
    cls.m_ItemResId = FLASH_ITEM;
    cls.m_Model = "body";
    ReadSoulFlashLinks("root", cls.m_Links);
    ReadSoulFlashLinks("root", cls.m_ActiveLinks);
    flash = &cls;

    global = GetPresent();
    global->SetScene(&presentScene);
    user = NewUser(10, 10);
    global->Event_CreatureEnterScene(user, scene);
    shown = global->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId()));
    ASSERT_NE(shown, nullptr) << All();
    ASSERT_NE(user->m_pSoulFlash, nullptr);
    held = items->CreateItem(FLASH_ITEM, 0, 0, 0);
    ASSERT_NE(held, nullptr);
    SSoulFlashData data;
    ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(held, data));
    user->m_pSoulFlash->m_pEquipment = held;
  }
  void TearDown() override {
    if (shown) shown->ReleaseSoulFlash();
    if (user && user->m_pSoulFlash) {
      user->m_pSoulFlash->m_pEquipment = nullptr;
      user->m_pSoulFlash->m_bInCombat = false;
    }
    if (held) CGsItem::DeleteItem(held);
    if (otherShown) otherShown->ReleaseSoulFlash();
    if (other && other->m_pSoulFlash) other->m_pSoulFlash->m_pEquipment = nullptr;
    if (otherHeld) CGsItem::DeleteItem(otherHeld);
    delete sync;
    if (global) global->SetScene(nullptr);
    PresentTest::TearDown();
  }

  // A server event without arguments to the item system, as the game stage
  // takes it off the network.
  void SendToItems(const EvEvent& ev) {
    CGameStage* stage = client->FindStage("gs_game");
    ASSERT_NE(stage, nullptr);
    const std::string body =
        gstest::Bytes().u8(static_cast<uint32_t>(items->GetSystemId())).u16(ev.GetRemoteID()).str();
    ev_base::EvMemPacket packet;
    ASSERT_TRUE(packet.LoadForRead(body.data(), static_cast<int>(body.size()), nullptr, 0));
    ASSERT_TRUE(stage->OnCmd(MSG_S2C_SYS_EVENT, &packet)) << All();
  }

  // A server event carrying one record, as the game stage takes it.
  void SendRecordToItems(const EvEvent& ev, const ev_base::EvMemPacket& record) {
    CGameStage* stage = client->FindStage("gs_game");
    ASSERT_NE(stage, nullptr);
    using ev_base::EvMemPacket;
    std::vector<uint8_t> saved(static_cast<size_t>(record.GetSaveSize()));
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(record.SaveToBuffer(saved.data(), &size));
    EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    out.BeginWrite();
    ASSERT_TRUE(out.WriteByte(static_cast<uint8_t>(items->GetSystemId())));
    ASSERT_TRUE(out.WriteU16(ev.GetRemoteID()));
    ASSERT_TRUE(out.WriteBlock(saved.data(), size));
    EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    in.BeginRead();
    ASSERT_TRUE(stage->OnCmd(MSG_S2C_SYS_EVENT, &in)) << All();
  }

  // Another player in sight, holding a soul flash of the same template.
  void AddOtherPlayer() {
    other = world->CreateUser();
    ASSERT_NE(other, nullptr);
    other->m_pModel = &row;
    other->GetData().m_party = 0;
    other->GetData().m_sex = 0;
    other->OnEnterWorld();
    other->EnterScene(scene, 12, 12, 0);
    global->Event_CreatureEnterScene(other, scene);
    otherShown = global->FindPresentCreature(static_cast<uint32_t>(other->GetObjectId()));
    ASSERT_NE(otherShown, nullptr) << All();
    otherHeld = items->CreateItem(FLASH_ITEM, 0, 0, 0);
    ASSERT_NE(otherHeld, nullptr);
    SSoulFlashData data;
    ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(otherHeld, data));
    other->m_pSoulFlash->m_pEquipment = otherHeld;
  }

  // The sync system's rarely-shown-attributes command (112) with only the
  // shown part, its soul-flash byte as given; the command's result.
  int32_t SendShownPart(const CGameCreature* creature, uint8_t combat) {
    if (!sync) {
      sync = new CGameSystemSyncClt();
      if (!sync->Init(static_cast<ev_base::EvIni*>(nullptr))) {
        ADD_FAILURE() << "the sync system did not start";
        return -99;
      }
    }
    const std::string body = gstest::Bytes()
                                 .u32(static_cast<uint32_t>(creature->GetObjectId()))
                                 .u16(0x1000)
                                 .u16(0)
                                 .u32(0)
                                 .u16(0)
                                 .u8(combat)
                                 .u8(0)
                                 .u8(0)
                                 .str();
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, body);
    for (const SCmdEntry& e : sync->GetChannel().GetEntries())
      if (e.m_iCmd == 112) return e.Call(&packet);
    ADD_FAILURE() << "no command 112";
    return -99;
  }

  CGsItemClt* items = nullptr;
  CTestSoulFlashTable* flashes = nullptr;
  CTestResTable<CItemClass>* classes = nullptr;
  CSoulFlashClass* flash = nullptr;
  CPresent* global = nullptr;
  CGameUser* user = nullptr;
  CPresentCreature* shown = nullptr;
  CItemInstance* held = nullptr;
  CGameUser* other = nullptr;
  CPresentCreature* otherShown = nullptr;
  CItemInstance* otherHeld = nullptr;
  CGameSystemSyncClt* sync = nullptr;
};

TEST_F(SoulFlashCombatTest, CombatShowsTheCombatModelAndItsEndTheModelAgain) {
  flash->m_ActiveModel = "fight";
  shown->RefreshSoulFlash();
  CPresentSoulFlash* calm = shown->GetSoulFlash();
  ASSERT_NE(calm, nullptr) << All();
  SendToItems(g_evSevSoulflashCombatbegin);
  EXPECT_TRUE(user->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  EXPECT_EQ(shown->GetSoulFlash()->m_nSoulFlashId, static_cast<uint32_t>(FLASH_CLASS));
  SendToItems(g_evSevSoulflashCombatend);
  EXPECT_FALSE(user->m_pSoulFlash->m_bInCombat);
  EXPECT_NE(shown->GetSoulFlash(), nullptr) << All();
}

// The rarely shown attributes of the sync system carry another creature's
// soul-flash combat state: its figure follows it at once.
TEST_F(SoulFlashCombatTest, TheSyncMessagesCombatByteShowsTheCompanionOfThatState) {
  flash->m_ActiveModel = "";
  AddOtherPlayer();
  if (HasFatalFailure()) return;
  otherShown->RefreshSoulFlash();
  ASSERT_NE(otherShown->GetSoulFlash(), nullptr) << All();
  ASSERT_EQ(SendShownPart(other, 1), 0) << All();
  EXPECT_TRUE(other->m_pSoulFlash->m_bInCombat);
  EXPECT_EQ(otherShown->GetSoulFlash(), nullptr) << "the template has no combat model";
  EXPECT_FALSE(user->m_pSoulFlash->m_bInCombat) << "the player's own state is not the other's";
  ASSERT_EQ(SendShownPart(other, 0), 0) << All();
  EXPECT_FALSE(other->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(otherShown->GetSoulFlash(), nullptr) << All();
  EXPECT_EQ(otherShown->GetSoulFlash()->m_nSoulFlashId, static_cast<uint32_t>(FLASH_CLASS));
  // A part of the same state refreshes the figure too: a companion let go
  // comes back.
  otherShown->ReleaseSoulFlash();
  ASSERT_EQ(otherShown->GetSoulFlash(), nullptr);
  ASSERT_EQ(SendShownPart(other, 0), 0) << All();
  EXPECT_NE(otherShown->GetSoulFlash(), nullptr) << All();
}

// The player's own combat state is begun and ended by the item system's
// combat messages only: a sync part with another byte leaves it, and still
// refreshes the companion of the state the player is in.
TEST_F(SoulFlashCombatTest, APlayersCombatBegunByTheItemSystemOutlivesASyncPartWithoutIt) {
  flash->m_ActiveModel = "fight";
  SendToItems(g_evSevSoulflashCombatbegin);
  ASSERT_TRUE(user->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  const std::string fighting = shown->GetSoulFlash()->m_strActFile;
  shown->ReleaseSoulFlash();
  ASSERT_EQ(SendShownPart(user, 0), 0) << All();
  EXPECT_TRUE(user->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << "the part refreshes the companion" << All();
  EXPECT_EQ(shown->GetSoulFlash()->m_strActFile, fighting);
  // Nor does a part begin one: after the end the calm companion stays.
  SendToItems(g_evSevSoulflashCombatend);
  ASSERT_FALSE(user->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  const std::string calm = shown->GetSoulFlash()->m_strActFile;
  EXPECT_NE(calm, fighting);
  ASSERT_EQ(SendShownPart(user, 1), 0) << All();
  EXPECT_FALSE(user->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  EXPECT_EQ(shown->GetSoulFlash()->m_strActFile, calm);
}

TEST_F(SoulFlashCombatTest, ATemplateWithoutACombatModelLeavesNoCompanionInCombat) {
  flash->m_ActiveModel = "";
  shown->RefreshSoulFlash();
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  SendToItems(g_evSevSoulflashCombatbegin);
  EXPECT_TRUE(user->m_pSoulFlash->m_bInCombat);
  EXPECT_EQ(shown->GetSoulFlash(), nullptr) << "the companion of the calm model stays in combat";
  // Its end brings the calm companion back.
  SendToItems(g_evSevSoulflashCombatend);
  ASSERT_NE(shown->GetSoulFlash(), nullptr) << All();
  EXPECT_EQ(shown->GetSoulFlash()->m_nSoulFlashId, static_cast<uint32_t>(FLASH_CLASS));
}

// A hit shows the template's hurt effect once on the struck creature, at its
// root and scaled; an unknown template or creature shows nothing.
TEST_F(SoulFlashCombatTest, AHitShowsTheTemplatesHurtEffectOnTheStruckCreature) {
  flash->m_ActiveHurtEffect = "fight";
  flash->m_ActiveHurtEffectScale = 1.5f;
  auto hit = [&](uint16_t templateId, uint32_t objectId) {
    ev_base::EvMemPacket record;
    record.BeginWrite();
    ASSERT_TRUE(record.WriteBytes(&templateId, 2));
    ASSERT_TRUE(record.WriteBytes(&objectId, 4));
    SendRecordToItems(g_evSevSoulflashCombatHit, record);
  };
  const uint32_t id = static_cast<uint32_t>(user->GetObjectId());
  const size_t before = shown->m_mapEffect.size();
  hit(FLASH_CLASS + 1, id);
  hit(FLASH_CLASS, id + 999);
  EXPECT_EQ(shown->m_mapEffect.size(), before);
  hit(FLASH_CLASS, id);
  ASSERT_EQ(shown->m_mapEffect.count("fight"), 1u) << All();
  const CPresentCreature::SEffectData& effect = shown->m_mapEffect.find("fight")->second;
  EXPECT_EQ(effect.loop, 0);
  ASSERT_NE(effect.pGraph, nullptr);
  EXPECT_FLOAT_EQ(effect.pGraph->GetWorldScale().x, 1.5f);
  // Another hit replaces it rather than adding a second.
  hit(FLASH_CLASS, id);
  EXPECT_EQ(shown->m_mapEffect.count("fight"), 1u);
}

}  // namespace
}  // namespace presenttest
