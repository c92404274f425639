// The soul-flash face on the action bar over the sample client's built
// actors and its soul-flash table: the default model without a soul flash,
// the template's "UiModel" while the combat cool-down runs, its
// "ActiveUiModel" once it has run out, and no new model while the name
// stays the same.
#include <evplat/win32/kernel.h>
#include <unistd.h>

#include <string>

#include "actor/actor_sys.h"
#include "dx8_test_support.h"
#include "game_client.h"
#include "game_client/gl/item_gl_client.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/soul_flash_class.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace {

// The face's cover model, read through a member pointer of a derived class.
struct CoverOf : ui::EvUiWidget {
  static ui::IUiModel* Get(ui::EvUiWidget* widget) {
    ui::IUiModel* ui::EvUiWidget::*field = &CoverOf::m_pCoverModel;
    return widget->*field;
  }
};

class FaceClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::PutSampleActors({"ui_soulflash_default.koa", "sf_flame_ui.koa", "sf_flame_ui_on.koa"});
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title\nfont_s_18,18\n");
    if (!StartItems()) return false;
    MakeLocalUser();
    // The sample's item and soul-flash templates, read by their readers.
    auto* table = new CGameResTableItem();
    items->SetItemTable(table);
    if (!table->Load(EV_CLIENT_DIR "/local/common/item/items.csv", false, nullptr, nullptr)) return false;
    auto* flashes = new CGameResTableSoulFlash();
    items->SetSoulFlashTable(flashes);
    return flashes->Load(EV_CLIENT_DIR "/local/common/creature/soulflash.csv", false, nullptr, nullptr);
  }
  CGsItemClt* Items() { return items; }
  CGameUser* User() { return user; }
  CItemInstance* Make(uint16_t id) { return NewItem(id); }
};

class SoulFlashFaceGlTest : public dx8test::Dx8Test {
 protected:
  SoulFlashFaceGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    client = new CGameClient();
    SetGameClient(client);
  }
  void TearDown() override {
    if (CGameUser* user = m_client.User())
      if (user->m_pSoulFlash) user->m_pSoulFlash->Unequip(true, false, 0);
    SetGameClient(nullptr);
    delete client;
    m_client.End();
    Dx8Test::TearDown();
  }
  void ServerTime(uint32_t seconds) { client->SetServerTimeSync(seconds, 0, timeGetTime()); }

  FaceClient m_client;
  CGameClient* client = nullptr;
};

TEST_F(SoulFlashFaceGlTest, TheFaceShowsTheDefaultTheWaitingAndTheReadyModel) {
  CGsItemClt* items = m_client.Items();
  CGameUser* user = m_client.User();
  CUiItem* inventory = items->GetUiItem();
  ui::EvUiWidget* face = nullptr;
  UiFindWidget("layWorld.frSystemButton.lbActBar0.SoulFlashFace", &face);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(user->m_pSoulFlash, nullptr);
  // The sample flame spirit (item 5001, template 1) in mode 1, whose
  // cool-down is 30 seconds here.
  const CSoulFlashClass* flame = items->FindSoulFlashClass(1);
  ASSERT_NE(flame, nullptr);
  ASSERT_FALSE(flame->m_UiModel.empty());
  ASSERT_NE(flame->m_UiModel, flame->m_ActiveUiModel);
  items->m_SoulFlashModes[0].m_CD = 30000;
  ServerTime(1000);

  inventory->RefreshSoulFlashFace();
  EXPECT_EQ(inventory->m_strFaceModel, "ui_soulflash_default") << m_client.Log();
  ui::IUiModel* bare = CoverOf::Get(face);
  ASSERT_NE(bare, nullptr) << "the default model is built";

  CItemInstance* held = m_client.Make(5001);
  ASSERT_NE(held, nullptr);
  SSoulFlashData data;
  data.m_Mode = 1;
  data.m_LastCombatTime = 990;  // ready at 1020
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(held, data));
  ASSERT_TRUE(user->m_pSoulFlash->Equip(held, false, 0));
  struct Step {
    uint32_t now;
    std::string model;
    bool same;  // the model object of the step before is kept
  } steps[] = {{1000, flame->m_UiModel, false},
               {1010, flame->m_UiModel, true},
               {1021, flame->m_ActiveUiModel, false},
               {1100, flame->m_ActiveUiModel, true}};
  ui::IUiModel* before = bare;
  for (const Step& s : steps) {
    ServerTime(s.now);
    inventory->RefreshSoulFlashFace();
    EXPECT_EQ(inventory->m_strFaceModel, s.model) << s.now;
    ui::IUiModel* now = CoverOf::Get(face);
    ASSERT_NE(now, nullptr) << s.now;
    EXPECT_EQ(now == before, s.same) << s.now;
    before = now;
  }
  EXPECT_TRUE(face->TestFlag(0x200, false)) << "a held soul flash gives the face a hint";
  // Taken off: the default model again.
  ASSERT_TRUE(user->m_pSoulFlash->Unequip(true, false, 0));
  inventory->RefreshSoulFlashFace();
  EXPECT_EQ(inventory->m_strFaceModel, "ui_soulflash_default");
  EXPECT_NE(CoverOf::Get(face), before);
  face->Release();
}

}  // namespace
