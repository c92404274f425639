// The guild warehouse window drawn by the client's UI engine on the
// Direct3D 8 device's gl back end over the sample UI and the built sample
// pictures, and read back: the slot holding the territory bank's sword
// shows the sword's icon; an empty slot and the slot of another bag do not.
// The colours are worked out here from the way the sample pictures are made.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "base/core/ev_mem_packet.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_guild/gs_guild_clt.h"
#include "gs_guild/ui_guild_bank.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace guild_bank_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

const char kMessages[] = "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\n";

class GlGuildClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/language/message.csv", kMessages);
    for (const char* file : {"local/common/config/guild.lua", "local/chs/guild/guild_building.csv",
                             "local/chs/guild/guild_building_pos.csv", "local/chs/npc/guild_pet.csv"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,badword\n");
    moreSystems = "guild = CGsGuildClt\n";
    if (!StartItems()) return false;
    MakeLocalUser();
    user->m_dbid = 1;
    user->m_guildId = 42;
    guild = GetGsGuildClt();
    if (!guild) return false;
    guild->CreateGuild(42)->m_leader = 1;
    return true;
  }
  // The territory bank of three bags with a sword at bag 0, row 2, column 3.
  bool Fill() {
    ev_base::EvMemPacket data;
    data.BeginWrite();
    data.WriteByte(3);
    for (int i = 0; i < 3; ++i) {
      CItemBag bag(CGuildBank::ROWS, CGuildBank::COLUMNS);
      bag.Serialize(data);
    }
    guild->Event_BankData(&data, 10);
    CItemInstance* sword = NewItem(itemclt::SWORD, 1);
    if (!sword) return false;
    ev_base::EvMemPacket record;
    record.BeginWrite();
    sword->Serialize(record);
    CGsItem::DeleteItem(sword);
    guild->Event_BankItemAdded(0, 2, 3, &record);
    return guild->GetWarehouse() && guild->GetWarehouse()->GetItem(0, 2, 3);
  }
  CTestResTable<CItemClass>* Classes() { return classes; }
  CGsGuildClt* guild = nullptr;
};

DWORD Rgb(int r, int g, int b) { return 0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b); }

class GuildBankGlTest : public worldgl::DesktopGlTest<GlGuildClient> {
 protected:
  GuildBankGlTest() : DesktopGlTest(kClear) {}
};

TEST_F(GuildBankGlTest, TheWarehouseShowsTheSwordInItsSlot) {
  // The sword's icon: "sword_01" (32 x 32) filled with 190,190,210 from 4 to 27.
  m_client.Classes()->Add(itemclt::SWORD).m_Icon = "sword_01";
  ASSERT_TRUE(m_client.Fill()) << m_client.Log();
  CUiGuildBank* window = m_client.guild->GetBankWindow();
  ASSERT_NE(window, nullptr);
  window->Show();
  ASSERT_TRUE(window->IsVisible());

  UINT width = 0;
  std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto centre = [&](ui::EvUiWidget* w) {
    const ui::SUiRect& r = w->GetRect();
    return shot[size_t((r.top + r.bottom) / 2) * width + size_t((r.left + r.right) / 2)];
  };
  const DWORD sword = Rgb(190, 190, 210);
  EXPECT_TRUE(Near(centre(window->GetSlotButton(2, 3)), sword)) << "the sword's icon";
  EXPECT_FALSE(Near(centre(window->GetSlotButton(2, 2)), sword, 12)) << "the slot beside it is empty";
  EXPECT_FALSE(Near(centre(window->GetSlotButton(0, 0)), sword, 12));
  // The second bag holds nothing at that place.
  window->ShowBag(1);
  shot = Draw(&width);
  EXPECT_FALSE(Near(centre(window->GetSlotButton(2, 3)), sword, 12)) << "another bag";
}

}  // namespace

}  // namespace guild_bank_gl_test
