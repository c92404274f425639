// The inspection window as the server's answer opens it, drawn on the gl
// device from the sample layout: every empty part button shows the picture
// of the part it takes, the same picture as the character page's slot of
// that part, and the worn item's icon covers its part's picture.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "dx8_test_support.h"
#include "game_client/client_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "item_gl_client.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace inspection_window_gl_test {
namespace {

using worldgl::Near;

// The character page's button of each part (the same assignment).
const int kButtonOfPart[CUiSeeEquipment::PARTS] = {6, 7, 8, 1, 4, 9, 3, 5, 2, 12, 13, 10, 11};

// The picture a widget draws over itself (the widget keeps it to itself).
struct ForegroundOf : ui::EvUiWidget {
  static ui::IUiImage* Get(const ui::EvUiWidget* w) { return w ? w->*(&ForegroundOf::m_pForegroundImage) : nullptr; }
};

class InspectionWindowGlTest : public worldgl::DesktopGlTest<worldgl::GlBagItemsClient> {
 protected:
  // The pixels of the widget's rectangle, row by row.
  static std::vector<DWORD> Cut(const std::vector<DWORD>& frame, UINT width, const ui::SUiRect& r) {
    std::vector<DWORD> out;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) out.push_back(frame[size_t(y) * width + size_t(x)]);
    return out;
  }
  static int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += !Near(a[i], b[i], 8);
    return n;
  }
  static std::string FileOf(ui::IUiImage* image) {
    if (!image) return std::string();
    const std::string& name = image->m_strFileName;
    return name.substr(name.find_last_of('/') + 1);
  }
};

TEST_F(InspectionWindowGlTest, EmptyPartsShowTheirPicturesAndAWornItemItsIcon) {
  CGsItemClt* items = m_client.Items();
  CItemClass& helm = m_client.Classes()->Add(itemclt::HELM);
  helm.m_Icon = "helm_01.tga";
  CUiSeeEquipment* window = items->GetUiSeeEquipment();
  ASSERT_NE(window, nullptr);
  // Another player stands in the world, wearing a helmet in part 1.
  CGameUser* seen = GetGameWorld()->CreateUser();
  ASSERT_NE(seen, nullptr);
  {
    CGameUser* dresser = GetGameWorld()->CreateUser();
    ASSERT_NE(dresser, nullptr);
    ASSERT_TRUE(dresser->GetEquipments()->EquipAt(m_client.MakeItem(itemclt::HELM, 1), 1, false, 0));
    ev_base::EvMemPacket record(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    record.BeginWrite();
    ASSERT_TRUE(dresser->GetEquipments()->Serialize(record));
    dresser->GetEquipments()->UnequipAll(true, false, 0);
    GetGameWorld()->DestroyObject(dresser, true);
    const uint32_t id = static_cast<uint32_t>(seen->GetObjectId());
    m_client.Deliver(g_evSevItemOtherEquipmentData, {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)},
                     &record);
  }
  ASSERT_TRUE(window->IsShown()) << m_client.Log();
  UINT width = 0;
  Draw(&width);
  const std::vector<DWORD> shown = Draw(&width);
  std::set<std::string> pictures;
  for (int part = 0; part < CUiSeeEquipment::PARTS; ++part) {
    SCOPED_TRACE(part);
    ui::EvUiWidget* button = window->GetPartButton(part);
    ASSERT_NE(button, nullptr);
    const ui::SUiRect r = button->GetRect();
    ASSERT_GE(r.Width(), 24) << "a slot an icon fits";
    ASSERT_GE(r.Height(), 24);
    // The character page's slot of the same part shows the same picture.
    ui::EvUiWidget* page =
        clienttest::FindUiWidget(("layWorld.frmAll.frmUser.btnPart" + std::to_string(kButtonOfPart[part])).c_str());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetBackgroundImage(), nullptr);
    EXPECT_EQ(FileOf(button->GetBackgroundImage()), FileOf(page->GetBackgroundImage()));
    pictures.insert(FileOf(button->GetBackgroundImage()));
    // What the slot shows is its picture: without it the slot draws otherwise.
    const std::vector<DWORD> with = Cut(shown, width, r);
    ui::IUiImage* picture = button->GetBackgroundImage();
    if (picture) picture->AddRef();
    button->SetBackgroundImageObject(nullptr);
    const std::vector<DWORD> without = Cut(Draw(&width), width, r);
    button->SetBackgroundImageObject(picture);
    if (part == 1) {
      // The helmet's icon covers the part's picture inside the slot's rim.
      EXPECT_EQ(FileOf(ForegroundOf::Get(button)), "helm_01.tga");
      const ui::SUiRect inner(r.left + 6, r.top + 6, r.right - 6, r.bottom - 6);
      button->SetBackgroundImageObject(nullptr);
      const std::vector<DWORD> iconOnly = Cut(Draw(&width), width, inner);
      button->SetBackgroundImageObject(picture);
      EXPECT_EQ(Differing(Cut(shown, width, inner), iconOnly), 0) << "the icon hides the picture under it";
      ui::IUiImage* icon = ForegroundOf::Get(button);
      icon->AddRef();
      button->SetForegroundImageObject(nullptr);
      const std::vector<DWORD> bare = Cut(Draw(&width), width, inner);
      button->SetForegroundImageObject(icon);
      icon->Release();
      EXPECT_GT(Differing(Cut(shown, width, inner), bare), int(bare.size()) / 4) << "the icon is drawn";
    } else {
      EXPECT_EQ(ForegroundOf::Get(button), nullptr);
      EXPECT_GT(Differing(with, without), int(with.size()) / 10) << "an empty slot shows its part's picture";
    }
    if (picture) picture->Release();
  }
  // Twelve pictures: both rings show the same one.
  EXPECT_EQ(pictures.size(), 12u);
  // The model view is large enough to show the figure, inside the window.
  ui::EvUiWidget* model = window->GetModelView();
  ASSERT_NE(model, nullptr);
  const ui::SUiRect frame = window->GetFrame()->GetRect(), view = model->GetRect();
  EXPECT_GE(view.Height(), 150);
  EXPECT_GE(view.Width(), 100);
  EXPECT_TRUE(view.left >= frame.left && view.right <= frame.right && view.bottom <= frame.bottom);
  window->Hide();
  GetGameWorld()->DestroyObject(seen, true);
}

}  // namespace
}  // namespace inspection_window_gl_test
