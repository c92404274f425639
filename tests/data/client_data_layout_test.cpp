// The sample client's UI through the desktop's real start-up: the start file
// loads the login, selection and creation layouts and the theme's standard
// boxes without a warning, and every widget the screens bind by full path is
// there; layout texts come from the UI language table, since the message
// tables do not yet supply them when these layouts load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "ui/evui_layer.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_slider.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ClientLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&m_prio, evtest::LineCapture::WITH_PRIORITY, "priority")));
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui", "ui"), 0);
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ev_base::EvIni local;
    ASSERT_TRUE(local.LoadFile("local/local_and_language.ini"));
    ASSERT_NE(local.GetString("path", "path"), nullptr);
    m_device = new TestRenderDevice();
    m_images = new TestImageFactory();
    m_models = new TestModelFactory();
    m_fonts = new TestFontManager();
    D().SetLanguageName(local.GetString("path", "path"));
    m_started = D().Init(m_device, m_images, m_models, m_fonts, "ui/", "texture/", "ui/theme/", "ui/start.xml");
    if (!m_started) {
      delete m_device;
      delete m_images;
      delete m_models;
      delete m_fonts;
    }
  }
  void TearDown() override {
    unlink("ui");
    unlink("local");
    LayoutTest::TearDown();
  }
  bool Found(const std::string& path) {
    EvUiWidget* w = nullptr;
    if (!D().FindWidget(path, &w)) return false;
    w->Release();
    return true;
  }
  bool m_started = false;
};

// The screens' tables of widgets, path by path.
std::vector<std::string> LoginPaths() {
  return {"layLogin", "layLogin.frmLogin", "layLogin.frmLoginGuide", "layLogin.frmLoginGuide.btnUseInternal",
          "layLogin.frmLoginGuide.btnUsePlatform", "layLogin.frmLogin.edtUsername", "layLogin.frmLogin.edtPassword",
          "layLogin.frmLogin.btOK", "layLogin.lbPlatform", "layLogin.btReturn", "layLogin.btCreateAccount",
          "layLogin.btSystem", "layLogin.lbGameName1", "layLogin.lbGameName2", "layLogin.lbLoginBottom.lbCompanyName",
          "layLogin.frmLogin.ckbRememberPassword", "layLogin.SystemPlacard.SystemAffiche", "layLogin.frmAccout0",
          "layLogin.frmAccout0.exbContent", "layLogin.frmAccout0.btnOk", "layLogin.frmAccout0.btnCancel"};
}

std::vector<std::string> SelectPaths() {
  std::vector<std::string> paths = {
      "laySelectChar", "laySelectChar.frmSelectCharacter.lbServerName",
      "laySelectChar.frmSelectCharacter.btSelectServer", "laySelectChar.btCreateRole", "laySelectChar.btDelRole",
      "laySelectChar.btEnterGame", "laySelectChar.btReturn", "laySelectChar.lbMask", "laySelectChar.frServies",
      "laySelectChar.frServies.lstServers", "laySelectChar.frServies.btServiesOk",
      "laySelectChar.frServies.btServiesCancel", "laySelectChar.btLeft", "laySelectChar.btRight",
      "laySelectChar.frmGameWatting", "laySelectChar.frmGameWatting.btWattingClose",
      "laySelectChar.frmGameWatting.lbWaitNumber",
      // the PIN pad
      "laySelectChar.frmPin", "laySelectChar.frmPin.lbPinNumberBg", "laySelectChar.frmPin.lbPinX",
      "laySelectChar.frmPin.lbPinY", "laySelectChar.frmPin.lbPinIndex", "laySelectChar.frmPin.frmChekPoint",
      "laySelectChar.frmPin.frmChekPoint.lbPinIndex", "laySelectChar.frmPin.btPinOk",
      "laySelectChar.frmPin.btPinClear"};
  for (const char* slot : {"00", "01", "02"}) {
    const std::string check = std::string("laySelectChar.ckbSelectChar") + slot;
    paths.push_back(check);
    for (const char* label : {".lbName", ".lbLevel", ".lbCamp", ".lbPosition"}) paths.push_back(check + label);
  }
  for (int digit = 0; digit <= 9; ++digit)
    paths.push_back("laySelectChar.frmPin.frmChekPoint.btPoint" + std::to_string(digit));
  return paths;
}

std::vector<std::string> CreatePaths() {
  std::vector<std::string> paths = {
      "layCreateChar", "layCreateChar.PhyleIndex", "layCreateChar.PhyleIndex.PIndex",
      "layCreateChar.PhyleIndex.PIndexFaction", "layCreateChar.frNewChar", "layCreateChar.lblTitle",
      "layCreateChar.frNewChar.lbHairName", "layCreateChar.frNewChar.lbHeadName",
      "layCreateChar.frNewChar.btCharLeft", "layCreateChar.frNewChar.btCharRight",
      "layCreateChar.frNewChar.btFaceChangeLeft", "layCreateChar.frNewChar.btFaceChangeRight",
      "layCreateChar.frNewChar.lbChangSexyName", "layCreateChar.frNewChar.lbChangeSexy",
      "layCreateChar.frNewChar.btChangeMan", "layCreateChar.frNewChar.btChangWomen",
      "layCreateChar.frNewChar.edbCharName", "layCreateChar.frNewChar.edbCharPassword",
      "layCreateChar.frNewChar.btRandomRole", "layCreateChar.btAccept", "layCreateChar.btReturn",
      "layCreateChar.chkFactionXian", "layCreateChar.chkFactionMo", "layCreateChar.btTurnLeft",
      "layCreateChar.btTurnRight", "layCreateChar.1566", "layCreateChar.1598", "layCreateChar.Lbkaiguan"};
  for (int party = 0; party < 6; ++party) {
    paths.push_back("layCreateChar.Lbkaiguan.CBJob" + std::to_string(party));
    paths.push_back("layCreateChar.Lbkaiguan.btnJob" + std::to_string(party));
  }
  return paths;
}

TEST_F(ClientLayoutTest, TheLoginLayoutsLoadWithoutAWarning) {
  ASSERT_TRUE(m_started) << AllProblems();
  EXPECT_EQ(AllProblems(), "");
}

TEST_F(ClientLayoutTest, EveryWidgetTheLoginScreensBindIsThere) {
  ASSERT_TRUE(m_started) << AllProblems();
  for (const auto& table : {LoginPaths(), SelectPaths(), CreatePaths()})
    for (const std::string& path : table) EXPECT_TRUE(Found(path)) << path;
}

TEST_F(ClientLayoutTest, TheScreensAreHiddenUntilTheirLayersShowThem) {
  ASSERT_TRUE(m_started) << AllProblems();
  for (const char* layer : {"layLogin", "laySelectChar", "layCreateChar"}) {
    ASSERT_NE(W(layer), nullptr) << layer;
    EXPECT_FALSE(W(layer)->getVisible()) << layer;
  }
}

// A party whose default role has no icon of its own keeps the job button's
// layout images: each shown job button carries its party's emblem from the
// layout, dimmed until it is checked as the screen's own icons are.
TEST_F(ClientLayoutTest, EveryShownJobButtonHasItsPartysEmblemFromTheLayout) {
  ASSERT_TRUE(m_started) << AllProblems();
  const char* emblems[5] = {"xl_s.tga", "xj_s.tga", "ty_s.tga", "mt_s.tga", "mzy_s.tga"};
  for (int party = 0; party < 5; ++party) {
    const std::string path = "layCreateChar.Lbkaiguan.CBJob" + std::to_string(party);
    SCOPED_TRACE(path);
    ASSERT_NE(W(path), nullptr);
    ASSERT_EQ(W(path)->GetType(), UITYPE_CHECKBUTTON);
    auto* check = static_cast<EvUiCheckButton*>(W(path));
    ASSERT_NE(check->GetNormalImage(), nullptr);
    ASSERT_NE(check->GetCheckImage(), nullptr);
    EXPECT_NE(check->GetNormalImage()->m_strFileName.find(emblems[party]), std::string::npos)
        << check->GetNormalImage()->m_strFileName;
    EXPECT_NE(check->GetCheckImage()->m_strFileName.find(emblems[party]), std::string::npos)
        << check->GetCheckImage()->m_strFileName;
    EXPECT_EQ(check->GetNormalImage()->m_dwColor, 0xFF999999u);
    EXPECT_TRUE(std::filesystem::exists(std::string(EV_CLIENT_DIR "/packed/texture/") + emblems[party]));
  }
}

struct Kind {
  const char* path;
  int type;
};

TEST_F(ClientLayoutTest, TheScreensWidgetsHaveTheKindsTheirLayersUseThemAs) {
  ASSERT_TRUE(m_started) << AllProblems();
  const Kind kinds[] = {
      {"layLogin.frmLogin.edtUsername", UITYPE_EDITBOX},
      {"layLogin.frmLogin.edtPassword", UITYPE_EDITBOX},
      {"layLogin.frmLogin.ckbRememberPassword", UITYPE_CHECKBUTTON},
      {"layLogin.frmAccout0", UITYPE_FORM},
      {"layLogin.frmAccout0.exbContent", UITYPE_EDITBOX},
      {"laySelectChar.ckbSelectChar01", UITYPE_CHECKBUTTON},
      {"laySelectChar.frServies.lstServers", UITYPE_LISTBOX},
      {"laySelectChar.frmPin", UITYPE_FORM},
      {"laySelectChar.frmPin.frmChekPoint.btPoint7", UITYPE_BUTTON},
      {"layCreateChar.frNewChar.edbCharName", UITYPE_EDITBOX},
      {"layCreateChar.chkFactionMo", UITYPE_CHECKBUTTON},
      {"layCreateChar.Lbkaiguan.CBJob5", UITYPE_CHECKBUTTON},
      {"layCreateChar.Lbkaiguan.btnJob0", UITYPE_BUTTON},
  };
  for (const Kind& k : kinds) {
    ASSERT_NE(W(k.path), nullptr) << k.path;
    EXPECT_EQ(W(k.path)->GetType(), k.type) << k.path;
  }
}

// The login form follows the logo's ribbon with a narrow gap, and the notice
// beside it takes the form's row.
TEST_F(ClientLayoutTest, TheLoginFormStandsCloseUnderTheLogo) {
  ASSERT_TRUE(m_started) << AllProblems();
  for (const char* path : {"layLogin.lbGameName2", "layLogin.frmLogin", "layLogin.frmLoginGuide", "layLogin.SystemPlacard"})
    ASSERT_NE(W(path), nullptr) << path;
  const SUiRect ribbon = W("layLogin.lbGameName2")->GetRect();
  for (const char* path : {"layLogin.frmLogin", "layLogin.frmLoginGuide"}) {
    const SUiRect form = W(path)->GetRect();
    EXPECT_GT(form.top, ribbon.bottom) << path;
    EXPECT_LE(form.top - ribbon.bottom, 32) << path << " starts at " << form.top << ", the ribbon ends at "
                                            << ribbon.bottom;
  }
  EXPECT_EQ(W("layLogin.SystemPlacard")->GetRect().top, W("layLogin.frmLogin")->GetRect().top);
  EXPECT_EQ(W("layLogin.SystemPlacard")->GetRect().bottom, W("layLogin.frmLogin")->GetRect().bottom);
}

// The creation screen's name box places what the player types as the login
// boxes do (the login's gl test sees those in the middle of their boxes): a
// one-line box of the same height keeps the same room above its text, and
// the same margin before it.
TEST_F(ClientLayoutTest, TheNameBoxPlacesItsTextAsTheLoginBoxesDo) {
  ASSERT_TRUE(m_started) << AllProblems();
  int expected = -1000, expectedLeft = -1000;
  for (const char* path : {"layLogin.frmLogin.edtUsername", "layLogin.frmLogin.edtPassword",
                           "layCreateChar.frNewChar.edbCharName"}) {
    SCOPED_TRACE(path);
    ASSERT_NE(W(path), nullptr);
    ASSERT_EQ(W(path)->GetType(), UITYPE_EDITBOX);
    auto* edit = static_cast<EvUiEditBox*>(W(path));
    edit->SetText("loopback");
    ASSERT_EQ(edit->GetLineCount(), 1);
    const SUiRect box = edit->GetRect();
    EXPECT_EQ(box.bottom - box.top, 23);
    const int above = edit->GetLine(0)->rect[1] - box.top;
    if (expected == -1000) expected = above;
    EXPECT_EQ(above, expected);
    // The text keeps some room above it, not pressed to the box's top.
    EXPECT_GE(above, 3);
    const int before = edit->GetLine(0)->rect[0] - box.left;
    if (expectedLeft == -1000) expectedLeft = before;
    EXPECT_EQ(before, expectedLeft);
    // ... and some before it, not against the box's left edge.
    EXPECT_GE(before, 4);
  }
}

// Every box of the client's layouts that the player types into starts his
// text as the login boxes do, a few pixels in from its left edge, not
// against it: the chat input, the stall's sign, the GM help's field, the
// mail, trade, guild and money boxes alike.
TEST_F(ClientLayoutTest, EveryBoxThePlayerTypesIntoStartsItsTextAsTheLoginBoxesDo) {
  ASSERT_TRUE(m_started) << AllProblems();
  ASSERT_NE(W("layLogin.frmLogin.edtUsername"), nullptr);
  auto before = [](EvUiEditBox* edit) {
    edit->SetText("12");
    return edit->GetLineCount() >= 1 ? edit->GetLine(0)->rect[0] - edit->GetRect().left : -1000;
  };
  const int login = before(static_cast<EvUiEditBox*>(W("layLogin.frmLogin.edtUsername")));
  ASSERT_GE(login, 4);
  std::vector<EvUiWidget*> all;
  std::function<void(EvUiWidget*)> walk = [&](EvUiWidget* w) {
    if (!w) return;
    all.push_back(w);
    if (EvUiWidgetContainer* kids = w->GetChildren())
      for (int i = 0; i < kids->GetCount(); ++i) walk(kids->GetAt(i));
  };
  for (int i = 0; i < D().GetLayerCount(); ++i) walk(D().GetLayerAt(i));
  int boxes = 0;
  for (EvUiWidget* w : all) {
    if (w->GetType() != UITYPE_EDITBOX) continue;
    auto* edit = static_cast<EvUiEditBox*>(w);
    if (!edit->m_EnableInput) continue;
    // The bag's money figures are only shown (the client turns their input
    // off), right-aligned against their coins.
    if (w->GetFullName().rfind("layWorld.frmItem.", 0) == 0) continue;
    ++boxes;
    EXPECT_EQ(before(edit), login) << w->GetFullName();
  }
  // The world's boxes are among them (chat input, mail, stall, GM help).
  EXPECT_GT(boxes, 30);
}

// The mail compose page's receiver and title boxes place what the player
// types as the login boxes do: inset from the box's top, level with their
// captions, not pressed into the corner.
TEST_F(ClientLayoutTest, TheMailComposeBoxesPlaceTheirTextAsTheLoginBoxesDo) {
  ASSERT_TRUE(m_started) << AllProblems();
  auto above = [&](const char* path) {
    auto* edit = static_cast<EvUiEditBox*>(W(path));
    edit->SetText("zhao");
    EXPECT_EQ(edit->GetLineCount(), 1) << path;
    return edit->GetLineCount() == 1 ? edit->GetLine(0)->rect[1] - edit->GetRect().top : -1000;
  };
  for (const char* path : {"layLogin.frmLogin.edtUsername", "layWorld.frmMail.frmSendMail.edbSendMailName",
                           "layWorld.frmMail.frmSendMail.edbMailTitle"}) {
    ASSERT_NE(W(path), nullptr) << path;
    ASSERT_EQ(W(path)->GetType(), UITYPE_EDITBOX) << path;
  }
  const int login = above("layLogin.frmLogin.edtUsername");
  ASSERT_GE(login, 3);
  for (const char* path : {"layWorld.frmMail.frmSendMail.edbSendMailName", "layWorld.frmMail.frmSendMail.edbMailTitle"})
    EXPECT_EQ(above(path), login) << path;
}

TEST_F(ClientLayoutTest, TheStandardBoxesAreBuiltFromTheThemesForms) {
  ASSERT_TRUE(m_started) << AllProblems();
  for (const char* path : {"DefMessageBox", "DefMessageBox.Ok", "DefMessageBox.Cancel", "DefMessageBox.Message",
                           "DefInputBox", "DefInputBox.Ok", "DefInputBox.Cancel", "DefInputBox.Message",
                           "DefInputBox.Edit"})
    EXPECT_TRUE(Found(path)) << path;
  EvUiWidget* edit = nullptr;
  ASSERT_TRUE(D().FindWidget("DefInputBox.Edit", &edit));
  EXPECT_EQ(edit->GetType(), UITYPE_EDITBOX);
  edit->Release();
}

TEST_F(ClientLayoutTest, LayoutTextsComeFromTheUiLanguageTable) {
  ASSERT_TRUE(m_started) << AllProblems();
  ASSERT_NE(W("layLogin.frmLogin.btOK"), nullptr);
  EXPECT_EQ(W("layLogin.frmLogin.btOK")->getText(), "登录");
  EXPECT_EQ(W("laySelectChar.btEnterGame")->getText(), "进入游戏");
  EXPECT_EQ(W("layCreateChar.btAccept")->getText(), "创建");
}

// The inspection window's title says what it shows: the words of the pop-up
// menu's entry that opens it (both as the client reads them, in GBK).
TEST_F(ClientLayoutTest, TheInspectionWindowIsTitledAsTheMenuEntryThatOpensIt) {
  ASSERT_TRUE(m_started) << AllProblems();
  std::ifstream menu(EV_CLIENT_DIR "/local/chs/_client/popmenu.csv");
  ASSERT_TRUE(menu.good());
  std::string line, entry;
  while (std::getline(menu, line))
    if (line.find(",SeeEquipment,") != std::string::npos) {
      const size_t from = line.find(",SeeEquipment,") + 14;
      entry = line.substr(from, line.find(',', from) - from);
    }
  ASSERT_FALSE(entry.empty());
  EvUiWidget* w = W("layWorld.frmItemlook");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->GetType(), UITYPE_FORM);
  EvUiButton* title = static_cast<EvUiForm*>(w)->GetTitleBar();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getText(), entry);
}

// The settings and the login box draw their check boxes and sliders: each has
// the box (and its tick) or the rail (and its bar) to show its state.
TEST_F(ClientLayoutTest, CheckBoxesAndSlidersHaveTheImagesThatShowTheirState) {
  ASSERT_TRUE(m_started) << AllProblems();
  for (const char* path :
       {"layLogin.frmLogin.ckbRememberPassword", "frmVedio.frmSelect.ckbFullScreen", "frmVedio.frmSelect.ckbCamera",
        "frmVedio.frmSelect.ckbHighLight", "layWorld.frmAudio.frmSelect.ckbAroundAudio",
        "layWorld.frmInterfaceSetting.ClassForm1.ckbShowName", "layWorld.frmInterfaceSetting.ClassForm1.ckbShowLevel",
        "layWorld.frmInterfaceSetting.ClassForm2.ckTouchSmall"}) {
    EvUiWidget* w = W(path);
    ASSERT_NE(w, nullptr) << path;
    ASSERT_EQ(w->GetType(), UITYPE_CHECKBUTTON) << path;
    EvUiCheckButton* box = static_cast<EvUiCheckButton*>(w);
    EXPECT_TRUE(box->GetCheckStyle()) << path;
    EXPECT_NE(box->GetNormalImage(), nullptr) << path;
    EXPECT_NE(box->GetCheckImage(), nullptr) << path;
  }
  for (const char* path : {"frmVedio.frmSelect.slvPeople", "frmVedio.frmSelect.ViewDistance",
                           "frmVedio.frmSelect.SceneDetail", "layWorld.frmAudio.frmSelect.slvAudio",
                           "layWorld.frmAudio.frmSelect.slvMusic", "layWorld.frmInterfaceSetting.ClassForm1.slvMapVisible"}) {
    EvUiWidget* w = W(path);
    ASSERT_NE(w, nullptr) << path;
    ASSERT_EQ(w->GetType(), UITYPE_SLIDERV) << path;
    EvUiSliderV* slider = static_cast<EvUiSliderV*>(w);
    EXPECT_NE(slider->GetRailwayImage(), nullptr) << path;
    ASSERT_NE(slider->GetSliderBar(), nullptr) << path;
    EXPECT_NE(slider->GetSliderBar()->GetNormalImage(), nullptr) << path;
  }
}

}  // namespace

// The minimap's small icons (day, night, calendar, mail, achievements) are
// pictures the build makes, not bare coloured squares.
// An empty equipment slot of the character page shows the picture of what
// it takes (the part's button by the equipment table, both rings alike);
// a worn item's icon goes over it as the slot's foreground.
TEST_F(ClientLayoutTest, EveryEquipmentSlotOfTheCharacterPageShowsThePictureOfItsPart) {
  ASSERT_TRUE(m_started) << AllProblems();
  const struct {
    int button;
    const char* picture;
  } parts[13] = {{6, "equip_weapon.tga"}, {7, "equip_head.tga"},   {8, "equip_shoulder.tga"}, {1, "equip_clothing.tga"},
                 {4, "equip_glove.tga"},  {9, "equip_shoes.tga"},  {3, "equip_cuff.tga"},     {5, "equip_kneepad.tga"},
                 {2, "equip_sash.tga"},   {12, "equip_ring.tga"},  {13, "equip_ring.tga"},    {10, "equip_necklace.tga"},
                 {11, "equip_luck.tga"}};
  for (int part = 0; part < 13; ++part) {
    const std::string path = "layWorld.frmAll.frmUser.btnPart" + std::to_string(parts[part].button);
    SCOPED_TRACE(path);
    EvUiWidget* w = W(path);
    ASSERT_NE(w, nullptr);
    IUiImage* image = w->GetBackgroundImage();
    ASSERT_NE(image, nullptr) << "an empty slot shows nothing";
    const std::string file = image->m_strFileName.substr(image->m_strFileName.find_last_of('/') + 1);
    EXPECT_EQ(file, parts[part].picture);
    EXPECT_TRUE(std::filesystem::exists(std::string(EV_CLIENT_DIR "/packed/texture/") + file)) << file;
  }
}

TEST_F(ClientLayoutTest, TheMinimapsIconsArePicturesOfTheirOwn) {
  ASSERT_TRUE(m_started) << AllProblems();
  std::vector<std::string> files;
  for (const char* path : {"layWorld.frmMiniMap.lbSun", "layWorld.frmMiniMap.lbNight", "layWorld.frmMiniMap.btnCalendar",
                           "layWorld.frmMiniMap.btmail", "layWorld.frmMiniMap.btnAchieve"}) {
    EvUiWidget* w = W(path);
    ASSERT_NE(w, nullptr) << path;
    EXPECT_EQ(w->GetBackgroundColor(), 0u) << path;
    IUiImage* image = w->GetBackgroundImage();
    ASSERT_NE(image, nullptr) << path;
    const std::string file = image->m_strFileName.substr(image->m_strFileName.find_last_of('/') + 1);
    EXPECT_TRUE(access((std::string(EV_CLIENT_DIR) + "/packed/texture/" + file).c_str(), R_OK) == 0) << path << ": " << file;
    for (const std::string& other : files) EXPECT_NE(file, other) << path;
    files.push_back(file);
  }
}
