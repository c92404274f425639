// The item dialogs' slot buttons wear the main UI's shared slot pictures:
// the enchant and compose slots the highlight and the pushed picture, the
// inspection window's part buttons the highlight picture when pushed.
#include <string>
#include <vector>

#include "item_client_fixture.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "ui/ui_main.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "ui/widgets/evui_button.h"

namespace itemclt {
namespace {

// The widget's highlight picture, read through a member pointer of a
// derived class (the field is the widget's own).
struct HighlightOf : ui::EvUiWidget {
  static ui::IUiImage* Get(ui::EvUiWidget* widget) {
    ui::IUiImage* ui::EvUiWidget::*field = &HighlightOf::m_pHighlightImage;
    return widget->*field;
  }
};

class SlotImagesTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    highlight = g_pUiMain->GetSlotImage(5);
    pushed = g_pUiMain->GetSlotImage(6);
    ASSERT_TRUE(highlight && pushed) << "the sample pictures give both";
    ASSERT_NE(highlight, pushed);
  }
  ui::IUiImage* highlight = nullptr;
  ui::IUiImage* pushed = nullptr;
};

struct Expect {
  std::string name;
  ui::EvUiWidget* button;
  bool highlighted;      // wears the highlight picture
  bool pushedIsSecond;   // pushed picture: the second (else the first)
};

TEST_F(SlotImagesTest, TheDialogSlotsWearTheSharedSlotPictures) {
  CUiItemEnchant* enchant = items->GetUiItemEnchant();
  CUiItemCompose* compose = items->GetUiItemCompose();
  CUiSeeEquipment* inspect = items->GetUiSeeEquipment();
  ASSERT_TRUE(enchant && compose && inspect);
  std::vector<Expect> cases = {
      {"enchant target", enchant->W(CUiItemEnchant::EW_TARGET), true, true},
      {"enchant center", enchant->W(CUiItemEnchant::EW_CENTER1), true, true},
      {"enchant right", enchant->W(CUiItemEnchant::EW_RIGHT), true, true},
      {"compose product", compose->W(CUiItemCompose::CW_PRODUCT), true, true},
      {"compose 1", compose->W(CUiItemCompose::CW_MAT1), true, true},
      {"compose 2", compose->W(CUiItemCompose::CW_MAT2), true, true},
      {"compose 3", compose->W(CUiItemCompose::CW_MAT3), true, true},
      {"compose 4", compose->W(CUiItemCompose::CW_MAT4), true, true},
  };
  for (int part = 0; part < CUiSeeEquipment::PARTS; ++part)
    cases.push_back({"inspect part " + std::to_string(part), inspect->GetPartButton(part), false, false});
  for (const Expect& c : cases) {
    ASSERT_NE(c.button, nullptr) << c.name;
    auto* button = dynamic_cast<ui::EvUiButton*>(c.button);
    ASSERT_NE(button, nullptr) << c.name;
    EXPECT_EQ(button->GetPushedImage(), c.pushedIsSecond ? pushed : highlight) << c.name;
    if (c.highlighted) {
      EXPECT_EQ(HighlightOf::Get(c.button), highlight) << c.name;
    }
  }
  // The enchant preview is no drop slot: it keeps the layout's pictures.
  auto* preview = dynamic_cast<ui::EvUiButton*>(enchant->W(CUiItemEnchant::EW_PREVIEW));
  ASSERT_NE(preview, nullptr);
  EXPECT_NE(preview->GetPushedImage(), pushed);
}

}  // namespace
}  // namespace itemclt
