// The achievement album with a theme of two members, drawn by the client's
// UI engine on the Direct3D 8 device's gl back end over the sample UI and the
// built sample pictures, and read back: each member's icon carries a ring
// from "uitex_204" (gold for the selected icon, blue for the others, the
// colours the sample sheet is filled with) and its own picture's middle
// shows through the ring's clear middle. Selecting the other icon swaps the
// rings.
#include <unistd.h>

#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_achieve/gs_achieve_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

// The achievement client in a data slot of its own.
class CGsAchieveCltGl : public CGsAchieveClt {
  EV_OBJECT_DECLARE(CGsAchieveCltGl)

 public:
  bool InitShared(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return CGsAchieveClt::InitShared(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGsAchieveCltGl, CGsAchieveClt, 0, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;
// The rings the sample sheet is filled with (client/image_src/world.txt).
const DWORD kSelectedRing = 0xFFF0C83Cu;  // 240, 200, 60
const DWORD kNormalRing = 0xFF5A8CDCu;    // 90, 140, 220

// The middles of the two members' pictures: the squares the sample action
// icons are filled with (client/image_src/world.txt).
const DWORD kAttackMiddle = 0xFFFFE6C8u;  // 255, 230, 200
const DWORD kFuseMiddle = 0xFFDCFFDCu;    // 220, 255, 220

// Whether a pixel of the row from x0 to x1 is within a few steps of the colour.
template <class At>
bool NearIn(At at, int x0, int x1, int y, DWORD want) {
  for (int x = x0; x <= x1; ++x)
    if (Near(at(x, y), want, 12)) return true;
  return false;
}

class GlAlbumClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/achieve/reward.csv", "rewards\nID,reward\n");
    clienttest::Put("local/common/achieve/require.csv", "requirements\nID,type,desc,tarid,req\n");
    clienttest::Put("local/common/achieve/achieve.csv",
                    "achievements\n"
                    "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,"
                    "reqItems\n"
                    "100,1,2,6,1,wolves,kill ten wolves,ic_action_sit.tga,100,,,101;102,,\n"
                    "101,11,2,6,1,pond,see the pond,ic_action_attack.tga,100,,,,,\n"
                    "102,11,2,6,1,hill,climb the hill,ic_action_fuse.tga,100,,,,,\n");
    moreSystems = "achieve = CGsAchieveCltGl\n";
    if (!StartItems()) return false;
    MakeLocalUser();
    user->GetData().m_level = 20;
    return true;
  }
  CGameUser* User() { return user; }
};

class AlbumGlTest : public dx8test::Dx8Test {
 protected:
  AlbumGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_achieve = FindGsAchieveClt();
    ASSERT_NE(m_achieve, nullptr) << m_client.Log();
  }
  void TearDown() override {
    if (m_achieve && m_client.User()) m_achieve->OnCreLeaveWorld(m_client.User());
    m_client.End();
    ResetGsAchieveCache();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  std::vector<DWORD> Draw(UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }
  // A state of the record: id and progress, nothing else.
  void Update(int32_t id, float progress) {
    ev_base::EvMemPacket out(4096, 16);
    out.BeginWrite();
    const int32_t count = 1, zero = 0;
    out.WriteBytes(&count, 4);
    out.WriteBytes(&id, 4);
    out.WriteBytes(&progress, 4);
    for (int i = 0; i < 3; ++i) out.WriteBytes(&zero, 4);
    std::vector<uint8_t> bytes(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition());
    ev_base::EvMemPacket in(4096, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    m_achieve->OnAchieveUpdate(&in);
  }
  // The places of the first box's image items by id.
  std::vector<std::pair<int, ui::SUiRect>> Icons() {
    std::vector<std::pair<int, ui::SUiRect>> out;
    auto* box = dynamic_cast<ui::EvUiEditBox*>(m_achieve->GetAlbum().GetIconBox(0));
    for (int32_t l = 0; box && l < box->GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& it : box->GetLine(l)->items)
        if (it.kind == ui::SUiRichTextItem::IMAGE)
          out.push_back({atoi(it.strParam.c_str()), ui::SUiRect(it.rect[0], it.rect[1], it.rect[2], it.rect[3])});
    return out;
  }

  GlAlbumClient m_client;
  CGsAchieveClt* m_achieve = nullptr;
};

TEST_F(AlbumGlTest, TheSelectedIconWearsTheGoldRingAndTheOthersTheBlueOne) {
  m_achieve->OnCreEnterWorld(m_client.User());
  Update(101, 0.5f);
  Update(102, 0.5f);
  Update(100, 0.5f);
  CAchieveUi& album = m_achieve->GetAlbum();
  ASSERT_NE(album.GetSelectedFrame(), nullptr) << m_client.Log();
  ASSERT_NE(album.GetNormalFrame(), nullptr);
  album.Show();
  album.SelectIcon(101);
  UINT width = 0;
  Draw(&width);  // lays the rich text out
  const auto icons = Icons();
  ASSERT_EQ(icons.size(), 2u) << m_client.Log();
  for (int selected : {101, 102}) {
    album.SelectIcon(selected);
    const std::vector<DWORD> shot = Draw(&width);
    ASSERT_EQ(width, 1024u);
    auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
    for (const auto& icon : icons) {
      const ui::SUiRect& r = icon.second;
      ASSERT_GT(r.Width(), 8) << icon.first;
      const int midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
      const DWORD ring = icon.first == selected ? kSelectedRing : kNormalRing;
      // The ring's left and right sides (two pixels wide at this size) on the item's edges.
      EXPECT_TRUE(NearIn(at, r.left, r.left + 2, midY, ring)) << icon.first << " selected " << selected;
      EXPECT_TRUE(NearIn(at, r.right - 2, r.right, midY, ring)) << icon.first << " selected " << selected;
      // No ring of the other colour there.
      const DWORD other = ring == kSelectedRing ? kNormalRing : kSelectedRing;
      EXPECT_FALSE(NearIn(at, r.left, r.left + 2, midY, other)) << icon.first << " selected " << selected;
      // The middle is the member's own picture through the ring's clear middle.
      const DWORD picture = icon.first == 101 ? kAttackMiddle : kFuseMiddle;
      EXPECT_TRUE(Near(at(midX, midY), picture, 8)) << icon.first;
    }
  }
}

}  // namespace
